// The reply being built: a writer over a fixed buffer that knows how many of
// its bytes are used, and refuses what would not fit rather than cut it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace engine {

constexpr size_t kReplyBufferSize = 1024;
constexpr size_t kMaxAttributeValue = 253;  // an attribute's length is one byte

using TReplyBuffer = std::array<uint8_t, kReplyBufferSize>;

// The bytes of a text, for the writer.
inline std::span<const uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class TReplyWriter {
public:
    explicit TReplyWriter(std::span<uint8_t> buffer) : buffer_(buffer) {}

    // The bytes written so far.
    std::span<uint8_t> Written() const { return buffer_.first(length_); }
    size_t Length() const { return length_; }
    void Clear() {
        length_ = 0;
        SignaturesLater = false;
    }

    // Set when the reply is finished without its signatures, which are
    // written as it leaves.
    bool SignaturesLater = false;

    void PutByte(uint8_t value);
    void PutBytes(std::span<const uint8_t> bytes);
    void PutBigEndian32(uint32_t value);
    // Overwrites two bytes already written with a number, most significant first.
    void SetBigEndian16(size_t offset, uint16_t value);
    // Type, length and value; a value over 253 bytes is refused.
    void PutAttribute(uint8_t type, std::span<const uint8_t> value);
    // Begins an attribute whose value is written next (a Vendor-Specific one);
    // CloseAttribute with the offset returned sets its length.
    size_t OpenAttribute(uint8_t type);
    void CloseAttribute(size_t offset);

private:
    // Raises ERadiusError when `more` bytes would not fit.
    void RequireRoom(size_t more) const;

    std::span<uint8_t> buffer_;
    size_t length_ = 0;
};

}  // namespace engine
