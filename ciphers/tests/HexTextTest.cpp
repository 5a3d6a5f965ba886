#include "ciphers/HexText.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/rtl/SysUtils.h"

namespace {

TEST(BytesToHex, WritesTheHighDigitThenTheLowDigitOfEachByte) {
    const uint8_t bytes[] = {10, 243};
    std::string text = "old content";
    BytesToHex(text, 255, bytes, 2);
    EXPECT_EQ(text, "0AF3");
}

TEST(BytesToHex, CountZeroGivesAnEmptyText) {
    std::string text = "old";
    BytesToHex(text, 255, nullptr, 0);
    EXPECT_EQ(text, "");
}

TEST(BytesToHex, TextLongerThanTheCapacityRaisesAndKeepsTheDestination) {
    const std::array<uint8_t, 9> bytes{};
    std::string text = "keep";
    EXPECT_THROW(BytesToHex(text, 16, bytes.data(), 9), rtl::Exception);
    EXPECT_EQ(text, "keep");
    // 255 characters is the most any destination holds.
    const std::array<uint8_t, 128> many{};
    EXPECT_THROW(BytesToHex(text, 1000, many.data(), 128), rtl::Exception);
    EXPECT_NO_THROW(BytesToHex(text, 16, bytes.data(), 8));
}

TEST(LowNibblesToHex, WritesOneDigitPerByteFromItsLowFourBits) {
    const uint8_t bytes[] = {58, 245};
    std::string text;
    LowNibblesToHex(text, 255, bytes, 2);
    EXPECT_EQ(text, "A5");
}

TEST(LowNibblesToHex, CountZeroGivesAnEmptyText) {
    std::string text = "old";
    LowNibblesToHex(text, 255, nullptr, 0);
    EXPECT_EQ(text, "");
}

TEST(LowNibblesToHex, CountAboveTheCapacityRaises) {
    const std::array<uint8_t, 17> bytes{};
    std::string text;
    EXPECT_THROW(LowNibblesToHex(text, 16, bytes.data(), 17), rtl::Exception);
}

TEST(HexToBytes, ReadsPairsOfEitherLetterCase) {
    std::array<uint8_t, 4> upper{}, lower{};
    HexToBytes("0AF3c5", upper.data(), upper.size());
    HexToBytes("0af3C5", lower.data(), lower.size());
    EXPECT_EQ(upper, (std::array<uint8_t, 4>{0x0A, 0xF3, 0xC5, 0x00}));
    EXPECT_EQ(lower, upper);
}

TEST(HexToBytes, EmptyOrSingleCharacterTextStoresNothing) {
    std::array<uint8_t, 2> bytes{7, 7};
    HexToBytes("", bytes.data(), bytes.size());
    HexToBytes("F", bytes.data(), bytes.size());
    EXPECT_EQ(bytes, (std::array<uint8_t, 2>{7, 7}));
}

TEST(HexToBytes, IgnoresAnUnpairedLastCharacter) {
    std::array<uint8_t, 2> bytes{7, 7};
    HexToBytes("ABC", bytes.data(), bytes.size());
    EXPECT_EQ(bytes, (std::array<uint8_t, 2>{0xAB, 7}));
}

TEST(HexToBytes, GivesBackTheBytesOfBytesToHex) {
    std::array<uint8_t, 8> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 5);
    std::string text;
    BytesToHex(text, 255, bytes.data(), 8);
    std::array<uint8_t, 8> back{};
    HexToBytes(text, back.data(), back.size());
    EXPECT_EQ(back, bytes);
}

TEST(HexToBytes, InvalidThirdPairRaisesAfterStoringTheFirstTwo) {
    std::array<uint8_t, 5> bytes{9, 9, 9, 9, 9};
    try {
        HexToBytes("0102G30405", bytes.data(), bytes.size());
        FAIL() << "no conversion error";
    } catch (const rtl::EConvertError& e) {
        EXPECT_EQ(e.Message(), "'$G3' is not a valid integer value");
    }
    EXPECT_EQ(bytes, (std::array<uint8_t, 5>{1, 2, 9, 9, 9}));
}

TEST(HexToBytes, BlankOrSignInAPairIsInvalid) {
    uint8_t byte = 0;
    for (const char* pair : {" 1", "1 ", "-1", "+1", "$1"})
        EXPECT_THROW(HexToBytes(pair, &byte, 1), rtl::EConvertError) << '"' << pair << '"';
}

TEST(HexToBytes, TextLongerThanTheDestinationRaisesBeforeStoring) {
    std::array<uint8_t, 2> bytes{7, 7};
    EXPECT_THROW(HexToBytes("010203", bytes.data(), bytes.size()), rtl::Exception);
    EXPECT_EQ(bytes, (std::array<uint8_t, 2>{7, 7}));
}

}  // namespace
