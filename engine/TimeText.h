// Reading date and time texts written in the system's international settings
// (the counterpart of rtl::TimeToStr and rtl::DateToStr).
#pragma once

#include <string>

#include "platform/rtl/DateTime.h"

namespace engine {

// Hours and minutes, optionally seconds and an AM/PM marker, separated by the
// time separator: "14:10", "2:10:00 PM". Raises rtl::EConvertError otherwise.
rtl::TDateTime StrToTime(const std::string& text);
// A short date ("1/31/27", "1/31/2027"), optionally followed by a time, or an
// ISO date-time ("2027-01-31 14:10:00.000"). Raises rtl::EConvertError otherwise.
rtl::TDateTime StrToDateTime(const std::string& text);

}  // namespace engine
