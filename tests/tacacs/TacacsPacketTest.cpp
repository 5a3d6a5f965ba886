#include "engine/testing/TacacsPacket.h"

#include <gtest/gtest.h>

namespace {

using namespace tacacs;

TEST(TacacsClientPacket, OldRequestIsHeaderThenUserThenPassword) {
    Request request;
    request.version = kVersionOld;
    request.type = Login;
    request.nonce = 0x1234;
    request.user = "bob";
    request.password = "pw";
    std::vector<uint8_t> expected = {0x00, 0x01, 0x12, 0x34, 3, 2, 'b', 'o', 'b', 'p', 'w'};
    EXPECT_EQ(BuildRequest(request), expected);
}

TEST(TacacsClientPacket, ExtendedRequestPutsEveryFieldAtItsOffset) {
    Request request;
    request.version = kVersionMinor;
    request.type = Enable;
    request.nonce = 0xBEEF;
    request.user = "al";
    request.password = "x";
    request.reason = 4;
    request.result1 = 0x01020304;
    request.destinationHost = 0x0A000001;
    request.destinationPort = 0x0506;
    request.line = 0x0708;
    request.result2 = 0x090A0B0C;
    request.result3 = 0x0D0E;
    std::vector<uint8_t> expected = {0x81, 6,    0xBE, 0xEF, 2,    1,    0,    4,    1,    2,
                                     3,    4,    10,   0,    0,    1,    5,    6,    7,    8,
                                     9,    10,   11,   12,   13,   14,   'a',  'l',  'x'};
    EXPECT_EQ(BuildRequest(request), expected);
}

TEST(TacacsClientPacket, LengthFieldsCanLieAboutTheData) {
    Request request;
    request.user = "u";
    request.userLen = 200;
    request.passwordLen = 0;
    std::vector<uint8_t> bytes = BuildExtendedRequest(request);
    EXPECT_EQ(bytes.size(), kExtendedHeaderSize + 1);
    EXPECT_EQ(bytes[4], 200);
    EXPECT_EQ(bytes[5], 0);
}

TEST(TacacsClientPacket, RepliesAreReadByTheirLength) {
    std::vector<uint8_t> old = {0, 1, 0x12, 0x34, 2, 3};
    Reply oldReply = ParseReply(old);
    EXPECT_TRUE(oldReply.valid);
    EXPECT_FALSE(oldReply.extended);
    EXPECT_EQ(oldReply.nonce, 0x1234);
    EXPECT_EQ(oldReply.response, kResponseRejected);
    EXPECT_EQ(oldReply.reason, kReasonDenied);

    Request request;
    request.version = kVersionMinor;
    request.result3 = 5;
    request.password = "12345678";  // room for the two addresses
    request.passwordLen = 8;
    std::vector<uint8_t> slip = BuildExtendedRequest(request);
    slip[26] = 10, slip[27] = 0, slip[28] = 0, slip[29] = 1;
    slip[30] = slip[31] = slip[32] = slip[33] = 0;
    Reply slipReply = ParseReply(slip);
    EXPECT_TRUE(slipReply.valid);
    EXPECT_EQ(slipReply.result3, 5);
    EXPECT_EQ(slipReply.slipAddress1, 0x0A000001u);
    EXPECT_EQ(slipReply.slipAddress2, 0u);

    for (size_t length : {size_t(0), size_t(5), size_t(7), size_t(25), size_t(27), size_t(35)}) {
        std::vector<uint8_t> bytes(length, 0x80);
        EXPECT_FALSE(ParseReply(bytes).valid) << length;
    }
}

}  // namespace
