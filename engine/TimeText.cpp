#include "engine/TimeText.h"

#include <cctype>
#include <vector>

#include "platform/rtl/DateFormat.h"
#include "platform/rtl/SysUtils.h"

namespace engine {

namespace {

[[noreturn]] void NotATime(const std::string& text) {
    throw rtl::EConvertError("'" + text + "' is not a valid time");
}

[[noreturn]] void NotADate(const std::string& text) {
    throw rtl::EConvertError("'" + text + "' is not a valid date");
}

// Splits on a separator into runs of digits; false when anything else appears.
bool SplitNumbers(const std::string& text, char separator, std::vector<int>& numbers) {
    numbers.clear();
    std::string digits;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            if (digits.empty() || digits.size() > 4) return false;
            numbers.push_back(std::stoi(digits));
            digits.clear();
        } else if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            digits += text[i];
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

rtl::TDateTime StrToTime(const std::string& text) {
    const rtl::TFormatSettings& settings = rtl::FormatSettings();
    std::string clock = rtl::Trim(text);
    int marker = 0;  // 1 morning, 2 afternoon
    const std::string upper = rtl::UpperCase(clock);
    for (int kind = 1; kind <= 2 && marker == 0; ++kind) {
        const std::string word = rtl::UpperCase(kind == 1 ? settings.TimeAMString : settings.TimePMString);
        if (!word.empty() && upper.size() > word.size() &&
            upper.compare(upper.size() - word.size(), word.size(), word) == 0) {
            marker = kind;
            clock = rtl::Trim(clock.substr(0, clock.size() - word.size()));
        }
    }
    std::vector<int> parts;
    if (!SplitNumbers(clock, settings.TimeSeparator, parts) || parts.size() < 2 || parts.size() > 3) {
        NotATime(text);
    }
    int hour = parts[0];
    const int minute = parts[1];
    const int second = parts.size() == 3 ? parts[2] : 0;
    if (marker != 0) {
        if (hour < 1 || hour > 12) NotATime(text);
        hour = hour % 12 + (marker == 2 ? 12 : 0);
    }
    rtl::TDateTime result = 0;
    if (!rtl::TryEncodeTime(hour, minute, second, 0, result)) NotATime(text);
    return result;
}

rtl::TDateTime StrToDateTime(const std::string& text) {
    const std::string trimmed = rtl::Trim(text);
    if (trimmed.size() >= 10 && trimmed[4] == '-') return rtl::IsoToDateTime(trimmed);
    const size_t blank = trimmed.find(' ');
    const std::string datePart = trimmed.substr(0, blank);
    std::vector<int> parts;
    if (!SplitNumbers(datePart, rtl::FormatSettings().DateSeparator, parts) || parts.size() != 3) {
        NotADate(text);
    }
    int year = parts[2];
    if (year < 100) year += year < 50 ? 2000 : 1900;
    rtl::TDateTime date = 0;
    if (!rtl::TryEncodeDate(year, parts[0], parts[1], date)) NotADate(text);
    if (blank == std::string::npos) return date;
    return date + StrToTime(trimmed.substr(blank + 1));
}

}  // namespace engine
