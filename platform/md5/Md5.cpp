#include "platform/md5/Md5.h"

#include <openssl/evp.h>

#include <memory>

#include "platform/rtl/SysUtils.h"

namespace {

struct MdDeleter {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using TContext = std::unique_ptr<EVP_MD_CTX, ContextDeleter>;

// The digest method is looked up once; the lookup is the costly part of a
// one-shot digest call in libcrypto 3.
const EVP_MD* Md5Method() {
    static const std::unique_ptr<EVP_MD, MdDeleter> method(EVP_MD_fetch(nullptr, "MD5", nullptr));
    if (!method) throw rtl::Exception("MD5 is not available from the crypto library");
    return method.get();
}

TContext NewContext() {
    TContext context(EVP_MD_CTX_new());
    if (!context) throw rtl::Exception("Out of memory for an MD5 context");
    return context;
}

// One reusable context per thread, so a digest allocates nothing.
EVP_MD_CTX* ThreadContext() {
    thread_local const TContext context = NewContext();
    return context.get();
}

}  // namespace

TMd5Start::TMd5Start(std::span<const uint8_t> first) {
    TContext context = NewContext();
    if (EVP_DigestInit_ex(context.get(), Md5Method(), nullptr) != 1 ||
        (!first.empty() && EVP_DigestUpdate(context.get(), first.data(), first.size()) != 1))
        throw rtl::Exception("MD5 could not be set up in the crypto library");
    begun_ = context.release();
}

TMd5Start::~TMd5Start() { EVP_MD_CTX_free(begun_); }

// Copying the context begun into the working one costs less than setting
// that one up for every digest.
void TMd5Start::Finish(uint8_t* digest, std::initializer_list<std::span<const uint8_t>> parts) const {
    EVP_MD_CTX* context = ThreadContext();
    bool done = EVP_MD_CTX_copy_ex(context, begun_) == 1;
    size_t length = 0;
    for (std::span<const uint8_t> part : parts) {
        if (!done || part.empty()) continue;
        done = EVP_DigestUpdate(context, part.data(), part.size()) == 1;
        length += part.size();
    }
    unsigned int size = 0;
    if (!done || EVP_DigestFinal_ex(context, digest, &size) != 1 || size != MD5_DIGEST_SIZE)
        throw rtl::Exception("MD5 digest of " + std::to_string(length) + " bytes failed in the crypto library");
}

void Md5OfParts(uint8_t* digest, std::initializer_list<std::span<const uint8_t>> parts) {
    thread_local const TMd5Start nothing;
    nothing.Finish(digest, parts);
}

void MD5_CALC(uint8_t* digest, const void* data, size_t length) {
    Md5OfParts(digest, {std::span<const uint8_t>(static_cast<const uint8_t*>(data), data ? length : 0)});
}
