/*
 * Serves RADIUS datagrams from a loopback socket while a client command runs as a child process.
 * RunClient polls the socket and the child's output together and calls ServeOne when a datagram is
 * ready. ServeOne stores the sender through peer_ and hands the packet to the processor, whose
 * send callbacks reply to that stored address.
 */
#include "UdpLoop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {
// One address for all loops in the process, so a reply has to go out before any loop receives
// again.
sockaddr_in peerAddress;
}

TUdpLoop::TUdpLoop(radtest::TEngineRig& rig) : rig_(rig) {
    socket_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot bind a UDP socket on 127.0.0.1");
    }
    // The port was left at 0 in bind, so the system chose one; getsockname reads it back for the
    // clients.
    socklen_t length = sizeof address;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    peer_ = &peerAddress;
    auto sendBack = [this](const uint8_t* buffer, int16_t length) {
        sendto(socket_, buffer, static_cast<size_t>(length), 0, reinterpret_cast<sockaddr*>(peer_), sizeof *peer_);
    };
    rig_.Processor->OnSendAccept = sendBack;
    rig_.Processor->OnSendReject = sendBack;
    rig_.Processor->OnSendChallenge = sendBack;
}

TUdpLoop::~TUdpLoop() {
    if (socket_ >= 0) close(socket_);
}

// The socket is blocking, so without a waiting datagram this call waits with no time limit;
// RunClient calls it only after POLLIN.
void TUdpLoop::ServeOne() {
    uint8_t buffer[4096];
    socklen_t length = sizeof *peer_;
    const ssize_t received =
        recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(peer_), &length);
    if (received <= 0) return;
    rig_.Processor->SetRecvIPAddress(static_cast<int32_t>(ntohl(peer_->sin_addr.s_addr)));
    rig_.Processor->RecvPort = ntohs(peer_->sin_port);
    rig_.Processor->AttDefList = rig_.Dictionary.get();
    rig_.Processor->ProcessRadiusPacket(buffer, static_cast<int16_t>(received));
}

std::string TUdpLoop::RunClient(const std::string& command) {
    int output[2];
    if (pipe(output) != 0) throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child == 0) {
        dup2(output[1], 1);
        dup2(output[1], 2);
        close(output[0]);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool open = true;
    int served = 0;
    // Ends at the end of the output, after 20 seconds or after 100 datagrams, which stops a client
    // that keeps sending.
    while (open && std::chrono::steady_clock::now() < deadline && served < 100) {
        pollfd fds[2] = {{socket_, POLLIN, 0}, {output[0], POLLIN, 0}};
        // On a timeout (0) or an error (-1) there are no events to handle; the 100 ms limit brings
        // the deadline check round again.
        if (poll(fds, 2, 100) <= 0) continue;
        if (fds[0].revents & POLLIN) {
            ServeOne();
            ++served;
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char chunk[1024];
            const ssize_t n = read(output[0], chunk, sizeof chunk);
            if (n > 0) text.append(chunk, static_cast<size_t>(n));
            else open = false;
        }
    }
    close(output[0]);
    // The loop left on a limit, not at the end of the output, so the child may still be running
    // and waitpid would block.
    if (open) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return text;
}
