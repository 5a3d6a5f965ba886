// The user library's writes, read back as the request processor reads them.
#include <gtest/gtest.h>

#include "engine/testing/EngineRig.h"
#include "siblings/Quaro16/UserDatabase.h"

namespace {

using radtest::TRequestBuilder;

constexpr const char* kNasSecret = "nas-secret";

// The processor over a folder of its own, with the user library on the same tables.
class UserDatabaseTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        database = std::make_unique<quaro::TUserDatabase>(rig.DbFolder, GetParam());
        rig.Processor->ServerPassword = GetParam();
        database->SaveNas({"127.0.0.1", kNasSecret, "0", "loopback"});
    }
    void TearDown() override { database.reset(); }

    // The reply kind to a PAP request, or -1 for none.
    int Answer(const std::string& user, const std::string& password) {
        const radtest::TReply* reply = rig.Send(
            TRequestBuilder(1, ++identifier).AddText(1, user).AddUserPassword(password, kNasSecret).Build());
        return reply ? reply->kind : -1;
    }

    radtest::TEngineRig rig;
    std::unique_ptr<quaro::TUserDatabase> database;
    uint8_t identifier = 0;
};

TEST_P(UserDatabaseTest, AUserAddedWithAPasswordIsAcceptedWithItAndRejectedWithAnother) {
    database->AddUser("alice");
    database->SetPassword("alice", "Alice-Password-123");
    EXPECT_EQ(Answer("alice", "Alice-Password-123"), radtest::rkAccept);
    EXPECT_EQ(Answer("alice", "alice-password-123"), radtest::rkReject);
    // The stored text is the cipher under a server password, the clear text without one.
    const std::vector<quaro::TUserRow> rows = database->UserRows("alice");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ATTRequired, true);
    EXPECT_EQ(rows[0].ATTValue == "Alice-Password-123", GetParam().empty());
    EXPECT_EQ(database->ShownValue(rows[0]), "Alice-Password-123");
}

TEST_P(UserDatabaseTest, ANewPasswordReplacesTheOldOneAndAnEmptyOneRemovesIt) {
    database->AddUser("bob");
    database->SetPassword("bob", "first-password");
    database->SetPassword("bob", "second-password");
    EXPECT_EQ(Answer("bob", "first-password"), radtest::rkReject);
    EXPECT_EQ(Answer("bob", "second-password"), radtest::rkAccept);
    database->SetPassword("bob", "");
    EXPECT_FALSE(database->HasPassword("bob"));
}

TEST_P(UserDatabaseTest, PasswordsOfEveryBlockLengthAreReadBackWhole) {
    database->AddUser("carol");
    const size_t longest = GetParam().empty() ? 128 : 64;
    for (size_t length : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{16}, size_t{17}, longest}) {
        const std::string password(length, 'x');
        database->SetPassword("carol", password);
        EXPECT_EQ(Answer("carol", password), radtest::rkAccept) << length;
        EXPECT_EQ(database->ShownValue(database->UserRows("carol")[0]), password);
    }
    EXPECT_THROW(database->SetPassword("carol", std::string(longest + 1, 'x')), quaro::EUserDatabaseError);
}

TEST_P(UserDatabaseTest, ATokenUserIsChallengedAndHisKeyIsStoredAsThePasswordIs) {
    database->AddUser("dave");
    database->SetToken("dave", 4, "0123456789ABCDEF");
    EXPECT_EQ(Answer("dave", "anything"), radtest::rkChallenge);
    // The processor read the key back: it computed the expected response.
    EXPECT_FALSE(rig.UserAttValue("dave", quaro::kTokenResponse, quaro::kPrivateVendor).empty());
    EXPECT_THROW(database->SetToken("dave", 12, "0123456789ABCDEF"), quaro::EUserDatabaseError);
    EXPECT_THROW(database->SetToken("dave", 10, "0123456789ABCDEF"), quaro::EUserDatabaseError);
}

TEST_P(UserDatabaseTest, DeletingAUserTakesHisRowsWithHim) {
    database->AddUser("erin");
    database->SetPassword("erin", "erin-password");
    database->AddUserRow("erin", {27, "600", false});
    database->DeleteUser("erin");
    EXPECT_FALSE(database->UserExists("erin"));
    EXPECT_TRUE(database->UserRows("erin").empty());
    EXPECT_THROW(database->AddUser(""), quaro::EUserDatabaseError);
    database->AddUser("erin");
    EXPECT_THROW(database->AddUser("erin"), quaro::EUserDatabaseError);
}

INSTANTIATE_TEST_SUITE_P(ServerPassword, UserDatabaseTest, ::testing::Values("", "server-pw-42"),
                         [](const auto& info) { return info.param.empty() ? "InTheClear" : "Enciphered"; });

TEST(NasRowsTest, ANasIsKeptByItsAddressAndRefusedWithoutADottedAddressOrWithTooLongASecret) {
    radtest::TEngineRig rig;
    quaro::TUserDatabase database(rig.DbFolder, "");
    database.SaveNas({"10.0.0.1", "one", "9", "first"});
    database.SaveNas({"10.0.0.1", "two", "", "again"});
    ASSERT_EQ(database.NasRows().size(), 1u);
    EXPECT_EQ(database.NasRows()[0].Secret, "two");
    EXPECT_EQ(database.NasRows()[0].NASVendorID, "0");
    for (const char* address : {"10.0.0", "10.0.0.256", "ten.0.0.1", "", "10.0.0.1.2"})
        EXPECT_THROW(database.SaveNas({address, "s", "0", ""}), quaro::EUserDatabaseError) << address;
    EXPECT_THROW(database.SaveNas({"10.0.0.2", std::string(113, 's'), "0", ""}), quaro::EUserDatabaseError);
    EXPECT_THROW(database.SaveNas({"10.0.0.2", "s", "nine", ""}), quaro::EUserDatabaseError);
    database.DeleteNas("10.0.0.1");
    EXPECT_TRUE(database.NasRows().empty());
}

TEST(DictionaryTest, AttributesAndGroupsAreAddedChangedAndDeleted) {
    radtest::TEngineRig rig;
    quaro::TUserDatabase database(rig.DbFolder, "");
    database.SaveAttribute({4001, "Acme-Level", 1, "4242", "integer"});
    database.SaveAttribute({4001, "Acme-Class", 1, "4242", "string"});
    ASSERT_TRUE(database.FindAttributeByID(4001));
    EXPECT_EQ(database.FindAttributeByID(4001)->ATTName, "Acme-Class");
    EXPECT_EQ(database.FindAttributeByName("acme-class")->ATTID, 4001);
    EXPECT_EQ(database.Vendors(), (std::vector<std::string>{"0", "1609", "4242"}));
    EXPECT_THROW(database.SaveAttribute({4002, "Bad", 1, "0", "octets"}), quaro::EUserDatabaseError);
    database.DeleteAttribute(4001);
    EXPECT_FALSE(database.FindAttributeByID(4001));

    database.SaveGroup({500, "Dial-in"});
    database.SetGroupRows(500, {{27, "3600", false}, {6, "2", true}});
    EXPECT_EQ(database.GroupRows(500).size(), 2u);
    database.DeleteGroup(500);
    EXPECT_TRUE(database.Groups().empty());
    EXPECT_TRUE(database.GroupRows(500).empty());
}

}  // namespace
