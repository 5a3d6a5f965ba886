#include "ciphers/Blowunit.h"

#include "ciphers/BlowfishTables.h"

namespace {

uint32_t LoadBigEndian(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
}

void StoreBigEndian(uint32_t value, uint8_t* bytes) {
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}

}  // namespace

TBlowFish::TBlowFish(rtl::TComponent* owner) : TCrypto(owner) { BlockSize = 8; }

void TBlowFish::EncryptBlock() {
    uint32_t left = LoadBigEndian(&BlockBuffer[0]);
    uint32_t right = LoadBigEndian(&BlockBuffer[4]);
    EncipherHalves(left, right);
    StoreBigEndian(left, &BlockBuffer[0]);
    StoreBigEndian(right, &BlockBuffer[4]);
}

void TBlowFish::DecryptBlock() {
    uint32_t left = LoadBigEndian(&BlockBuffer[0]);
    uint32_t right = LoadBigEndian(&BlockBuffer[4]);
    DecipherHalves(left, right);
    StoreBigEndian(left, &BlockBuffer[0]);
    StoreBigEndian(right, &BlockBuffer[4]);
}

void TBlowFish::InitKey() {
    if (FKey.size() < kMinKeyLength || FKey.size() > kMaxKeyLength) EmptyKey();
    LoadInitialTables();
    ExpandKey();
}

void TBlowFish::LoadInitialTables() {
    PArray = kBlowfishInitialP;
    SBoxes = kBlowfishInitialS;
}

// The key's bytes, taken cyclically, are mixed into the P-array; then 521
// encipherments, each starting from the halves the previous one left, replace
// the P-array and the S-boxes. An empty key leaves the initial tables.
void TBlowFish::ExpandKey() {
    if (FKey.empty()) return;
    const size_t length = FKey.size();
    const auto keyByte = [&](size_t index) { return static_cast<uint8_t>(FKey[index % length]); };
    size_t j = 0;
    for (uint32_t& p : PArray) {
        const uint32_t word = uint32_t{keyByte(j)} << 24 | uint32_t{keyByte(j + 1)} << 16 |
                              uint32_t{keyByte(j + 2)} << 8 | uint32_t{keyByte(j + 3)};
        p ^= word;
        j = (j + 4) % length;
    }
    uint32_t left = 0;
    uint32_t right = 0;
    for (size_t i = 0; i < PArray.size(); i += 2) {
        EncipherHalves(left, right);
        PArray[i] = left;
        PArray[i + 1] = right;
    }
    for (size_t i = 0; i < SBoxes.size(); i += 2) {
        EncipherHalves(left, right);
        SBoxes[i] = left;
        SBoxes[i + 1] = right;
    }
}

uint32_t TBlowFish::F(uint32_t x) const {
    const uint32_t a = SBoxes[x >> 24];
    const uint32_t b = SBoxes[256 + ((x >> 16) & 0xFF)];
    const uint32_t c = SBoxes[512 + ((x >> 8) & 0xFF)];
    const uint32_t d = SBoxes[768 + (x & 0xFF)];
    return ((a + b) ^ c) + d;
}

// Sixteen rounds, two per step: the right half takes F of the left, then the
// left takes F of the right; the halves leave exchanged.
void TBlowFish::EncipherHalves(uint32_t& left, uint32_t& right) const {
    uint32_t l = left ^ PArray[0];
    uint32_t r = right;
    for (size_t i = 1; i <= 16; i += 2) {
        r ^= F(l) ^ PArray[i];
        l ^= F(r) ^ PArray[i + 1];
    }
    r ^= PArray[17];
    left = r;
    right = l;
}

void TBlowFish::DecipherHalves(uint32_t& left, uint32_t& right) const {
    uint32_t l = left ^ PArray[17];
    uint32_t r = right;
    for (size_t i = 16; i >= 2; i -= 2) {
        r ^= F(l) ^ PArray[i];
        l ^= F(r) ^ PArray[i - 1];
    }
    r ^= PArray[0];
    left = r;
    right = l;
}
