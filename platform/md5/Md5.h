// MD5 message digest (RFC 1321) of a byte range, as the engine uses it for the
// RADIUS authenticators, User-Password hiding and CHAP.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>

// Writes the 16-byte MD5 digest of the `length` bytes at `data` into `digest`.
// `data` may be null when `length` is 0. Raises rtl::Exception when the crypto
// library fails the digest.
void MD5_CALC(uint8_t* digest, const void* data, size_t length);

// Writes the MD5 digest of the pieces, taken one after the other as one
// message, into `digest`; spares joining them in a buffer first.
void Md5OfParts(uint8_t* digest, std::initializer_list<std::span<const uint8_t>> parts);

constexpr size_t MD5_DIGEST_SIZE = 16;

// An MD5 digest begun on some bytes, which the digests finished from it go on
// from: bytes that begin many messages (an HMAC key's pads) are digested once.
class TMd5Start {
public:
    // Begun on nothing. Raises rtl::Exception as MD5_CALC does.
    TMd5Start() : TMd5Start(std::span<const uint8_t>()) {}
    explicit TMd5Start(std::span<const uint8_t> first);
    ~TMd5Start();
    TMd5Start(const TMd5Start&) = delete;
    TMd5Start& operator=(const TMd5Start&) = delete;

    // Writes the digest of the bytes begun on followed by the pieces into
    // `digest`; the start is left as it was, for the next message.
    void Finish(uint8_t* digest, std::initializer_list<std::span<const uint8_t>> parts) const;

private:
    struct TState;
    std::unique_ptr<TState> begun_;
};
