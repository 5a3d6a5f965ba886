// XTACACS requests through ProcessTacacsPacket, built by the RFC 1492 test
// client: the old and extended logins, every request type, enable users,
// results, SLIP addresses, duplicates, refusals and the datagram bounds.
#include <limits>

#include "engine/tests/TokenTestFixture.h"
#include "engine/testing/TacacsPacket.h"
#include "platform/rtl/testing/OutsideTool.h"

namespace {

using namespace tokentest;
using tacacs::kVersionExtended;
using tacacs::kVersionMinor;
using tacacs::Reply;
using tacacs::Request;

// The tests share one path: a Request is built, BuildRequest turns it into bytes, Exchange passes
// these to the processor, and the reply is picked up from the list the fixture collects in sent.
// What the processor recorded is then read from the database tables with Column and RowCount. Rows
// pile up during a test, so several requests in one test are told apart by row order or by the
// last row.
class Tacacs : public ProcessorFixture {
protected:
    // The user alice with the password secret exists in each test of this fixture. Extended uses
    // the same pair as its defaults, so a test that passes neither sends a login that succeeds.
    void SetUp() override {
        ProcessorFixture::SetUp();
        AddStaticUser("alice", "secret");
    }

    void AddStaticUser(const std::string& user, const std::string& password) {
        AddUser(user);
        AddAttribute(user, engine::atUserPassword, StandardVendorID, password);
    }

    // Each call takes a new nonce. Two otherwise equal requests are then separate requests and not
    // duplicates; a test that wants a duplicate must send the same Request object twice.
    Request Extended(uint8_t type, const std::string& user = "alice", const std::string& password = "secret") {
        Request request;
        request.version = tacacs::kVersionExtended;
        request.type = type;
        request.nonce = nextNonce_++;
        request.user = user;
        request.password = password;
        return request;
    }

    // Sends the request; the reply handed out, if any.
    std::optional<SentReply> Exchange(const Request& request) {
        return ExchangeBytes(tacacs::BuildRequest(request));
    }

    // Returns nullopt when the processor stayed silent, which is how the tests tell a dropped
    // datagram from a rejected one. The list of replies is emptied first, so a reply left over
    // from an earlier request is not mistaken for this one.
    std::optional<SentReply> ExchangeBytes(const std::vector<uint8_t>& bytes) {
        sent.clear();
        // As the console does for every datagram: the source is written again.
        processor->SetRecvIPAddress(processor->RecvIPAddress());
        // The length is passed as a signed 16-bit number, so a test datagram must stay below 32768
        // bytes. The longest one used here has 1025.
        processor->ProcessTacacsPacket(bytes.data(), static_cast<int16_t>(bytes.size()));
        if (sent.empty()) return std::nullopt;
        // A second reply to one datagram is reported here. ASSERT_EQ could not be used, because it
        // returns without a value and this function must return one.
        EXPECT_EQ(sent.size(), 1u);
        return sent.back();
    }

    static Reply Parse(const SentReply& reply) { return tacacs::ParseReply(reply.bytes); }

    std::string LastErrorCode() {
        std::vector<std::string> codes = Column("ERRUSE2", "ErrorID");
        return codes.empty() ? "<none>" : codes.back();
    }
    // The counterpart of LastErrorCode for accepted requests. It reads the log text from the Type
    // column, which differs by request type.
    std::string LastAcceptText() {
        std::vector<std::string> texts = Column("ACCLOG", "Type");
        return texts.empty() ? "<none>" : texts.back();
    }

    // Shared by Extended and by the old-form test, which builds its requests by hand, so that
    // nonces do not repeat within a test.
    uint16_t nextNonce_ = 100;
};

// The wrong passwords are near misses: another letter case, one character too few and one too
// many. They show that the comparison is exact and covers the whole length, not just a common
// prefix.
TEST_F(Tacacs, OldLoginAnswersInSixBytes) {
    struct Case {
        const char* password;
        radtest::TReplyKind kind;
        uint8_t response;
        uint8_t reason;
    } cases[] = {{"secret", ReplyKind::Accept, 1, 0},
                 {"Secret", ReplyKind::Reject, 2, 3},
                 {"secre", ReplyKind::Reject, 2, 3},
                 {"secrets", ReplyKind::Reject, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        // Built by hand because Extended sets the extended version. The old form is answered with
        // the bare six-byte header, while the extended form gets 26 bytes.
        Request request;
        request.version = tacacs::kVersionOld;
        request.nonce = nextNonce_++;
        request.user = "alice";
        request.password = c.password;
        auto reply = Exchange(request);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->kind, c.kind);
        ASSERT_EQ(reply->bytes.size(), 6u);
        Reply parsed = Parse(*reply);
        EXPECT_EQ(parsed.nonce, request.nonce);
        EXPECT_EQ(parsed.response, c.response);
        EXPECT_EQ(parsed.reason, c.reason);
    }
    // One accepted and three refused logins must leave one accept row and three error rows, with
    // nothing logged twice. The old form is logged as "Access Accept", whereas an extended login
    // is logged as "Tacacs Accept".
    EXPECT_EQ(Column("ACCLOG", "Type"), std::vector<std::string>{"Access Accept"});
    EXPECT_EQ(Column("ERRUSE2", "ErrorID"), (std::vector<std::string>{"1001", "1001", "1001"}));
}

// Types 1, 6 and 11 check the password, and type 6 checks it against the user $enable$ instead of
// alice: "enablepw" passes and alice's own "secret" fails. Types 5, 7, 8, 9 and 10 get their
// answer whatever the password is. The remaining types in the table are refused with 2001 even
// though name and password are right.
TEST_F(Tacacs, EveryExtendedRequestTypeIsAnsweredAsTabled) {
    AddStaticUser("$enable$", "enablepw");
    struct Case {
        uint8_t type;
        const char* password;
        radtest::TReplyKind kind;
        uint8_t response;
        uint8_t reason;
        const char* logged;  // accept-log text, or the error code
    } cases[] = {
        {0, "secret", ReplyKind::Reject, 2, 3, "2001"},
        {1, "secret", ReplyKind::Accept, 1, 0, "Tacacs Accept"},
        {1, "wrong", ReplyKind::Reject, 2, 3, "1001"},
        {2, "secret", ReplyKind::Reject, 2, 3, "2001"},
        {3, "secret", ReplyKind::Reject, 2, 3, "2001"},
        {4, "secret", ReplyKind::Reject, 2, 3, "2001"},
        {5, "any", ReplyKind::Accept, 1, 0, "Accept Connect"},
        {6, "enablepw", ReplyKind::Accept, 1, 0, "Tacacs Enable"},
        {6, "secret", ReplyKind::Reject, 2, 3, "1001"},
        {7, "any", ReplyKind::Accept, 1, 0, "Accept Logout"},
        {8, "any", ReplyKind::Accept, 1, 0, "Accept Reload"},
        {9, "any", ReplyKind::Accept, 2, 9, "Tacacs slipon"},  // 0x80 with a user name: refused
        {10, "any", ReplyKind::Accept, 1, 0, "Accept SlipOff"},
        {11, "secret", ReplyKind::Accept, 1, 0, "Tacacs Accept"},
        {11, "wrong", ReplyKind::Reject, 2, 3, "1001"},
        {12, "secret", ReplyKind::Reject, 2, 3, "2001"},
        {255, "secret", ReplyKind::Reject, 2, 3, "2001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " password " + c.password);
        Request request = Extended(c.type, "alice", c.password);
        // A value that no attribute of alice supplies, so finding it in the reply shows that it
        // was copied from the request.
        request.result1 = 0x11223344;
        request.destinationHost = 0x0A000001;
        auto reply = Exchange(request);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->kind, c.kind);
        ASSERT_EQ(reply->bytes.size(), 26u);
        Reply parsed = Parse(*reply);
        EXPECT_EQ(parsed.version, kVersionExtended);
        // The reply carries type 2 whatever type was asked, so a client has to match replies by
        // nonce and not by type.
        EXPECT_EQ(parsed.type, 2);
        EXPECT_EQ(parsed.nonce, request.nonce);
        EXPECT_EQ(parsed.response, c.response);
        EXPECT_EQ(parsed.reason, c.reason);
        EXPECT_EQ(parsed.destinationHost, 0x0A000001u);
        // The log is chosen by the kind of the reply, not by its response byte. Type 9 shows the
        // difference: it is handed out as an Accept and logged in ACCLOG, although its response is
        // 2 with reason 9.
        EXPECT_EQ(c.kind == ReplyKind::Reject ? LastErrorCode() : LastAcceptText(), c.logged);
        // For the types that check a password the result fields are filled from the user's
        // attributes, so an echo is not expected there.
        const bool checked = c.type == 1 || c.type == 6 || c.type == 11;
        if (c.kind == ReplyKind::Accept && !checked) {
            EXPECT_EQ(parsed.result1, 0x11223344u);  // echoed as received
        }
    }
}

// Name and password are correct here, so the version alone causes the refusal. The reply still has
// the 26 bytes of the extended form, with the same response, reason and error code as an unknown
// request type.
TEST_F(Tacacs, UnsupportedVersionIsRejectedInTheExtendedForm) {
    Request request = Extended(tacacs::Login);
    request.version = tacacs::kVersionUnsupported;
    auto reply = Exchange(request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, ReplyKind::Reject);
    ASSERT_EQ(reply->bytes.size(), 26u);
    Reply parsed = Parse(*reply);
    EXPECT_EQ(parsed.response, 2);
    EXPECT_EQ(parsed.reason, 3);
    EXPECT_EQ(parsed.type, 2);
    EXPECT_EQ(LastErrorCode(), "2001");
}

// The attributes come in pairs: 73 and 74 feed result1, 75 and 76 result2, 77 and 78 result3. The
// first of a pair wins when both exist, so 73 = 7 beats 74 = 9. Result2 holds 65536 whole, but
// result3 has 16 bits: 131077 is 2 * 65536 + 5 and arrives as 5.
TEST_F(Tacacs, ResultsComeFromTheAOrTheBAttribute) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, const char*>> rows;
        uint32_t result1, result2;
        uint16_t result3;
    } cases[] = {
        {"A before B", {{73, "7"}, {74, "9"}}, 7, 0, 0},
        {"B alone", {{74, "9"}, {76, "65536"}, {78, "5"}}, 9, 65536, 5},
        {"result3 keeps its low 16 bits", {{77, "131077"}, {75, "3"}}, 0, 3, 5},
        {"none", {}, 0, 0, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A user of its own for each case keeps the attribute rows of one case out of the next.
        const std::string user = "results" + std::to_string(index++);
        AddStaticUser(user, "pw");
        for (auto& row : c.rows) AddPrivate(user, row.first, row.second);
        Request request = Extended(tacacs::Login, user, "pw");
        // All bits are set in the request, so a result that was echoed instead of replaced shows
        // up at once. The case without attributes must still come back as three zeros.
        request.result1 = 0xFFFFFFFF;
        request.result2 = 0xFFFFFFFF;
        request.result3 = 0xFFFF;
        auto reply = Exchange(request);
        ASSERT_TRUE(reply);
        Reply parsed = Parse(*reply);
        EXPECT_EQ(parsed.response, 1);
        EXPECT_EQ(parsed.result1, c.result1);
        EXPECT_EQ(parsed.result2, c.result2);
        EXPECT_EQ(parsed.result3, c.result3);
    }
    // Network byte order on the wire: RESULT3-B 5 is bytes 24-25 = 00 05.
    AddStaticUser("wire", "pw");
    AddPrivate("wire", 78, "5");
    auto reply = Exchange(Extended(tacacs::Login, "wire", "pw"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bytes[24], 0x00);
    EXPECT_EQ(reply->bytes[25], 0x05);
}

// With the minor version the level picks the user to check: level 5 means $enab5$ and level 14
// means $enab14$, while 0 and 15 go to $enable$. With the plain extended version the level is
// ignored, so level 5 accepts "plain" and refuses "five". The name alice in the request does not
// decide whose password counts.
TEST_F(Tacacs, EnableAuthenticatesTheEnableUserOfTheLevel) {
    AddStaticUser("$enable$", "plain");
    AddStaticUser("$enab5$", "five");
    AddStaticUser("$enab14$", "fourteen");
    // Only this enable user has a result attribute. A reply carrying 55 therefore proves that the
    // results were read from $enab5$ and not from alice.
    AddPrivate("$enab5$", 73, "55");
    struct Case {
        uint8_t version;
        uint8_t levelByte24;
        const char* password;
        uint8_t response;
    } cases[] = {
        {kVersionMinor, 5, "five", 1},      {kVersionMinor, 5, "plain", 2}, {kVersionMinor, 14, "fourteen", 1},
        {kVersionMinor, 0, "plain", 1},     {kVersionMinor, 15, "plain", 1}, {kVersionExtended, 5, "plain", 1},
        {kVersionExtended, 5, "five", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + " level " + std::to_string(c.levelByte24) +
                     " password " + c.password);
        Request request = Extended(tacacs::Enable, "alice", c.password);
        request.version = c.version;
        // The field goes out high byte first, so the shift puts the level into byte 24: 14 << 8 is
        // 0x0E00 and is sent as 0E 00.
        request.result3 = static_cast<uint16_t>(c.levelByte24 << 8);  // byte 24 is the level's low byte
        auto reply = Exchange(request);
        ASSERT_TRUE(reply);
        Reply parsed = Parse(*reply);
        EXPECT_EQ(parsed.response, c.response);
        // Holds only for the minor version at level 5. The other case with the password "five" is
        // refused and has no results to compare.
        if (c.response == 1 && std::string(c.password) == "five") {
            EXPECT_EQ(parsed.result1, 55u);  // the results are the enable user's
        }
    }
}

// The debug lines read DestinationPort and Line with their first byte low and
// print Line as "port" and DestinationPort as "line"; no line shows a password.
TEST_F(Tacacs, DebugLinesNameEachRequestAndNoPassword) {
    // The enable cases of both versions use level 0, since result3 is not set, and so both need
    // this user.
    AddStaticUser("$enable$", "enablepw");
    processor->Debugging = true;
    struct Case {
        uint8_t version;
        uint8_t type;
        uint32_t result2;
        std::vector<std::string> lines;
    } cases[] = {
        {kVersionExtended, tacacs::Login, 0, {"TACACS Request(Extended)", "xlogin port: 513, line: 1027, address: 127.0.0.1"}},
        {kVersionExtended, tacacs::SlipAddr, 0x40000000, {"xlogin: Slip address request, routing."}},
        {kVersionExtended, tacacs::SlipAddr, 0xBF000000, {"xlogin: Slip address request, not routing."}},
        {kVersionExtended, tacacs::Connect, 0, {"xconnect user alice port: 513, line: 1027, address: 10.0.0.1"}},
        {kVersionExtended, tacacs::Enable, 0,
         {"Tacacs xenable request", "xenable user $enable$ port: 513, line: 1027, address: 127.0.0.1"}},
        {kVersionMinor, tacacs::Enable, 0, {"TACACS Request(Extended, with Minor)", "Tacacs xenable-new request"}},
        {kVersionExtended, tacacs::Logout, 0, {"xlogoff user alice port: 513, line: 1027, address: 127.0.0.1"}},
        {kVersionExtended, tacacs::Reload, 0, {"xreload user alice port: 513, line: 1027, address: 127.0.0.1"}},
        {kVersionMinor, tacacs::SlipOn, 0, {"xslipon user alice port: 513, line: 1027, address: 127.0.0.1"}},
        {kVersionExtended, tacacs::SlipOff, 0, {"xslipoff user alice port: 513, line: 1027, address: 127.0.0.1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + " type " + std::to_string(c.type));
        const bool enable = c.type == tacacs::Enable;
        Request request = Extended(c.type, "alice", enable ? "enablepw" : "secret");
        request.version = c.version;
        request.line = 0x0102;             // bytes 18-19: 01 02, read as 513
        request.destinationPort = 0x0304;  // bytes 16-17: 03 04, read as 1027
        request.destinationHost = 0x0A000001;
        request.result2 = c.result2;
        // Emptied for each case, because the general lines are the same for all of them and a
        // leftover would satisfy the check.
        debugLines.Clear();
        ASSERT_TRUE(Exchange(request));
        std::vector<std::string> expected = {"TACACS Request Received...", "TACACS Request: User Name: alice",
                                             "TACACS Reply Sent"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        // The request types that check a password print this line with nothing behind the colon.
        // Its presence is expected, and the loop below makes sure that the password appears in no
        // line.
        if (c.type == tacacs::Login || c.type == tacacs::SlipAddr || enable)
            expected.push_back("TACACS Request: User Password: ");
        // Only presence is checked, not order or number, so further debug lines may be added
        // without breaking the test.
        for (const std::string& line : expected) EXPECT_GE(debugLines.IndexOf(line), 0) << line;
        // Searches inside each line, so a password embedded in a longer text is found as well. The
        // password looked for is the one this case actually sent.
        for (int i = 0; i < debugLines.Count(); ++i) {
            EXPECT_EQ(debugLines[i].find(enable ? "enablepw" : "secret"), std::string::npos) << debugLines[i];
        }
    }
}

// Without the replacement the name would break the debug output in two, and its second half would
// look like a genuine "TACACS Reply Sent" line. Each of the two characters becomes one question
// mark, and the rule holds for the request line and for the error line.
TEST_F(Tacacs, ACarriageReturnOrLineFeedInTheUserNameShowsAsAQuestionMark) {
    processor->Debugging = true;
    ASSERT_TRUE(Exchange(Extended(tacacs::Login, "eve\r\nTACACS Reply Sent", "x")));
    EXPECT_GE(debugLines.IndexOf("TACACS Request: User Name: eve??TACACS Reply Sent"), 0);
    EXPECT_GE(debugLines.IndexOf("Error: User \"eve??TACACS Reply Sent\" not in database"), 0);
}

TEST_F(Tacacs, EnableWithoutItsEnableUserIsRejected) {
    processor->Debugging = true;
    Request request = Extended(tacacs::Enable, "alice", "x");
    request.version = kVersionMinor;
    // Level 7 in byte 24, as in the test of the enable levels. No $enab7$ exists, and the debug
    // line below proves that this was the name looked up, although alice herself does exist.
    request.result3 = 7 << 8;
    auto reply = Exchange(request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, ReplyKind::Reject);
    EXPECT_EQ(LastErrorCode(), "2002");
    EXPECT_GE(debugLines.IndexOf("Error: Enable Name \"$enab7$\" not in database"), 0);
}

// Attribute 79 gives the first address and attribute 81 the second. A reply with addresses has 34
// bytes: the 26 of the header plus two of four bytes each, announced as a password of length 8
// with no name. With only one address the second is sent as zero, and without any address the
// reply stays at 26 bytes.
TEST_F(Tacacs, SlipOnCarriesTheUsersAddressesWithTheMinorVersion) {
    AddStaticUser("slip1", "pw");
    AddPrivate("slip1", 79, std::to_string(0x0A000001));
    AddStaticUser("slip2", "pw");
    AddPrivate("slip2", 79, std::to_string(0x0A000001));
    // The attribute holds a signed 32-bit decimal number, so an address with its top bit set is
    // stored as a negative one: 0xC0A80102 becomes -1062731518. The reply must carry the original
    // bits again.
    AddPrivate("slip2", 81, std::to_string(static_cast<int32_t>(0xC0A80102u)));
    struct Case {
        uint8_t version;
        const char* user;
        size_t length;
        uint8_t response, reason;
        uint32_t address1, address2;
    } cases[] = {
        {kVersionMinor, "slip1", 34, 1, 0, 0x0A000001, 0},
        {kVersionMinor, "slip2", 34, 1, 0, 0x0A000001, 0xC0A80102},
        {kVersionMinor, "alice", 26, 1, 0, 0, 0},
        {kVersionExtended, "slip1", 26, 2, 9, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " version " + std::to_string(c.version));
        // The password is left empty because this request type does not check it.
        Request request = Extended(tacacs::SlipOn, c.user, "");
        request.version = c.version;
        auto reply = Exchange(request);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->kind, ReplyKind::Accept);
        ASSERT_EQ(reply->bytes.size(), c.length);
        Reply parsed = Parse(*reply);
        EXPECT_EQ(parsed.response, c.response);
        EXPECT_EQ(parsed.reason, c.reason);
        // The shorter replies end after the header and have no address bytes to compare.
        if (c.length == 34) {
            EXPECT_EQ(parsed.userLen, 0);
            EXPECT_EQ(parsed.passwordLen, 8);
            EXPECT_EQ(parsed.slipAddress1, c.address1);
            EXPECT_EQ(parsed.slipAddress2, c.address2);
        }
        // The refusal with reason 9 is logged with the same text as the accepted requests, so the
        // log text alone does not tell them apart.
        EXPECT_EQ(LastAcceptText(), "Tacacs slipon");
    }
    // Version 0x80 without a user name is accepted. The name is needed to find
    // the request's user, so this one comes from a user with an empty name.
    AddStaticUser("", "pw");
    Request anonymous = Extended(tacacs::SlipOn, "", "");
    auto reply = Exchange(anonymous);
    ASSERT_TRUE(reply);
    EXPECT_EQ(Parse(*reply).response, 1);
}

// The check time of 5 is in seconds while the clock moves in milliseconds, and its end is
// inclusive: the same request is still a duplicate after 5000 and is answered again after 5001.
// The dropped copy at 5000 does not start a new period, otherwise the last request would be
// dropped too.
TEST_F(Tacacs, DuplicateGetsNoReplyNoRowsButIsCounted) {
    processor->AttackThreshold = 10;
    processor->AttackCheckTime = 5;
    Request request = Extended(tacacs::Login);
    ASSERT_TRUE(Exchange(request));
    // Counted after the first request, so that the comparison below shows only what the duplicate
    // added.
    const int requestRows = RowCount("REQLOG");
    const int errorRows = RowCount("ERRUSE2");
    rtl::AdvanceClock(5000);
    EXPECT_FALSE(Exchange(request));
    EXPECT_EQ(RowCount("REQLOG"), requestRows);
    EXPECT_EQ(RowCount("ERRUSE2"), errorRows);
    // The duplicate leaves its trace in this table alone, as a single row with code 1018.
    EXPECT_EQ(Column("ALLATKLG", "ErrorID"), std::vector<std::string>{"1018"});
    rtl::AdvanceClock(1);
    EXPECT_TRUE(Exchange(request));
}

TEST_F(Tacacs, UnknownUserIsRejectedWithRequestAndErrorRows) {
    auto reply = Exchange(Extended(tacacs::Login, "mallory", "x"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, ReplyKind::Reject);
    EXPECT_EQ(Column("REQLOG", "UserName"), std::vector<std::string>{"mallory"});
    EXPECT_EQ(Column("ERRUSE2", "ErrorID"), std::vector<std::string>{"2002"});
    // Both columns hold one row, so comparing them whole shows that the error row points to its
    // own request row.
    EXPECT_EQ(Column("REQLOG", "RequestID"), Column("ERRUSE2", "RequestID"));
}

// The logout is included because it is accepted without a password check; it must still take a
// number of its own and use it in both tables.
TEST_F(Tacacs, AcceptRowCarriesTheNumberOfItsRequestRow) {
    ASSERT_TRUE(Exchange(Extended(tacacs::Login)));
    ASSERT_TRUE(Exchange(Extended(tacacs::Logout)));
    EXPECT_EQ(Column("REQLOG", "RequestID"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Column("ACCLOG", "RequestID"), (std::vector<std::string>{"1", "2"}));
}

// Each source asks once for a user that exists and once for one that does not. Both must end in
// silence and with the same internal code, so that nothing in the outcome depends on the user
// name.
TEST_F(Tacacs, UnknownOrBlockedSourcesLearnNothingAboutUsers) {
    struct Case {
        const char* address;
        bool blocked;
        int16_t code;
    } cases[] = {{"127.0.0.9", false, engine::reUnknownNAS}, {"127.0.0.8", true, engine::reBlockedIP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // The blocked address is first registered as a known source. The code then shows that the
        // block list stopped it, not a missing registration.
        if (c.blocked) {
            AddNas(c.address, "x");
            processor->BlockedIPList.Add(c.address);
        }
        SetSource(c.address);
        for (const char* user : {"alice", "nobody"}) {
            silentCodes.clear();
            EXPECT_FALSE(Exchange(Extended(tacacs::Login, user, "x")));
            EXPECT_EQ(silentCodes, std::vector<int16_t>{c.code}) << user;
        }
    }
}

// TACACS has no round trip for a challenge here, so only the response-only type 9 can log on. The
// type 8 user is refused with 1020 even though the password equals the stored response, and so is
// a user with neither password nor token.
TEST_F(Tacacs, ResponseOnlyTokenIsCheckedWithoutChallenge) {
    if (!tokenlib::testing::HaveOathtool()) return rtl::testing::MissingTool("oathtool");
    AddUser("tok");
    AddPrivate("tok", engine::pvTokenDESKey, "0123456789ABCDEF");
    AddPrivate("tok", engine::pvTokenType, "9");
    AddPrivate("tok", engine::pvTokenResponse, "0000000000000000");
    AddUser("cr");
    AddPrivate("cr", engine::pvTokenDESKey, "0123456789ABCDEF");
    AddPrivate("cr", engine::pvTokenType, "8");
    AddPrivate("cr", engine::pvTokenResponse, "12345678");
    AddUser("none");

    // The stored state is 0 and the next response would be that of count 1. Using count 3 shows
    // that skipped steps are accepted and that the state moves to the step that matched.
    const std::string third = Oathtool("0123456789ABCDEF", 3);

    struct Case {
        const char* user;
        std::string password;
        uint8_t response;
        const char* logged;
    } cases[] = {
        {"tok", "00000000", 2, "1001"},
        {"tok", third, 1, "Tacacs Accept"},
        {"tok", third, 2, "1001"},  // the state moved on: the same response is not good twice
        {"cr", "12345678", 2, "1020"},
        {"none", "x", 2, "1020"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.password);
        auto reply = Exchange(Extended(tacacs::Login, c.user, c.password));
        ASSERT_TRUE(reply);
        EXPECT_EQ(Parse(*reply).response, c.response);
        EXPECT_EQ(c.response == 1 ? LastAcceptText() : LastErrorCode(), c.logged);
    }
    // The state stands at 3, the count of the one accepted response. Neither the wrong response
    // before it nor the repeated one after it moved the state.
    EXPECT_EQ(StoredValue("tok", engine::pvTokenResponse), "0000000000000003");
}

// Dropped like any malformed datagram: cut headers, a datagram longer than
// the working copy, and name and password lengths that claim more bytes than
// the datagram carries (a name read past its bytes would take in the password
// and carry it into the logs).
TEST_F(Tacacs, DatagramsOutsideTheirBoundsAreDropped) {
    std::vector<uint8_t> extended = tacacs::BuildRequest(Extended(tacacs::Login));
    Request passwordPastTheEnd = Extended(tacacs::Login, "alice", "");
    passwordPastTheEnd.passwordLen = 255;
    // The claimed name of 9 bytes would fit, since "ali" and "secret" make exactly 9. Together
    // with the 6 bytes of the password the lengths claim 15, so the two must be checked as a sum
    // and not one by one.
    Request nameTakesThePassword = Extended(tacacs::Login, "ali", "secret");
    nameTakesThePassword.userLen = 9;
    Request oldNamePastTheEnd;
    oldNamePastTheEnd.version = tacacs::kVersionOld;
    oldNamePastTheEnd.user = "alice";
    oldNamePastTheEnd.password = "secret";
    // Name and password take 11 bytes, so this claim goes one byte past the end of the datagram.
    oldNamePastTheEnd.userLen = 12;
    std::vector<std::vector<uint8_t>> dropped = {
        {},
        {0, 1, 0, 1, 0},                                   // old form shorter than its header
        std::vector<uint8_t>(extended.begin(), extended.begin() + 25),  // extended header cut
        std::vector<uint8_t>(1025, 0),                     // longer than the working copy
        tacacs::BuildRequest(passwordPastTheEnd),
        tacacs::BuildRequest(nameTakesThePassword),
        tacacs::BuildRequest(oldNamePastTheEnd),
    };
    // Refers to the zero-filled entry by its place in the list, so the order above matters.
    // Without this byte the datagram would count as the old form.
    dropped[3][0] = kVersionExtended;
    for (const auto& bytes : dropped) {
        SCOPED_TRACE(bytes.size());
        EXPECT_FALSE(ExchangeBytes(bytes));
    }
    // Malformed datagrams leave no request row, no error row and no silent code. That sets them
    // apart from requests of unknown or blocked sources, which do report a code.
    EXPECT_EQ(RowCount("REQLOG"), 0);
    EXPECT_EQ(RowCount("ERRUSE2"), 0);
    EXPECT_TRUE(silentCodes.empty());
}

// The user is stored under the first 127 characters, so the login succeeds only if the name is cut
// before the lookup. The request log then keeps just the first 64 of them.
TEST_F(Tacacs, NameIsCutAt127Characters) {
    const std::string longName(200, 'n');
    AddStaticUser(longName.substr(0, 127), "pw");
    auto reply = Exchange(Extended(tacacs::Login, longName, "pw"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(Parse(*reply).response, 1);
    EXPECT_EQ(Column("REQLOG", "UserName").back(), longName.substr(0, 64));
}

// The counter is raised before it is used, so the request after 2147483647 is number 1, neither
// zero nor negative. The request row and the accept row must agree on it.
TEST_F(Tacacs, RequestCounterGoesOnAtOneAfterTheLargest32BitValue) {
    processor->RequestID = std::numeric_limits<int32_t>::max();
    ASSERT_TRUE(Exchange(Extended(tacacs::Login)));
    EXPECT_EQ(processor->RequestID, 1);
    EXPECT_EQ(Column("REQLOG", "RequestID"), std::vector<std::string>{"1"});
    EXPECT_EQ(Column("ACCLOG", "RequestID"), std::vector<std::string>{"1"});
}

// A data-layer failure while a request is decided is answered as a failed
// table read; one before the source is known is dropped. Both are logged.
TEST_F(Tacacs, DamagedTablesAreAnsweredAsFailedTableReads) {
    rig.DamageTableFile(*rig.UserTable);
    auto reply = Exchange(Extended(tacacs::Login));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, ReplyKind::Reject);
    EXPECT_EQ(Parse(*reply).response, 2);
    EXPECT_EQ(Column("REQLOG", "UserName"), std::vector<std::string>{"alice"});
    EXPECT_EQ(LastErrorCode(), "1007");

    // The source is looked up before the user. The user table is still damaged at this point, but
    // the request no longer gets that far and so receives no reply.
    rig.DamageTableFile(*rig.NASTable);
    EXPECT_FALSE(Exchange(Extended(tacacs::Login)));
    EXPECT_EQ(silentCodes, std::vector<int16_t>{1007});
    EXPECT_EQ(Column("ERRUSE2", "ErrorID"), (std::vector<std::string>{"1007", "1007"}));
}

}  // namespace
