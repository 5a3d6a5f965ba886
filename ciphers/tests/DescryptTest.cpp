#include "ciphers/Descrypt.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/SysUtils.h"

namespace {

// With this key, the challenge "10000019" enciphers to A39F81D331BB2A0E.
const std::string kKey = "0123456789ABCDEF";
const std::string kChallenge = "10000019";
const std::string kNextChallenge = "35131104";

class TokenResponse : public ::testing::Test {
protected:
    std::string ResultFor(TKELVOResultType type, const std::string& key = kKey,
                          const std::string& challenge = kChallenge) {
        token.SetResultType(type);
        token.SetDESKey(key);
        token.SetChallenge(challenge);
        token.CalcResponse();
        return token.Result();
    }

    TDescrypt token{nullptr};
};

TEST_F(TokenResponse, EachTypeFormatsTheResponseOfItsKind) {
    const struct {
        TKELVOResultType type;
        const char* result;
    } kCases[] = {
        {FullHex, "A39F81D3"},        {FullHexTele, "A39-81D3"},      {FullDec, "03958133"},
        {FullDecTele, "039-8133"},    {ReducedHex, "A39F81D3"},       {ReducedHexTele, "A39-81D3"},
        {ReducedDec, "03958133"},     {ReducedDecTele, "039-8133"},   {VerimoI_CR, "A39F81D3"},
        {VerimoI_ResponseOnly, "A39F81D3"}, {VerimoII_CR, "A39F81D3"}, {VerimoII_ResponseOnly, "A39F81D3"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ResultFor(c.type), c.result) << "type " << int{c.type};
        EXPECT_EQ(token.NextChallenge(), kNextChallenge) << "type " << int{c.type};
    }
}

TEST_F(TokenResponse, NextChallengeTakesTheLowFourBitsOfEachByteModuloTen) {
    // The cipher bytes 9F and 0E give 5 and 4: values of 10 and more lose 10.
    ResultFor(FullHex);
    EXPECT_EQ(token.NextChallenge(), kNextChallenge);
    for (const char* challenge : {"00000000", "87654321", "ABCDEFGH", "zzzzzzzz"}) {
        ResultFor(FullHex, kKey, challenge);
        ASSERT_EQ(token.NextChallenge().size(), 8u);
        for (char c : token.NextChallenge()) EXPECT_TRUE(c >= '0' && c <= '9') << challenge;
    }
}

TEST_F(TokenResponse, KeyLetterCaseDoesNotMatter) {
    EXPECT_EQ(ResultFor(FullHex, "0123456789abcdef"), "A39F81D3");
}

TEST_F(TokenResponse, OnlyTheFirstSixteenKeyCharactersCount) {
    EXPECT_EQ(ResultFor(FullHex, kKey + "ZZ"), "A39F81D3");
}

TEST_F(TokenResponse, KeyOfFifteenCharactersTakesTheLastDigitAsItsByte) {
    // Key bytes 01 23 45 67 89 AB CD 0E; "10000000" enciphers to E545D39C...
    EXPECT_EQ(ResultFor(FullHex, "0123456789ABCDE", "10000000"), "E545D39C");
}

TEST_F(TokenResponse, ChallengeBeyondEightCharactersIsIgnored) {
    EXPECT_EQ(ResultFor(FullHex, kKey, kChallenge + "999"), "A39F81D3");
    EXPECT_EQ(token.NextChallenge(), kNextChallenge);
}

TEST_F(TokenResponse, ShortChallengeIsCompletedWithZeroBytes) {
    // "1234" and four zero bytes encipher to DA65C9E52D885ED1.
    EXPECT_EQ(ResultFor(FullHex, kKey, "1234"), "DA65C9E5");
    EXPECT_EQ(ResultFor(FullHex, kKey, std::string("1234\0\0\0\0", 8)), "DA65C9E5");
}

TEST_F(TokenResponse, BadKeyRaisesAndKeepsThePreviousTexts) {
    ResultFor(FullHex);
    const struct {
        const char* key;
        const char* message;
    } kCases[] = {
        {"0123456789ABCDEG", "'$EG' is not a valid integer value"},
        {"01 3456789ABCDEF", "'$ 3' is not a valid integer value"},
        {"0123456789ABCD", "'$' is not a valid integer value"},
        {"", "'$' is not a valid integer value"},
    };
    for (const auto& c : kCases) {
        token.SetDESKey(c.key);
        try {
            token.CalcResponse();
            ADD_FAILURE() << "no conversion error for \"" << c.key << '"';
        } catch (const rtl::EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(token.Result(), "A39F81D3");
        EXPECT_EQ(token.NextChallenge(), kNextChallenge);
    }
}

}  // namespace
