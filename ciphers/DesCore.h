// The Data Encryption Standard (FIPS 46) on one 8-byte block, worked on
// arrays that hold one bit per byte.
//
// Bit n of an 8-byte block or key, counted from 1, is bit 7 - ((n - 1) mod 8)
// of byte (n - 1) div 8: bit 1 is the most significant bit of byte 0. In the
// bit arrays below, element n - 1 holds bit n (0 or 1).
#pragma once

#include <array>
#include <cstdint>

using DesKeyHalf = std::array<uint8_t, 28>;   // C or D of the key schedule
using DesRoundKey48 = std::array<uint8_t, 48>; // one round key
using DesBlockHalf = std::array<uint8_t, 32>;  // L or R, and the output of f

// Enciphers (encrypt true: round keys 1 to 16) or deciphers (16 to 1) the
// 8 bytes of `input` into the 8 bytes of `output` with the 8-byte `key`. The
// low bit of each key byte is the parity bit and is not used.
void DesCryptBlock(const uint8_t* input, uint8_t* output, const uint8_t* key, bool encrypt);

// Bit n (1 to 64) of an 8-byte array.
bool DesGetBit(const uint8_t* bytes, int n);
// Value 0 clears bit n, 1 sets it; any other value changes nothing.
void DesSetBit(uint8_t* bytes, int n, int value);
// The cipher function f(R, K).
void DesF(const DesBlockHalf& r, const DesRoundKey48& roundKey, DesBlockHalf& output);
// Rotates a key half left by one position: bit 1 moves to position 28.
void DesRotateHalf(DesKeyHalf& half);
// Rotates C and D by the shifts of round n (1 to 16), on from the previous
// round, then selects round key n from them.
void DesRoundKey(int n, DesRoundKey48& roundKey, DesKeyHalf& c, DesKeyHalf& d);
