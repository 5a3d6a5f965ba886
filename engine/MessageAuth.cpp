#include "engine/MessageAuth.h"

#include <cstring>
#include <memory>
#include <string>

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

// A key XORed with one of the HMAC pad bytes (RFC 2104), a block long; wiped
// once used.
struct TPadBlock {
    uint8_t bytes[kHmacBlock];
    ~TPadBlock() { std::memset(bytes, 0, sizeof bytes); }
};

TPadBlock PadBlock(const std::string& key, uint8_t with) {
    uint8_t keyBlock[kHmacBlock] = {};
    if (key.size() > kHmacBlock) {
        MD5_CALC(keyBlock, key.data(), key.size());
    } else {
        std::memcpy(keyBlock, key.data(), key.size());
    }
    TPadBlock pad;
    for (size_t i = 0; i < kHmacBlock; ++i) pad.bytes[i] = keyBlock[i] ^ with;
    std::memset(keyBlock, 0, sizeof keyBlock);
    return pad;
}

// A key's HMAC pads, digested once: the inner digest starts with the key
// XOR ipad, the outer one with the key XOR opad.
struct THmacPads {
    explicit THmacPads(const std::string& k)
        : key(k), inner(PadBlock(k, 0x36).bytes), outer(PadBlock(k, 0x5C).bytes) {}

    std::string key;
    TMd5Start inner, outer;
};

// The pads of the key last used on this thread: a server signs and checks
// with few secrets, most often the same one many times over.
const THmacPads& PadsOf(const std::string& key) {
    thread_local std::unique_ptr<THmacPads> last;
    if (!last || last->key != key) last = std::make_unique<THmacPads>(key);
    return *last;
}

// HMAC-MD5 (RFC 2104) of the message made of three pieces, one after the
// other, without joining them first.
void HmacMd5OfPieces(uint8_t* digest, const std::string& key, TBytes first, TBytes second, TBytes third) {
    const THmacPads& pads = PadsOf(key);
    uint8_t inner[MD5_DIGEST_SIZE];
    pads.inner.Finish(inner, {first, second, third});
    pads.outer.Finish(digest, {inner});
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
