#include "engine/ReplyWriter.h"

#include <cstring>

#include "engine/RadiusError.h"

namespace engine {

namespace {

[[noreturn]] void RefuseLongValue(uint8_t type) {
    throw ERadiusError("Attribute " + std::to_string(type) + " has more than 253 value bytes",
                       reUndefinedError);
}

}  // namespace

void TReplyWriter::RequireRoom(size_t more) const {
    if (length_ + more > buffer_.size()) {
        throw ERadiusError("Reply attributes do not fit in one RADIUS packet of " +
                               std::to_string(buffer_.size()) + " bytes",
                           reUndefinedError);
    }
}

void TReplyWriter::PutByte(uint8_t value) {
    RequireRoom(1);
    buffer_[length_++] = value;
}

void TReplyWriter::PutBytes(std::span<const uint8_t> bytes) {
    RequireRoom(bytes.size());
    if (!bytes.empty()) std::memcpy(buffer_.data() + length_, bytes.data(), bytes.size());
    length_ += bytes.size();
}

void TReplyWriter::PutBigEndian32(uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                              uint8_t(value)};
    PutBytes(bytes);
}

void TReplyWriter::SetBigEndian16(size_t offset, uint16_t value) {
    buffer_[offset] = uint8_t(value >> 8);
    buffer_[offset + 1] = uint8_t(value);
}

void TReplyWriter::PutAttribute(uint8_t type, std::span<const uint8_t> value) {
    if (value.size() > kMaxAttributeValue) RefuseLongValue(type);
    RequireRoom(value.size() + 2);
    PutByte(type);
    PutByte(static_cast<uint8_t>(value.size() + 2));
    PutBytes(value);
}

size_t TReplyWriter::OpenAttribute(uint8_t type) {
    RequireRoom(2);
    const size_t offset = length_;
    PutByte(type);
    PutByte(0);
    return offset;
}

void TReplyWriter::CloseAttribute(size_t offset) {
    const size_t length = length_ - offset;
    if (length > kMaxAttributeValue + 2) RefuseLongValue(buffer_[offset]);
    buffer_[offset + 1] = static_cast<uint8_t>(length);
}

}  // namespace engine
