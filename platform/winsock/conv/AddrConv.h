// Address and byte-order conversions of the sockets layer.
//
// These need no event loop and no sockets, so the engine uses them on their
// own (target winsock_conv). The names are those of the socket API; they
// live in namespace winsock, and a file that includes this header should not
// include the system's socket headers too, which define the same names as
// macros.
#pragma once

#include <cstdint>
#include <string>

namespace winsock {

// An IPv4 address in network byte order: s_addr's bytes in memory are the
// four bytes of the dotted form, first to last.
struct in_addr {
    uint32_t s_addr;
};

constexpr uint32_t INADDR_ANY = 0x00000000;
constexpr uint32_t INADDR_NONE = 0xFFFFFFFF;

// Host to network order and back, for 16- and 32-bit numbers.
uint16_t htons(uint16_t value);
uint16_t ntohs(uint16_t value);
uint32_t htonl(uint32_t value);
uint32_t ntohl(uint32_t value);

// Dotted text to an address in network byte order. Accepts one to four parts
// separated by dots ("a", "a.b", "a.b.c", "a.b.c.d"; the last part fills the
// remaining bytes), each decimal, octal with a leading 0, or hexadecimal with
// 0x. Anything else (empty text, a part too large, stray characters) gives
// INADDR_NONE, as does "255.255.255.255" itself.
uint32_t inet_addr(const std::string& text);

// Address in network byte order to dotted decimal text ("10.1.2.3").
std::string inet_ntoa(in_addr address);

}  // namespace winsock
