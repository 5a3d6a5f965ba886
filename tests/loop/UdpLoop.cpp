/*
 * Runs the engine behind a loopback socket in the caller's thread. The constructor binds the
 * socket and points the processor's three send callbacks at it; datagrams are then read only while
 * a serving method or a client run is in progress. ServeWaiting records the sender in peer_ and
 * feeds the engine, and the callbacks send to whatever peer_ holds, so a reply has to leave before
 * the next receive.
 */
#include "UdpLoop.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "platform/rtl/testing/FreePort.h"

using namespace winsock;

namespace {

sockaddr* AsAddress(sockaddr_in& address) { return reinterpret_cast<sockaddr*>(&address); }

}  // namespace

TUdpLoop::TUdpLoop(radtest::TEngineRig& rig, TEntry entry) : rig_(rig), entry_(entry) {
    WSADATA data{};
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) throw std::runtime_error("cannot start the sockets layer");
    socket_ = socket(AF_INET, SOCK_DGRAM, 0);
    // The layer names no bound port, so the loop binds one the system calls free.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    address.sin_port = htons(rtl::testing::FreeUdpPort());
    if (bind(socket_, AsAddress(address), sizeof address) == 0) port_ = ntohs(address.sin_port);
    // Non-blocking mode lets ServeWaiting return once the queue is empty; a blocking recvfrom
    // would stall ServeOne past its timeout. A failed bind leaves port_ at 0, which the check
    // below turns into an exception.
    uint32_t nonBlocking = 1;
    if (port_ == 0 || ioctlsocket(socket_, FIONBIO, &nonBlocking) != 0) {
        throw std::runtime_error("cannot bind a UDP socket on 127.0.0.1");
    }
    // The callback captures this, so the processor must not send after the loop is destroyed.
    auto sendBack = [this](const uint8_t* buffer, int16_t length) {
        sendto(socket_, reinterpret_cast<const char*>(buffer), length, 0, AsAddress(peer_), sizeof peer_);
    };
    rig_.Processor->OnSendAccept = sendBack;
    rig_.Processor->OnSendReject = sendBack;
    rig_.Processor->OnSendChallenge = sendBack;
}

TUdpLoop::~TUdpLoop() {
    closesocket(socket_);
    WSACleanup();
}

int TUdpLoop::ServeWaiting() {
    char buffer[4096];
    int peerLength = sizeof peer_;
    int received = 0;
    int served = 0;
    while ((received = recvfrom(socket_, buffer, sizeof buffer, 0, AsAddress(peer_), &peerLength)) > 0) {
        rig_.Processor->SetRecvIPAddress(static_cast<int32_t>(ntohl(peer_.sin_addr.s_addr)));
        rig_.Processor->RecvPort = ntohs(peer_.sin_port);
        rig_.Processor->AttDefList = rig_.Dictionary.get();
        const auto* datagram = reinterpret_cast<const uint8_t*>(buffer);
        if (entry_ == TEntry::Radius) {
            rig_.Processor->ProcessRadiusPacket(datagram, static_cast<int16_t>(received));
        } else {
            rig_.Processor->ProcessTacacsPacket(datagram, static_cast<int16_t>(received));
        }
        ++served;
    }
    return served;
}

bool TUdpLoop::ServeOne(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The body runs before the clock is checked, so even a timeout of 0 serves what already waits.
    // The poll has no descriptors and is just a 1 ms sleep.
    do {
        if (ServeWaiting() > 0) return true;
        poll(nullptr, 0, 1);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

std::string TUdpLoop::RunClient(const std::string& command) {
    const std::string output = RunClientOnce(command);
    // The first output is dropped on a retry, and the second is returned whatever it says.
    if (output.find("No reply from server") == std::string::npos) return output;
    return RunClientOnce(command);
}

std::string TUdpLoop::RunClientOnce(const std::string& command) {
    int output[2];
    if (pipe(output) != 0) throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child == 0) {
        dup2(output[1], 1);
        dup2(output[1], 2);
        close(output[0]);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit skips the exit handlers and stdio buffers copied from
        // the test process.
        _exit(127);
    }
    // While the parent held a write end, read would never report the end of the output.
    close(output[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool open = true;
    while (open && std::chrono::steady_clock::now() < deadline) {
        // The client's output is waited for briefly; its requests are served in between.
        pollfd clientOutput = {output[0], POLLIN, 0};
        const int ready = poll(&clientOutput, 1, 10);
        ServeWaiting();
        // After the last writer closes, poll may report POLLHUP alone; read then returns 0 and
        // ends the loop.
        if (ready > 0 && (clientOutput.revents & (POLLIN | POLLHUP))) {
            char chunk[1024];
            const ssize_t n = read(output[0], chunk, sizeof chunk);
            if (n > 0) text.append(chunk, static_cast<size_t>(n));
            else open = false;
        }
    }
    close(output[0]);
    // Still open means the deadline passed, so the shell is killed to keep waitpid from blocking.
    if (open) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return text;
}
