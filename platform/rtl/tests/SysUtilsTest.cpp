/*
 * Checks the conversions between text and numbers, the overflow-checked arithmetic and the text
 * helpers, mostly at the edges of their ranges.
 */
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

using namespace rtl;

TEST(StrToInt, AcceptsDecimalAndDollarHexOfEitherCase) {
    struct Case { const char* text; int32_t value; };
    // Hexadecimal digits give the 32-bit pattern, so "$FFFFFFFF" is -1, while decimal texts have
    // to fit the signed range.
    const Case cases[] = {{"0", 0},      {"123", 123},  {"-45", -45},       {"+7", 7},
                          {"$0A", 10},   {"$f3", 243},  {"$FFFFFFFF", -1},  {"$7fffffff", 2147483647},
                          {"-2147483648", INT32_MIN}};
    for (const Case& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RejectsBlanksSignsInsideAndForeignCharactersWithThePlatformText) {
    // "2147483648" is one past the largest value, and "$100000000" needs 33 bits.
    const char* bad[] = {"", "$", " 1", "1 ", "$ A", "$-1", "$G0", "12x", "2147483648", "$100000000"};
    for (const char* text : bad) {
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid integer value");
        }
    }
}

TEST(StrToInt, DefaultIsReturnedForAnInvalidText) {
    EXPECT_EQ(StrToIntDef("abc", 17), 17);
    EXPECT_EQ(StrToIntDef("18", 17), 18);
}

TEST(Conversions, IntegerToTextAndHex) {
    EXPECT_EQ(IntToStr(-12), "-12");
    EXPECT_EQ(IntToHex(0xAF, 4), "00AF");
    // The digit count is a minimum: five digits are not cut to two.
    EXPECT_EQ(IntToHex(0x12345, 2), "12345");
}

TEST(CheckedArithmetic, RaisesIntOverflowInsteadOfWrapping) {
    EXPECT_EQ(CheckedAdd(2147483646, 1), 2147483647);
    EXPECT_THROW(CheckedAdd(2147483647, 1), EIntOverflow);
    // The product is 2 to the power of 32, which would wrap to 0 in 32 bits.
    EXPECT_THROW(CheckedMul(65536, 65536), EIntOverflow);
}

TEST(Texts, CaseInsensitiveComparisonAndTrim) {
    EXPECT_TRUE(SameText("Radius", "RADIUS"));
    // With case ignored, "c" against "d" decides.
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_EQ(Trim("  a b \r\n"), "a b");
    EXPECT_EQ(Format("%s=%d", "x", 5), "x=5");
}
