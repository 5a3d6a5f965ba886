/*
 * Reads dates and times typed in the form the international settings describe. A Scanner moves
 * over the text once; ScanDate and ScanTime take their part from it and report failure by false,
 * and the StrTo functions turn that, or anything left over, into an EConvertError. ShortDateOrder
 * decides which number is the day, the month or the year. StrToDateTime passes texts in ISO form
 * to IsoToDateTime instead.
 */
#include "platform/rtl/DateParse.h"

#include <cctype>

#include "platform/rtl/DateFormat.h"
#include "platform/rtl/SysUtils.h"

namespace rtl {

namespace {

[[noreturn]] void NotValid(const std::string& text, const char* what) {
    throw EConvertError("'" + text + "' is not a valid " + what);
}

class Scanner {
public:
    // Keeps a reference and no copy, so the text must outlive the scanner.
    explicit Scanner(const std::string& text) : text_(text) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    void SkipBlanks() {
        while (!AtEnd() && text_[pos_] == ' ') ++pos_;
    }
    // One to four decimal digits.
    bool Number(int& value) {
        const size_t start = pos_;
        value = 0;
        // The limit of four digits keeps the value below 10000, so it cannot overflow. A fifth
        // digit stays unread and fails the next step.
        while (!AtEnd() && std::isdigit(static_cast<unsigned char>(text_[pos_])) && pos_ - start < 4)
            value = value * 10 + (text_[pos_++] - '0');
        return pos_ > start;
    }
    bool Char(char c) {
        if (AtEnd() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    // The designator in full or by its first letter, either case.
    bool Word(const std::string& word) {
        // Counts how many letters agree, without moving: a failed match leaves the position as it
        // was, so that ScanTime can try the other designator there.
        size_t length = 0;
        while (length < word.size() && pos_ + length < text_.size() &&
               std::toupper(static_cast<unsigned char>(text_[pos_ + length])) ==
                   std::toupper(static_cast<unsigned char>(word[length])))
            ++length;
        // One letter is enough only before a blank or the end: for "PM", "p" matches and "px" does
        // not.
        if (!word.empty() &&
            (length == word.size() || (length == 1 && (pos_ + 1 == text_.size() || text_[pos_ + 1] == ' ')))) {
            pos_ += length;
            return true;
        }
        return false;
    }

private:
    const std::string& text_;
    size_t pos_ = 0;
};

bool ScanDate(Scanner& scan, TDateTime& date) {
    int parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && !scan.Char(FormatSettings().DateSeparator)) return false;
        if (!scan.Number(parts[i])) return false;
    }
    const std::string order = ShortDateOrder();
    int day = 0, month = 0, year = 0;
    // With the order "mdy", "1/31/27" gives month 1, day 31 and year 27.
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == 'd') day = parts[i];
        else if (order[i] == 'm') month = parts[i];
        else year = parts[i];
    }
    if (year < 100) {
        int thisYear = 0, thisMonth = 0, thisDay = 0;
        DecodeDate(Date(), thisYear, thisMonth, thisDay);
        // In 2027, 2027 / 100 * 100 = 2000, so 27 becomes 2027. The current year comes from
        // Date(), which follows a clock fixed by SetNow.
        year += thisYear / 100 * 100;
    }
    return TryEncodeDate(year, month, day, date);
}

bool ScanTime(Scanner& scan, TDateTime& time) {
    const TFormatSettings& settings = FormatSettings();
    int hour = 0, minute = 0, second = 0;
    if (!scan.Number(hour) || !scan.Char(settings.TimeSeparator) || !scan.Number(minute)) return false;
    // Seconds may be left out, but a second separator must have a number after it.
    if (scan.Char(settings.TimeSeparator) && !scan.Number(second)) return false;
    scan.SkipBlanks();
    if (!scan.AtEnd()) {
        const bool pm = scan.Word(settings.TimePMString);
        if (!pm && !scan.Word(settings.TimeAMString)) return false;
        // With a designator the hour must be 1 to 12, so "14:10 PM" is refused.
        if (hour < 1 || hour > 12) return false;
        // The remainder turns 12 into 0 first: 12 AM gives 0, 12 PM gives 12 and 2 PM gives 14.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    return TryEncodeTime(hour, minute, second, 0, time);
}

bool LooksLikeIso(const std::string& text) {
    // The length is tested first, which makes the indexes 4 and 7 valid.
    return text.size() >= 10 && std::isdigit(static_cast<unsigned char>(text[0])) && text[4] == '-' &&
           text[7] == '-';
}

}  // namespace

std::string ShortDateOrder() {
    std::string order;
    for (char c : FormatSettings().ShortDateFormat) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Notes a letter where it first appears, so "dd/MM/yyyy" gives "dmy". Unless all three are
        // found, the order falls back to "mdy".
        if ((lower == 'd' || lower == 'm' || lower == 'y') && order.find(lower) == std::string::npos) order += lower;
    }
    return order.size() == 3 ? order : "mdy";
}

TDateTime StrToTime(const std::string& text) {
    Scanner scan(text);
    scan.SkipBlanks();
    TDateTime time = 0;
    if (!ScanTime(scan, time)) NotValid(text, "time");
    scan.SkipBlanks();
    if (!scan.AtEnd()) NotValid(text, "time");
    return time;
}

TDateTime StrToDate(const std::string& text) {
    Scanner scan(text);
    scan.SkipBlanks();
    TDateTime date = 0;
    if (!ScanDate(scan, date)) NotValid(text, "date");
    scan.SkipBlanks();
    if (!scan.AtEnd()) NotValid(text, "date");
    return date;
}

TDateTime StrToDateTime(const std::string& text) {
    const std::string trimmed = Trim(text);
    if (LooksLikeIso(trimmed)) return IsoToDateTime(trimmed);
    Scanner scan(trimmed);
    TDateTime date = 0, time = 0;
    if (!ScanDate(scan, date)) NotValid(text, "date and time");
    scan.SkipBlanks();
    // A date alone leaves time at 0, which is midnight.
    if (!scan.AtEnd() && !ScanTime(scan, time)) NotValid(text, "date and time");
    scan.SkipBlanks();
    if (!scan.AtEnd()) NotValid(text, "date and time");
    return date + time;
}

}  // namespace rtl
