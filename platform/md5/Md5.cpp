#include "platform/md5/Md5.h"

// The MD5 functions below libcrypto's EVP layer: a digest's state is a plain
// structure, so going on from a digest begun is a copy of it, where an EVP
// context copy also duplicates the provider's state and costs more than the
// digest of a short message.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <string>

#include "platform/rtl/SysUtils.h"

struct TMd5Start::TState {
    MD5_CTX context;
};

TMd5Start::TMd5Start(std::span<const uint8_t> first) : begun_(std::make_unique<TState>()) {
    if (MD5_Init(&begun_->context) != 1 ||
        (!first.empty() && MD5_Update(&begun_->context, first.data(), first.size()) != 1))
        throw rtl::Exception("MD5 could not be set up in the crypto library");
}

TMd5Start::~TMd5Start() = default;

void TMd5Start::Finish(uint8_t* digest, std::initializer_list<std::span<const uint8_t>> parts) const {
    MD5_CTX context = begun_->context;
    bool done = true;
    size_t length = 0;
    for (std::span<const uint8_t> part : parts) {
        if (!done || part.empty()) continue;
        done = MD5_Update(&context, part.data(), part.size()) == 1;
        length += part.size();
    }
    if (!done || MD5_Final(digest, &context) != 1)
        throw rtl::Exception("MD5 digest of " + std::to_string(length) + " bytes failed in the crypto library");
}

void Md5OfParts(uint8_t* digest, std::initializer_list<std::span<const uint8_t>> parts) {
    thread_local const TMd5Start nothing;
    nothing.Finish(digest, parts);
}

void MD5_CALC(uint8_t* digest, const void* data, size_t length) {
    Md5OfParts(digest, {std::span<const uint8_t>(static_cast<const uint8_t*>(data), data ? length : 0)});
}
