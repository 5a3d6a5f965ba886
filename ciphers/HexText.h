// Conversions between raw bytes and hexadecimal text, so that cipher text and
// token state can be kept in text columns and settings files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The longest text a destination holds.
constexpr size_t kMaxHexTextLength = 255;

// Writes two upper-case digits per source byte, the high four bits first:
// bytes 10 and 243 give "0AF3". `capacity` is the destination's size in
// characters (at most 255); a count that needs more raises rtl::Exception and
// leaves the destination as it was.
void BytesToHex(std::string& destination, size_t capacity, const void* source, uint16_t count);

// Writes one upper-case digit per source byte, that of its low four bits:
// bytes 58 and 245 give "A5". A count of 0 gives an empty text. Capacity as
// for BytesToHex.
void LowNibblesToHex(std::string& destination, size_t capacity, const void* source, uint16_t count);

// Reads the source two characters at a time as hexadecimal numbers (either
// letter case) and stores them as bytes 0, 1, ... of the destination; a last
// unpaired character is ignored. A pair that is not two hexadecimal digits
// raises rtl::EConvertError "'$xy' is not a valid integer value" with the
// bytes before it already stored. A source that would fill more than
// `destinationSize` bytes raises rtl::Exception before anything is stored.
void HexToBytes(const std::string& source, void* destination, size_t destinationSize);
