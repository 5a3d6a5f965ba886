#include "ciphers/HexText.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

void CheckCapacity(size_t needed, size_t capacity) {
    const size_t usable = std::min(capacity, kMaxHexTextLength);
    if (needed > usable)
        throw rtl::Exception(rtl::Format("A hexadecimal text of %zu characters does not fit a destination of %zu",
                                         needed, usable));
}

}  // namespace

void BytesToHex(std::string& destination, size_t capacity, const void* source, uint16_t count) {
    CheckCapacity(2 * size_t{count}, capacity);
    const auto* bytes = static_cast<const uint8_t*>(source);
    destination.assign(2 * size_t{count}, '\0');
    for (size_t i = 0; i < count; ++i) {
        destination[2 * i] = kHexDigits[bytes[i] >> 4];
        destination[2 * i + 1] = kHexDigits[bytes[i] & 0x0F];
    }
}

void LowNibblesToHex(std::string& destination, size_t capacity, const void* source, uint16_t count) {
    CheckCapacity(count, capacity);
    const auto* bytes = static_cast<const uint8_t*>(source);
    destination.assign(count, '\0');
    for (size_t i = 0; i < count; ++i) destination[i] = kHexDigits[bytes[i] & 0x0F];
}

void HexToBytes(const std::string& source, void* destination, size_t destinationSize) {
    const size_t pairs = source.size() / 2;
    if (pairs > destinationSize)
        throw rtl::Exception(rtl::Format("A hexadecimal text of %zu bytes does not fit a destination of %zu bytes",
                                         pairs, destinationSize));
    auto* bytes = static_cast<uint8_t*>(destination);
    for (size_t k = 0; k < pairs; ++k) {
        // "$" marks the pair as hexadecimal for the run-time conversion.
        std::string pair = "$";
        pair.append(source, 2 * k, 2);
        bytes[k] = static_cast<uint8_t>(rtl::StrToInt(pair) & 0xFF);
    }
}
