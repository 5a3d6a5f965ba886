#include "ciphers/HexText.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace {

// The two writers of hexadecimal text, for tables that cover both.
struct Writer {
    const char* name;
    void (*write)(std::string& destination, size_t capacity, const void* source, uint16_t count);
};
const Writer kBytesToHex{"BytesToHex", BytesToHex};
const Writer kLowNibblesToHex{"LowNibblesToHex", LowNibblesToHex};

TEST(HexWriters, ReplaceTheDestinationWithTheirDigits) {
    struct Case {
        Writer writer;
        std::vector<uint8_t> bytes;
        const char* text;
    } cases[] = {
        {kBytesToHex, {10, 243}, "0AF3"},  // the high digit, then the low digit of each byte
        {kBytesToHex, {}, ""},
        {kLowNibblesToHex, {58, 245}, "A5"},  // one digit per byte, from its low four bits
        {kLowNibblesToHex, {}, ""},
    };
    for (const Case& c : cases) {
        std::string text = "old content";
        c.writer.write(text, 255, c.bytes.empty() ? nullptr : c.bytes.data(), static_cast<uint16_t>(c.bytes.size()));
        EXPECT_EQ(text, c.text) << c.writer.name << " of " << c.bytes.size() << " bytes";
    }
}

// 255 characters is the most any destination holds, whatever its capacity says.
TEST(HexWriters, TextLongerThanTheCapacityRaisesAndKeepsTheDestination) {
    struct Case {
        Writer writer;
        size_t capacity;
        uint16_t count;
        bool raises;
    } cases[] = {
        {kBytesToHex, 16, 8, false},       {kBytesToHex, 16, 9, true},
        {kBytesToHex, 1000, 127, false},   {kBytesToHex, 1000, 128, true},
        {kLowNibblesToHex, 16, 16, false}, {kLowNibblesToHex, 16, 17, true},
        {kLowNibblesToHex, 1000, 255, false}, {kLowNibblesToHex, 1000, 256, true},
    };
    const std::vector<uint8_t> bytes(256);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.writer.name) + " of " + std::to_string(c.count) + " bytes into " +
                     std::to_string(c.capacity));
        std::string text = "keep";
        if (c.raises) {
            EXPECT_THROW(c.writer.write(text, c.capacity, bytes.data(), c.count), rtl::Exception);
            EXPECT_EQ(text, "keep");
        } else {
            EXPECT_NO_THROW(c.writer.write(text, c.capacity, bytes.data(), c.count));
        }
    }
}

// Bytes the text does not reach keep their value.
TEST(HexToBytes, StoresOneBytePerPairOfEitherLetterCase) {
    struct Case {
        const char* text;
        std::array<uint8_t, 4> bytes;
    } cases[] = {
        {"0AF3c5", {0x0A, 0xF3, 0xC5, 7}},
        {"0af3C5", {0x0A, 0xF3, 0xC5, 7}},
        {"ABC", {0xAB, 7, 7, 7}},  // an unpaired last character is ignored
        {"F", {7, 7, 7, 7}},
        {"", {7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 4> bytes{7, 7, 7, 7};
        HexToBytes(c.text, bytes.data(), bytes.size());
        EXPECT_EQ(bytes, c.bytes) << '"' << c.text << '"';
    }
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
