// Echo rate of the socket component against a plain recvfrom/sendto loop.
//
// One client thread drives each server over loopback with a window of
// datagrams in flight. The plain loop runs first; the component's benchmark
// then reports its rate as a share of the plain one ("vs_plain").

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <thread>

#include "bench/sockets/EchoPosix.h"
#include "platform/rtl/SysUtils.h"
#include "transport/Sockets.h"

namespace {

constexpr int EchoesPerRound = 20000;
constexpr int DatagramSize = 64;
constexpr int Window = 64;

double plainRate = 0;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_PlainEcho(benchmark::State& state) {
    uint16_t port = 0;
    const int fd = echobench::OpenPlainServer(port);
    if (fd < 0) {
        state.SkipWithError("no port");
        return;
    }
    int64_t echoes = 0;
    std::chrono::steady_clock::duration elapsed{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int received = 0;
        std::thread client([&] { received = echobench::RunClient(port, EchoesPerRound, DatagramSize, Window); });
        echobench::RunPlainServer(fd, EchoesPerRound);
        client.join();
        elapsed += std::chrono::steady_clock::now() - start;
        if (received != EchoesPerRound) {
            state.SkipWithError("echo lost");
            break;
        }
        echoes += received;
    }
    echobench::ClosePlainServer(fd);
    plainRate = static_cast<double>(echoes) / Seconds(elapsed);
    state.counters["echoes_per_s"] = plainRate;
}

void BM_SocketsEcho(benchmark::State& state) {
    uint16_t port = 0;
    const int probe = echobench::OpenPlainServer(port);  // a free port number
    echobench::ClosePlainServer(probe);

    transport::TSockets sockets(nullptr);
    sockets.SetPort(rtl::IntToStr(port));
    sockets.SetProtocol(17);
    sockets.SetSocketType(2);
    sockets.SListen();

    QEventLoop loop;
    int served = 0;
    char buffer[4096];
    sockets.OnDataAvailable = [&](rtl::TObject*, transport::TSocket socket) {
        sockets.CurrentSocket = socket;
        uint32_t address = 0;
        uint16_t peerPort = 0;
        int16_t length = sockets.SReceive(socket, buffer, 1024, address, peerPort);
        if (length > 0) sockets.SSend(socket, buffer, length, address, peerPort);
        if (++served == EchoesPerRound) loop.quit();
    };

    int64_t echoes = 0;
    std::chrono::steady_clock::duration elapsed{};
    for (auto _ : state) {
        served = 0;
        const auto start = std::chrono::steady_clock::now();
        int received = 0;
        std::thread client([&] { received = echobench::RunClient(port, EchoesPerRound, DatagramSize, Window); });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // never waits forever
        loop.exec();
        client.join();
        elapsed += std::chrono::steady_clock::now() - start;
        if (received != EchoesPerRound) {
            state.SkipWithError("echo lost");
            break;
        }
        echoes += received;
    }
    sockets.CancelListen();
    const double rate = static_cast<double>(echoes) / Seconds(elapsed);
    state.counters["echoes_per_s"] = rate;
    if (plainRate > 0) state.counters["vs_plain"] = rate / plainRate;
}

BENCHMARK(BM_PlainEcho)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SocketsEcho)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_NO_GLIB", "1");  // Qt's plain UNIX event dispatcher, as the program runs
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
