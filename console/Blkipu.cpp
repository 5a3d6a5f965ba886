#include "console/Blkipu.h"

#include "platform/rtl/DateFormat.h"
#include "platform/rtl/DateParse.h"

namespace console {

namespace {

constexpr size_t kSettingTextLength = 255;

std::string ReadText(const rtl::TIniFile& iniFile, const std::string& section, const std::string& key) {
    return iniFile.ReadString(section, key, "").substr(0, kSettingTextLength);
}

}  // namespace

TMailSettings ReadMailSettings(const rtl::TIniFile& iniFile) {
    TMailSettings settings;
    settings.AttactMailTo = ReadText(iniFile, "SMTP", "AttactMailTo");
    settings.Server = ReadText(iniFile, "SMTP", "Server");
    settings.Port = iniFile.ReadInteger("SMTP", "Port", 25);
    settings.ReturnPath = ReadText(iniFile, "SMTP", "ReturnPath");
    return settings;
}

void WriteMailSettings(rtl::TIniFile& iniFile, const TMailSettings& settings) {
    iniFile.WriteString("SMTP", "AttactMailTo", settings.AttactMailTo);
    iniFile.WriteString("SMTP", "Server", settings.Server);
    iniFile.WriteInteger("SMTP", "Port", settings.Port);
    iniFile.WriteString("SMTP", "ReturnPath", settings.ReturnPath);
}

int ReadUDPPort(const rtl::TIniFile& iniFile) { return iniFile.ReadInteger("UDP", "UDPPort", 1645); }

rtl::TDateTime ReadMaintenanceTime(const rtl::TIniFile& iniFile) {
    return rtl::StrToTime(iniFile.ReadString("MISC", "MaintenanceTime", "03:00"));
}

void WriteMaintenanceTime(rtl::TIniFile& iniFile, rtl::TDateTime time) {
    iniFile.WriteString("MISC", "MaintenanceTime", rtl::TimeToStr(time));
}

int ReadEmptyPeriod(const rtl::TIniFile& iniFile) { return iniFile.ReadInteger("MISC", "EmptyPeriod", 7); }

}  // namespace console
