#include "platform/winsock/conv/AddrConv.h"

#include <cstring>
#include <vector>

namespace winsock {

namespace {

bool HostIsLittleEndian() {
    const uint16_t probe = 1;
    uint8_t first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

uint16_t Swap16(uint16_t value) {
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

uint32_t Swap32(uint32_t value) {
    return ((value & 0x000000FFu) << 24) | ((value & 0x0000FF00u) << 8) |
           ((value & 0x00FF0000u) >> 8) | ((value & 0xFF000000u) >> 24);
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// One part of a dotted address: decimal, octal (leading 0) or hex (0x).
// Returns false for an empty part, a bad digit or a value over 32 bits.
bool ParsePart(const std::string& part, uint64_t& value) {
    if (part.empty()) return false;
    int base = 10;
    size_t pos = 0;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        base = 16;
        pos = 2;
        if (pos == part.size()) return false;
    } else if (part[0] == '0') {
        base = 8;
    }
    value = 0;
    for (; pos < part.size(); ++pos) {
        const int digit = DigitValue(part[pos]);
        if (digit >= base) return false;
        value = value * base + digit;
        if (value > 0xFFFFFFFFull) return false;
    }
    return true;
}

std::vector<std::string> SplitOnDots(const std::string& text) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

}  // namespace

uint16_t htons(uint16_t value) { return HostIsLittleEndian() ? Swap16(value) : value; }
uint16_t ntohs(uint16_t value) { return htons(value); }
uint32_t htonl(uint32_t value) { return HostIsLittleEndian() ? Swap32(value) : value; }
uint32_t ntohl(uint32_t value) { return htonl(value); }

uint32_t inet_addr(const std::string& text) {
    const std::vector<std::string> parts = SplitOnDots(text);
    if (parts.size() > 4) return INADDR_NONE;
    std::vector<uint64_t> values(parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
        if (!ParsePart(parts[i], values[i])) return INADDR_NONE;

    // Every part but the last is one byte; the last fills the bytes left.
    const size_t leading = parts.size() - 1;
    for (size_t i = 0; i < leading; ++i)
        if (values[i] > 0xFF) return INADDR_NONE;
    const int lastBits = static_cast<int>(8 * (4 - leading));
    if (lastBits < 32 && values[leading] >= (uint64_t{1} << lastBits)) return INADDR_NONE;

    uint32_t host = static_cast<uint32_t>(values[leading]);
    for (size_t i = 0; i < leading; ++i) host |= static_cast<uint32_t>(values[i]) << (24 - 8 * i);
    return htonl(host);
}

std::string inet_ntoa(in_addr address) {
    const uint32_t host = ntohl(address.s_addr);
    char text[sizeof "255.255.255.255"];
    char* end = text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (shift != 24) *end++ = '.';
        const uint32_t part = (host >> shift) & 0xFF;
        if (part >= 100) *end++ = static_cast<char>('0' + part / 100);
        if (part >= 10) *end++ = static_cast<char>('0' + part / 10 % 10);
        *end++ = static_cast<char>('0' + part % 10);
    }
    return std::string(text, end);
}

}  // namespace winsock
