/*
 * Compares the digests of MD5_CALC and Md5OfParts with known answers and with each other.
 * DigestHex turns a digest into text, so that the suite's vectors can be compared as strings. The
 * test in pieces needs no vector, since MD5_CALC over the same message gives the bytes to expect.
 */
#include "platform/md5/Md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The digest of the first `length` bytes of `buffer` (all of them by default).
std::string DigestHex(const std::string& buffer, size_t length = std::string::npos) {
    uint8_t digest[MD5_DIGEST_SIZE];
    // The default length, npos, is the largest size_t, so std::min brings it down to the whole
    // buffer.
    MD5_CALC(digest, buffer.data(), std::min(length, buffer.size()));
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : digest) {
        // The high half comes first: 0xd4 gives 'd' (13), then '4'.
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

struct Md5Vector {
    std::string message;
    std::string digest;
};

// The test suite of RFC 1321, appendix A.5.
const std::vector<Md5Vector> kRfc1321Suite = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Calc, MatchesTheRfc1321TestSuite) {
    for (const Md5Vector& v : kRfc1321Suite) EXPECT_EQ(DigestHex(v.message), v.digest) << '"' << v.message << '"';
}

TEST(Md5Calc, EmptyRangeWithoutDataGivesTheDigestOfNothing) {
    uint8_t digest[MD5_DIGEST_SIZE];
    MD5_CALC(digest, nullptr, 0);
    // First and last byte of the suite's digest for the empty message.
    EXPECT_EQ(digest[0], 0xd4);
    EXPECT_EQ(digest[15], 0x7e);
}

TEST(Md5Calc, DigestsOnlyTheGivenLengthOfABuffer) {
    EXPECT_EQ(DigestHex("abcdefgh", 3), "900150983cd24fb0d6963f7d28e17f72");  // that of "abc"
}

TEST(Md5OfParts, GivesTheDigestOfThePiecesJoined) {
    const std::string message = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
    const auto piece = [&](size_t from, size_t to) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(message.data()) + from, to - from);
    };
    // Cuts inside and at the ends of the 64-byte blocks, and empty pieces.
    const std::vector<std::vector<size_t>> cuts = {{0, 80}, {0, 0, 80}, {0, 1, 80}, {0, 63, 64, 80}, {0, 40, 40, 80, 80}};
    for (const std::vector<size_t>& cut : cuts) {
        std::vector<std::span<const uint8_t>> pieces;
        // Neighbouring offsets bound a piece: {0, 63, 64, 80} gives 63, 1 and 16 bytes, {0, 40,
        // 40, 80, 80} gives 40, 0, 40 and 0.
        for (size_t i = 0; i + 1 < cut.size(); ++i) pieces.push_back(piece(cut[i], cut[i + 1]));
        uint8_t digest[MD5_DIGEST_SIZE];
        while (pieces.size() < 4) pieces.push_back({});
        // An initializer_list has its length fixed where it is written, so the call takes four
        // pieces; the empty ones filling up the vector add nothing to the digest.
        Md5OfParts(digest, {pieces[0], pieces[1], pieces[2], pieces[3]});
        uint8_t whole[MD5_DIGEST_SIZE];
        MD5_CALC(whole, message.data(), message.size());
        EXPECT_TRUE(std::equal(digest, digest + MD5_DIGEST_SIZE, whole)) << cut.size() - 1 << " pieces, first cut " << cut[1];
    }
}

}  // namespace
