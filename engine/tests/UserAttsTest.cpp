// Required attributes, groups expanded where their row stands, and the
// logon windows and failed-logon limits with the clock set by the test.
#include "engine/tests/EngineTest.h"

#include "engine/UserAtts.h"

using namespace radtest;

namespace {

using engine::PrivateVendorID;
using engine::StandardVendorID;
using engine::pvBlockingUserUntil;
using engine::pvBlockMinutes;
using engine::pvInvalidFrom;
using engine::pvInvalidUntil;
using engine::pvMaxTries;
using engine::pvTries;

// Standard attributes the users' rows name here.
constexpr uint16_t kNasIpAddress = 4;
constexpr uint16_t kNasPort = 5;
constexpr uint16_t kFilterId = 11;
constexpr uint16_t kSessionTimeout = 27;
constexpr uint16_t kCalledStationId = 30;
constexpr uint16_t kEventTimestamp = 55;

// Keys of ATTUSEDB.DB rows: a vendor 9 entry added by the tests, two groups,
// and a key that names nothing.
constexpr uint16_t kVendor9TextID = 3001;
// Vendors are passed as text here, like PrivateVendorID and StandardVendorID, so the number 9 is
// kept as a string.
const std::string kVendor9 = "9";
constexpr uint16_t kGroupID = 500;
constexpr uint16_t kEmptyGroupID = 501;
constexpr uint16_t kUnknownAttID = 9999;

// Puts the clock at the given time on 1 January 2027. The expected block ends below, such as
// "1/1/27 2:10:00 PM", contain that date, so changing it here breaks them. Tests that run into the
// next day call rtl::SetNow themselves.
void SetTimeOfDay(int hour, int minute, int second = 0) {
    rtl::SetNow(rtl::EncodeDate(2027, 1, 1) + rtl::EncodeTime(hour, minute, second, 0));
}

}  // namespace

TEST_F(EngineTest, RequiredAttributesAreComparedByType) {
    struct TCase {
        const char* name;
        uint16_t number;
        const char* stored;
        Bytes sent;  // empty: not sent
        bool accepted;
    } cases[] = {
        {"string ignores letter case", kCalledStationId, "Station-A", TextBytes("sTATION-a"), true},
        {"string differs", kCalledStationId, "Station-A", TextBytes("Station-B"), false},
        {"integer equal", kNasPort, "17", Bytes{0, 0, 0, 17}, true},
        {"integer differs", kNasPort, "17", Bytes{0, 0, 0, 18}, false},
        {"integer above the signed range", kNasPort, "3232235786", Bytes{192, 168, 1, 10}, true},
        {"integer negative", kNasPort, "-1", Bytes{255, 255, 255, 255}, true},
        {"address equal", kNasIpAddress, "10.0.0.1", Bytes{10, 0, 0, 1}, true},
        {"address differs", kNasIpAddress, "10.0.0.1", Bytes{10, 0, 0, 2}, false},
        {"date by presence", kEventTimestamp, "1/1/27", Bytes{0, 0, 0, 1}, true},
        {"missing", kCalledStationId, "Station-A", Bytes(), false},
    };
    int n = 0;
    for (const TCase& c : cases) {
        // A new user for each case keeps the required rows of earlier cases out of this logon.
        const std::string user = "user" + std::to_string(n++);
        AddPapUser(user, "pw");
        rig.AddUserAtt(user, c.number, StandardVendorID, c.stored, true);
        TRequestBuilder request = PapRequest(user, "pw");
        // An empty value means the attribute is left out of the packet, not sent with zero length.
        // The type is narrowed because a RADIUS attribute type is one octet.
        if (!c.sent.empty()) request.Add(static_cast<uint8_t>(c.number), c.sent);
        const TReply* reply = rig.Send(request.Build());
        ASSERT_NE(reply, nullptr) << c.name;
        EXPECT_EQ(reply->kind, c.accepted ? rkAccept : rkReject) << c.name << ": " << ReplyMessage(reply);
        // This branch has to come first: the missing case also has accepted false, but it is
        // refused with a different message from a value that differs.
        if (c.sent.empty()) {
            EXPECT_EQ(ReplyMessage(reply), "Client did not send all required attributes.\r\n");
        } else if (!c.accepted) {
            EXPECT_EQ(ReplyMessage(reply), "Attribute does not match DB Attribute.\r\n");
        }
    }
}

// The row is marked required and the request carries nothing for it, yet the logon is accepted: a
// required row of vendor 9 does not count against this client.
TEST_F(EngineTest, RequiredAttributeOfAnotherVendorIsNotDemanded) {
    // The definition has to exist before the row is read. A row whose key names nothing ends the
    // logon with a database read error, and the test would then fail for another reason.
    rig.AddAttDef(kVendor9TextID, "Vendor9-Text", 1, kVendor9, "string");
    AddPapUser("alice", "pw");
    // AddUserRow takes the row's key itself, while AddUserAtt is given an attribute number and a
    // vendor.
    rig.AddUserRow("alice", kVendor9TextID, "only for vendor 9", true);
    EXPECT_EQ(SendPap("alice", "pw")->kind, rkAccept);
}

// The rows stand in the order Filter-Id "before", group, empty group, Filter-Id "after". The reply
// must show the group's Session-Timeout between the two texts, which proves that the group is
// expanded in place and not appended at the end. The empty group adds nothing and is no error.
TEST_F(EngineTest, GroupsAreExpandedWhereTheirRowStands) {
    engine::TGroupAttList& group = rig.AddGroup(kGroupID);
    rig.AddGroupItem(group, kSessionTimeout, StandardVendorID, "", 600, false);
    // A required item of a group goes to the check side: it has to be matched by the request and
    // does not appear among the reply attributes.
    rig.AddGroupItem(group, kCalledStationId, StandardVendorID, "Station-A", 0, true);
    rig.AddGroup(kEmptyGroupID);  // empty
    AddPapUser("alice", "pw");
    rig.AddUserAtt("alice", kFilterId, StandardVendorID, "before", false);
    rig.AddUserRow("alice", kGroupID, "", true);  // the row's own flag is not read
    rig.AddUserRow("alice", kEmptyGroupID, "", false);
    rig.AddUserAtt("alice", kFilterId, StandardVendorID, "after", false);

    TRequestBuilder request = PapRequest("alice", "pw");
    // The lower-case text also shows that group items are compared like a user's own rows,
    // ignoring letter case.
    request.AddText(kCalledStationId, "station-a");
    const TReply* reply = rig.Send(request.Build());
    ASSERT_EQ(reply->kind, rkAccept) << ReplyMessage(reply);
    const auto attributes = ReplyAttributes(reply->bytes);
    // Stops the test before the indexing below if an attribute is lacking. The first one is
    // counted but not examined; the other three are "before", the timeout and "after".
    ASSERT_EQ(attributes.size(), 4u);
    EXPECT_EQ(attributes[1].value, TextBytes("before"));
    EXPECT_EQ(attributes[2].type, kSessionTimeout);
    EXPECT_EQ(attributes[3].value, TextBytes("after"));

    // The same user without Called-Station-Id is refused, so the group's required item binds as
    // firmly as a required row of the user.
    EXPECT_EQ(ReplyMessage(SendPap("alice", "pw")), "Client did not send all required attributes.\r\n");
}

TEST_F(EngineTest, RowOfAnUnknownKeyIsADatabaseReadError) {
    AddPapUser("alice", "pw");
    // The row is not even required, and the password is right, but a key found neither in the
    // dictionary nor among the groups still fails the whole logon.
    rig.AddUserRow("alice", kUnknownAttID, "x", false);
    EXPECT_EQ(ReplyMessage(SendPap("alice", "pw")), "Database read error, try alternate server.\r\n");
}

// Calls BuildRequestAttLists directly, without a packet, because the stored length has to be seen
// in the list item itself.
TEST_F(EngineTest, StoredStringLongerThan128IsCutWithItsLength) {
    rig.AddUser("alice");
    // The attribute table follows the user table's current row, so the user must be found before
    // the rows are read.
    ASSERT_TRUE(rig.UserTable->FindKey({db::TValue(std::string("alice"))}));
    rig.AddUserAtt("alice", kFilterId, StandardVendorID, std::string(200, 'x'), true);
    engine::TMyList check(true);
    // The row is stored as required and therefore lands in the check list; no reply list is
    // wanted, so null is passed for it.
    ASSERT_TRUE(engine::BuildRequestAttLists(check, nullptr, *rig.UserAttTable, nullptr, rig.Dictionary.get()));
    // The cursor starts before the first item, so one Next is needed before Examine gives an item.
    check.SetBeforeFirst();
    check.Next();
    ASSERT_NE(check.Examine(), nullptr);
    // For a string item Value holds the length. It must be cut from 200 to 128 together with the
    // text, or a reader would go by a length the text no longer has.
    EXPECT_EQ(check.Examine()->Value, 128);
    EXPECT_EQ(engine::ItemText(*check.Examine()), std::string(128, 'x'));
}

// For alice the row exists, so the call returns true and the text changes from 2 to 7. Bob has no
// such row: the call returns false and adds none, which reads back as an empty text.
TEST_F(EngineTest, WriteUserAttValueUpdatesOnlyAnExistingRow) {
    struct TCase {
        const char* user;
        bool found;
        const char* stored;
    } cases[] = {{"alice", true, "7"}, {"bob", false, ""}};
    AddPapUser("alice", "pw");
    rig.AddUserAtt("alice", pvTries, PrivateVendorID, "2", true);
    AddPapUser("bob", "pw");
    for (const TCase& c : cases) {
        ASSERT_TRUE(rig.Processor->FindUser(c.user));  // the rows follow the user table's row
        // Starts from a different index, so that the OrderIndex check below passes only if the
        // call itself switches the table over.
        rig.UserAttTable->SetIndexName("AttIndex");
        EXPECT_EQ(engine::WriteUserAttValue(*rig.UserAttTable, c.user, rig.AttID(pvTries, PrivateVendorID), "7"), c.found);
        EXPECT_EQ(rig.UserAttValue(c.user, pvTries, PrivateVendorID), c.stored) << c.user;
        EXPECT_EQ(rig.UserAttTable->IndexName(), "OrderIndex") << c.user;
        EXPECT_TRUE(rig.UserAttTable->Active()) << c.user;
    }
}

// TUserRowKeys remembers which rows a user had when they were read, so a write to a row known to
// be missing can be given up without a search. That holds only for the user named in it: in the
// third case bob's keys lack the row, but alice's row must still be found and written. Its value
// is 8 so that it can't be mistaken for the 7 left by the second case.
TEST_F(EngineTest, WriteUserAttValueSkipsTheSearchOnlyForARowTheKeysShowMissing) {
    struct TCase {
        const char* user;
        const char* keysOf;  // the user whose rows were read
        const char* value;
        bool found;
        const char* stored;
    } cases[] = {
        {"bob", "bob", "7", false, ""},
        {"alice", "alice", "7", true, "7"},
        {"alice", "bob", "8", true, "8"},  // the keys tell nothing of another user
    };
    AddPapUser("alice", "pw");
    rig.AddUserAtt("alice", pvTries, PrivateVendorID, "2", true);
    AddPapUser("bob", "pw");
    rig.AddUserAtt("bob", kFilterId, StandardVendorID, "f", true);
    const uint16_t tries = rig.AttID(pvTries, PrivateVendorID);
    for (const TCase& c : cases) {
        engine::TUserRowKeys keys;
        engine::TMyList check(true), reply(true);
        ASSERT_TRUE(rig.Processor->FindUser(c.keysOf));
        ASSERT_TRUE(engine::BuildRequestAttLists(check, &reply, *rig.UserAttTable, nullptr, rig.Dictionary.get(), &keys));
        // The keys count for a user only once they carry the name and are marked known, which is
        // done here after the read has succeeded.
        keys.User = c.keysOf;
        keys.Known = true;
        // In the third case this moves from bob, whose rows were read, to alice, whose row is
        // written.
        ASSERT_TRUE(rig.Processor->FindUser(c.user));
        // Leaves the first row on purpose; otherwise the position checks below could pass although
        // the call had not moved the table.
        rig.UserAttTable->Last();
        EXPECT_EQ(engine::WriteUserAttValue(*rig.UserAttTable, c.user, tries, c.value, &keys), c.found) << c.user;
        EXPECT_EQ(rig.UserAttValue(c.user, pvTries, PrivateVendorID), c.stored) << c.user;
        // Either way the table stands as reopened: on the user's first row.
        EXPECT_EQ(rig.UserAttTable->IndexName(), "OrderIndex") << c.user;
        EXPECT_TRUE(rig.UserAttTable->Bof()) << c.user;
        // Attribute 2 is User-Password, the row AddPapUser stores ahead of those the test adds.
        EXPECT_EQ(rig.UserAttTable->FieldByName("ATTID").AsInteger(), rig.AttID(2, StandardVendorID)) << c.user;
    }
}

// The two attributes bound the time when logon is refused, and both ends are outside it: with 8:00
// to 17:00, 8:00 and 17:00 are accepted and 12:00 is refused. A start later than the end runs
// across midnight, so 22:00 to 6:00 refuses 23:00 and 5:00 but not 12:00. Equal ends refuse the
// whole day except that very minute: 10:00 to 10:00 refuses 9:00 and accepts 10:00.
TEST_F(EngineTest, LogonWindowRefusesInsideThePeriodOnly) {
    struct TCase {
        const char* from;
        const char* until;
        int hour, minute;
        bool refused;
    } cases[] = {
        {"8:00", "17:00", 12, 0, true},    {"8:00", "17:00", 7, 59, false},
        {"8:00", "17:00", 8, 0, false},    {"8:00", "17:00", 17, 0, false},
        {"8:00", "17:00", 18, 0, false},   {"22:00", "6:00", 23, 0, true},
        {"22:00", "6:00", 5, 0, true},     {"22:00", "6:00", 12, 0, false},
        {"10:00", "10:00", 9, 0, true},    {"10:00", "10:00", 10, 0, false},
        {"10:00 PM", "6:00 AM", 23, 30, true},
    };
    int n = 0;
    for (const TCase& c : cases) {
        const std::string user = "u" + std::to_string(n++);
        AddPapUser(user, "pw");
        rig.AddUserAtt(user, pvInvalidFrom, PrivateVendorID, c.from, true);
        rig.AddUserAtt(user, pvInvalidUntil, PrivateVendorID, c.until, true);
        // The clock must be set before the request is sent, as the window is judged by the time of
        // processing.
        SetTimeOfDay(c.hour, c.minute);
        const TReply* reply = SendPap(user, "pw");
        EXPECT_EQ(reply->kind, c.refused ? rkReject : rkAccept) << c.from << "-" << c.until << " at " << c.hour;
        if (c.refused) {
            EXPECT_EQ(ReplyMessage(reply), "You are NOT permitted to logon at this time.\r\n");
            // The error row holds the same sentence without the line end that the reply carries.
            ExpectErrorRow(1036, "You are NOT permitted to logon at this time.");
        }
    }
}

TEST_F(EngineTest, LogonWindowSetupErrors) {
    AddPapUser("a", "pw");
    rig.AddUserAtt("a", pvInvalidFrom, PrivateVendorID, "8:00", true);
    EXPECT_EQ(ReplyMessage(SendPap("a", "pw")), "Attribute \"INVALID-UNTIL\" missing in setup for user.\r\n");
    AddPapUser("b", "pw");
    // This user lacks INVALID-UNTIL as well, so the expected message also fixes the order: an
    // unreadable start is reported before a missing end.
    rig.AddUserAtt("b", pvInvalidFrom, PrivateVendorID, "late", true);
    EXPECT_EQ(ReplyMessage(SendPap("b", "pw")),
              "Attribute \"INVALID-FROM\" has bad value in DB, Inform Administrator.\r\n");
    // The error row has a general text; the name of the attribute appears in the reply.
    ExpectErrorRow(1035, "Bad Attribute Value in Database, Inform Administrator.");
    AddPapUser("c", "pw");
    rig.AddUserAtt("c", pvInvalidUntil, PrivateVendorID, "17:00", true);  // alone it restricts nothing
    EXPECT_EQ(SendPap("c", "pw")->kind, rkAccept);
}

// free -> blocked until a time -> block over -> free, with the rows as the state.
TEST_F(EngineTest, FailedLogonsBlockTheUserUntilTheWrittenTime) {
    AddPapUser("alice", "pw");
    rig.AddUserAtt("alice", pvMaxTries, PrivateVendorID, "3", true);
    // One failure short of the limit, so the next wrong password brings the count to 3 and starts
    // the block.
    rig.AddUserAtt("alice", pvTries, PrivateVendorID, "2", true);
    rig.AddUserAtt("alice", pvBlockMinutes, PrivateVendorID, "10", true);
    // The row must already exist for the block end to be written, since WriteUserAttValue adds no
    // rows.
    rig.AddUserAtt("alice", pvBlockingUserUntil, PrivateVendorID, "0:00", true);

    SetTimeOfDay(14, 0);
    // The attempt that reaches the limit still gets the ordinary wrong-password reply. It writes
    // the block end as 14:00 plus 10 minutes, and the refusal for too many attempts begins with
    // the next request.
    EXPECT_EQ(ReplyMessage(SendPap("alice", "wrong")), "Password was wrong, Try again.\r\n");
    EXPECT_EQ(rig.UserAttValue("alice", pvTries, PrivateVendorID), "3");
    EXPECT_EQ(rig.UserAttValue("alice", pvBlockingUserUntil, PrivateVendorID), "1/1/27 2:10:00 PM");

    SetTimeOfDay(14, 5);
    // The password is right this time; the block is what refuses it.
    EXPECT_EQ(ReplyMessage(SendPap("alice", "pw")),
              "You have exceeded the max number of logon attempts.  Access denied until: 1/1/27 2:10:00 PM\r\n");

    SetTimeOfDay(14, 10);
    // The end itself is no longer blocked: at exactly 14:10 the logon succeeds, and success sets
    // the count back to 0.
    EXPECT_EQ(SendPap("alice", "pw")->kind, rkAccept);
    EXPECT_EQ(rig.UserAttValue("alice", pvTries, PrivateVendorID), "0");
}

TEST_F(EngineTest, AttemptLimitStates) {
    AddPapUser("forgood", "pw");  // at the limit without a block time: refused until an administrator acts
    // A count equal to the limit is already too many, so 0 of 0 refuses the very first logon, even
    // with the right password.
    rig.AddUserAtt("forgood", pvMaxTries, PrivateVendorID, "0", true);
    rig.AddUserAtt("forgood", pvTries, PrivateVendorID, "0", true);
    EXPECT_EQ(ReplyMessage(SendPap("forgood", "pw")),
              "You have exceeded the max number of logon attempts.  Access denied Indefinately\r\n");
    ExpectErrorRow(1038, "You have exceeded the max number of logon attempts.  Access denied");

    // A limit without a row to count in refuses the user instead of letting the limit lapse.
    AddPapUser("notries", "pw");
    rig.AddUserAtt("notries", pvMaxTries, PrivateVendorID, "3", true);
    EXPECT_EQ(ReplyMessage(SendPap("notries", "pw")),
              "Logon Attempts restricted, but Missing \"Tries\" attribute in DB\r\n");
    ExpectErrorRow(1039, "Logon Attempts restricted, but Missing \"Tries\" attribute in DB");

    AddPapUser("badblock", "pw");
    rig.AddUserAtt("badblock", pvMaxTries, PrivateVendorID, "1", true);
    rig.AddUserAtt("badblock", pvTries, PrivateVendorID, "1", true);
    // The user is at the limit, so the block end is needed. Text that is no time is reported as a
    // setup error, not taken as a block that is over or has no end.
    rig.AddUserAtt("badblock", pvBlockingUserUntil, PrivateVendorID, "soon", true);
    EXPECT_EQ(ReplyMessage(SendPap("badblock", "pw")),
              "Attribute \"BLOCKING-USER-UNTIL\" has bad value in DB, Inform Administrator.\r\n");

    AddPapUser("nolimit", "pw");  // no MAX-TRIES: the count starts from 0 each time
    rig.AddUserAtt("nolimit", pvTries, PrivateVendorID, "5", true);
    // The failure writes 0 + 1 = 1 over the stored 5, not 6.
    SendPap("nolimit", "wrong");
    EXPECT_EQ(rig.UserAttValue("nolimit", pvTries, PrivateVendorID), "1");
    SendPap("nolimit", "pw");
    EXPECT_EQ(rig.UserAttValue("nolimit", pvTries, PrivateVendorID), "0");
}

// The block end is written with its date, so a block lasts its minutes also
// across midnight and does not come back the next day; an end written as a
// time of day alone ends at that time of day.
TEST_F(EngineTest, BlockLastsItsMinutesAcrossMidnight) {
    AddPapUser("late", "pw");
    rig.AddUserAtt("late", pvMaxTries, PrivateVendorID, "1", true);
    rig.AddUserAtt("late", pvTries, PrivateVendorID, "0", true);
    rig.AddUserAtt("late", pvBlockMinutes, PrivateVendorID, "20", true);
    rig.AddUserAtt("late", pvBlockingUserUntil, PrivateVendorID, "0:00", true);
    // 23:50 plus 20 minutes is 0:10 on 2 January, so the written end carries the next day's date.
    SetTimeOfDay(23, 50);
    SendPap("late", "wrong");
    EXPECT_EQ(rig.UserAttValue("late", pvBlockingUserUntil, PrivateVendorID), "1/2/27 12:10:00 AM");
    SetTimeOfDay(23, 51);
    // Compared by time of day alone, 0:10 would seem long past at 23:51 and the user would get in;
    // the date keeps the block standing.
    EXPECT_EQ(SendPap("late", "pw")->kind, rkReject);
    rtl::SetNow(rtl::EncodeDate(2027, 1, 2) + rtl::EncodeTime(0, 9, 0, 0));
    EXPECT_EQ(SendPap("late", "pw")->kind, rkReject);
    rtl::SetNow(rtl::EncodeDate(2027, 1, 2) + rtl::EncodeTime(0, 10, 0, 0));
    EXPECT_EQ(SendPap("late", "pw")->kind, rkAccept);

    AddPapUser("hourly", "pw");  // a block from 10:00 to 11:00 is over the next morning
    rig.AddUserAtt("hourly", pvMaxTries, PrivateVendorID, "1", true);
    rig.AddUserAtt("hourly", pvTries, PrivateVendorID, "0", true);
    rig.AddUserAtt("hourly", pvBlockMinutes, PrivateVendorID, "60", true);
    rig.AddUserAtt("hourly", pvBlockingUserUntil, PrivateVendorID, "0:00", true);
    SetTimeOfDay(10, 0);
    SendPap("hourly", "wrong");
    // 9:00 is earlier in the day than the written end of 11:00, so an end without its date would
    // block the user again here.
    rtl::SetNow(rtl::EncodeDate(2027, 1, 2) + rtl::EncodeTime(9, 0, 0, 0));
    EXPECT_EQ(SendPap("hourly", "pw")->kind, rkAccept);

    AddPapUser("byhand", "pw");  // written by an administrator as a time of day
    rig.AddUserAtt("byhand", pvMaxTries, PrivateVendorID, "1", true);
    rig.AddUserAtt("byhand", pvTries, PrivateVendorID, "1", true);
    // The count already stands at the limit, so no failed logon is needed, and the stored text
    // stays as entered. The refusal repeats it unchanged, without a date.
    rig.AddUserAtt("byhand", pvBlockingUserUntil, PrivateVendorID, "11:00 AM", true);
    SetTimeOfDay(10, 59);
    EXPECT_EQ(ReplyMessage(SendPap("byhand", "pw")),
              "You have exceeded the max number of logon attempts.  Access denied until: 11:00 AM\r\n");
    SetTimeOfDay(11, 0);
    EXPECT_EQ(SendPap("byhand", "pw")->kind, rkAccept);
}
