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

// The digest method is looked up once; the lookup is the costly part of a
// one-shot digest call in libcrypto 3.
const EVP_MD* Md5Method() {
    static const std::unique_ptr<EVP_MD, MdDeleter> method(EVP_MD_fetch(nullptr, "MD5", nullptr));
    if (!method) throw rtl::Exception("MD5 is not available from the crypto library");
    return method.get();
}

// One reusable context per thread, so a digest allocates nothing.
EVP_MD_CTX* ThreadContext() {
    thread_local const std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    if (!context) throw rtl::Exception("Out of memory for an MD5 context");
    return context.get();
}

}  // namespace

void MD5_CALC(uint8_t* digest, const void* data, size_t length) {
    static const unsigned char kNoData = 0;
    if (data == nullptr) data = &kNoData;
    EVP_MD_CTX* context = ThreadContext();
    unsigned int size = 0;
    if (EVP_DigestInit_ex(context, Md5Method(), nullptr) != 1 ||
        EVP_DigestUpdate(context, data, length) != 1 ||
        EVP_DigestFinal_ex(context, digest, &size) != 1 || size != MD5_DIGEST_SIZE)
        throw rtl::Exception("MD5 digest of " + std::to_string(length) + " bytes failed in the crypto library");
}
