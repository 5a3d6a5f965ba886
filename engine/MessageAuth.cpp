#include "engine/MessageAuth.h"

#include <cstring>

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

namespace {

using TBytes = std::span<const uint8_t>;

// HMAC-MD5 (RFC 2104) of the message made of three pieces, one after the
// other, without joining them first.
void HmacMd5OfPieces(uint8_t* digest, const std::string& key, TBytes first, TBytes second, TBytes third) {
    uint8_t keyBlock[kHmacBlock] = {};
    if (key.size() > kHmacBlock) {
        MD5_CALC(keyBlock, key.data(), key.size());
    } else {
        std::memcpy(keyBlock, key.data(), key.size());
    }
    uint8_t pad[kHmacBlock];
    for (size_t i = 0; i < kHmacBlock; ++i) pad[i] = keyBlock[i] ^ 0x36;
    uint8_t inner[MD5_DIGEST_SIZE];
    Md5OfParts(inner, {pad, first, second, third});
    for (size_t i = 0; i < kHmacBlock; ++i) pad[i] = keyBlock[i] ^ 0x5C;
    Md5OfParts(digest, {pad, inner});
    std::memset(keyBlock, 0, sizeof keyBlock);
    std::memset(pad, 0, sizeof pad);
}

}  // namespace

void HmacMd5(uint8_t* digest, const std::string& key, const uint8_t* data, size_t length) {
    HmacMd5OfPieces(digest, key, TBytes(data, length), {}, {});
}

bool MessageAuthenticatorVerifies(std::span<const uint8_t> packet, const std::string& secret) {
    uint8_t attributeLength = 0;
    const size_t offset = FindMessageAuthenticator(packet.data(), packet.size(), attributeLength);
    if (offset == 0) return true;
    if (attributeLength != kMessageAuthenticatorLength) return false;
    // Computed over the packet with the attribute's value taken as zeros.
    static const uint8_t kZeros[MD5_DIGEST_SIZE] = {};
    const size_t valueOffset = offset + 2;
    uint8_t expected[MD5_DIGEST_SIZE];
    HmacMd5OfPieces(expected, secret, packet.first(valueOffset), kZeros, packet.subspan(valueOffset + MD5_DIGEST_SIZE));
    return SameBytes(expected, packet.data() + valueOffset, MD5_DIGEST_SIZE);
}

void SignMessageAuthenticator(std::span<uint8_t> reply, size_t attributeOffset, const std::string& secret) {
    uint8_t* value = reply.data() + attributeOffset + 2;
    std::memset(value, 0, MD5_DIGEST_SIZE);
    HmacMd5(value, secret, reply.data(), reply.size());
}

}  // namespace engine
