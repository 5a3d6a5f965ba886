// A blocking UDP client on the loopback address for the XTACACS tests: sends
// one datagram and waits a bounded time for the answer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tacacs {

class UdpClient {
public:
    explicit UdpClient(uint16_t serverPort) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd_ < 0) throw std::runtime_error("cannot open a UDP socket for the test client");
        server_.sin_family = AF_INET;
        server_.sin_port = htons(serverPort);
        server_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~UdpClient() { close(fd_); }
    UdpClient(const UdpClient&) = delete;
    UdpClient& operator=(const UdpClient&) = delete;

    void Send(const std::vector<uint8_t>& datagram) {
        sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&server_),
               sizeof server_);
    }

    // The next datagram, or nothing when none came within timeoutMs.
    std::optional<std::vector<uint8_t>> Receive(int timeoutMs) {
        pollfd wait{fd_, POLLIN, 0};
        if (poll(&wait, 1, timeoutMs) <= 0) return std::nullopt;
        std::vector<uint8_t> buffer(2048);
        ssize_t got = recv(fd_, buffer.data(), buffer.size(), 0);
        if (got < 0) return std::nullopt;
        buffer.resize(static_cast<size_t>(got));
        return buffer;
    }

    std::optional<std::vector<uint8_t>> Exchange(const std::vector<uint8_t>& datagram, int timeoutMs) {
        Send(datagram);
        return Receive(timeoutMs);
    }

    // The local port, once the first datagram has bound the socket.
    uint16_t LocalPort() const {
        sockaddr_in local{};
        socklen_t size = sizeof local;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size);
        return ntohs(local.sin_port);
    }

private:
    int fd_ = -1;
    sockaddr_in server_{};
};

}  // namespace tacacs
