#include "bench/sockets/EchoPosix.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <vector>

namespace echobench {

namespace {

sockaddr_in LoopbackAddress(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

int RunClient(uint16_t port, int count, int size, int window) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    timeval oneSecond{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &oneSecond, sizeof oneSecond);
    const sockaddr_in server = LoopbackAddress(port);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server);
    std::vector<char> datagram(static_cast<size_t>(size), 'x');
    std::vector<char> echo(4096);
    int sent = 0, received = 0;
    while (sent < count && sent < window) {
        ::send(fd, datagram.data(), datagram.size(), 0);
        ++sent;
    }
    while (received < count) {
        if (::recv(fd, echo.data(), echo.size(), 0) < 0) break;  // an echo lost: give up
        ++received;
        if (sent < count) {
            ::send(fd, datagram.data(), datagram.size(), 0);
            ++sent;
        }
    }
    ::close(fd);
    return received;
}

int OpenPlainServer(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = LoopbackAddress(0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) < 0) {
        ::close(fd);
        return -1;
    }
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
    timeval oneSecond{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &oneSecond, sizeof oneSecond);
    return fd;
}

void RunPlainServer(int fd, int count) {
    char buffer[4096];
    for (int i = 0; i < count; ++i) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(fd, buffer, 1024, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) return;
        ::sendto(fd, buffer, static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr*>(&from), length);
    }
}

void ClosePlainServer(int fd) { ::close(fd); }

}  // namespace echobench
