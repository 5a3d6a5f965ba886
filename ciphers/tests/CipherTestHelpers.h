// Small helpers shared by the cipher tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ciphers/HexText.h"

inline std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes(hex.size() / 2);
    HexToBytes(hex, bytes.data(), bytes.size());
    return bytes;
}

inline std::string ToHex(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (uint8_t b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

inline std::string BytesAsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
