/*
 * Turns a TDateTime into text by walking a format string from left to right. Formatter decodes the
 * value once; Run then handles quoted text, AM/PM markers and runs of one repeated letter, in that
 * order. The letters c and t run a format from the shared settings through Run again. DateToStr,
 * TimeToStr and DateTimeToStr all go through FormatDateTime, so a change to FormatSettings() shows
 * in the next text they give.
 */
#include "platform/rtl/DateFormat.h"

#include <cctype>

#include "platform/rtl/SysUtils.h"

namespace rtl {

namespace {

const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Lowers the letters of the text but not those of `word`, which must therefore be given in lower
// case.
bool StartsWithNoCase(const std::string& text, size_t pos, const char* word) {
    for (size_t i = 0; word[i] != '\0'; ++i)
        if (pos + i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[pos + i])) != word[i])
            return false;
    return true;
}

// Counts the same letter in either case, so "Mm" is a run of 2. `pos` must lie inside the text;
// the result is then at least 1, which keeps the loop in Run moving.
size_t RunLength(const std::string& text, size_t pos) {
    const int c = std::tolower(static_cast<unsigned char>(text[pos]));
    size_t n = 0;
    while (pos + n < text.size() && std::tolower(static_cast<unsigned char>(text[pos + n])) == c) ++n;
    return n;
}

// Whether the format uses a 12-hour clock marker anywhere.
bool UsesTwelveHours(const std::string& format) {
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '"' || format[i] == '\'') {
            const size_t close = format.find(format[i], i + 1);
            // Run prints everything after an unclosed quote as it stands, so no marker can follow.
            if (close == std::string::npos) return false;
            i = close;
        } else if (StartsWithNoCase(format, i, "am/pm") || StartsWithNoCase(format, i, "a/p") ||
                   StartsWithNoCase(format, i, "ampm") || StartsWithNoCase(format, i, "tt")) {
            return true;
        }
    }
    return false;
}

class Formatter {
public:
    Formatter(TDateTime value) : value_(value) {
        DecodeDate(value, year_, month_, day_);
        DecodeTime(value, hour_, minute_, second_, msec_);
    }

    std::string Run(const std::string& format, int depth = 0) {
        // Looked up ahead of the walk because the marker usually stands after the hour: in "h:mm
        // tt" the h must already know of the tt. A nested format is judged by its own markers.
        const bool twelve = UsesTwelveHours(format);
        std::string out;
        bool lastWasHour = false;
        size_t i = 0;
        while (i < format.size()) {
            const char c = format[i];
            const int lc = std::tolower(static_cast<unsigned char>(c));
            if (c == '"' || c == '\'') {
                const size_t close = format.find(c, i + 1);
                // Without a closing quote the text runs to the end of the format; i then passes
                // the end and the loop stops.
                const size_t end = close == std::string::npos ? format.size() : close;
                out += format.substr(i + 1, end - i - 1);
                i = end + 1;
                continue;
            }
            // The markers are tested before the letter runs; otherwise the m of "am/pm" would
            // print a month and its / the date separator.
            if (StartsWithNoCase(format, i, "am/pm")) { out += hour_ < 12 ? "am" : "pm"; i += 5; continue; }
            if (StartsWithNoCase(format, i, "a/p")) { out += hour_ < 12 ? "a" : "p"; i += 3; continue; }
            if (StartsWithNoCase(format, i, "ampm") || StartsWithNoCase(format, i, "tt")) {
                out += hour_ < 12 ? FormatSettings().TimeAMString : FormatSettings().TimePMString;
                i += StartsWithNoCase(format, i, "ampm") ? 4 : 2;
                continue;
            }
            const size_t n = RunLength(format, i);
            switch (lc) {
                case 'd':
                    // DayOfWeek counts from 1 for Sunday, the name tables from 0, hence the - 1
                    // below.
                    if (n == 1) out += IntToStr(day_);
                    else if (n == 2) out += Format("%02d", day_);
                    else if (n == 3) out += kShortDays[DayOfWeek(value_) - 1];
                    else out += kLongDays[DayOfWeek(value_) - 1];
                    break;
                case 'm':
                    // In "h:mm" the mm means minutes, in "M/d" the M means the month. Three or
                    // more letters give the month's name even after an hour.
                    if (lastWasHour && n <= 2) out += n == 1 ? IntToStr(minute_) : Format("%02d", minute_);
                    else if (n == 1) out += IntToStr(month_);
                    else if (n == 2) out += Format("%02d", month_);
                    else if (n == 3) out += kShortMonths[month_ - 1];
                    else out += kLongMonths[month_ - 1];
                    break;
                // One or two letters give the year within its century, 2027 as "27"; three or more
                // give "2027".
                case 'y': out += n <= 2 ? Format("%02d", year_ % 100) : Format("%04d", year_); break;
                case 'h': {
                    int h = hour_;
                    // Hours 0 and 12 both show as 12, and 13 shows as 1.
                    if (twelve) h = h % 12 == 0 ? 12 : h % 12;
                    out += n == 1 ? IntToStr(h) : Format("%02d", h);
                    break;
                }
                case 'n': out += n == 1 ? IntToStr(minute_) : Format("%02d", minute_); break;
                case 's': out += n == 1 ? IntToStr(second_) : Format("%02d", second_); break;
                case 'z': out += n == 1 ? IntToStr(msec_) : Format("%03d", msec_); break;
                case 'c':
                    // The settings' formats run at depth 1, where c and t print nothing. Without
                    // this a ShortDateFormat holding a c would call itself without end.
                    if (depth == 0) {
                        out += Run(FormatSettings().ShortDateFormat, depth + 1);
                        // Milliseconds do not count: half a second past midnight still gives the
                        // date alone.
                        if (hour_ || minute_ || second_) {
                            out += ' ';
                            out += Run(FormatSettings().LongTimeFormat, depth + 1);
                        }
                    }
                    break;
                case 't':
                    if (depth == 0)
                        out += Run(n == 1 ? FormatSettings().ShortTimeFormat : FormatSettings().LongTimeFormat,
                                   depth + 1);
                    break;
                case '/': out.append(n, FormatSettings().DateSeparator); break;
                case ':': out.append(n, FormatSettings().TimeSeparator); break;
                default: out.append(format, i, n); break;
            }
            // Separators leave the flag alone, so it lasts across the colon of "h:mm". Another
            // letter clears it: in "h:mm:ss m" the last m is the month again.
            if (lc == 'h') lastWasHour = true;
            else if (std::isalpha(static_cast<unsigned char>(c))) lastWasHour = false;
            i += n;
        }
        return out;
    }

private:
    TDateTime value_;
    int year_ = 0, month_ = 0, day_ = 0, hour_ = 0, minute_ = 0, second_ = 0, msec_ = 0;
};

}  // namespace

// One object for the whole program, returned by reference: callers change the settings by
// assigning to its fields.
TFormatSettings& FormatSettings() {
    static TFormatSettings settings;
    return settings;
}

// Assigns into the same object, so references obtained earlier stay valid.
void ResetFormatSettings() { FormatSettings() = TFormatSettings(); }

std::string FormatDateTime(const std::string& format, TDateTime value) {
    return Formatter(value).Run(format.empty() ? "c" : format);
}

std::string DateToStr(TDateTime value) { return FormatDateTime(FormatSettings().ShortDateFormat, value); }
std::string TimeToStr(TDateTime value) { return FormatDateTime(FormatSettings().LongTimeFormat, value); }
std::string DateTimeToStr(TDateTime value) { return FormatDateTime("c", value); }

}  // namespace rtl
