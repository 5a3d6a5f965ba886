#include "console/Blkipu.h"
#include "console/tests/ConsoleTest.h"
#include "console/tests/DialogDriver.h"
#include "platform/rtl/DateTime.h"

namespace consoletest {
namespace {

class SettingsTest : public ConsoleTest {};

TEST_F(SettingsTest, LocalLoggingTwiceLeavesTheSettingAsItWas) {
    ASSERT_TRUE(InOwnNetwork());
    console::TMgrForm& w = Start();
    ASSERT_TRUE(w.LocalLogging1->Checked());
    w.LocalLogging1Click(w.LocalLogging1);
    EXPECT_FALSE(w.LocalLogging1->Checked());
    EXPECT_FALSE(w.RadAuthenticate->LocalLogging);
    EXPECT_EQ(ReadSetting("MISC", "LocalLogging"), "0");
    w.LocalLogging1Click(w.LocalLogging1);
    EXPECT_TRUE(w.LocalLogging1->Checked());
    EXPECT_TRUE(w.RadAuthenticate->LocalLogging);
    EXPECT_EQ(ReadSetting("MISC", "LocalLogging"), "1");
}

TEST_F(SettingsTest, TheMaintenanceTimeArmsTheAlarmForItsHourAndMinute) {
    ASSERT_TRUE(InOwnNetwork());
    console::TMgrForm& w = Start();
    w.Alarm1->SetAlarmEnabled(false);
    w.SetMaintenanceTime(rtl::EncodeTime(2, 15, 40, 0));
    EXPECT_TRUE(w.Alarm1->AlarmEnabled());
    EXPECT_EQ(w.Alarm1->Hour(), 2);
    EXPECT_EQ(w.Alarm1->Minute(), 15);
}

TEST_F(SettingsTest, SettingsReadTheirDefaultsAndTheirOwnTexts) {
    rtl::TIniFile ini(folder + "Radius.ini");
    console::TMailSettings mail = console::ReadMailSettings(ini);
    EXPECT_EQ(mail.AttactMailTo, "");
    EXPECT_EQ(mail.Server, "");
    EXPECT_EQ(mail.Port, 25);
    EXPECT_EQ(mail.ReturnPath, "");
    EXPECT_EQ(console::ReadUDPPort(ini), 1645);
    EXPECT_EQ(console::ReadEmptyPeriod(ini), 7);
    EXPECT_DOUBLE_EQ(console::ReadMaintenanceTime(ini), rtl::EncodeTime(3, 0, 0, 0));

    console::WriteMaintenanceTime(ini, rtl::EncodeTime(2, 15, 0, 0));
    EXPECT_EQ(ReadSetting("MISC", "MaintenanceTime"), "2:15:00 AM");
    EXPECT_DOUBLE_EQ(console::ReadMaintenanceTime(ini), rtl::EncodeTime(2, 15, 0, 0));

    mail = {"ops@example.org", "mail.example.org", 2525, "Radius <radius@example.org>"};
    console::WriteMailSettings(ini, mail);
    EXPECT_EQ(ReadSetting("SMTP", "AttactMailTo"), "ops@example.org");
    EXPECT_EQ(ReadSetting("SMTP", "Port"), "2525");
    console::TMailSettings back = console::ReadMailSettings(ini);
    EXPECT_EQ(back.AttactMailTo, mail.AttactMailTo);
    EXPECT_EQ(back.Server, mail.Server);
    EXPECT_EQ(back.Port, 2525);
    EXPECT_EQ(back.ReturnPath, mail.ReturnPath);

    // The integer reader's default for what is no whole number; texts are
    // cut to what a setting holds.
    WriteSetting("SMTP", "Port", "25x");
    WriteSetting("SMTP", "Server", std::string(300, 's'));
    back = console::ReadMailSettings(ini);
    EXPECT_EQ(back.Port, 25);
    EXPECT_EQ(back.Server, std::string(255, 's'));
    WriteSetting("MISC", "MaintenanceTime", "soon");
    EXPECT_THROW(console::ReadMaintenanceTime(ini), rtl::EConvertError);
}

}  // namespace
}  // namespace consoletest
