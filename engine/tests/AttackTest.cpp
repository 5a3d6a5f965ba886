// Attack counting with the clock set by the test: what is recorded, when a
// source is evaluated, the alarm, and the purge of old events and sources.
#include <filesystem>

#include "engine/tests/TokenTestFixture.h"
#include "engine/testing/TacacsPacket.h"

namespace {

using namespace tokentest;

// Starts each test with a threshold of 3 errors, a period of 30 minutes and the user "eve", so
// that a test needs only to set the clock and report errors.
class Attack : public ProcessorFixture {
protected:
    void SetUp() override {
        ProcessorFixture::SetUp();
        processor->AttackThreshold = 3;
        processor->AttackCheckTime = 30;
        processor->LastUser = "eve";
    }

    // Dates count in days, so dayOffset moves the clock by whole days from 1 March 2027; -1 gives
    // 28 February.
    void At(int hour, int minute, int second = 0, int msec = 0, int dayOffset = 0) {
        rtl::SetNow(rtl::EncodeDate(2027, 3, 1) + dayOffset + rtl::EncodeTime(hour, minute, second, msec));
    }

    bool Error(int16_t code = engine::reBadPassword) { return processor->CheckAttack(code); }

    std::vector<std::string> Sources() { return Column("ATKLOG", "AttackID"); }
};

// One zero is enough to switch counting off, and the empty tables show that nothing is recorded
// either, not just that no alarm comes.
TEST_F(Attack, SwitchedOffByAZeroThresholdOrPeriod) {
    for (auto [threshold, period] : {std::pair{0, 30}, std::pair{3, 0}}) {
        processor->AttackThreshold = static_cast<uint16_t>(threshold);
        processor->AttackCheckTime = static_cast<uint16_t>(period);
        EXPECT_FALSE(Error());
    }
    EXPECT_EQ(RowCount("ATKLOG"), 0);
    EXPECT_EQ(RowCount("ALLATKLG"), 0);
}

TEST_F(Attack, SourcesAreNumberedFromOneAndThenAfterTheHighest) {
    Error();
    SetSource("127.0.0.1", 40001);
    Error();
    EXPECT_EQ(Sources(), (std::vector<std::string>{"1", "2"}));

    // A number above the 16-bit range is recorded like any other.
    attacks->SetIndexName("");
    attacks->Insert();
    // The highest signed 16-bit value, so the next source must get 32768, which a 16-bit field
    // would turn negative.
    attacks->FieldByName("AttackID").SetAsInteger(32767);
    attacks->FieldByName("UserName").SetAsString("old");
    attacks->FieldByName("Port").SetAsInteger(1);
    attacks->FieldByName("IPAddr").SetAsString("127.0.0.5");
    attacks->Post();
    SetSource("127.0.0.1", 40002);
    Error();
    EXPECT_EQ(Sources().back(), "32768");
    EXPECT_EQ(Column("ALLATKLG", "AttackID").back(), "32768");
}

TEST_F(Attack, SourceIsUserPortAndAddressWithHighPortsStoredNegative) {
    SetSource("127.0.0.7", 65535);
    Error(engine::reUnknownNAS);
    Error(engine::reUnknownNAS);
    processor->LastUser = "mallory";
    Error(engine::reUnknownNAS);
    // Port 65535 read as a signed 16-bit number is -1. The first two errors share user, port and
    // address, so three errors make two source rows but three event rows.
    EXPECT_EQ(Column("ATKLOG", "Port"), (std::vector<std::string>{"-1", "-1"}));
    EXPECT_EQ(Column("ATKLOG", "IPAddr"), (std::vector<std::string>{"127.0.0.7", "127.0.0.7"}));
    EXPECT_EQ(Column("ATKLOG", "UserName"), (std::vector<std::string>{"eve", "mallory"}));
    EXPECT_EQ(Column("ALLATKLG", "ErrorID"), (std::vector<std::string>{"1004", "1004", "1004"}));
}

TEST_F(Attack, AlarmWhenAnEvaluationFindsMoreThanTheThreshold) {
    struct Case {
        const char* name;
        std::vector<int> minutes;  // times of the errors after 12:00; the last one is evaluated
        bool alarm;
    } cases[] = {
        {"three events", {0, 10, 31}, false},
        {"four events", {0, 10, 20, 31}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second case turns the clock back to 12:00, so the last check is cleared to have its
        // first error evaluated again. The case name serves as user, which keeps the sources, and
        // so their counts, apart.
        processor->LastAttackCheck = 0;
        processor->LastUser = c.name;
        bool last = false;
        for (int minute : c.minutes) {
            At(12 + minute / 60, minute % 60);
            last = Error();
        }
        // At 12:31 the first case has three events, which is not more than 3; the second has four.
        // The event of 12:00 is 31 minutes old by then and still has to count.
        EXPECT_EQ(last, c.alarm);
    }
}

TEST_F(Attack, ErrorExactlyOnePeriodAfterTheEvaluationIsNotEvaluated) {
    At(12, 0);
    EXPECT_FALSE(Error());  // the first error is evaluated
    const rtl::TDateTime evaluated = processor->LastAttackCheck;
    At(12, 10);
    Error();
    At(12, 20);
    Error();
    At(12, 30);
    EXPECT_FALSE(Error());  // four events, but not evaluated
    EXPECT_EQ(processor->LastAttackCheck, evaluated);
    // One millisecond past the period is enough: the comparison is strict, and the events that
    // raised nothing at 12:30 now lead to an alarm.
    At(12, 30, 0, 1);
    EXPECT_TRUE(Error());
    EXPECT_GT(processor->LastAttackCheck, evaluated);
}

// Sixty is the first period that does not fit the minute part of a clock time. Four events stand
// at 13:00, exactly one period on, and the alarm comes with the fifth, a second later.
TEST_F(Attack, PeriodOfSixtyMinutesIsOneHour) {
    processor->AttackCheckTime = 60;
    At(12, 0);
    Error();
    At(12, 20);
    Error();
    At(12, 40);
    Error();
    At(13, 0);
    EXPECT_FALSE(Error());
    At(13, 0, 1);
    EXPECT_TRUE(Error());
}

TEST_F(Attack, PurgeJustAfterMidnightRemovesOnlyEarlierDays) {
    At(23, 30, 0, 0, -1);
    Error();  // evaluated
    At(23, 55, 0, 0, -1);
    Error();
    At(0, 5);
    Error();
    At(0, 10);
    Error();  // evaluated: yesterday's events go, today's stay
    // The event of 23:55 is at most 15 minutes old here and yet has to go: after midnight the
    // purge keeps the current day only.
    EXPECT_EQ(Column("ALLATKLG", "LogDate").size(), 2u);
    for (const std::string& day : Column("ALLATKLG", "LogDate")) EXPECT_EQ(day, "3/1/27");
}

TEST_F(Attack, SourceLosesItsRowWithItsLastEvent) {
    At(12, 0);
    Error();  // source 1, evaluated
    processor->LastUser = "other";
    At(12, 20);
    Error();  // source 2, not evaluated
    processor->LastUser = "third";
    At(12, 41);
    Error();  // evaluated: events at or before 12:11 go, and source 1 with them
    // The event of source 2 is 21 minutes old at 12:41, within the period, so its row stays. The
    // newcomer gets number 3, not the number of the source that goes.
    EXPECT_EQ(Sources(), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(Column("ALLATKLG", "AttackID"), (std::vector<std::string>{"2", "3"}));
}

TEST_F(Attack, AlarmIsRaisedThroughBothEntryPoints) {
    // With a threshold of 1 and a period of one minute, two errors two minutes apart are enough:
    // the first is a single event, the second makes two.
    processor->AttackThreshold = 1;
    processor->AttackCheckTime = 1;
    // RADIUS: an unknown user is rejected, and counted.
    At(12, 0);
    SendRadius(AccessRequest(1, "nobody", "x"));
    At(12, 2);
    SendRadius(AccessRequest(2, "nobody", "x"));
    EXPECT_EQ(alarms, 1);
    EXPECT_EQ(LastReply().kind, ReplyKind::Reject);

    // XTACACS, from another source.
    SetSource("127.0.0.1", 40100);
    tacacs::Request request;
    request.user = "nobody";
    // The new port makes this a source of its own, so its error at 12:04 counts as one event and
    // the one at 12:06 brings the second alarm.
    for (int i = 0; i < 2; ++i) {
        At(12, 4 + 2 * i);
        request.nonce = static_cast<uint16_t>(10 + i);
        std::vector<uint8_t> bytes = tacacs::BuildRequest(request);
        processor->ProcessTacacsPacket(bytes.data(), static_cast<int16_t>(bytes.size()));
    }
    EXPECT_EQ(alarms, 2);
}

TEST_F(Attack, MissingEventTableChangesNoReply) {
    processor->AttackThreshold = 1;
    processor->AttackCheckTime = 1;
    // The table is closed before its file is deleted, so that the processor meets a table it
    // cannot use.
    attackEvents->Close();
    std::filesystem::remove(folder_ + "/ALLATKLG.DB");
    // Requests at this spacing would raise an alarm from the second on if events could be
    // recorded; each must still get exactly one reject, which is why the list of sent replies is
    // cleared every round.
    for (int i = 0; i < 3; ++i) {
        At(12, 2 * i);
        sent.clear();
        SendRadius(AccessRequest(static_cast<uint8_t>(i + 1), "nobody", "x"));
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].kind, ReplyKind::Reject);
    }
    EXPECT_EQ(alarms, 0);
}

}  // namespace
