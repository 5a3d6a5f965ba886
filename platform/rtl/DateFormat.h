// Run-time library: date and time texts by the international settings.
//
// The settings start with the platform's US defaults; the windows layer loads
// the "intl" section of WIN.INI into them at start-up.
#pragma once

#include <string>

#include "platform/rtl/DateTime.h"

namespace rtl {

struct TFormatSettings {
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "M/d/yy";
    std::string LongDateFormat = "dddd, MMMM d, yyyy";
    std::string ShortTimeFormat = "h:mm tt";
    std::string LongTimeFormat = "h:mm:ss tt";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
};

// The settings in force.
TFormatSettings& FormatSettings();
// Back to the US defaults (tests).
void ResetFormatSettings();

// Format letters (case-insensitive): d dd ddd dddd, m mm mmm mmmm (minutes
// when they follow an hour), yy yyyy, h hh, n nn, s ss, z zzz, am/pm a/p ampm
// tt (the AM/PM strings, making hours 12-hour), c (short date and long time),
// t (short time), / and : (the separators), "quoted" or 'quoted' text.
std::string FormatDateTime(const std::string& format, TDateTime value);
std::string DateToStr(TDateTime value);      // short date
std::string TimeToStr(TDateTime value);      // long time
std::string DateTimeToStr(TDateTime value);  // short date, long time (time left out at midnight)

}  // namespace rtl
