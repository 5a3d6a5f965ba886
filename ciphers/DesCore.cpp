#include "ciphers/DesCore.h"

#include <cstddef>

namespace {

// The tables of FIPS 46; every entry is a bit position counted from 1.

constexpr std::array<uint8_t, 64> kInitialPermutation = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7,
};

constexpr std::array<uint8_t, 64> kFinalPermutation = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25,
};

constexpr std::array<uint8_t, 48> kExpansion = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1,
};

constexpr std::array<uint8_t, 32> kPermutation = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25,
};

// S1 to S8, each 4 rows of 16 entries, row after row.
constexpr uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,
     0,  15, 7,  4, 14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3, 8,
     4,  1,  14, 8, 13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5, 0,
     15, 12, 8,  2, 4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0, 1,  10, 6,  9, 11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,  9,  3, 2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6, 7,  12, 0,  5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3, 4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8, 15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6, 9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15,
     13, 8,  11, 5, 6,  15, 0,  3,  4,  7, 2, 12, 1,  10, 14, 9,
     10, 6,  9,  0, 12, 11, 7,  13, 15, 1, 3, 14, 5,  2,  8,  4,
     3,  15, 0,  6, 10, 1,  13, 8,  9,  4, 5, 11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9, 8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3, 0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7, 12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2, 8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9, 7,  5,  10, 6, 1,
     13, 0,  11, 7,  4,  9, 1,  10, 14, 3,  5, 12, 2,  15, 8, 6,
     1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,  0,  5,  9, 2,
     6,  11, 13, 8,  1,  4, 10, 7,  9,  5,  0, 15, 14, 2,  3, 12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8, 10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1, 9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7, 4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11},
};

// Permuted choice 1: C from the first 28 entries, D from the last 28.
constexpr std::array<uint8_t, 56> kPermutedChoice1 = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,
};

// Permuted choice 2 over C followed by D (1 to 28 from C, 29 to 56 from D).
constexpr std::array<uint8_t, 48> kPermutedChoice2 = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};

constexpr std::array<uint8_t, 16> kLeftShifts = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

}  // namespace

bool DesGetBit(const uint8_t* bytes, int n) {
    const int index = n - 1;
    return (bytes[index / 8] >> (7 - index % 8)) & 1;
}

void DesSetBit(uint8_t* bytes, int n, int value) {
    const int index = n - 1;
    const uint8_t mask = static_cast<uint8_t>(1u << (7 - index % 8));
    if (value == 0) bytes[index / 8] &= static_cast<uint8_t>(~mask);
    if (value == 1) bytes[index / 8] |= mask;
}

void DesF(const DesBlockHalf& r, const DesRoundKey48& roundKey, DesBlockHalf& output) {
    std::array<uint8_t, 48> x{};
    for (size_t i = 0; i < 48; ++i) x[i] = r[kExpansion[i] - 1] ^ roundKey[i];
    DesBlockHalf substituted{};
    for (size_t s = 0; s < 8; ++s) {
        const uint8_t* b = &x[6 * s];
        const int row = 2 * b[0] + b[5];
        const int column = 8 * b[1] + 4 * b[2] + 2 * b[3] + b[4];
        const uint8_t v = kSBoxes[s][16 * row + column];
        for (size_t k = 0; k < 4; ++k) substituted[4 * s + k] = (v >> (3 - k)) & 1;
    }
    for (size_t i = 0; i < 32; ++i) output[i] = substituted[kPermutation[i] - 1];
}

void DesRotateHalf(DesKeyHalf& half) {
    const uint8_t first = half[0];
    for (size_t i = 0; i + 1 < half.size(); ++i) half[i] = half[i + 1];
    half[27] = first;
}

void DesRoundKey(int n, DesRoundKey48& roundKey, DesKeyHalf& c, DesKeyHalf& d) {
    for (int shift = 0; shift < kLeftShifts[n - 1]; ++shift) {
        DesRotateHalf(c);
        DesRotateHalf(d);
    }
    for (size_t j = 0; j < 48; ++j) {
        const int position = kPermutedChoice2[j];
        roundKey[j] = position <= 28 ? c[position - 1] : d[position - 29];
    }
}

void DesCryptBlock(const uint8_t* input, uint8_t* output, const uint8_t* key, bool encrypt) {
    std::array<uint8_t, 64> inputBits{};
    for (int n = 1; n <= 64; ++n) inputBits[n - 1] = DesGetBit(input, n) ? 1 : 0;

    DesKeyHalf c{};
    DesKeyHalf d{};
    for (size_t i = 0; i < 28; ++i) {
        c[i] = DesGetBit(key, kPermutedChoice1[i]) ? 1 : 0;
        d[i] = DesGetBit(key, kPermutedChoice1[i + 28]) ? 1 : 0;
    }
    std::array<DesRoundKey48, 16> roundKeys{};
    for (int n = 1; n <= 16; ++n) DesRoundKey(n, roundKeys[n - 1], c, d);

    DesBlockHalf l{};
    DesBlockHalf r{};
    for (size_t i = 0; i < 32; ++i) {
        l[i] = inputBits[kInitialPermutation[i] - 1];
        r[i] = inputBits[kInitialPermutation[i + 32] - 1];
    }
    for (int n = 1; n <= 16; ++n) {
        const DesRoundKey48& k = roundKeys[encrypt ? n - 1 : 16 - n];
        DesBlockHalf f{};
        DesF(r, k, f);
        for (size_t i = 0; i < 32; ++i) {
            const uint8_t newR = l[i] ^ f[i];
            l[i] = r[i];
            r[i] = newR;
        }
    }
    // The halves leave exchanged: the final permutation runs over R then L.
    for (int i = 1; i <= 64; ++i) {
        const int position = kFinalPermutation[i - 1];
        DesSetBit(output, i, position <= 32 ? r[position - 1] : l[position - 33]);
    }
}
