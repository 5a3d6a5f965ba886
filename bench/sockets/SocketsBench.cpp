// Echo rate of the socket component against a plain recvfrom/sendto loop.
//
// One client thread drives each server over loopback with a window of
// datagrams in flight. The plain loop runs first; the component's benchmark
// then reports its rate as a share of the plain one ("vs_plain").

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "bench/sockets/EchoPosix.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/EventLoop.h"
#include "platform/win/testing/TestApplication.h"
#include "transport/Sockets.h"

namespace {

constexpr int EchoesPerRound = 20000;
constexpr int DatagramSize = 64;
constexpr int Window = 64;

double plainRate = 0;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The echoes of one benchmark and the time they took.
struct EchoTally {
    int64_t echoes = 0;
    std::chrono::steady_clock::duration elapsed{};
    double Rate() const { return static_cast<double>(echoes) / Seconds(elapsed); }
};

// One round: the client sends EchoesPerRound datagrams to `port` while
// `serve` answers them on this thread. Answers false when an echo was lost.
template <typename Serve>
bool EchoRound(uint16_t port, Serve serve, EchoTally& tally) {
    const auto start = std::chrono::steady_clock::now();
    int received = 0;
    std::thread client([&] { received = echobench::RunClient(port, EchoesPerRound, DatagramSize, Window); });
    serve();
    client.join();
    tally.elapsed += std::chrono::steady_clock::now() - start;
    tally.echoes += received;
    return received == EchoesPerRound;
}

void BM_PlainEcho(benchmark::State& state) {
    uint16_t port = 0;
    const int fd = echobench::OpenPlainServer(port);
    if (fd < 0) {
        state.SkipWithError("no port");
        return;
    }
    EchoTally tally;
    for (auto _ : state) {
        if (!EchoRound(port, [&] { echobench::RunPlainServer(fd, EchoesPerRound); }, tally)) {
            state.SkipWithError("echo lost");
            break;
        }
    }
    echobench::ClosePlainServer(fd);
    plainRate = tally.Rate();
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

    int served = 0;
    bool guardEnded = false;
    char buffer[4096];
    sockets.OnDataAvailable = [&](rtl::TObject*, transport::TSocket socket) {
        sockets.CurrentSocket = socket;
        uint32_t address = 0;
        uint16_t peerPort = 0;
        int16_t length = sockets.SReceive(socket, buffer, 1024, address, peerPort);
        if (length > 0) sockets.SSend(socket, buffer, length, address, peerPort);
        ++served;
    };

    // Never waits forever; set for each round, so that the guard of an
    // earlier round cannot end a later one.
    const auto endGuard = [&](win::HWND, win::UINT, win::UINT, win::DWORD) { guardEnded = true; };
    EchoTally tally;
    for (auto _ : state) {
        served = 0;
        guardEnded = false;
        const win::UINT guard = win::SetTimer(nullptr, 0, 10000, endGuard);
        const bool complete = EchoRound(
            port, [&] { win::RunNestedLoop([&] { return served == EchoesPerRound || guardEnded; }); }, tally);
        win::KillTimer(nullptr, guard);
        if (!complete) {
            state.SkipWithError("echo lost");
            break;
        }
    }
    sockets.CancelListen();
    const double rate = tally.Rate();
    state.counters["echoes_per_s"] = rate;
    if (plainRate > 0) state.counters["vs_plain"] = rate / plainRate;
}

BENCHMARK(BM_PlainEcho)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SocketsEcho)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    wintest::EnsureQtApplication();  // on Qt's plain UNIX event dispatcher, as the program runs
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
