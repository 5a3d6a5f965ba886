/*
 * Runs TAlarm on a clock that moves only when a test moves it, and records the time of each
 * firing. The tests pin down that arming starts a full timer period, that a tick compares hour and
 * minute but not the second, and that the matching tick stops the timer until the alarm is armed
 * again. Most of them set the clock, arm the alarm, run about a day of ticks and count the
 * firings.
 */
#include "components/Alarm.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/win/testing/TestApplication.h"

using components::TAlarm;

namespace {

// In milliseconds, 1 ms short of a minute, so that no clock minute can pass without a tick. Each
// tick therefore falls 1 ms earlier within its minute than the one before.
constexpr int64_t TickPeriod = 59999;

class AlarmTest : public ::testing::Test {
protected:
    void SetUp() override {
        wintest::EnsureQtApplication();
        alarm = std::make_unique<TAlarm>(nullptr);
        handler = [this](rtl::TObject* sender) {
            EXPECT_EQ(sender, alarm.get());
            firedAt.push_back(rtl::Now());
        };
    }
    void TearDown() override {
        // The alarm goes first, so that its timer is no longer there when the clock jumps back to
        // system time.
        alarm.reset();
        rtl::UseSystemClock();
    }

    static void SetClock(int hour, int minute, int second, int day = 1) {
        rtl::SetNow(rtl::EncodeDate(2027, 1, day) + rtl::EncodeTime(hour, minute, second, 0));
    }
    // Moves the clock and lets the timers see the new time.
    static void Advance(int64_t msec) {
        rtl::AdvanceClock(msec);
        win::ProcessMessages();
    }
    // Runs the clock for `ticks` timer periods, one tick at a time.
    static void RunTicks(int ticks) {
        // The clock moves before messages are processed, so after one big jump a handler would
        // read only the final time. Single steps let it see the time of its own tick.
        for (int i = 0; i < ticks; ++i) Advance(TickPeriod);
    }
    // Enabling comes last because it arms nothing while no handler is assigned.
    void Arm(uint16_t hour, uint16_t minute) {
        alarm->SetHour(hour);
        alarm->SetMinute(minute);
        alarm->SetOnAlarm(handler);
        alarm->SetAlarmEnabled(true);
    }
    // Leaves out the seconds, since a firing may come at any second of the matching minute.
    static std::string TimeOf(rtl::TDateTime when) {
        int h = 0, m = 0, s = 0, ms = 0, y = 0, mo = 0, d = 0;
        rtl::DecodeTime(when, h, m, s, ms);
        rtl::DecodeDate(when, y, mo, d);
        char text[32];
        std::snprintf(text, sizeof text, "day %d %02d:%02d", d, h, m);
        return text;
    }

    std::unique_ptr<TAlarm> alarm;
    rtl::TNotifyEvent handler;
    std::vector<rtl::TDateTime> firedAt;
};

}  // namespace

TEST_F(AlarmTest, ArmedHalfAMinuteEarlyFiresAtTheFirstTickAndOnlyOnce) {
    SetClock(2, 26, 30);
    Arm(2, 27);
    Advance(TickPeriod - 1);
    EXPECT_TRUE(firedAt.empty());
    Advance(1);  // 02:27:29.999
    ASSERT_EQ(firedAt.size(), 1u);
    EXPECT_EQ(TimeOf(firedAt[0]), "day 1 02:27");
    EXPECT_TRUE(alarm->AlarmEnabled());  // still reads True, while no timer runs
    // A timer still running would match again at 02:27:28.559 on day 2 and 02:27:27.119 on day 3.
    RunTicks(2 * 1440);                   // two days
    EXPECT_EQ(firedAt.size(), 1u);
}

TEST_F(AlarmTest, ArmedInsideTheMinuteWaitsForTheNextDay) {
    SetClock(2, 27, 10);
    Arm(2, 27);
    // The first tick comes at 02:28:09.999, already past the minute. Tick 1440 is 1.44 seconds
    // short of a full day and lands at 02:27:08.560 on day 2.
    RunTicks(1441);
    ASSERT_EQ(firedAt.size(), 1u);
    EXPECT_EQ(TimeOf(firedAt[0]), "day 2 02:27");
}

TEST_F(AlarmTest, SecondIsNeverComparedButWritingItArms) {
    SetClock(2, 26, 30);
    alarm->SetHour(2);
    alarm->SetMinute(27);
    alarm->SetOnAlarm(handler);
    alarm->SetSecond(45);  // AlarmEnabled was False
    EXPECT_TRUE(alarm->AlarmEnabled());
    EXPECT_EQ(alarm->Second(), 45);
    RunTicks(1);  // 02:27:29.999, before second 45
    EXPECT_EQ(firedAt.size(), 1u);
}

TEST_F(AlarmTest, EnablingBeforeAHandlerIsAssignedArmsNothing) {
    SetClock(2, 26, 30);
    alarm->SetHour(2);
    alarm->SetMinute(27);
    alarm->SetAlarmEnabled(true);
    alarm->SetOnAlarm(handler);  // stores only
    RunTicks(1441);
    EXPECT_TRUE(firedAt.empty());
    // The clock now stands at 02:27:28.559 on day 2, so the firing comes on day 3, at the 1440th
    // tick.
    alarm->SetAlarmEnabled(true);
    RunTicks(1441);
    EXPECT_EQ(firedAt.size(), 1u);
}

TEST_F(AlarmTest, AlarmReadFromAStoredFormIsUnarmed) {
    // A stored form applies AlarmEnabled, Hour, Minute, Second, OnAlarm in
    // that order, each through its writer.
    SetClock(2, 26, 30);
    alarm->SetAlarmEnabled(true);
    alarm->SetHour(2);
    alarm->SetMinute(27);
    alarm->SetSecond(0);
    // The handler arrives last, so none of the writes before it had one to arm the alarm for.
    alarm->SetOnAlarm(handler);
    RunTicks(1441);
    EXPECT_TRUE(firedAt.empty());
    // What the settings dialog's confirmation does arms it.
    alarm->SetAlarmEnabled(false);
    alarm->SetHour(2);
    alarm->SetMinute(27);
    alarm->SetAlarmEnabled(true);
    RunTicks(1441);
    EXPECT_EQ(firedAt.size(), 1u);
}

TEST_F(AlarmTest, WritingEnabledAfterAFiringArmsItAgain) {
    SetClock(2, 26, 30);
    Arm(2, 27);
    RunTicks(1);
    ASSERT_EQ(firedAt.size(), 1u);
    alarm->SetMinute(28);
    alarm->SetAlarmEnabled(true);  // next tick at 02:28:29.998
    RunTicks(1);
    ASSERT_EQ(firedAt.size(), 2u);
    EXPECT_EQ(TimeOf(firedAt[1]), "day 1 02:28");
}

TEST_F(AlarmTest, WritingEnabledTrueRestartsThePeriod) {
    SetClock(2, 26, 0);
    Arm(2, 27);
    Advance(40000);                 // 02:26:40
    alarm->SetAlarmEnabled(true);   // first tick now at 02:27:39.999
    Advance(TickPeriod - 40000);    // 02:26:59.999: the old period would have ticked here
    // Without the restart the ticks would come at 02:26:59.999, in the wrong minute, and at
    // 02:27:59.998, so a firing by now proves that the period began anew.
    Advance(40000);                 // 02:27:39.999
    ASSERT_EQ(firedAt.size(), 1u);
    EXPECT_EQ(TimeOf(firedAt[0]), "day 1 02:27");
}

TEST_F(AlarmTest, HourOrMinuteOutOfRangeNeverMatches) {
    // 24:00 and 2:60 must not wrap round to 0:00 and 3:00. The run from midnight has a tick in
    // each minute of the day, so a wrapped time would fire.
    const std::pair<uint16_t, uint16_t> cases[] = {{24, 0}, {2, 60}, {65535, 65535}};
    for (const auto& [hour, minute] : cases) {
        SetClock(0, 0, 0);
        Arm(hour, minute);
        RunTicks(1441);
        EXPECT_TRUE(firedAt.empty()) << hour << ":" << minute;
    }
}

TEST_F(AlarmTest, RemovingTheHandlerOfAnArmedAlarmLetsTheMatchingTickStopTheTimer) {
    SetClock(2, 26, 30);
    Arm(2, 27);
    alarm->SetOnAlarm(nullptr);  // the timer keeps running
    RunTicks(1);                 // the matching tick stops it and calls nothing
    alarm->SetOnAlarm(handler);
    RunTicks(1441);
    EXPECT_TRUE(firedAt.empty());
}

TEST_F(AlarmTest, HandlerExceptionIsReportedOnceAndTheAlarmStaysUnarmed) {
    std::vector<std::string> reported;
    std::vector<rtl::TObject*> senders;
    // The replacement captures locals of this test by reference, so the previous handler has to be
    // back before the test ends.
    const win::ApplicationExceptionHandler previous =
        win::SetApplicationExceptionHandler([&](rtl::TObject* sender, std::exception_ptr error) {
            senders.push_back(sender);
            try {
                // Rethrowing is the way to reach the text behind an exception_ptr.
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                reported.push_back(e.what());
            }
        });
    int calls = 0;
    SetClock(2, 26, 30);
    alarm->SetHour(2);
    alarm->SetMinute(27);
    alarm->SetOnAlarm([&](rtl::TObject*) {
        ++calls;
        throw std::runtime_error("maintenance failed");
    });
    alarm->SetAlarmEnabled(true);
    // Long enough to match on three days, so a single call shows that the exception did not leave
    // the timer running.
    RunTicks(2 * 1441);
    win::SetApplicationExceptionHandler(previous);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reported, std::vector<std::string>{"maintenance failed"});
    EXPECT_EQ(senders, std::vector<rtl::TObject*>{alarm.get()});
}

TEST_F(AlarmTest, DestroyingAnArmedAlarmStopsItsTimer) {
    int calls = 0;
    SetClock(2, 26, 30);
    {
        TAlarm owned(nullptr);
        owned.SetHour(2);
        owned.SetMinute(27);
        owned.SetOnAlarm([&](rtl::TObject*) { ++calls; });
        owned.SetAlarmEnabled(true);
        // The scope ends 30 seconds into the first period. The run below passes 02:27, where a
        // surviving timer would call the handler.
        Advance(30000);  // armed, no tick yet
    }
    RunTicks(1441);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(win::QueuedMessageCount(), 0u);
}
