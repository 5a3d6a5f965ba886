// Token-response library: the one-time values of the event-counting tokens
// (token types 8 to 11).
//
// The library follows RFC 4226 (HOTP): a token's state is a 64-bit counter,
// one step advances the counter and yields the HMAC-SHA-1 one-time value of
// the new count, dynamically truncated to 31 bits. The exports keep the
// argument order and the buffers their single caller (the token code of the
// request processor) relies on; no export returns a result.
//
// Buffers:
// - key buffer (129 bytes): on entry to GET_RESP the user's key as
//   hexadecimal text, zero-terminated (at most 128 digits; a lone last digit
//   is a key byte of its own value). GET_RESP overwrites it with a response
//   block.
// - response block (at least 20 bytes): bytes 0-15 free for the caller,
//   bytes 16-19 the 31-bit one-time value, most significant byte first.
//   GET_RESP and DECOMPRESS write one, DISPLAYCONVERT reads one.
// - state text (18 bytes): 16 hexadecimal digits of the counter, most
//   significant first.
//
// Text that should be hexadecimal and is not (a key or a state) counts each
// foreign character as the digit 0; the caller checks its texts first.
#pragma once

#include <cstdint>

namespace tokenlib {

constexpr int KeyBufferSize = 129;
constexpr int StateTextSize = 18;
constexpr int ResponseBlockSize = 20;
constexpr int ValueOffset = 16;   // where a response block holds its value

// Display codes of DISPLAYCONVERT (the low 8 bits of the user's DISPLAY-CODE):
//   0     8 decimal digits (the value modulo 10^8, leading zeros kept)
//   1     6 decimal digits (the value modulo 10^6, leading zeros kept)
//   2     8 upper-case hexadecimal digits of the value
//   other as 0
constexpr uint8_t DisplayDecimal8 = 0;
constexpr uint8_t DisplayDecimal6 = 1;
constexpr uint8_t DisplayHex8 = 2;

// Types 8 and 9: one step of the counter in `stateText`, keyed by the key text
// in `keyBuffer`. Afterwards bytes 0-15 of keyBuffer hold the new counter, one
// hexadecimal digit value (0-15) per byte, most significant first, and the
// buffer is a response block for DISPLAYCONVERT; bytes 20 on are zeroed, so
// no key text is left in it. `stateText` is not changed.
void GET_RESP(char* stateText, char* keyBuffer);

// Writes the value of the response block `buffer` as zero-terminated display
// text at its start (at most 9 bytes, so the value itself stays intact).
void DISPLAYCONVERT(char* buffer, uint8_t displayCode);

// Types 10 and 11: one step of the 8-byte counter in `stateIn` (most
// significant byte first), written to `stateOut` (which may be stateIn). The
// HMAC key is the 8 bytes of `userKey` followed by the 8 bytes of `key2`.
// `output` (20 bytes) receives the HMAC-SHA-1 digest for DECOMPRESS.
// `zeros` is an 8-byte block of zeros that the token format reserves; it is
// not read.
void VR2(uint8_t* output, const uint8_t* stateIn, uint8_t* stateOut, const uint8_t* key2,
         const uint8_t* userKey, const uint8_t* zeros);

// Truncates the 20-byte digest of VR2 into the response block `block`
// (bytes 0-15 zeroed, the value at bytes 16-19).
void DECOMPRESS(const uint8_t* digest, uint8_t* block);

}  // namespace tokenlib
