/*
 * Checks date encoding, the settable clock, the random generator, and the formatting and parsing
 * of date texts. A date and time is one number: whole days, with 1 January of year 1 as day 1,
 * plus the time as a fraction of a day. The clock and the format settings are shared by the whole
 * process, so tests that change them put them back at their end; otherwise later tests would
 * depend on the order of running.
 */
#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include "platform/rtl/Random.h"
#include "platform/rtl/SysUtils.h"

using namespace rtl;

TEST(DateTime, DayOneIsTheFirstOfJanuaryOfYearOne) {
    EXPECT_EQ(EncodeDate(1, 1, 1), 1.0);
    EXPECT_EQ(EncodeDate(1, 12, 31), 365.0);
    EXPECT_EQ(EncodeDate(2, 1, 1), 366.0);
    // (year-1)*365 + leap days before + day of the year.
    EXPECT_EQ(EncodeDate(2000, 3, 1), 1999.0 * 365 + 484 + 31 + 29 + 1);
}

TEST(DateTime, EncodeAndDecodeRoundTripAcrossLeapRules) {
    // The dates sit on the edges of the leap rules: 1600 and 2000 divide by 400 and have a 29
    // February, while 1900 divides only by 100 and has none.
    const int dates[][3] = {{1, 1, 1},     {1600, 2, 29}, {1900, 2, 28}, {1900, 3, 1},
                            {2000, 2, 29}, {2024, 12, 31}, {2027, 1, 1}, {9999, 12, 31}};
    for (const auto& d : dates) {
        int y = 0, m = 0, day = 0;
        // The added 0.75 is 18:00; the time of day must not push the date on to the next day.
        DecodeDate(EncodeDate(d[0], d[1], d[2]) + 0.75, y, m, day);
        EXPECT_EQ(y, d[0]);
        EXPECT_EQ(m, d[1]);
        EXPECT_EQ(day, d[2]);
    }
    EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST(DateTime, TimeOfDayDecodesToTheMillisecond) {
    int h = 0, m = 0, s = 0, ms = 0;
    // So many days after year 1, a double resolves only about 10 microseconds. The decoded time
    // has to be rounded to the millisecond, as cutting it off could give 998.
    DecodeTime(EncodeDate(2027, 1, 1) + EncodeTime(14, 10, 59, 999), h, m, s, ms);
    EXPECT_EQ(h, 14);
    EXPECT_EQ(m, 10);
    EXPECT_EQ(s, 59);
    EXPECT_EQ(ms, 999);
}

TEST(DateTime, UnixSecondsAndWeekdays) {
    // One full day of 86400 seconds, plus one second.
    EXPECT_EQ(DateTimeToUnixSeconds(EncodeDate(1970, 1, 2) + EncodeTime(0, 0, 1, 0)), 86401);
    EXPECT_EQ(UnixSecondsToDateTime(86400), EncodeDate(1970, 1, 2));
    // Sunday counts as 1, which makes Friday 6.
    EXPECT_EQ(DayOfWeek(EncodeDate(2027, 1, 1)), 6);  // a Friday
}

TEST(DateTime, IsoTextsRoundTripAndRejectGarbage) {
    const TDateTime value = EncodeDate(2027, 1, 1) + EncodeTime(14, 10, 0, 5);
    EXPECT_EQ(DateTimeToIso(value), "2027-01-01 14:10:00.005");
    EXPECT_EQ(DateToIso(value), "2027-01-01");
    EXPECT_EQ(TimeToIso(value), "14:10:00.005");
    EXPECT_DOUBLE_EQ(IsoToDateTime("2027-01-01 14:10:00.005"), value);
    EXPECT_DOUBLE_EQ(IsoToDateTime("2027-01-01"), EncodeDate(2027, 1, 1));
    // A time alone gives just the fraction of a day, with no date part.
    EXPECT_DOUBLE_EQ(IsoToDateTime("14:10:00"), EncodeTime(14, 10, 0, 0));
    EXPECT_THROW(IsoToDateTime("2027-13-01"), EConvertError);
    EXPECT_THROW(IsoToDateTime("yesterday"), EConvertError);
}

TEST(Clock, TestsCanFixAndAdvanceItAndTheTickCounterFollows) {
    const TDateTime start = EncodeDate(2027, 1, 1) + EncodeTime(2, 26, 30, 0);
    // From here the clock stands still and moves only through AdvanceClock, until UseSystemClock.
    SetNow(start);
    const uint32_t ticks = GetTickCount();
    AdvanceClock(90 * 1000);
    // AdvanceClock takes milliseconds: 90 * 1000 is 90 seconds, which takes 2:26:30 to 2:28:00.
    EXPECT_DOUBLE_EQ(Now(), start + 90.0 / SecsPerDay);
    EXPECT_EQ(Date(), EncodeDate(2027, 1, 1));
    // The fraction left after the day is taken off carries the rounding of the much larger number,
    // so it is compared with a tolerance.
    EXPECT_NEAR(Time(), EncodeTime(2, 28, 0, 0), 1e-9);
    // The unsigned difference stays right even if the counter wraps in between.
    EXPECT_EQ(GetTickCount() - ticks, 90000u);
    UseSystemClock();
    EXPECT_FALSE(ClockIsFixed());
    EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
}

TEST(Random, StaysInRangeAndIsReproducibleFromASeed) {
    RandSeed = 42;
    uint32_t first[5];
    for (uint32_t& v : first) {
        v = Random(93);
        EXPECT_LT(v, 93u);
    }
    // Setting the seed again restarts the same sequence.
    RandSeed = 42;
    for (uint32_t v : first) EXPECT_EQ(Random(93), v);
    // An empty range gives 0 rather than an error.
    EXPECT_EQ(Random(0), 0u);
}

TEST(Random, RandomizeSeedsFromTheClock) {
    const TDateTime start = EncodeDate(2027, 1, 1) + EncodeTime(8, 0, 0, 0);
    SetNow(start);
    RandSeed = 42;
    Randomize();
    const uint32_t seed = RandSeed;
    EXPECT_NE(seed, 42u);
    // The same clock time must give the same seed again; 10 milliseconds later it must differ.
    SetNow(start);
    Randomize();
    EXPECT_EQ(RandSeed, seed);
    AdvanceClock(10);
    Randomize();
    EXPECT_NE(RandSeed, seed);
    UseSystemClock();
}

#include "platform/rtl/DateFormat.h"

TEST(DateFormat, UsDefaultsGiveShortDatesAndTwelveHourTimes) {
    ResetFormatSettings();
    const TDateTime afternoon = EncodeDate(2027, 1, 5) + EncodeTime(17, 11, 4, 0);
    EXPECT_EQ(DateToStr(afternoon), "1/5/27");
    EXPECT_EQ(TimeToStr(afternoon), "5:11:04 PM");
    // Hour 0 is written as 12 AM.
    EXPECT_EQ(TimeToStr(EncodeTime(0, 5, 0, 0)), "12:05:00 AM");
    EXPECT_EQ(DateTimeToStr(afternoon), "1/5/27 5:11:04 PM");
    // A time of exactly midnight is left out of the text.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2027, 1, 5)), "1/5/27");
}

TEST(DateFormat, FormatLettersMinutesAfterHoursSeparatorsAndQuotes) {
    ResetFormatSettings();
    const TDateTime value = EncodeDate(2027, 3, 7) + EncodeTime(9, 5, 30, 7);
    struct Case { const char* format; const char* text; };
    // "mm" is the month in "yyyy-mm-dd" but the minutes after an hour, as in "hh:mm:ss". "a/p"
    // gives one letter and also switches to the twelve-hour clock, and text in either kind of
    // quotes is copied as it is.
    const Case cases[] = {{"yyyy-mm-dd", "2027-03-07"},     {"hh:mm:ss", "09:05:30"},
                          {"h:nn a/p", "9:05 a"},           {"dddd d mmmm", "Sunday 7 March"},
                          {"ddd mmm yy", "Sun Mar 27"},     {"'at' hh\"h\"nn", "at 09h05"},
                          {"hh:nn:ss.zzz", "09:05:30.007"}, {"m/d/yyyy", "3/7/2027"}};
    for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.format, value), c.text) << c.format;
    // "/" and ":" in a format stand for these settings, so "d/m h:nn" gives "7.3 9-05".
    FormatSettings().DateSeparator = '.';
    FormatSettings().TimeSeparator = '-';
    EXPECT_EQ(FormatDateTime("d/m h:nn", value), "7.3 9-05");
    ResetFormatSettings();
}

#include "platform/rtl/DateParse.h"

TEST(DateParse, ReadsTimesWithSecondsAndDesignators) {
    ResetFormatSettings();
    struct Case { const char* text; int h, m, s; };
    // 12 am is hour 0 and 12 PM stays 12; a single "p" is enough, and blanks around the text are
    // allowed.
    const Case cases[] = {{"14:10", 14, 10, 0},     {"2:10:05 PM", 14, 10, 5}, {"12:05 am", 0, 5, 0},
                          {"12:00 PM", 12, 0, 0},   {"5:11 p", 17, 11, 0},     {" 9:30 ", 9, 30, 0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(StrToTime(c.text), EncodeTime(c.h, c.m, c.s, 0)) << c.text;
    // An hour without minutes is refused, and so is an hour outside 1 to 12 with a designator.
    // "1O:00" holds a letter O, not a zero.
    const char* bad[] = {"", "14", "25:00", "13:00 PM", "0:10 AM", "14:10 later", "1O:00", "10:60"};
    for (const char* text : bad) EXPECT_THROW(StrToTime(text), EConvertError) << text;
}

TEST(DateParse, ReadsDatesInTheSettingsOrderAndTwoDigitYearsInThisCentury) {
    ResetFormatSettings();
    // The century of a two-digit year comes from the clock, so the clock is fixed to keep "27" at
    // 2027.
    SetNow(EncodeDate(2027, 6, 1));
    EXPECT_DOUBLE_EQ(StrToDate("1/31/27"), EncodeDate(2027, 1, 31));
    EXPECT_DOUBLE_EQ(StrToDate("12/1/1999"), EncodeDate(1999, 12, 1));
    // The month comes first here, and 31 is refused as a month instead of being swapped with the
    // day.
    EXPECT_THROW(StrToDate("31/1/27"), EConvertError);
    // The order of day, month and year follows this format; the separator is a setting of its own
    // and has to be changed with it.
    FormatSettings().ShortDateFormat = "dd.MM.yy";
    FormatSettings().DateSeparator = '.';
    EXPECT_DOUBLE_EQ(StrToDate("31.01.27"), EncodeDate(2027, 1, 31));
    FormatSettings().ShortDateFormat = "yyyy-MM-dd";
    FormatSettings().DateSeparator = '-';
    EXPECT_DOUBLE_EQ(StrToDate("2027-03-04"), EncodeDate(2027, 3, 4));
    ResetFormatSettings();
    UseSystemClock();
}

TEST(DateParse, DateTimesReadWhatDateTimeToStrAndTheTablesWrite) {
    ResetFormatSettings();
    const TDateTime value = EncodeDate(2027, 1, 5) + EncodeTime(17, 11, 4, 0);
    // The text holds whole seconds only; the round trip is exact because value has no
    // milliseconds.
    EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToStr(value)), value);
    EXPECT_DOUBLE_EQ(StrToDateTime("1/5/2027"), EncodeDate(2027, 1, 5));
    // ISO texts are read although the settings ask for "/" between the parts.
    EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToIso(value)), value);
    EXPECT_THROW(StrToDateTime("1/5/2027 noon"), EConvertError);
    EXPECT_THROW(StrToDateTime("tomorrow"), EConvertError);
}
