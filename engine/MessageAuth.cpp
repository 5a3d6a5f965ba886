#include "engine/MessageAuth.h"

#include <cstring>
#include <vector>

#include "platform/md5/Md5.h"

namespace engine {

namespace {

constexpr size_t kHmacBlock = 64;
constexpr uint8_t kMessageAuthenticatorType = 80;

// Offset of the first top-level Message-Authenticator, or 0 when there is none.
// A malformed attribute ends the walk, as it ends the parse.
size_t FindMessageAuthenticator(const uint8_t* packet, size_t length, uint8_t& attributeLength) {
    size_t pos = 20;
    while (pos + 2 <= length) {
        const uint8_t type = packet[pos];
        const uint8_t attLength = packet[pos + 1];
        if (attLength < 2 || pos + attLength > length) return 0;
        if (type == kMessageAuthenticatorType) {
            attributeLength = attLength;
            return pos;
        }
        pos += attLength;
    }
    return 0;
}

bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
    uint8_t difference = 0;
    for (size_t i = 0; i < n; ++i) difference |= a[i] ^ b[i];
    return difference == 0;
}

}  // namespace

void HmacMd5(uint8_t* digest, const std::string& key, const uint8_t* data, size_t length) {
    uint8_t keyBlock[kHmacBlock] = {};
    if (key.size() > kHmacBlock) {
        MD5_CALC(keyBlock, key.data(), key.size());
    } else {
        std::memcpy(keyBlock, key.data(), key.size());
    }
    std::vector<uint8_t> inner(kHmacBlock + length);
    for (size_t i = 0; i < kHmacBlock; ++i) inner[i] = keyBlock[i] ^ 0x36;
    if (length > 0) std::memcpy(inner.data() + kHmacBlock, data, length);
    uint8_t outer[kHmacBlock + MD5_DIGEST_SIZE];
    for (size_t i = 0; i < kHmacBlock; ++i) outer[i] = keyBlock[i] ^ 0x5C;
    MD5_CALC(outer + kHmacBlock, inner.data(), inner.size());
    MD5_CALC(digest, outer, sizeof outer);
    std::memset(keyBlock, 0, sizeof keyBlock);
    std::memset(outer, 0, kHmacBlock);
}

bool MessageAuthenticatorVerifies(std::span<const uint8_t> packet, const std::string& secret) {
    uint8_t attributeLength = 0;
    const size_t offset = FindMessageAuthenticator(packet.data(), packet.size(), attributeLength);
    if (offset == 0) return true;
    if (attributeLength != kMessageAuthenticatorLength) return false;
    std::vector<uint8_t> copy(packet.begin(), packet.end());
    std::memset(copy.data() + offset + 2, 0, MD5_DIGEST_SIZE);
    uint8_t expected[MD5_DIGEST_SIZE];
    HmacMd5(expected, secret, copy.data(), copy.size());
    return SameBytes(expected, packet.data() + offset + 2, MD5_DIGEST_SIZE);
}

void SignMessageAuthenticator(std::span<uint8_t> reply, size_t attributeOffset, const std::string& secret) {
    uint8_t* value = reply.data() + attributeOffset + 2;
    std::memset(value, 0, MD5_DIGEST_SIZE);
    HmacMd5(value, secret, reply.data(), reply.size());
}

}  // namespace engine
