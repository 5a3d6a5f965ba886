#include "platform/tokenlib/Voxra16.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/rtl/testing/OutsideTool.h"

namespace {

using namespace tokenlib;

const char* const RfcKey = "3132333435363738393031323334353637383930";

// One step of a type 8/9 token: the response text and the new state as the
// caller reads it (one hexadecimal digit per byte of the key buffer).
struct Step {
    std::string response;
    std::string state;
};

Step StepTextToken(const std::string& state, const std::string& key, uint8_t displayCode) {
    char stateText[StateTextSize] = {};
    memcpy(stateText, state.data(), state.size());
    char keyBuffer[KeyBufferSize] = {};
    memcpy(keyBuffer, key.data(), key.size());
    GET_RESP(stateText, keyBuffer);
    Step step;
    for (int i = 0; i < 16; ++i) step.state += "0123456789ABCDEF"[keyBuffer[i] & 0x0F];
    DISPLAYCONVERT(keyBuffer, displayCode);
    keyBuffer[8] = '\0';
    step.response = keyBuffer;
    return step;
}

std::string OathtoolHotp(const std::string& hexKey, uint64_t counter, int digits) {
    std::string command = "oathtool --hotp -d " + std::to_string(digits) + " -c " +
                          std::to_string(counter) + " " + hexKey + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    char line[64] = {};
    std::string out = fgets(line, sizeof line, pipe) ? line : "";
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

bool HaveOathtool() { return OathtoolHotp("00", 0, 6).size() == 6; }

TEST(TokenLibrary, StepGivesTheRfc4226ValuesOfTheNextCount) {
    // RFC 4226 appendix D: the six-digit values of counts 0 to 9. The state
    // before count 0 is the largest counter, which wraps to 0.
    const char* expected[] = {"755224", "287082", "359152", "969429", "338314",
                              "254676", "287922", "162583", "399871", "520489"};
    std::string state = "FFFFFFFFFFFFFFFF";
    for (const char* value : expected) {
        Step step = StepTextToken(state, RfcKey, DisplayDecimal6);
        EXPECT_EQ(step.response, value) << "from state " << state;
        state = step.state;
    }
    EXPECT_EQ(state, "0000000000000009");
}

TEST(TokenLibrary, DisplayCodesWriteTheTabledForms) {
    // Count 0 of the RFC key truncates to 0x4C93CF18 = 1284755224.
    struct Case {
        uint8_t code;
        const char* text;
    } cases[] = {{DisplayDecimal8, "84755224"},
                 {DisplayDecimal6, "755224"},
                 {DisplayHex8, "4C93CF18"},
                 {3, "84755224"},
                 {255, "84755224"}};
    for (const Case& c : cases)
        EXPECT_EQ(StepTextToken("FFFFFFFFFFFFFFFF", RfcKey, c.code).response, c.text)
            << "display code " << int(c.code);
}

TEST(TokenLibrary, StepCarriesThroughTheStateDigits) {
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {{"1234567800000000", "1234567800000001"},
                 {"012345670000000F", "0123456700000010"},
                 {"00000000FFFFFFFF", "0000000100000000"},
                 {"abcdefabcdefabcd", "ABCDEFABCDEFABCE"}};
    for (const Case& c : cases)
        EXPECT_EQ(StepTextToken(c.before, RfcKey, 0).state, c.after) << c.before;
}

TEST(TokenLibrary, GetRespLeavesNoKeyTextInTheBuffer) {
    char stateText[StateTextSize] = "0000000000000000";
    char keyBuffer[KeyBufferSize];
    memset(keyBuffer, 'A', sizeof keyBuffer - 1);
    keyBuffer[KeyBufferSize - 1] = '\0';
    GET_RESP(stateText, keyBuffer);
    for (int i = ResponseBlockSize; i < KeyBufferSize; ++i) ASSERT_EQ(keyBuffer[i], 0) << i;
    EXPECT_STREQ(stateText, "0000000000000000");
}

TEST(TokenLibrary, TextTokenMatchesOathtool) {
    if (!HaveOathtool()) return rtl::testing::MissingTool("oathtool");
    // An odd key text ends in a byte of the last digit's own value ("ABC" is AB 0C).
    struct Case {
        const char* keyText;
        const char* oathKey;
        const char* state;
        uint64_t nextCount;
    } cases[] = {
        {"0123456789ABCDEF", "0123456789abcdef", "3141592600000000", 0x3141592600000001ull},
        {"00112233", "00112233", "8888888800000000", 0x8888888800000001ull},
        {"ABC", "ab0c", "0000000000000000", 1},
        {RfcKey, RfcKey, "123456780000000E", 0x123456780000000Full},
    };
    for (const Case& c : cases) {
        for (int digits : {8, 6}) {
            uint8_t code = digits == 8 ? DisplayDecimal8 : DisplayDecimal6;
            EXPECT_EQ(StepTextToken(c.state, c.keyText, code).response,
                      OathtoolHotp(c.oathKey, c.nextCount, digits))
                << c.keyText << " " << c.state << " digits " << digits;
        }
    }
}

TEST(TokenLibrary, ByteTokenStepsTheCounterAndMatchesOathtoolOnBothKeys) {
    const uint8_t userKey[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const uint8_t key2[8] = {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    const uint8_t zeros[8] = {};
    uint8_t state[8] = {0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x00, 0xFF};
    uint8_t output[ResponseBlockSize] = {};
    uint8_t block[ResponseBlockSize];
    memset(block, 0x5A, sizeof block);

    VR2(output, state, state, key2, userKey, zeros);
    const uint8_t next[8] = {0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(memcmp(state, next, 8), 0);

    DECOMPRESS(output, block);
    for (int i = 0; i < ValueOffset; ++i) EXPECT_EQ(block[i], 0) << i;
    DISPLAYCONVERT(reinterpret_cast<char*>(block), DisplayDecimal8);
    std::string response(reinterpret_cast<char*>(block));

    if (!HaveOathtool()) return rtl::testing::MissingTool("oathtool");
    EXPECT_EQ(response, OathtoolHotp("0123456789abcdeffedcba9876543210", 0x1234567800000100ull, 8));
}

}  // namespace
