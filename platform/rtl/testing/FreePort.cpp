/*
 * Learns of an unused loopback UDP port by binding a throwaway socket and asking the system which
 * address it was given.
 */
#include "platform/rtl/testing/FreePort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace rtl::testing {

uint16_t FreeUdpPort() {
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    // Kept before close, which may overwrite errno and so change the reason given in the
    // exception.
    const int error = errno;
    if (probe >= 0) ::close(probe);
    if (!bound) throw std::runtime_error("cannot bind a UDP probe socket on 127.0.0.1: " + std::string(std::strerror(error)));
    // getsockname has put the chosen port into address, in network byte order.
    return ntohs(address.sin_port);
}

}  // namespace rtl::testing
