// PAP and CHAP decisions, the stored secrets under a server password, and the
// authenticators of the replies checked by an independent computation.
#include "engine/tests/EngineTest.h"

using namespace radtest;

namespace {

// A case's name as a test name: letters and digits, other characters as '_'.
const auto CaseName = [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        // The cast matters because isalnum is undefined for negative char values. "two blocks"
        // becomes "two_blocks"; two names that differ only in such characters would collide, and
        // Google Test needs them unique.
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
};

// One PAP attempt. The stored password is given in clear; serverPassword tells the test to
// encipher it before it goes into the database.
struct TPapCase {
    const char* name;
    const char* stored;
    const char* sent;
    bool serverPassword;
    bool accepted;
};

// The lengths sit around the 16-byte block of the hiding: 16 bytes fill one block with no padding,
// and 29 bytes need a second block padded to 32.
const TPapCase kPapCases[] = {
    {"equal", "arctangent", "arctangent", false, true},
    {"wrong", "arctangent", "arctangens", false, false},
    {"letter case counts", "Secret1", "secret1", false, false},
    {"longer than stored", "abc", "abcd", false, false},
    {"shorter than stored", "abcd", "abc", false, false},
    {"exactly one block", "0123456789abcdef", "0123456789abcdef", false, true},
    {"two blocks", "0123456789abcdef-second-block", "0123456789abcdef-second-block", false, true},
    {"under server password", "arctangent", "arctangent", true, true},
    {"wrong under server password", "arctangent", "arctangenT", true, false},
};

class PapCases : public EngineTest, public ::testing::WithParamInterface<TPapCase> {};

}  // namespace

TEST_P(PapCases, AcceptsOnlyTheStoredPassword) {
    const TPapCase& c = GetParam();
    const std::string serverPassword = c.serverPassword ? "server-pw" : "";
    rig.Processor->ServerPassword = serverPassword;
    rig.AddUser("alice");
    // The row must be enciphered with the same server password that the processor was given above,
    // or the right password would be refused too.
    rig.AddUserAtt("alice", 2, "0", c.serverPassword ? radtest::EncipherSecret(c.stored, serverPassword) : c.stored, true);

    // The builder is kept after sending, because its authenticator is needed to check the reply.
    TRequestBuilder request = PapRequest("alice", c.sent);
    const TReply* reply = rig.Send(request.Build());
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->kind, c.accepted ? rkAccept : rkReject);
    if (!c.accepted) {
        EXPECT_EQ(ReplyMessage(reply), "Password was wrong, Try again.\r\n");
    }
    // Both checks run for rejects as well as accepts: a refusal has to be signed just as
    // correctly.
    EXPECT_TRUE(ResponseAuthenticatorValid(reply->bytes, request.RequestAuthenticator(), kSecret));
    EXPECT_TRUE(MessageAuthenticatorValid(reply->bytes, request.RequestAuthenticator(), kSecret));
}

INSTANTIATE_TEST_SUITE_P(Pap, PapCases, ::testing::ValuesIn(kPapCases),
                         CaseName);

namespace {

// One CHAP attempt. The stored password is "chap-pw" in every case, and sentPassword is what the
// client makes its digest from.
struct TChapCase {
    const char* name;
    const char* sentPassword;
    bool withChallenge;
    bool serverPassword;
    bool accepted;
};

// Both sources of the challenge are tried with right and wrong passwords, and again with the
// stored secret enciphered.
const TChapCase kChapCases[] = {
    {"authenticator as challenge", "chap-pw", false, false, true},
    {"own challenge", "chap-pw", true, false, true},
    {"wrong password", "chap-PW", false, false, false},
    {"wrong password with challenge", "other", true, false, false},
    {"under server password", "chap-pw", false, true, true},
    {"under server password with challenge", "chap-pw", true, true, true},
    {"wrong under server password", "chap-p", true, true, false},
};

class ChapCases : public EngineTest, public ::testing::WithParamInterface<TChapCase> {};

}  // namespace

TEST_P(ChapCases, AcceptsTheDigestOfTheStoredPassword) {
    const TChapCase& c = GetParam();
    const std::string serverPassword = c.serverPassword ? "server-pw" : "";
    rig.Processor->ServerPassword = serverPassword;
    rig.AddUser("bob");
    rig.AddUserAtt("bob", 3, "0", c.serverPassword ? radtest::EncipherSecret("chap-pw", serverPassword) : "chap-pw", true);

    // At 23 bytes the challenge differs in length from the 16-byte authenticator, so code that
    // assumed 16 would compute another digest. Left empty, it makes AddChapPassword use the
    // authenticator, and attribute 60 is not sent.
    const Bytes challenge = c.withChallenge ? TextBytes("a challenge of 23 bytes") : Bytes();
    TRequestBuilder request(1, NextId());
    request.AddText(1, "bob");
    if (c.withChallenge) request.Add(60, challenge);
    request.AddChapPassword(0x2A, c.sentPassword, challenge);
    const TReply* reply = rig.Send(request.Build());
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->kind, c.accepted ? rkAccept : rkReject) << ReplyMessage(reply);
    EXPECT_TRUE(ResponseAuthenticatorValid(reply->bytes, request.RequestAuthenticator(), kSecret));
}

INSTANTIATE_TEST_SUITE_P(Chap, ChapCases, ::testing::ValuesIn(kChapCases),
                         CaseName);

TEST_F(EngineTest, ChapIdentifierZeroAndZeroBytesAreComparedByteForByte) {
    rig.AddUser("bob");
    rig.AddUserAtt("bob", 3, "0", "pw", true);
    TRequestBuilder good(1, NextId());
    good.AddText(1, "bob").AddChapPassword(0, "pw", {});
    EXPECT_EQ(rig.Send(good.Build())->kind, rkAccept);

    TRequestBuilder zeros(1, NextId());
    // Identifier 0 followed by a digest of 16 zeros. A comparison that stopped at a zero byte, as
    // for C strings, would end at the identifier and accept this.
    zeros.AddText(1, "bob").Add(3, Bytes(17, 0));
    EXPECT_EQ(rig.Send(zeros.Build())->kind, rkReject);
}

TEST_F(EngineTest, UserPasswordRowDecidesOverChapRow) {
    rig.AddUser("carol");
    rig.AddUserAtt("carol", 2, "0", "pap-pw", true);
    rig.AddUserAtt("carol", 3, "0", "chap-pw", true);
    TRequestBuilder chap(1, NextId());
    // The digest is right for the CHAP row, so the refusal shows that the row of type 2 alone
    // decided and asked for a User-Password.
    chap.AddText(1, "carol").AddChapPassword(1, "chap-pw", {});
    const TReply* reply = rig.Send(chap.Build());
    EXPECT_EQ(ReplyMessage(reply), "Client did not send Password/Challenge attribute, required!.\r\n");
}

// Under a server password the stored text has to be hexadecimal. The client sends exactly the
// stored text, so a fallback to plain comparison would show up as an accept.
TEST_F(EngineTest, StoredPasswordNotHexUnderServerPasswordIsRejectedAsBadValue) {
    rig.Processor->ServerPassword = "server-pw";
    AddPapUser("dave", "not-hex!");
    EXPECT_EQ(ReplyMessage(SendPap("dave", "not-hex!")), "Bad Attribute Value in Database, Password.\r\n");
}

// The user exists but has no row of type 2 or 3, which must give a message of its own and not the
// one for an unknown user.
TEST_F(EngineTest, UserWithoutStoredSecretIsRejected) {
    rig.AddUser("erin");
    EXPECT_EQ(ReplyMessage(SendPap("erin", "x")), "NO PASSWORD SETUP IN USERS DATABASE, MUST HAVE ONE.\r\n");
}

TEST_F(EngineTest, UnknownUserIsRejectedWithItsNameQuoted) {
    EXPECT_EQ(ReplyMessage(SendPap("mallory", "x")), "User \"mallory\" not in database\r\n");
}

// The hiding is an XOR per byte, so a value whose length is not a multiple of
// 16 is decoded to its last byte, the last block over the bytes it has.
TEST_F(EngineTest, PasswordLengthNotAMultipleOf16IsDecodedToItsLastByte) {
    // In the second row the first 16 bytes match the stored password and four more follow, so a
    // decoder that ignored the incomplete last block would wrongly accept it.
    struct TCase {
        const char* stored;
        std::string hidden;  // hidden as whole blocks, then cut to its length
        size_t length;
        bool accepted;
    } cases[] = {
        {"0123456789abcdefWXYZ", "0123456789abcdefWXYZ", 20, true},
        {"0123456789abcdef", "0123456789abcdefWXYZ", 20, false},
        {"abc", "abc", 3, true},
    };
    int n = 0;
    for (const TCase& c : cases) {
        const std::string user = "user" + std::to_string(n++);
        AddPapUser(user, c.stored);
        TRequestBuilder request(1, NextId());
        // Copied while the request has no attributes yet, so both share one authenticator and the
        // hidden value taken from this copy decodes in the real request.
        TRequestBuilder whole = request;
        whole.AddUserPassword(c.hidden, kSecret);
        Bytes hidden = FindAttribute(whole.Build(), 2);
        // Cutting 32 bytes to 20 leaves the first cipher block whole, and the pad of the second
        // block depends on that block only, so the remaining four bytes still decode.
        hidden.resize(c.length);
        request.AddText(1, user).Add(2, hidden);
        EXPECT_EQ(rig.Send(request.Build())->kind, c.accepted ? rkAccept : rkReject) << c.stored;
    }
}

TEST_F(EngineTest, NasSecretLongerThan112BytesIsHashedWhole) {
    // At 200 bytes the secret is also longer than the 64-byte block of MD5, so HMAC hashes the key
    // first. A secret cut short on the engine's side would give other authenticators than the two
    // checked below.
    const std::string longSecret(200, 'k');
    rig.AddNAS("127.0.0.2", longSecret);
    AddPapUser("henry", "pw");
    TRequestBuilder request = PapRequest("henry", "pw", longSecret);
    const TReply* reply = rig.Send(request.Build(), "127.0.0.2");
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->kind, rkAccept);
    EXPECT_TRUE(ResponseAuthenticatorValid(reply->bytes, request.RequestAuthenticator(), longSecret));
    EXPECT_TRUE(MessageAuthenticatorValid(reply->bytes, request.RequestAuthenticator(), longSecret));
}

TEST_F(EngineTest, DebugLinesNeverShowThePassword) {
    rig.Processor->Debugging = true;
    AddPapUser("ivan", "hunter2-password");
    EXPECT_EQ(SendPap("ivan", "hunter2-password")->kind, rkAccept);
    // The label has to be there, or the absence of the password would prove nothing. Searching for
    // just the start of the password also catches a line that shows only part of it.
    EXPECT_TRUE(DebugLinesContain("Password/Response As Decoded By Server: "));
    EXPECT_FALSE(DebugLinesContain("hunter2"));
}

// The exchanges of RFC 2865 section 7, byte for byte as the RFC prints them.
TEST_F(EngineTest, Rfc2865TelnetExampleIsAcceptedWithItsReplyAttributes) {
    rig.AddNAS("192.168.1.16", "xyzzy5461");
    rig.AddUser("nemo");
    rig.AddUserAtt("nemo", 2, "0", "arctangent", true);
    // The rows go in as 6, 15, 14, and the reply is expected in that order, not sorted by type.
    rig.AddUserAtt("nemo", 6, "0", "1", false);
    rig.AddUserAtt("nemo", 15, "0", "0", false);
    rig.AddUserAtt("nemo", 14, "0", "192.168.1.3", false);
    const Bytes request = {
        0x01, 0x00, 0x00, 0x38, 0x0f, 0x40, 0x3f, 0x94, 0x73, 0x97, 0x80, 0x57, 0xbd, 0x83, 0xd5, 0xcb,
        0x98, 0xf4, 0x22, 0x7a, 0x01, 0x06, 0x6e, 0x65, 0x6d, 0x6f, 0x02, 0x12, 0x0d, 0xbe, 0x70, 0x8d,
        0x93, 0xd4, 0x13, 0xce, 0x31, 0x96, 0xe4, 0x3f, 0x78, 0x2a, 0x0a, 0xee, 0x04, 0x06, 0xc0, 0xa8,
        0x01, 0x10, 0x05, 0x06, 0x00, 0x00, 0x00, 0x03};
    const TReply* reply = rig.Send(request, "192.168.1.16");
    ASSERT_NE(reply, nullptr);
    ASSERT_EQ(reply->kind, rkAccept);
    // After the Message-Authenticator, the RFC's reply attributes in their order.
    const Bytes expectedAttributes = {0x06, 0x06, 0x00, 0x00, 0x00, 0x01, 0x0f, 0x06, 0x00, 0x00,
                                      0x00, 0x00, 0x0e, 0x06, 0xc0, 0xa8, 0x01, 0x03};
    // The header takes 20 bytes, the Message-Authenticator 18 and the three attributes 6 each, 56
    // in all; the comparison below therefore starts at byte 38.
    ASSERT_EQ(reply->bytes.size(), 20u + 18u + expectedAttributes.size());
    EXPECT_EQ(Bytes(reply->bytes.begin() + 38, reply->bytes.end()), expectedAttributes);
    EXPECT_EQ(reply->bytes[1], 0x00);
    // The request is raw bytes and not a builder, so its authenticator is cut out of bytes 4 to
    // 19.
    const Bytes authenticator(request.begin() + 4, request.begin() + 20);
    EXPECT_TRUE(ResponseAuthenticatorValid(reply->bytes, authenticator, "xyzzy5461"));
    EXPECT_TRUE(MessageAuthenticatorValid(reply->bytes, authenticator, "xyzzy5461"));
}

TEST_F(EngineTest, Rfc2865FramedChapExampleIsParsedAndDecidedOnItsDigest) {
    rig.AddNAS("192.168.1.16", "xyzzy5461");
    rig.AddUser("flopsy");
    // Deliberately not the password behind the digest, so the request must be refused. The message
    // expected below is the one for a wrong password, which shows that the packet was parsed and
    // its digest compared.
    rig.AddUserAtt("flopsy", 3, "0", "not-the-password", true);
    rig.Processor->Debugging = true;
    const Bytes request = {
        0x01, 0x01, 0x00, 0x47, 0x2a, 0xee, 0x86, 0xf0, 0x8d, 0x0d, 0x55, 0x96, 0x9c, 0xa5, 0x97, 0x8e,
        0x0d, 0x33, 0x67, 0xa2, 0x01, 0x08, 0x66, 0x6c, 0x6f, 0x70, 0x73, 0x79, 0x03, 0x13, 0x16, 0xe9,
        0x75, 0x57, 0xc3, 0x16, 0x18, 0x58, 0x95, 0xf2, 0x93, 0xff, 0x63, 0x44, 0x07, 0x72, 0x75, 0x04,
        0x06, 0xc0, 0xa8, 0x01, 0x10, 0x05, 0x06, 0x00, 0x00, 0x00, 0x14, 0x06, 0x06, 0x00, 0x00, 0x00,
        0x02, 0x07, 0x06, 0x00, 0x00, 0x00, 0x01};
    const TReply* reply = rig.Send(request, "192.168.1.16");
    EXPECT_EQ(ReplyMessage(reply), "Password was wrong, Try again.\r\n");
    // The three debug lines cover a text, an address and an integer, each of which has to be shown
    // in its own form.
    EXPECT_TRUE(DebugLinesContain("Attribute Value: flopsy"));
    EXPECT_TRUE(DebugLinesContain("Attribute Value: 192.168.1.16"));
    EXPECT_TRUE(DebugLinesContain("Attribute Value: 20"));
}
