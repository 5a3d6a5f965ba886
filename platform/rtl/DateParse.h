// Run-time library: reading date and time texts by the international settings
// (the counterpart of DateToStr, TimeToStr and DateTimeToStr).
#pragma once

#include <string>

#include "platform/rtl/DateTime.h"

namespace rtl {

// Hours and minutes, optionally seconds, separated by the time separator, and
// an optional AM/PM designator (in full or by its first letter, either case):
// "14:10", "2:10:00 PM", "5:11 p". Raises EConvertError otherwise.
TDateTime StrToTime(const std::string& text);
// Three numbers joined by the date separator, in the order of the short date
// format ("1/31/27" under the US settings); a year below 100 lies in the
// current century. Raises EConvertError otherwise.
TDateTime StrToDate(const std::string& text);
// A date as StrToDate reads it, optionally followed by a blank and a time as
// StrToTime reads it; or the ISO form the tables store ("2027-01-31 14:10:00.000").
TDateTime StrToDateTime(const std::string& text);
// The order of day, month and year in the short date format: "mdy", "dmy" or "ymd".
std::string ShortDateOrder();

}  // namespace rtl
