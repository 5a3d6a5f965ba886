// HMAC-MD5 as the Message-Authenticator uses it.
#include "engine/MessageAuth.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Hex(const uint8_t* bytes, size_t length) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// The RFC 2202 cases, keys shorter and longer than a block, taken in turn
// twice over: a key's pads are kept from one message to the next, and a
// change of key must not leave the last key's in use.
TEST(HmacMd5, MatchesTheRfc2202CasesWhateverKeyCameBefore) {
    struct Case {
        std::string key, data, digest;
    };
    const Case cases[] = {
        {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6f630fad67cda0ee1fb1f562db3aa53e"},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            for (int again = 0; again < 2; ++again) {
                uint8_t digest[16];
                engine::HmacMd5(digest, c.key, reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size());
                EXPECT_EQ(Hex(digest, sizeof digest), c.digest) << "round " << round << ", \"" << c.data << '"';
            }
        }
    }
}

}  // namespace
