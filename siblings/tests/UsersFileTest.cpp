// Importing a UNIX users file: what is taken, what is listed, and the users
// as the request processor then sees them.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/testing/EngineRig.h"
#include "siblings/Quaro16/UsersFile.h"

namespace {

using radtest::TRequestBuilder;

constexpr const char* kNasSecret = "nas-secret";

// PAP users with check and reply items, a DEFAULT entry, comments and a
// broken line.
constexpr const char* kUsersFile =
    "# users of the old server\n"
    "alice   Cleartext-Password := \"alice-pw\"\n"
    "        Service-Type = Framed-User,\n"
    "        Framed-IP-Address = 192.168.1.5,\n"
    "        Session-Timeout = 3600\n"
    "\n"
    "bob     Password = \"bob pw, with a comma\", Auth-Type := Local\r\n"
    "        Reply-Message = \"Hello \\\"Bob\\\"\"\r\n"
    "carol   User-Password == \"carol-pw\" NAS-IP-Address == 10.0.0.1\n"
    "        Session-Timeout = 60\n"
    "dave    Cleartext-Password := \"dave-pw\", Calling-Station-Id == \"555-1234\"\n"
    "        Framed-Protocol = PPP, Acme-Unknown = 4\n"
    "DEFAULT Auth-Type := Reject\n"
    "        Reply-Message = \"Go away\"\n"
    "erin    Crypt-Password := \"ab01FAX.bQRSU\"\n"
    "   # an indented comment\n";

class UsersFileTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        usersFile = rig.Folder + "/users";
        std::ofstream(usersFile, std::ios::binary) << kUsersFile;
        rig.Processor->ServerPassword = GetParam();
        rig.AddNAS("127.0.0.1", kNasSecret);
    }

    const radtest::TReply* Send(const std::string& user, const std::string& password,
                                const std::string& callingStation = "") {
        TRequestBuilder request(1, ++identifier);
        request.AddText(1, user).AddUserPassword(password, kNasSecret);
        if (!callingStation.empty()) request.AddText(31, callingStation);
        return rig.Send(request.Build());
    }

    std::vector<std::string> LogLines() {
        std::ifstream in(rig.Folder + "/cvtlog.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find('\r')));
        return lines;
    }

    radtest::TEngineRig rig;
    std::string usersFile;
    uint8_t identifier = 0;
};

TEST_P(UsersFileTest, TheTakenUsersAreAcceptedAndEveryLineNotTakenIsListedWithResultFive) {
    EXPECT_EQ(quaro::ConvertUsersToTables(usersFile, rig.DbFolder, GetParam()), 5);

    const radtest::TReply* alice = Send("alice", "alice-pw");
    ASSERT_NE(alice, nullptr);
    EXPECT_EQ(alice->kind, radtest::rkAccept);
    std::vector<radtest::TAttribute> reply = radtest::ReplyAttributes(alice->bytes);
    auto has = [&](uint8_t type, const radtest::Bytes& value) {
        for (const radtest::TAttribute& attribute : reply)
            if (attribute.type == type && attribute.value == value) return true;
        return false;
    };
    EXPECT_TRUE(has(6, {0, 0, 0, 2}));              // Service-Type = Framed-User
    EXPECT_TRUE(has(8, {192, 168, 1, 5}));          // Framed-IP-Address
    EXPECT_TRUE(has(27, {0, 0, 0x0E, 0x10}));       // Session-Timeout = 3600
    EXPECT_EQ(Send("alice", "wrong")->kind, radtest::rkReject);

    EXPECT_EQ(Send("bob", "bob pw, with a comma")->kind, radtest::rkAccept);
    reply = radtest::ReplyAttributes(Send("bob", "bob pw, with a comma")->bytes);
    EXPECT_TRUE(has(18, radtest::TextBytes("Hello \"Bob\"")));

    // dave is taken with his check item; the unknown reply item is left out.
    EXPECT_EQ(Send("dave", "dave-pw", "555-1234")->kind, radtest::rkAccept);
    EXPECT_EQ(Send("dave", "dave-pw", "555-9999")->kind, radtest::rkReject);

    // Not taken: carol's broken line (and her reply line), the DEFAULT entry, erin's hashed password.
    for (const char* user : {"carol", "DEFAULT", "erin"}) EXPECT_EQ(Send(user, "carol-pw")->kind, radtest::rkReject);

    const std::vector<std::string> log = LogLines();
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[0], "Line 9: carol   User-Password == \"****\" NAS-IP-Address == 10.0.0.1 - items not separated by a comma");
    EXPECT_EQ(log[1], "Line 10: Session-Timeout = 60 - part of an entry that was not taken");
    EXPECT_EQ(log[2], "Line 12: Framed-Protocol = PPP, Acme-Unknown = 4 - the dictionary has no attribute Acme-Unknown");
    EXPECT_EQ(log[3], "Line 13: DEFAULT Auth-Type := Reject - a DEFAULT entry, skipped: this server keeps no defaults for "
                      "every user");
    EXPECT_EQ(log[4], "Line 14: Reply-Message = \"Go away\" - part of a DEFAULT entry");
    EXPECT_EQ(log[5], "Line 15: erin    Crypt-Password := \"****\" - the check item Crypt-Password := is not one this "
                      "server checks");
    EXPECT_EQ(log[6], "Converted 3 users from " + usersFile + "; 6 lines not converted.");
}

TEST_P(UsersFileTest, AFileOfGoodLinesGivesResultZeroAndAUserAlreadyThereIsNotReplaced) {
    std::ofstream(usersFile, std::ios::binary | std::ios::trunc) << "frank Cleartext-Password := \"frank-pw\"\n";
    EXPECT_EQ(quaro::ConvertUsersToTables(usersFile, rig.DbFolder, GetParam()), 0);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Converted 1 users from " + usersFile + "; 0 lines not converted."}));
    std::ofstream(usersFile, std::ios::binary | std::ios::trunc) << "frank Cleartext-Password := \"other\"\n";
    EXPECT_EQ(quaro::ConvertUsersToTables(usersFile, rig.DbFolder, GetParam()), 5);
    EXPECT_EQ(Send("frank", "frank-pw")->kind, radtest::rkAccept);
}

TEST_P(UsersFileTest, AMissingFileIsReportedInTheLog) {
    EXPECT_EQ(quaro::ConvertUsersToTables(rig.Folder + "/no-such-users", rig.DbFolder, GetParam()), 5);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Conversion stopped: Cannot open the users file " + rig.Folder +
                                                    "/no-such-users"}));
}

// Lines of any length end neither the import nor the program: a line longer
// than 4096 characters is listed by its beginning, and refused.
TEST_P(UsersFileTest, ALineLongerThan4096CharactersIsListedByItsBeginningAndNotTaken) {
    const std::string longPassword(60000, 'p');
    const std::string longName(60000, 'n');
    const std::string hank = "hank Cleartext-Password := \"hank-pw\"";
    std::ofstream(usersFile, std::ios::binary | std::ios::trunc)
        << "longpw Cleartext-Password := \"" << longPassword << "\"\n"
        << "        Session-Timeout = 60\n"
        << longName << " Cleartext-Password := \"x\"\n"
        << "grace Cleartext-Password := \"grace-pw\"\n"
        << "        Reply-Message = \"" << std::string(60000, 'r') << "\"\n"
        << "   # " << std::string(60000, 'c') << "\n"
        << hank << std::string(4096 - hank.size(), ' ') << "\r\n"
        << "ivan Cleartext-Password := \"ivan-pw\"" << std::string(4097 - 36, ' ') << "\n"
        << "kim Password == \"x\\\"y\" Bad\n";
    EXPECT_EQ(quaro::ConvertUsersToTables(usersFile, rig.DbFolder, GetParam()), 5);

    const std::string tooLong = " - a line longer than 4096 characters";
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "Line 1: longpw Cleartext-Password := \"****\"" + tooLong,
                              "Line 2: Session-Timeout = 60 - part of an entry that was not taken",
                              "Line 3: " + std::string(80, 'n') + "..." + tooLong,
                              "Line 5: Reply-Message = \"" + std::string(55, 'r') + "..." + tooLong,
                              "Line 8: ivan Cleartext-Password := \"****\"" + std::string(80 - 36, ' ') + "..." + tooLong,
                              "Line 9: kim Password == \"****\" Bad - items not separated by a comma",
                              "Converted 2 users from " + usersFile + "; 6 lines not converted.",
                          }));
    EXPECT_EQ(Send("grace", "grace-pw")->kind, radtest::rkAccept);
    EXPECT_EQ(Send("hank", "hank-pw")->kind, radtest::rkAccept);
    EXPECT_EQ(Send("longpw", longPassword.substr(0, 100))->kind, radtest::rkReject);
    EXPECT_EQ(Send("ivan", "ivan-pw")->kind, radtest::rkReject);
}

// The server compares a password only up to a zero byte: "ab\0cdefgh" would
// let "ab" log on. A byte-order mark before the first line is skipped.
TEST_P(UsersFileTest, AValueWithAControlCharacterIsRefusedAndAByteOrderMarkIsSkipped) {
    std::ofstream(usersFile, std::ios::binary | std::ios::trunc)
        << "\xEF\xBB\xBF" "amy Cleartext-Password := \"amy-pw\"\n"
        << std::string("ben Cleartext-Password := \"ab\0cdefgh\"\n", 38)
        << "c\x01y Cleartext-Password := \"cy-pw\"\n"
        << "dot Cleartext-Password := \"dot-pw\"\n"
        << "        Reply-Message = \"hi\rthere\", Session-Timeout = 60\n"
        << "eli Cleartext-Password := \"tab\tpw\"\n";
    EXPECT_EQ(quaro::ConvertUsersToTables(usersFile, rig.DbFolder, GetParam()), 5);

    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{
                  "Line 2: ben Cleartext-Password := \"****\" - the value of Cleartext-Password holds the control character 0x00",
                  "Line 3: c?y Cleartext-Password := \"****\" - the user name holds the control character 0x01",
                  "Line 5: Reply-Message = \"hi?there\", Session-Timeout = 60 - the value of Reply-Message holds the control "
                  "character 0x0D",
                  "Line 6: eli Cleartext-Password := \"****\" - the value of Cleartext-Password holds the control character 0x09",
                  "Converted 2 users from " + usersFile + "; 4 lines not converted.",
              }));
    EXPECT_EQ(Send("amy", "amy-pw")->kind, radtest::rkAccept);
    EXPECT_EQ(Send("ben", "ab")->kind, radtest::rkReject);
    EXPECT_EQ(Send("dot", "dot-pw")->kind, radtest::rkAccept);
}

INSTANTIATE_TEST_SUITE_P(ServerPassword, UsersFileTest, ::testing::Values("", "server-pw-42"),
                         [](const auto& info) { return info.param.empty() ? "InTheClear" : "Enciphered"; });

}  // namespace
