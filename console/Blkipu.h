// The settings of "Radius.ini" that the settings dialog edits and the alarm
// reads, and the settings dialog "Blocked IP, Check Frequency, UDP".
#pragma once

#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFiles.h"

namespace console {

// [SMTP]: where the alarm mail goes, and through which server.
struct TMailSettings {
    std::string AttactMailTo;
    std::string Server;
    int Port = 25;
    std::string ReturnPath;
};
TMailSettings ReadMailSettings(const rtl::TIniFile& iniFile);
void WriteMailSettings(rtl::TIniFile& iniFile, const TMailSettings& settings);

// [UDP] UDPPort, the RADIUS port (1645).
int ReadUDPPort(const rtl::TIniFile& iniFile);
// [MISC] MaintenanceTime (03:00), written in the long time format. Reading a
// text that is no time raises EConvertError.
rtl::TDateTime ReadMaintenanceTime(const rtl::TIniFile& iniFile);
void WriteMaintenanceTime(rtl::TIniFile& iniFile, rtl::TDateTime time);
// [MISC] EmptyPeriod, days between two emptyings of the long-term logs (7).
int ReadEmptyPeriod(const rtl::TIniFile& iniFile);

}  // namespace console
