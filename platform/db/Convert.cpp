/*
 * Turns values into the form a column of a given field type keeps, and turns kept values back into
 * what callers ask for. On the way in, ConvertForColumn branches first on what the variant holds
 * (null, whole number, double or text) and then on the column's type, with FromText taking the
 * texts. Dates and times are kept as texts: DateText writes them and StoredMoment reads them back,
 * so the two must agree on the form, the leading minus sign included. The readers follow the same
 * order of alternatives and give null a neutral result. Nothing is shared between calls, so they
 * may come in any order.
 */
#include "platform/db/Convert.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/rtl/DateFormat.h"

namespace db {

namespace {

double TextToFloat(const std::string& text) {
    std::string trimmed = rtl::Trim(text);
    char* end = nullptr;
    double value = std::strtod(trimmed.c_str(), &end);
    // An empty text needs its own test: strtod then stops at the start, which is also the end, and
    // would pass as 0. The end test refuses trailing characters ("12x"), and isfinite refuses
    // "inf", "nan" and overflow such as "1e999".
    if (trimmed.empty() || end != trimmed.c_str() + trimmed.size() || !std::isfinite(value))
        throw rtl::EConvertError("'" + text + "' is not a valid floating point value");
    return value;
}

bool TextToBoolean(const std::string& text) {
    static const char* const trueTexts[] = {"True", "T", "Yes", "Y", "1"};
    // The empty text counts as false only for ValueToBoolean; FromText turns a blank text into
    // null before it gets here.
    static const char* const falseTexts[] = {"False", "F", "No", "N", "0", ""};
    std::string trimmed = rtl::Trim(text);
    for (const char* t : trueTexts)
        if (rtl::SameText(trimmed, t)) return true;
    for (const char* f : falseTexts)
        if (rtl::SameText(trimmed, f)) return false;
    throw rtl::EConvertError("'" + text + "' is not a valid boolean value");
}

std::string FloatToText(double value) {
    std::string text = rtl::Format("%.15g", value);
    // Fifteen digits keep 0.1 as "0.1", but 0.1 + 0.2 would become "0.3", which reads back as
    // another double. Seventeen digits always read back to the same value.
    if (std::strtod(text.c_str(), nullptr) != value) text = rtl::Format("%.17g", value);
    return text;
}

std::string CutText(std::string text, int size) {
    // A size of 0 or less means no limit.
    if (size > 0 && text.size() > static_cast<size_t>(size)) text.resize(static_cast<size_t>(size));
    return text;
}

// Types other than ftSmallint get the 32-bit range: 40000 is refused for ftSmallint and passes for
// ftInteger. The value stays an int64_t throughout, so the comparison sees it before any
// narrowing.
TValue CheckedWhole(int64_t value, TFieldType type, const ColumnRef& where) {
    int64_t low = type == ftSmallint ? std::numeric_limits<int16_t>::min() : std::numeric_limits<int32_t>::min();
    int64_t high = type == ftSmallint ? std::numeric_limits<int16_t>::max() : std::numeric_limits<int32_t>::max();
    if (value < low || value > high)
        throw EDatabaseError(rtl::Format("Value %lld is out of range for field %s in table %s",
                                         static_cast<long long>(value), where.Column.c_str(),
                                         where.Table.c_str()));
    return value;
}

// A time of day. A time before midnight (a time of day less a period, just
// after midnight) keeps its distance to midnight behind a minus sign: that
// text sorts before every time of day, so a range that ends there is empty
// and one that starts there takes the whole day.
std::string TimeText(rtl::TDateTime value) {
    // Whole days are dropped on both sides of midnight: -0.25 and -1.25 both give "-" and the time
    // of 0.25, while 2.75 below gives the time of 0.75.
    if (value < 0) return "-" + rtl::TimeToIso(-value - std::floor(-value));
    return rtl::TimeToIso(value - std::floor(value));
}

// The moment of a stored date or time text, a time before midnight included.
rtl::TDateTime StoredMoment(const std::string& text) {
    // Undoes TimeText's sign: the rest is read as a plain time and negated.
    if (!text.empty() && text[0] == '-') return -rtl::IsoToDateTime(text.substr(1));
    return rtl::IsoToDateTime(text);
}

std::string DateText(rtl::TDateTime value, TFieldType type) {
    if (type == ftDate) return rtl::DateToIso(value);
    // A moment without a date (a time of day) keeps only its time.
    if (type == ftTime || value < 1) return TimeText(value);
    return rtl::DateTimeToIso(value);
}

// Blank text becomes null for numbers, booleans and dates, but stays a text in a string column.
TValue FromText(const std::string& text, TFieldType type, int size, const ColumnRef& where) {
    switch (type) {
    case ftString:
    case ftUnknown:
        return CutText(text, size);
    case ftSmallint:
    case ftInteger:
        if (rtl::Trim(text).empty()) return std::monostate{};
        // Parsed as 64 bits first, so that 3000000000 reaches CheckedWhole and its message names
        // the column.
        return CheckedWhole(rtl::StrToInt64(rtl::Trim(text)), type, where);
    case ftFloat:
        if (rtl::Trim(text).empty()) return std::monostate{};
        return TextToFloat(text);
    case ftBoolean:
        if (rtl::Trim(text).empty()) return std::monostate{};
        return int64_t{TextToBoolean(text) ? 1 : 0};
    case ftDate:
    case ftTime:
    case ftDateTime:
        if (rtl::Trim(text).empty()) return std::monostate{};
        // Reading and rewriting brings the text to the column's own form: a time column drops the
        // date part.
        return DateText(StoredMoment(rtl::Trim(text)), type);
    }
    return text;
}

}  // namespace

TValue ConvertForColumn(const TValue& value, TFieldType type, int size, const ColumnRef& where) {
    if (std::holds_alternative<std::monostate>(value)) return value;
    if (const auto* text = std::get_if<std::string>(&value)) return FromText(*text, type, size, where);
    if (const auto* whole = std::get_if<int64_t>(&value)) {
        switch (type) {
        case ftString:
        case ftUnknown:
            return CutText(rtl::IntToStr(*whole), size);
        case ftSmallint:
        case ftInteger:
            return CheckedWhole(*whole, type, where);
        case ftFloat:
            return static_cast<double>(*whole);
        case ftBoolean:
            return int64_t{*whole != 0 ? 1 : 0};
        default:
            // A whole number is taken as a count of days.
            return DateText(static_cast<double>(*whole), type);
        }
    }
    double real = std::get<double>(value);
    switch (type) {
    case ftString:
    case ftUnknown:
        return CutText(FloatToText(real), size);
    case ftSmallint:
    case ftInteger:
        // Must come before llround, whose result is unspecified when it does not fit 64 bits. NaN
        // fails every comparison, so only isfinite catches it.
        if (!std::isfinite(real) || std::fabs(real) > 9e18)
            throw EDatabaseError("Value out of range for field " + where.Column + " in table " + where.Table);
        // Rounding comes before the range check, halves going away from zero: 32767.4 fits
        // ftSmallint, 32767.5 becomes 32768 and is refused.
        return CheckedWhole(std::llround(real), type, where);
    case ftFloat:
        return real;
    case ftBoolean:
        return int64_t{real != 0 ? 1 : 0};
    default:
        return DateText(real, type);
    }
}

std::string ValueToText(const TValue& value, TFieldType type) {
    if (std::holds_alternative<std::monostate>(value)) return "";
    if (const auto* whole = std::get_if<int64_t>(&value)) {
        if (type == ftBoolean) return *whole != 0 ? "True" : "False";
        return rtl::IntToStr(*whole);
    }
    if (const auto* real = std::get_if<double>(&value)) return FloatToText(*real);
    const std::string& text = std::get<std::string>(value);
    // Dates and times are shown in the system's formats; a text that is no
    // date is shown as it stands.
    if (type == ftDate || type == ftTime || type == ftDateTime) {
        rtl::TDateTime moment = 0;
        try {
            moment = rtl::IsoToDateTime(text);
        } catch (const rtl::EConvertError&) {
            return text;
        }
        if (type == ftDate) return rtl::DateToStr(moment);
        if (type == ftTime) return rtl::TimeToStr(moment);
        return rtl::DateTimeToStr(moment);
    }
    return text;
}

int32_t ValueToInteger(const TValue& value, TFieldType type) {
    if (std::holds_alternative<std::monostate>(value)) return 0;
    if (const auto* whole = std::get_if<int64_t>(&value)) return static_cast<int32_t>(*whole);
    if (const auto* real = std::get_if<double>(&value)) return static_cast<int32_t>(std::llround(*real));
    const std::string& text = std::get<std::string>(value);
    // Gives the whole days. floor, unlike a plain cast, takes a moment of -0.25 to -1 and not to
    // 0.
    if (type == ftDate || type == ftTime || type == ftDateTime)
        return static_cast<int32_t>(std::floor(StoredMoment(text)));
    // Texts hold signed and unsigned 32-bit numbers alike (attribute values
    // are unsigned on the wire); both give the same 32 bits.
    int64_t whole = rtl::StrToInt64(rtl::Trim(text));
    // Accepts -2147483648 to 4294967295, the signed and unsigned ranges joined.
    if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<uint32_t>::max())
        throw rtl::EConvertError("'" + text + "' is not a valid integer value");
    // 4294967295 comes out as -1, the same bits.
    return static_cast<int32_t>(static_cast<uint32_t>(whole));
}

double ValueToFloat(const TValue& value, TFieldType type) {
    if (std::holds_alternative<std::monostate>(value)) return 0;
    if (const auto* whole = std::get_if<int64_t>(&value)) return static_cast<double>(*whole);
    if (const auto* real = std::get_if<double>(&value)) return *real;
    const std::string& text = std::get<std::string>(value);
    if (type == ftDate || type == ftTime || type == ftDateTime) return StoredMoment(text);
    // A blank text raises here, whereas ValueToDateTime reads it as 0.
    return TextToFloat(text);
}

bool ValueToBoolean(const TValue& value) {
    if (std::holds_alternative<std::monostate>(value)) return false;
    if (const auto* whole = std::get_if<int64_t>(&value)) return *whole != 0;
    if (const auto* real = std::get_if<double>(&value)) return *real != 0;
    return TextToBoolean(std::get<std::string>(value));
}

// Takes no field type: any text is read as a date or time, and numbers are day counts already.
rtl::TDateTime ValueToDateTime(const TValue& value) {
    if (std::holds_alternative<std::monostate>(value)) return 0;
    if (const auto* whole = std::get_if<int64_t>(&value)) return static_cast<double>(*whole);
    if (const auto* real = std::get_if<double>(&value)) return *real;
    const std::string& text = std::get<std::string>(value);
    if (rtl::Trim(text).empty()) return 0;
    return StoredMoment(rtl::Trim(text));
}

}  // namespace db
