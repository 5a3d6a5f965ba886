// Run-time library: the date-time type and the clock.
//
// A TDateTime is a 64-bit real: the whole part counts days with 0001-01-01 as
// day 1, the fraction is the part of the day that has passed.
//
// All time comes from this clock. By default it follows the system's local
// time; tests fix it with SetNow and move it with AdvanceClock, and the tick
// counter then moves with it.
#pragma once

#include <cstdint>
#include <string>

namespace rtl {

using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;
constexpr double SecsPerDay = 86400.0;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Raise EConvertError ("Invalid argument to date encode" / "... time encode")
// for out-of-range parts.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
// 1 Sunday .. 7 Saturday.
int DayOfWeek(TDateTime value);

// Seconds since 1970-01-01 00:00:00 of the value taken as it stands (no time zone).
int64_t DateTimeToUnixSeconds(TDateTime value);
TDateTime UnixSecondsToDateTime(int64_t seconds);

// The clock.
TDateTime Now();
TDateTime Date();   // today, whole days
TDateTime Time();   // time of day, fraction only
// Milliseconds since the clock started, wrapping at 2^32 as the platform's did.
uint32_t GetTickCount();

// Test control of the clock: fix it at `now`; advance the fixed clock (and the
// tick counter) by `msec`; go back to the system clock.
void SetNow(TDateTime now);
void AdvanceClock(int64_t msec);
void UseSystemClock();
bool ClockIsFixed();

// ISO texts used by the data layer: "2027-01-01", "14:10:00.000",
// "2027-01-01 14:10:00.000". Parse raises EConvertError on a malformed text.
std::string DateToIso(TDateTime value);
std::string TimeToIso(TDateTime value);
std::string DateTimeToIso(TDateTime value);
TDateTime IsoToDateTime(const std::string& text);

}  // namespace rtl
