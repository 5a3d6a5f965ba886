#include "platform/tokenlib/Voxra16.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <cstring>

namespace tokenlib {
namespace {

constexpr int DigestSize = 20;
constexpr int StateDigits = 16;
constexpr int MaxKeyDigits = KeyBufferSize - 1;

uint8_t HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return 0;
}

uint64_t StateTextToCounter(const char* stateText) {
    uint64_t counter = 0;
    for (int i = 0; i < StateDigits && stateText[i] != '\0'; ++i)
        counter = (counter << 4) | HexDigitValue(stateText[i]);
    return counter;
}

uint64_t BytesToCounter(const uint8_t* bytes) {
    uint64_t counter = 0;
    for (int i = 0; i < 8; ++i) counter = (counter << 8) | bytes[i];
    return counter;
}

void CounterToBytes(uint64_t counter, uint8_t* bytes) {
    for (int i = 7; i >= 0; --i) {
        bytes[i] = static_cast<uint8_t>(counter & 0xFF);
        counter >>= 8;
    }
}

// Hexadecimal key text to bytes, two digits a byte; a lone last digit is a
// byte of its own value. Returns the number of bytes.
int KeyTextToBytes(const char* keyText, uint8_t* keyBytes) {
    int digits = static_cast<int>(strnlen(keyText, MaxKeyDigits));
    int count = 0;
    for (int i = 0; i < digits; i += 2) {
        if (i + 1 < digits)
            keyBytes[count++] = static_cast<uint8_t>((HexDigitValue(keyText[i]) << 4) |
                                                      HexDigitValue(keyText[i + 1]));
        else
            keyBytes[count++] = HexDigitValue(keyText[i]);
    }
    return count;
}

void HotpDigest(const uint8_t* key, int keyLength, uint64_t counter, uint8_t* digest) {
    uint8_t message[8];
    CounterToBytes(counter, message);
    unsigned int digestLength = DigestSize;
    HMAC(EVP_sha1(), key, keyLength, message, sizeof message, digest, &digestLength);
}

// RFC 4226 section 5.3: four bytes from the offset in the digest's last
// nibble, the top bit cleared.
uint32_t DynamicTruncate(const uint8_t* digest) {
    int offset = digest[DigestSize - 1] & 0x0F;
    return (static_cast<uint32_t>(digest[offset] & 0x7F) << 24) |
           (static_cast<uint32_t>(digest[offset + 1]) << 16) |
           (static_cast<uint32_t>(digest[offset + 2]) << 8) |
           static_cast<uint32_t>(digest[offset + 3]);
}

void PutValue(uint32_t value, uint8_t* block) {
    block[ValueOffset] = static_cast<uint8_t>(value >> 24);
    block[ValueOffset + 1] = static_cast<uint8_t>(value >> 16);
    block[ValueOffset + 2] = static_cast<uint8_t>(value >> 8);
    block[ValueOffset + 3] = static_cast<uint8_t>(value);
}

uint32_t GetValue(const uint8_t* block) {
    return (static_cast<uint32_t>(block[ValueOffset]) << 24) |
           (static_cast<uint32_t>(block[ValueOffset + 1]) << 16) |
           (static_cast<uint32_t>(block[ValueOffset + 2]) << 8) |
           static_cast<uint32_t>(block[ValueOffset + 3]);
}

}  // namespace

void GET_RESP(char* stateText, char* keyBuffer) {
    uint8_t key[KeyBufferSize];
    int keyLength = KeyTextToBytes(keyBuffer, key);
    uint64_t counter = StateTextToCounter(stateText) + 1;

    uint8_t digest[DigestSize];
    HotpDigest(key, keyLength, counter, digest);
    OPENSSL_cleanse(key, sizeof key);

    auto* block = reinterpret_cast<uint8_t*>(keyBuffer);
    memset(block, 0, KeyBufferSize);
    for (int i = StateDigits - 1; i >= 0; --i) {
        block[i] = static_cast<uint8_t>(counter & 0x0F);
        counter >>= 4;
    }
    PutValue(DynamicTruncate(digest), block);
}

void DISPLAYCONVERT(char* buffer, uint8_t displayCode) {
    uint32_t value = GetValue(reinterpret_cast<const uint8_t*>(buffer));
    char text[16];
    switch (displayCode) {
    case DisplayDecimal6:
        snprintf(text, sizeof text, "%06u", static_cast<unsigned>(value % 1000000u));
        break;
    case DisplayHex8:
        snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
        break;
    default:
        snprintf(text, sizeof text, "%08u", static_cast<unsigned>(value % 100000000u));
        break;
    }
    memcpy(buffer, text, strlen(text) + 1);
}

void VR2(uint8_t* output, const uint8_t* stateIn, uint8_t* stateOut, const uint8_t* key2,
         const uint8_t* userKey, const uint8_t* /*zeros*/) {
    uint64_t counter = BytesToCounter(stateIn) + 1;
    uint8_t key[16];
    memcpy(key, userKey, 8);
    memcpy(key + 8, key2, 8);
    HotpDigest(key, sizeof key, counter, output);
    OPENSSL_cleanse(key, sizeof key);
    CounterToBytes(counter, stateOut);
}

void DECOMPRESS(const uint8_t* digest, uint8_t* block) {
    uint32_t value = DynamicTruncate(digest);
    memset(block, 0, ValueOffset);
    PutValue(value, block);
}

}  // namespace tokenlib
