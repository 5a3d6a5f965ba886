/*
 * Converts between calendar fields, ISO text, Unix seconds and TDateTime, a count of days in which
 * 0001-01-01 is day 1 and the fraction is the time of day. Decoding goes through MillisecondsOf,
 * so date and time are split from the same rounded value and cannot disagree. Now, Date, Time and
 * GetTickCount read one shared ClockState, which SetNow and AdvanceClock fix and UseSystemClock
 * sets running again.
 */
#include "platform/rtl/DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/rtl/SysUtils.h"

namespace rtl {

namespace {

// Days of the year before each month, by leap year (row 1) and month; index 0 is a filler, so
// months count from 1.
const int kDaysBeforeMonth[2][13] = {
    {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

int64_t DayNumber(int year, int month, int day) {
    // Counts the leap days of the full years before this one. For 1970-01-01: 1969 * 365 + 492 -
    // 19 + 4 + 0 + 1 = 719163. The month must be 1 to 12, as it is used as an index.
    const int64_t y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400 + kDaysBeforeMonth[IsLeapYear(year)][month] + day;
}

// The clock's state: either the system clock or a value fixed by a test.
struct ClockState {
    bool fixed = false;
    TDateTime fixedNow = 0;
    uint64_t fixedTicks = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

ClockState& Clock() {
    static ClockState state;
    return state;
}

uint64_t SystemTicks() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now() - Clock().start).count());
}

TDateTime SystemNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Seconds and milliseconds come from the same reading; two readings could fall on either side
    // of a second.
    const std::time_t seconds = system_clock::to_time_t(now);
    const int msec = static_cast<int>(
        duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    // The local time of a second is worked out once: the offset from UTC
    // changes only between whole seconds, and the server asks the time
    // several times a request.
    struct KnownSecond {
        std::time_t seconds = -1;
        std::tm local {};
    };
    thread_local KnownSecond known;
    if (known.seconds != seconds) {
        known.seconds = seconds;
        localtime_r(&seconds, &known.local);
    }
    const std::tm& local = known.local;
    // A leap second can give tm_sec 60, which EncodeTime refuses with an exception, so it is held
    // at 59.
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), msec);
}

// Milliseconds of the day in a value, rounded to the nearest millisecond.
int64_t MillisecondsOf(TDateTime value, int64_t& days) {
    // Rounding absorbs the small error of the binary fraction; cutting off could show 14:10:00.000
    // as 14:09:59.999.
    int64_t total = static_cast<int64_t>(std::llround(value * MSecsPerDay));
    days = total / static_cast<int64_t>(MSecsPerDay);
    int64_t ms = total % static_cast<int64_t>(MSecsPerDay);
    // Division rounds towards zero, so a negative value is moved to the day before: -0.25 becomes
    // day -1 with 18 hours, not day 0 with minus 6.
    if (ms < 0) {
        ms += static_cast<int64_t>(MSecsPerDay);
        --days;
    }
    return ms;
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    // The month is checked before DaysInMonth uses it as an index. On failure `result` is left
    // untouched.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    result = static_cast<TDateTime>(DayNumber(year, month, day));
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
        msec > 999)
        return false;
    // The fraction of a day: 12:00 gives 43200000 / MSecsPerDay = 0.5.
    result = ((hour * 3600000.0) + minute * 60000.0 + second * 1000.0 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result)) throw EConvertError("Invalid argument to date encode");
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime result = 0;
    if (!TryEncodeTime(hour, minute, second, msec, result))
        throw EConvertError("Invalid argument to time encode");
    return result;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    int64_t days = 0;
    MillisecondsOf(value, days);
    // Values before day 1 have no calendar date here and give zeros in all three fields.
    if (days < 1) {
        year = month = day = 0;
        return;
    }
    // Walk 400-, 100-, 4- and 1-year cycles from day 1 (0001-01-01).
    int64_t d = days - 1;
    // For 719163, d starts at 719162: four 400-year cycles lead to 1601, three centuries to 1901,
    // seventeen 4-year cycles to 1969 and one year to 1970, with 0 days left, which is January 1.
    int64_t y = 1;
    y += 400 * (d / 146097);
    d %= 146097;
    // The last day of a 400-year cycle, d = 146096, divides into 4 centuries; the limit of 3 keeps
    // it on December 31 of the 400th year. The limit on years below does the same for day 1460 of
    // a 4-year cycle.
    int64_t centuries = std::min<int64_t>(d / 36524, 3);
    y += 100 * centuries;
    d -= centuries * 36524;
    y += 4 * (d / 1461);
    d %= 1461;
    int64_t years = std::min<int64_t>(d / 365, 3);
    y += years;
    d -= years * 365;
    year = static_cast<int>(y);
    const bool leap = IsLeapYear(year);
    // Goes back from December to the last month that begins on or before day d of the year,
    // counted from 0.
    month = 12;
    while (month > 1 && kDaysBeforeMonth[leap][month] > d) --month;
    day = static_cast<int>(d - kDaysBeforeMonth[leap][month] + 1);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
    int64_t days = 0;
    int64_t ms = MillisecondsOf(value, days);
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

int DayOfWeek(TDateTime value) {
    int64_t days = 0;
    // Sunday is 1 and Saturday 7: day 1 gives 1 % 7 + 1 = 2, a Monday. Adding 7 keeps the
    // remainder from being negative for days below 0.
    MillisecondsOf(value, days);
    // Day 1 (0001-01-01) was a Monday.
    return static_cast<int>((days % 7 + 7) % 7) + 1;
}

int64_t DateTimeToUnixSeconds(TDateTime value) {
    int64_t days = 0;
    const int64_t ms = MillisecondsOf(value, days);
    // Whole seconds; the milliseconds are dropped. The value is taken as it stands, with no shift
    // between local time and UTC.
    return (days - DayNumber(1970, 1, 1)) * 86400 + ms / 1000;
}

TDateTime UnixSecondsToDateTime(int64_t seconds) {
    return static_cast<TDateTime>(DayNumber(1970, 1, 1)) + static_cast<double>(seconds) / SecsPerDay;
}

TDateTime Now() { return Clock().fixed ? Clock().fixedNow : SystemNow(); }
TDateTime Date() { return std::floor(Now()); }
TDateTime Time() {
    const TDateTime now = Now();
    return now - std::floor(now);
}

uint32_t GetTickCount() {
    // The cast keeps the low 32 bits, so the count starts again from 0 after about 49.7 days;
    // differences should be taken in uint32_t.
    return static_cast<uint32_t>(Clock().fixed ? Clock().fixedTicks : SystemTicks());
}

void SetNow(TDateTime now) {
    ClockState& clock = Clock();
    // The ticks stop where they are when the clock is first fixed. A later SetNow moves the time
    // but not the ticks; AdvanceClock moves both.
    if (!clock.fixed) clock.fixedTicks = SystemTicks();
    clock.fixed = true;
    clock.fixedNow = now;
}

void AdvanceClock(int64_t msec) {
    ClockState& clock = Clock();
    // Starts from the present time when the clock was still running.
    if (!clock.fixed) SetNow(SystemNow());
    clock.fixedNow += static_cast<double>(msec) / MSecsPerDay;
    clock.fixedTicks += static_cast<uint64_t>(msec);
}

void UseSystemClock() { Clock().fixed = false; }
bool ClockIsFixed() { return Clock().fixed; }

namespace {

// Appends `value` (0 <= value < 10^width) as `width` digits with leading zeros;
// every log row carries a time, so this is done without a format call.
void AppendDigits(std::string& text, int value, int width) {
    // Holds at most four digits, so `width` must not exceed 4.
    char digits[4];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    text.append(digits, static_cast<size_t>(width));
}

}  // namespace

std::string DateToIso(TDateTime value) {
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    // AppendDigits has room for four digits of year. A value before day 1 decodes to zeros and
    // gives "0000-00-00".
    if (y < 0 || y > 9999) return Format("%04d-%02d-%02d", y, m, d);
    std::string text;
    text.reserve(10);
    AppendDigits(text, y, 4);
    text += '-';
    AppendDigits(text, m, 2);
    text += '-';
    AppendDigits(text, d, 2);
    return text;
}

std::string TimeToIso(TDateTime value) {
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(value, h, n, s, ms);
    if (h < 0 || h > 99 || n < 0 || n > 99 || s < 0 || s > 99 || ms < 0 || ms > 999)
        return Format("%02d:%02d:%02d.%03d", h, n, s, ms);
    std::string text;
    text.reserve(12);
    AppendDigits(text, h, 2);
    text += ':';
    AppendDigits(text, n, 2);
    text += ':';
    AppendDigits(text, s, 2);
    text += '.';
    AppendDigits(text, ms, 3);
    return text;
}

std::string DateTimeToIso(TDateTime value) { return DateToIso(value) + " " + TimeToIso(value); }

TDateTime IsoToDateTime(const std::string& text) {
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    TDateTime datePart = 0, timePart = 0;
    char tail = 0;
    bool ok = false;
    // The %c at the end catches anything after the expected text: it would raise the count to 8,
    // and the test for 7 then fails. The forms are tried from the longest to the shortest.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d%c", &y, &m, &d, &h, &n, &s, &ms, &tail) == 7 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &m, &d, &h, &n, &s, &tail) == 6) {
        ok = TryEncodeDate(y, m, d, datePart) && TryEncodeTime(h, n, s, ms, timePart);
    } else if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) == 3) {
        ok = TryEncodeDate(y, m, d, datePart);
    } else if (std::sscanf(text.c_str(), "%2d:%2d:%2d.%3d%c", &h, &n, &s, &ms, &tail) == 4 ||
               std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &h, &n, &s, &tail) == 3) {
        ok = TryEncodeTime(h, n, s, ms, timePart);
    }
    // A date alone leaves the time at midnight, and a time alone gives a value below 1. A text of
    // the right form with impossible fields, such as month 13, also ends here.
    if (!ok) throw EConvertError("'" + text + "' is not a valid date and time");
    return datePart + timePart;
}

}  // namespace rtl
