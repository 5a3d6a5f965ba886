// Token challenge and response through the RADIUS entry: the challenge of
// every token type, the expected responses (checked against TDescrypt and
// against oathtool for the counting tokens), the response-only window and the
// refusals.
#include <cstdio>

#include "ciphers/Descrypt.h"
#include "engine/tests/TokenTestFixture.h"
#include "platform/rtl/testing/OutsideTool.h"

namespace {

using namespace tokentest;
using engine::pvNextChallenge;
using engine::pvTokenDESKey;
using engine::pvTokenKey2;
using engine::pvTokenResponse;
using engine::pvTokenType;
using engine::pvDisplayCode;

const char* const kKey = "0123456789ABCDEF";
const char* const kKey2 = "FEDCBA9876543210";
// The two keys joined, in lower case, as oathtool receives them for the types with a second key.
const char* const kBothKeys = "0123456789abcdeffedcba9876543210";

// The counting tokens store their state as 16 hexadecimal digits, which fill exactly 64 bits. Text
// that does not begin with such a digit makes std::stoull throw, which fails the test.
uint64_t Counter(const std::string& state) { return std::stoull(state, nullptr, 16); }

// The reverse of Counter. Leading zeros and capital letters matter because the result is compared
// as text with the stored value; 3 becomes "0000000000000003". The buffer holds 16 digits and the
// terminating zero.
std::string StateText(uint64_t counter) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(counter));
    return text;
}

// Calculates the response directly with the cipher class, to compare with what the processor
// stored. Key, result type and challenge must be set before CalcResponse, and the next challenge
// is read after it.
std::string DescryptResponse(const std::string& challenge, uint8_t type, std::string* next = nullptr) {
    TDescrypt descrypt(nullptr);
    descrypt.SetDESKey(kKey);
    descrypt.SetResultType(static_cast<TKELVOResultType>(type));
    descrypt.SetChallenge(challenge);
    descrypt.CalcResponse();
    if (next) *next = descrypt.NextChallenge();
    return descrypt.Result();
}

// A challenge is eight characters from 0 to 8. The digit 9 is refused here as well.
bool IsChallengeText(const std::string& challenge) {
    if (challenge.size() != 8) return false;
    for (char c : challenge)
        if (c < '0' || c > '8') return false;
    return true;
}

class TokenFlow : public ProcessorFixture {
protected:
    // Sets up the rows a token type needs. The response row must exist even before the first
    // challenge, since a missing one ends in a database write error; its content is a zero counter
    // for types 9 and 11 and a placeholder for the rest. Types 4 to 7 also need a stored next
    // challenge, and 10 and 11 a second key.
    void AddTokenUser(const std::string& user, int type, bool withStateRow = true) {
        AddUser(user);
        AddPrivate(user, pvTokenDESKey, kKey);
        AddPrivate(user, pvTokenType, std::to_string(type));
        const bool responseOnly = type == 9 || type == 11;
        AddPrivate(user, pvTokenResponse, responseOnly ? "0000000000000000" : "unset");
        if (withStateRow) AddAttribute(user, engine::atState, StandardVendorID, "");
        if (type >= 4 && type <= 7) AddPrivate(user, pvNextChallenge, "12345678");
        if (type == 10 || type == 11) AddPrivate(user, pvTokenKey2, kKey2);
    }

    // The challenge of the prompt of an Access-Challenge, or "" when the reply is none.
    std::string ChallengeOf(const SentReply& reply) {
        const std::string prompt = ReplyAttribute(reply, 18);
        const std::string head = "Challenge:";
        const std::string tail = "\r\nEnter Response:";
        // The length is checked first, so the comparisons and the final substr stay within the
        // text. A full prompt has 35 characters: 10 before the challenge, 8 in it and 17 after it.
        if (prompt.size() != head.size() + 8 + tail.size()) return "";
        if (prompt.compare(0, head.size(), head) != 0) return "";
        if (prompt.compare(head.size() + 8, tail.size(), tail) != 0) return "";
        return prompt.substr(head.size(), 8);
    }

    // Each request gets a new identifier, so a test can send the same user, password and State
    // twice and still have both processed.
    uint8_t nextId_ = 1;
    void Send(const std::string& user, const std::string& password, const std::string& state = "") {
        SendRadius(AccessRequest(nextId_++, user, password, state));
    }
};

// For each type a first request with a meaningless password must bring a challenge, and the answer
// sent back with its State must then log on. The test computes the expected response on its own
// where it can and compares it with the stored one.
TEST_F(TokenFlow, EveryTokenTypeIsChallengedAndAnswered) {
    const bool haveOathtool = OathtoolReady();
    for (int type = 0; type <= 11; ++type) {
        SCOPED_TRACE("token type " + std::to_string(type));
        const std::string user = "token" + std::to_string(type);
        AddTokenUser(user, type);
        sent.clear();
        Send(user, "anything");
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].kind, ReplyKind::Challenge);
        const std::string challenge = ChallengeOf(sent[0]);
        ASSERT_TRUE(IsChallengeText(challenge)) << ReplyAttribute(sent[0], 18);
        const std::string state = ReplyAttribute(sent[0], 24);
        ASSERT_FALSE(state.empty());
        EXPECT_LE(std::stoi(state), 253);
        // The State sent to the client must also be in the user's row, because the answer is
        // checked against that row later.
        EXPECT_EQ(StoredValue(user, engine::atState, StandardVendorID), state);
        EXPECT_EQ(Column("CHALLOG2", "Challenge").back(), challenge);
        EXPECT_EQ(Column("CHALLOG2", "State").back(), state);
        // The challenge is logged but the response that answers it is not, so the column stays
        // empty.
        EXPECT_EQ(Column("CHALLOG2", "ExpResponse").back(), "");
        EXPECT_EQ(Column("CHALLOG2", "RequestID").back(), Column("REQLOG", "RequestID").back());

        const std::string stored = StoredValue(user, pvTokenResponse);
        std::string answer;
        if (type <= 3) {
            EXPECT_EQ(stored, DescryptResponse(challenge, type));
            answer = stored;
        } else if (type <= 7) {
            // Types 4 to 7 do not draw a new challenge. They use the stored one, here 12345678
            // from AddTokenUser, and replace it with the one that follows, so the token and the
            // server move on together.
            std::string next;
            EXPECT_EQ(challenge, "12345678");
            EXPECT_EQ(stored, DescryptResponse(challenge, type, &next));
            EXPECT_EQ(StoredValue(user, pvNextChallenge), next);
            answer = stored;
        } else if (type == 8 || type == 10) {
            // The challenge becomes the upper half of the counter and the response belongs to the
            // step after it: 12345678 gives 0x1234567800000000 and then 0x1234567800000001.
            const uint64_t count = Counter(challenge + "00000000") + 1;
            if (haveOathtool) {
                EXPECT_EQ(stored, Oathtool(type == 8 ? kKey : kBothKeys, count));
            }
            answer = stored;
        } else {
            // For the response-only types this row holds the counter and not the response, so the
            // answer cannot be read from the database and has to come from oathtool.
            EXPECT_EQ(stored, challenge + "00000000");
            const uint64_t count = Counter(stored) + 1;
            answer = Oathtool(type == 9 ? kKey : kBothKeys, count);
            // Without the tool there is no answer to send, and the type ends after the checks of
            // its challenge.
            if (!haveOathtool) continue;
        }

        // A wrong answer must not use up the challenge: the right one follows with the same State
        // and is still accepted.
        if (type != 9 && type != 11) {  // a wrong answer first, then the right one
            Send(user, "wrong", state);
            EXPECT_EQ(LastReply().kind, ReplyKind::Reject);
            EXPECT_EQ(ReplyAttribute(LastReply(), 18), "Response was wrong, Try again.\r\n");
        }
        Send(user, answer, state);
        EXPECT_EQ(LastReply().kind, ReplyKind::Accept) << ReplyAttribute(LastReply(), 18);
        if (type == 9 || type == 11) {
            // After the log-on the row holds the count that matched, so the same response is
            // already behind the state.
            EXPECT_EQ(StoredValue(user, pvTokenResponse), StateText(Counter(challenge + "00000000") + 1));
        }
    }
}

// Fifteen steps ahead is the last accepted response. From 3141592600000000 that is
// 314159260000000F, which becomes the new state. The window then ends at 314159260000001E, and the
// next response is taken for 314159260000001F, one step too far.
TEST_F(TokenFlow, ResponseOnlyTokensAcceptTheNextFifteenStepsOnly) {
    if (!tokenlib::testing::HaveOathtool()) return rtl::testing::MissingTool("oathtool");
    for (int type : {9, 11}) {
        SCOPED_TRACE("token type " + std::to_string(type));
        const std::string user = "only" + std::to_string(type);
        AddTokenUser(user, type, false);
        const std::string start = "3141592600000000";
        // AddTokenUser has stored a zero counter, so the row is overwritten in place. Adding a
        // second row for the same attribute would leave two states for one user.
        db::TQuery update(nullptr);
        update.SetDatabaseName(folder_);
        update.SQL().Add("Update ATTUSEDB Set ATTValue = :v Where LOGONNAME = :u And ATTID = :a");
        update.ParamByName("v").SetAsString(start);
        update.ParamByName("u").SetAsString(user);
        update.ParamByName("a").SetAsInteger(AttIdOf(pvTokenResponse, PrivateVendorID));
        update.ExecSQL();
        const std::string key = type == 9 ? kKey : kBothKeys;

        Send(user, Oathtool(key, Counter(start) + 15));
        EXPECT_EQ(LastReply().kind, ReplyKind::Accept) << ReplyAttribute(LastReply(), 18);
        const std::string moved = StateText(Counter(start) + 15);
        EXPECT_EQ(StoredValue(user, pvTokenResponse), moved);

        // Sixteen steps ahead is out of the window: the token is re-synchronised
        // through a challenge, and its state restarts from the challenge.
        Send(user, Oathtool(key, Counter(moved) + 16));
        ASSERT_EQ(LastReply().kind, ReplyKind::Challenge);
        EXPECT_EQ(StoredValue(user, pvTokenResponse), ChallengeOf(LastReply()) + "00000000");
    }
}

// A state shorter than 16 digits is filled with zeros on the right, so 1234567890 counts on from
// 1234567890000000 to ...0001. A longer one is cut to 1234567890123456 and goes on to ...3457. A
// second key of 12 digits is filled on the right in the same way.
TEST_F(TokenFlow, StatesKeysAndDisplayCodesAreNormalisedBeforeTheStep) {
    if (!tokenlib::testing::HaveOathtool()) return rtl::testing::MissingTool("oathtool");
    struct Case {
        const char* name;
        int type;
        const char* storedState;
        const char* key2;
        const char* displayCode;  // "" for none
        const char* oathKey;
        uint64_t count;
        int digits;
    } cases[] = {
        {"short state padded with zeros", 9, "1234567890", nullptr, "", kKey, 0x1234567890000001ull, 8},
        {"long state cut to 16", 9, "12345678901234567890", nullptr, "", kKey, 0x1234567890123457ull, 8},
        {"second key of 12 digits padded", 11, "0000000000000000", "FEDCBA987654", "",
         "0123456789abcdeffedcba9876540000", 1, 8},
        {"display code 1 gives six digits", 9, "0000000000000000", nullptr, "1", kKey, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string user = std::string("norm") + c.name;
        AddUser(user);
        AddPrivate(user, pvTokenDESKey, kKey);
        AddPrivate(user, pvTokenType, std::to_string(c.type));
        AddPrivate(user, pvTokenResponse, c.storedState);
        if (c.key2) AddPrivate(user, pvTokenKey2, c.key2);
        if (*c.displayCode) AddPrivate(user, pvDisplayCode, c.displayCode);
        Send(user, Oathtool(c.oathKey, c.count, c.digits));
        EXPECT_EQ(LastReply().kind, ReplyKind::Accept);
        // The state is written back in its full 16 digits, whatever length it had before. The
        // display code shortens the response but does not affect the counter.
        EXPECT_EQ(StoredValue(user, pvTokenResponse), StateText(c.count));
    }
}

// The challenge's debug lines (the prompt's line break makes two) end before
// the expected response, and no line shows the response that answers it.
TEST_F(TokenFlow, DebugLinesShowTheChallengeButNoResponse) {
    processor->Debugging = true;
    for (int type : {0, 8}) {
        SCOPED_TRACE("token type " + std::to_string(type));
        const std::string user = "debug" + std::to_string(type);
        AddTokenUser(user, type);
        debugLines.Clear();
        Send(user, "x");
        ASSERT_EQ(LastReply().kind, ReplyKind::Challenge);
        // The line break in the prompt splits the message, so the text ends with the challenge
        // here and the expected response is looked for in the line after it.
        const int challengeLine = debugLines.IndexOf("Sending Challenge: Challenge:" + ChallengeOf(LastReply()));
        ASSERT_GE(challengeLine, 0);
        EXPECT_EQ(debugLines[challengeLine + 1], "Enter Response:, Expected Response: ");
        // Read from the database after the challenge, since the response must not be found
        // anywhere in the output. The loop below runs after the answer was sent, so it covers the
        // lines of both requests.
        const std::string expected = StoredValue(user, pvTokenResponse);
        Send(user, expected, ReplyAttribute(LastReply(), 24));
        EXPECT_EQ(LastReply().kind, ReplyKind::Accept);
        for (int i = 0; i < debugLines.Count(); ++i) {
            EXPECT_EQ(debugLines[i].find(expected), std::string::npos) << debugLines[i];
        }
    }
}

TEST_F(TokenFlow, ResponseDifferingOnlyInLetterCaseIsAccepted) {
    AddTokenUser("hex", 0);
    Send("hex", "x");
    const std::string state = ReplyAttribute(LastReply(), 24);
    std::string lower = StoredValue("hex", pvTokenResponse);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Send("hex", lower, state);
    EXPECT_EQ(LastReply().kind, ReplyKind::Accept);
}

// The State row is optional for a challenge; only the response row is needed to keep what is
// expected.
TEST_F(TokenFlow, UserWithoutStateRowIsStillChallenged) {
    AddUser("nostate");
    AddPrivate("nostate", pvTokenDESKey, kKey);
    AddPrivate("nostate", pvTokenType, "2");
    AddPrivate("nostate", pvTokenResponse, "unset");
    Send("nostate", "x");
    ASSERT_EQ(LastReply().kind, ReplyKind::Challenge);
    EXPECT_EQ(StoredValue("nostate", pvTokenResponse), DescryptResponse(ChallengeOf(LastReply()), 2));
}

TEST_F(TokenFlow, RefusedChallengesWriteNothing) {
    // The refusals cover the types beyond 11, a reduced type without its next challenge, a missing
    // response row, and keys that are missing or too short. A second key of 7 digits is refused,
    // while one of 12 is accepted and padded.
    struct Case {
        const char* name;
        int type;
        bool withKey2;
        const char* key2;
        bool withResponseRow;
        bool withKey;
        const char* text;
        int16_t code;
    } cases[] = {
        {"type above 11", 12, false, nullptr, true, true, "Unknown Verimo Type. Inform Administrator of problem.",
         engine::reUnknownTokenType},
        {"type 255", 255, false, nullptr, true, true, "Unknown Verimo Type. Inform Administrator of problem.",
         engine::reUnknownTokenType},
        {"reduced type without next challenge", 4, false, nullptr, true, true,
         "Verimo User in Response Only Mode, But Next Challenge NOT in Database", engine::reNoNextChallenge},
        {"no expected response row", 0, false, nullptr, false, true, "Database write error, try alternate server.",
         engine::reDatabaseWrite},
        {"second key of 7 digits", 10, true, "FEDCBA9", true, true,
         "Verimo User, invalid DES Key(Missing or too short) in Database", engine::reBadDESKey},
        {"no second key", 11, false, nullptr, true, true,
         "Verimo User, invalid DES Key(Missing or too short) in Database", engine::reBadDESKey},
        {"no key", 0, false, nullptr, true, false, "Verimo User, invalid DES Key(Missing or too short) in Database",
         engine::reBadDESKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string user = std::string("refused ") + c.name;
        AddUser(user);
        if (c.withKey) AddPrivate(user, pvTokenDESKey, kKey);
        AddPrivate(user, pvTokenType, std::to_string(c.type));
        // Recognisable old values are put into the response row and the State row, so that any
        // write made before the refusal would show.
        const std::string before = "00000000000000AB";
        if (c.withResponseRow) AddPrivate(user, pvTokenResponse, before);
        if (c.withKey2) AddPrivate(user, pvTokenKey2, c.key2);
        AddAttribute(user, engine::atState, StandardVendorID, "old");
        const int challengeRows = RowCount("CHALLOG2");
        sent.clear();
        Send(user, "x");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].kind, ReplyKind::Reject);
        EXPECT_EQ(ReplyAttribute(sent[0], 18), std::string(c.text) + "\r\n");
        EXPECT_EQ(Column("ERRUSE2", "ErrorID").back(), std::to_string(c.code));
        // Where the case has no response row, the refusal must not create one either.
        EXPECT_EQ(StoredValue(user, pvTokenResponse), c.withResponseRow ? before : "<none>");
        EXPECT_EQ(StoredValue(user, engine::atState, StandardVendorID), "old");
        EXPECT_EQ(RowCount("CHALLOG2"), challengeRows);
    }
}

// The letters QZ are not hexadecimal and are placed in the first key, the second key or the state.
// Converting them throws, and the message must not repeat the text it failed on, because that text
// is part of a secret.
TEST_F(TokenFlow, KeyConversionErrorsQuoteNoKeyCharacters) {
    struct Case {
        int type;
        const char* key;
        const char* key2;
        const char* state;
        const char* serverPassword = "";  // set: the stored key must be its hexadecimal cipher text
    } cases[] = {
        {0, "0123456789ABCDQZ", nullptr, "unset"},
        {8, "0123456789ABCDQZ", nullptr, "unset"},
        {10, "0123456789ABCDQZ", kKey2, "unset"},
        {10, kKey, "FEDCBA98765432QZ", "unset"},
        {11, kKey, kKey2, "QZ00000000000000"},
        {9, kKey, nullptr, "QZ00000000000000"},
        {0, "0123456789ABCDQZ", nullptr, "unset", "server"},
        {9, "QZ23456789ABCDEF", nullptr, "0000000000000000", "server"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(index));
        const std::string user = "badkey" + std::to_string(index++);
        AddUser(user);
        AddPrivate(user, pvTokenDESKey, c.key);
        AddPrivate(user, pvTokenType, std::to_string(c.type));
        AddPrivate(user, pvTokenResponse, c.state);
        if (c.key2) AddPrivate(user, pvTokenKey2, c.key2);
        processor->ServerPassword = c.serverPassword;
        sent.clear();
        // The conversion error is expected to leave Send. Reaching the line after it means that
        // the bad key was accepted or turned into an ordinary refusal, and that fails the test.
        try {
            Send(user, "123456");
            ADD_FAILURE() << "no conversion error";
        } catch (const rtl::EConvertError& error) {
            const std::string text = error.Message();
            EXPECT_EQ(text.find("QZ"), std::string::npos) << text;
            // The dollar sign is Delphi's prefix for hexadecimal numbers, so finding it would mean
            // that the converted text was quoted.
            EXPECT_EQ(text.find("$"), std::string::npos) << text;
        }
        // The error comes before any reply, so the client gets neither a challenge nor a reject.
        EXPECT_TRUE(sent.empty());
    }
}

// Replaying a recorded answer with its State must not log on a second time.
// The State of an answer must be the one its challenge stored for the user,
// whether the user's State row is a required row or a reply row.
TEST_F(TokenFlow, AnswerWithAnotherStateIsRejected) {
    for (bool required : {true, false}) {
        const std::string user = required ? "required-state" : "reply-state";
        SCOPED_TRACE(user);
        AddUser(user);
        AddPrivate(user, pvTokenDESKey, kKey);
        AddPrivate(user, pvTokenType, "0");
        AddPrivate(user, pvTokenResponse, "unset");
        // AddTokenUser is not used here because the flag that makes the row a required or a reply
        // row has to be set.
        rig.AddUserAtt(user, engine::atState, StandardVendorID, "", required);
        Send(user, "x");
        ASSERT_EQ(LastReply().kind, ReplyKind::Challenge);
        const std::string state = ReplyAttribute(LastReply(), 24);
        const std::string answer = StoredValue(user, pvTokenResponse);

        // Sends the right answer with a State that is certain to differ: "1", or "2" if the
        // challenge happened to use "1".
        Send(user, answer, state == "1" ? "2" : "1");
        EXPECT_EQ(LastReply().kind, ReplyKind::Reject);
        EXPECT_EQ(ReplyAttribute(LastReply(), 18), "Attribute does not match DB Attribute.\r\n");
        EXPECT_EQ(Column("ERRUSE2", "ErrorID").back(), "1011");

        // The refused attempt left the challenge open, so the same answer with its own State still
        // logs on.
        Send(user, answer, state);
        EXPECT_EQ(LastReply().kind, ReplyKind::Accept) << ReplyAttribute(LastReply(), 18);
    }
}

TEST_F(TokenFlow, AnsweredChallengeCannotBeReplayed) {
    AddTokenUser("once", 0);
    Send("once", "x");
    const std::string state = ReplyAttribute(LastReply(), 24);
    const std::string answer = StoredValue("once", pvTokenResponse);
    Send("once", answer, state);
    ASSERT_EQ(LastReply().kind, ReplyKind::Accept);
    // The log-on replaces the expected response and does not leave it empty. An empty value would
    // depend on the separate rule that an empty response matches nothing.
    EXPECT_FALSE(StoredValue("once", pvTokenResponse).empty());
    Send("once", answer, state);
    EXPECT_EQ(LastReply().kind, ReplyKind::Reject);
}

}  // namespace

namespace {

// An expected response that is empty (none issued, or cleared by hand) must
// not let an empty answer log on.
TEST_F(TokenFlow, EmptyExpectedResponseMatchesNoAnswer) {
    AddUser("blank");
    AddPrivate("blank", pvTokenDESKey, kKey);
    AddPrivate("blank", pvTokenType, "0");
    AddPrivate("blank", pvTokenResponse, "");
    // The State makes this an answer to a challenge and not the start of a log-on. An empty
    // password would otherwise equal the empty stored response.
    Send("blank", "", "any state");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(LastReply().kind, ReplyKind::Reject);
}

}  // namespace
