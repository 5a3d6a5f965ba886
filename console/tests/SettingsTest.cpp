/*
 * Drives the settings dialog through a started main window and checks what its OK and Cancel
 * buttons leave in memory, in the alarm, in the UDP listener and in Radius.ini. The click handler
 * that opens the dialog does not return until the dialog closes, so a test queues its work with a
 * DialogDriver first and that work runs while the handler waits. Tests that start the window first
 * assert InOwnNetwork(), because the program binds fixed ports. Settings meant for start-up are
 * written before Start(), and values saved at shutdown are read after Stop().
 */
#include "console/Blkipu.h"
#include "console/tests/ConsoleTest.h"
#include "console/tests/DialogDriver.h"
#include "platform/rtl/DateTime.h"
#include "platform/vcl/testing/Captions.h"

#include <filesystem>
#include <functional>

namespace consoletest {
namespace {

using DialogStep = std::function<void(console::TBlockIPForm&)>;

// The settings dialog while it is open; nullptr otherwise.
console::TBlockIPForm* OpenDialog() {
    // Searches the components the application object owns. The cast passes over other kinds of
    // component, and the Modal() test passes over a dialog object that exists but is not being
    // shown.
    for (int i = 0; i < vcl::Application().ComponentCount(); ++i)
        if (auto* form = dynamic_cast<console::TBlockIPForm*>(vcl::Application().Components(i)))
            if (form->Modal()) return form;
    return nullptr;
}

// Every field but the RADIUS port gets a new value.
void EditEverything(console::TBlockIPForm& d) {
    d.IPAddEdit->SetText("10.9.9.9");
    d.AddButton->Click();
    d.MinuteSpin->SetValue(7);
    d.ThresholdSpin->SetValue(9);
    d.RadioGroup1->SetItemIndex(3);
    d.EmailEdit->SetText("x@example.org");
    d.MailServerEdit->SetText("smtp.example.org");
    d.MailServerPortEdit->SetValue(587);
    d.FromMailEdit->SetText("y@example.org");
    d.LengthEdit->SetValue(300);
    d.TimeEdit->SetTimeValue(rtl::EncodeTime(2, 15, 0, 0));
    d.EmptyEdit->SetValue(30);
}

// Adds the two helpers the tests below share: a full open, edit and close round of the dialog, and
// a probe for a UDP port.
class SettingsTest : public ConsoleTest {
protected:
    // Opens the dialog from `sender`, lets `edit` work on it, then presses
    // OK (or Cancel).
    void RunDialog(rtl::TObject* sender, const DialogStep& edit, bool confirm) {
        // The step is queued before the handler is called, since the handler blocks while the
        // dialog is open. Capturing by reference works because the locals outlive that call. The
        // step answers false until the dialog is found and true once it has pressed a button.
        DialogDriver driver;
        driver.Then([&] {
            console::TBlockIPForm* dialog = OpenDialog();
            if (dialog == nullptr) return false;
            edit(*dialog);
            (confirm ? static_cast<vcl::TButton*>(dialog->OKButton) : dialog->CancelButton)->Click();
            return true;
        });
        // An exception from the handler leaves RunDialog here and skips the two checks below; the
        // test with the occupied port relies on it passing through.
        form->AttackCheckFrequency1Click(sender);
        // Catches a dialog that never opened. Without this, the expectations inside `edit` would
        // simply not run and the test would still pass.
        EXPECT_TRUE(driver.Done());
        EXPECT_EQ(OpenDialog(), nullptr);
    }
    // True when something of the test's own can bind the UDP port.
    static bool PortFree(uint16_t port) {
        // Binds the port and closes it at once, so the probe does not occupy what it tests and the
        // answer holds only for that moment. A failed bind counts as not free, whatever the cause.
        int fd = BindUdp(port);
        if (fd < 0) return false;
        CloseUdp(fd);
        return true;
    }
};

TEST_F(SettingsTest, TheSenderChoosesThePageAndTheDialogShowsTheSettings) {
    ASSERT_TRUE(InOwnNetwork());
    // Written before Start(), because start-up loads the attack settings into memory. The UDP port
    // and maintenance time are left out on purpose of the checks below, which expect 1645 and 3:00
    // AM for them.
    WriteSetting("SMTP", "AttactMailTo", "ops@example.org");
    WriteSetting("SMTP", "Server", "mail.example.org");
    WriteSetting("SMTP", "Port", "2525");
    WriteSetting("SMTP", "ReturnPath", "radius@example.org");
    WriteSetting("MISC", "EmptyPeriod", "9");
    WriteSetting("MISC", "AlarmType", "2");
    WriteSetting("ATTACK", "Threshold", "3");
    WriteSetting("ATTACK", "Check Period", "5");
    WriteSetting("UDP", "PacketLength", "2048");
    console::TMgrForm& w = Start();
    // These go straight into the running list, not into a file; the dialog must show both lines
    // from there.
    w.RadAuthenticate->BlockedIPList.Add("10.1.1.1");
    w.RadAuthenticate->BlockedIPList.Add("10.2.2.2");
    struct Case {
        const char* name;
        std::function<void()> open;
        int page;
    };
    // -1 is no page, so a case whose dialog never opens cannot match an expected page. Both are
    // reset before each case for the same reason, or the result of the previous case could pass
    // for the next.
    int shownPage = -1;
    int shownTab = -1;
    DialogStep look = [&](console::TBlockIPForm& d) {
        shownPage = d.Notebook1->PageIndex();
        shownTab = d.TabSet1->TabIndex();
    };
    // One number serves for page and tab, as the two indexes must agree. The UDP port and the
    // maintenance schedule share page 3.
    const Case cases[] = {
        {"Blocked IP Addresses", [&] { RunDialog(w.BlockedIP1, look, false); }, 0},
        {"the Block button", [&] {
             // RunDialog calls the menu handler directly, so the button's own route needs a
             // separate driver. It too is queued before the click that blocks.
             DialogDriver driver;
             driver.Then([&] {
                 console::TBlockIPForm* d = OpenDialog();
                 if (d == nullptr) return false;
                 look(*d);
                 d->CancelButton->Click();
                 return true;
             });
             w.BlockButton->Click();
         }, 0},
        {"Attack Check Frequency", [&] { RunDialog(w.AttackCheckFrequency1, look, false); }, 1},
        {"UDP Port", [&] { RunDialog(w.UDPPort1, look, false); }, 3},
        {"Database Maintenance Schedule", [&] { RunDialog(w.DatabaseMaintenanceSchedule1, look, false); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shownPage = shownTab = -1;
        c.open();
        EXPECT_EQ(shownPage, c.page);
        EXPECT_EQ(shownTab, c.page);
    }

    RunDialog(w.UDPPort1, [&](console::TBlockIPForm& d) {
        EXPECT_EQ(d.Caption(), "Blocked IP, Check Frequency, UDP");
        EXPECT_EQ(d.ListBox1->Items().Count(), 2);
        EXPECT_EQ(d.ListBox1->Items()[1], "10.2.2.2");
        EXPECT_EQ(d.MinuteSpin->Value(), 5);
        EXPECT_EQ(d.ThresholdSpin->Value(), 3);
        EXPECT_EQ(d.PortEdit->Value(), 1645);
        EXPECT_EQ(d.LengthEdit->Value(), 2048);
        EXPECT_DOUBLE_EQ(d.TimeEdit->TimeValue, rtl::EncodeTime(3, 0, 0, 0));
        EXPECT_EQ(d.TimeEdit->Text(), "3:00 AM");
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 2);
        EXPECT_EQ(d.EmptyEdit->Value(), 9);
        EXPECT_EQ(d.EmailEdit->Text(), "ops@example.org");
        EXPECT_EQ(d.MailServerEdit->Text(), "mail.example.org");
        EXPECT_EQ(d.MailServerPortEdit->Value(), 2525);
        EXPECT_EQ(d.FromMailEdit->Text(), "radius@example.org");
        EXPECT_EQ(d.IPAddEdit->Text(), "0.0.0.0");
        // Selecting a tab shows its page.
        d.TabSet1->SetTabIndex(2);
        EXPECT_EQ(d.Notebook1->PageIndex(), 2);
        std::vector<std::string> tabs;
        for (int i = 0; i < d.TabSet1->Tabs().Count(); ++i) tabs.push_back(d.TabSet1->Tabs()[i]);
        EXPECT_EQ(tabs, (std::vector<std::string>{"Blocked IP", "Check Frequency", "SMTP Setup", "Misc"}));
    }, false);
    EXPECT_EQ(vcl::Screen().Cursor(), vcl::crDefault);
}

// Every field edited, then Cancel.
TEST_F(SettingsTest, CancelAfterEditingEverythingChangesNeitherMemoryNorFile) {
    ASSERT_TRUE(InOwnNetwork());
    console::TMgrForm& w = Start();
    w.RadAuthenticate->BlockedIPList.Add("10.1.1.1");
    // Taken after Start(), so that anything start-up itself writes is part of the comparison and
    // only the dialog's effect could make a difference.
    const std::string fileBefore = ReadFile("Radius.ini");
    const bool alarmBefore = w.Alarm1->AlarmEnabled();
    RunDialog(w.UDPPort1, [](console::TBlockIPForm& d) {
        EditEverything(d);
        // EditEverything leaves the port alone, so it is changed here to cover that field as well.
        d.PortEdit->SetValue(1812);
    }, false);
    EXPECT_EQ(ReadFile("Radius.ini"), fileBefore);
    EXPECT_EQ(w.RadAuthenticate->BlockedIPList.Count(), 1);
    EXPECT_EQ(w.RadAuthenticate->AttackCheckTime, 0);
    EXPECT_EQ(w.RadAuthenticate->AttackThreshold, 0);
    EXPECT_EQ(console::PacketLength, 1024);
    EXPECT_EQ(console::AlarmType, 0);
    EXPECT_EQ(w.Sockets1->Port(), "1645");
    EXPECT_EQ(w.Alarm1->AlarmEnabled(), alarmBefore);
    // The program still holds 1645 and nothing has been opened on 1812, so Cancel did not touch
    // the listener.
    EXPECT_FALSE(PortFree(1645));
    EXPECT_TRUE(PortFree(1812));
}

TEST_F(SettingsTest, OkAppliesEveryValueAndWritesItToTheFile) {
    ASSERT_TRUE(InOwnNetwork());
    console::TMgrForm& w = Start();
    w.RadAuthenticate->BlockedIPList.Add("10.1.1.1");
    RunDialog(w.AttackCheckFrequency1, EditEverything, true);
    ASSERT_EQ(w.RadAuthenticate->BlockedIPList.Count(), 2);
    EXPECT_EQ(w.RadAuthenticate->BlockedIPList[1], "10.9.9.9");
    EXPECT_EQ(w.RadAuthenticate->AttackCheckTime, 7);
    EXPECT_EQ(w.RadAuthenticate->AttackThreshold, 9);
    EXPECT_EQ(console::PacketLength, 300);
    EXPECT_EQ(console::AlarmType, 3);
    EXPECT_TRUE(w.Alarm1->AlarmEnabled());
    EXPECT_EQ(w.Alarm1->Hour(), 2);
    EXPECT_EQ(w.Alarm1->Minute(), 15);
    // Paired with `values` by index: the third key, MaintenanceTime, belongs to "2:15:00 AM". The
    // loop counts by this array, so a key added here needs its value at the same place below.
    // UDPPort is expected as 1645 although the dialog did not change it.
    const std::pair<const char*, const char*> keys[] = {{"UDP", "UDPPort"},      {"UDP", "PacketLength"},
                                                        {"MISC", "MaintenanceTime"}, {"MISC", "AlarmType"},
                                                        {"MISC", "EmptyPeriod"},  {"SMTP", "AttactMailTo"},
                                                        {"SMTP", "Server"},       {"SMTP", "Port"},
                                                        {"SMTP", "ReturnPath"}};
    const char* values[] = {"1645", "300", "2:15:00 AM", "3", "30", "x@example.org", "smtp.example.org", "587",
                            "y@example.org"};
    for (size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE(keys[i].second);
        EXPECT_EQ(ReadSetting(keys[i].first, keys[i].second), values[i]);
    }
    // The attack settings and the blocked list reach their files at shutdown.
    EXPECT_EQ(ReadSetting("ATTACK", "Threshold"), "<none>");
    Stop();
    EXPECT_EQ(ReadSetting("ATTACK", "Threshold"), "9");
    EXPECT_EQ(ReadSetting("ATTACK", "Check Period"), "7");
}

TEST_F(SettingsTest, ANewPortWhileRunningMovesOnlyTheRadiusListener) {
    ASSERT_TRUE(InOwnNetwork());
    console::TMgrForm& w = Start();
    ASSERT_TRUE(console::Running);
    const std::string caption = w.Caption();
    RunDialog(w.UDPPort1, [](console::TBlockIPForm& d) { d.PortEdit->SetText("1812"); }, true);
    EXPECT_TRUE(console::Running);
    EXPECT_EQ(w.Sockets1->Port(), "1812");
    EXPECT_FALSE(PortFree(1812));
    EXPECT_TRUE(PortFree(1645));
    // The program holds port 49 as well while it runs, and a change of the RADIUS port must not
    // release it.
    EXPECT_FALSE(PortFree(49));
    EXPECT_EQ(ReadSetting("UDP", "UDPPort"), "1812");
    EXPECT_EQ(w.GoAuthButton->Hint(), "Restart Radius Authentication on Port 1812");
    EXPECT_EQ(w.StopAuthButton->Hint(), "Stop Radius Authentication on Port 1812");
    EXPECT_EQ(w.Caption(), caption);
}

TEST_F(SettingsTest, ANewPortWhileStoppedStartsNothing) {
    ASSERT_TRUE(InOwnNetwork());
    console::TMgrForm& w = Start();
    // Releases 1645 and 49 alike. The new port must then be stored and shown in the hints while
    // both 1812 and 49 stay unbound.
    w.StopListening();
    RunDialog(w.UDPPort1, [](console::TBlockIPForm& d) { d.PortEdit->SetValue(1812); }, true);
    EXPECT_FALSE(console::Running);
    EXPECT_EQ(w.Sockets1->Port(), "1812");
    EXPECT_TRUE(PortFree(1812));
    EXPECT_TRUE(PortFree(49));
    EXPECT_EQ(ReadSetting("UDP", "UDPPort"), "1812");
    EXPECT_EQ(w.GoAuthButton->Hint(), "Restart Radius Authentication on Port 1812");
}

TEST_F(SettingsTest, APortThatCannotBeBoundEndsTheHandlerAfterEverythingIsAppliedWithTheListenerClosed) {
    ASSERT_TRUE(InOwnNetwork());
    console::TMgrForm& w = Start();
    // Occupies the new port before the dialog opens, so that the program's own bind has to fail.
    // It is closed again after the handler has thrown.
    int taken = BindUdp(1812);
    ASSERT_GE(taken, 0);
    EXPECT_THROW(RunDialog(w.UDPPort1, [](console::TBlockIPForm& d) { d.PortEdit->SetValue(1812); }, true),
                 rtl::Exception);
    CloseUdp(taken);
    EXPECT_FALSE(console::Running);
    // The file already has the new port although binding failed, so the settings are written
    // before the listener is reopened. The old port was given up too, and there is no return to
    // it.
    EXPECT_EQ(ReadSetting("UDP", "UDPPort"), "1812");
    EXPECT_TRUE(PortFree(1645));
}

TEST_F(SettingsTest, SpinEditsBringValuesOutsideTheirBoundsToTheNearestBound) {
    ASSERT_TRUE(InOwnNetwork());
    console::TMgrForm& w = Start();
    struct Case {
        const char* typed;
        uint16_t packetLength;
    };
    // Below 256 becomes 256 and above 4096 becomes 4096; text that is no number ends at 256 as
    // well. Memory and file must agree on the corrected value.
    for (const Case& c : {Case{"5000", 4096}, Case{"100", 256}, Case{"many", 256}}) {
        SCOPED_TRACE(c.typed);
        RunDialog(w.UDPPort1, [&](console::TBlockIPForm& d) { d.LengthEdit->SetText(c.typed); }, true);
        EXPECT_EQ(console::PacketLength, c.packetLength);
        EXPECT_EQ(ReadSetting("UDP", "PacketLength"), std::to_string(c.packetLength));
    }
    // Each text lies just or far outside one bound: 40000 becomes 32768, -3 becomes 0, 61 becomes
    // 60, 201 becomes 200 and 0 becomes 1.
    RunDialog(w.UDPPort1, [&](console::TBlockIPForm& d) {
        d.PortEdit->SetText("40000");
        d.MailServerPortEdit->SetText("-3");
        d.MinuteSpin->SetText("61");
        d.ThresholdSpin->SetText("201");
        d.EmptyEdit->SetText("0");
    }, true);
    EXPECT_EQ(ReadSetting("UDP", "UDPPort"), "32768");
    EXPECT_EQ(ReadSetting("SMTP", "Port"), "0");
    EXPECT_EQ(w.RadAuthenticate->AttackCheckTime, 60);
    EXPECT_EQ(w.RadAuthenticate->AttackThreshold, 200);
    EXPECT_EQ(ReadSetting("MISC", "EmptyPeriod"), "1");
}

TEST_F(SettingsTest, TheListTakesAnyTextAndRemovesOnlyASelectedLine) {
    ASSERT_TRUE(InOwnNetwork());
    console::TMgrForm& w = Start();
    w.RadAuthenticate->BlockedIPList.Add("10.1.1.1");
    RunDialog(w.BlockedIP1, [](console::TBlockIPForm& d) {
        d.IPAddEdit->SetText("");
        d.AddButton->Click();
        d.IPAddEdit->SetText("not an address");
        d.AddButton->Click();
        d.ListBox1->SetItemIndex(-1);
        d.DeleteButton->Click();
        EXPECT_EQ(d.ListBox1->Items().Count(), 3);
        d.ListBox1->SetItemIndex(0);
        d.DeleteButton->Click();
    }, true);
    ASSERT_EQ(w.RadAuthenticate->BlockedIPList.Count(), 2);
    EXPECT_EQ(w.RadAuthenticate->BlockedIPList[0], "");
    EXPECT_EQ(w.RadAuthenticate->BlockedIPList[1], "not an address");
}

TEST_F(SettingsTest, AMaintenanceTimeThatIsNoTimeFailsBeforeTheDialogShows) {
    ASSERT_TRUE(InOwnNetwork());
    WriteSetting("MISC", "MaintenanceTime", "soon");
    console::TMgrForm& w = Start();
    // Only a way out: should the dialog open after all, Cancel closes it so that the call below
    // returns and the test fails instead of waiting. The handler is called directly, without
    // RunDialog's check that a step finished.
    DialogDriver driver;
    driver.Then([] {
        if (console::TBlockIPForm* d = OpenDialog()) d->CancelButton->Click();
        return false;
    });
    EXPECT_THROW(w.AttackCheckFrequency1Click(w.UDPPort1), rtl::EConvertError);
    EXPECT_EQ(OpenDialog(), nullptr);
    // The cursor must be back to the default even though the handler was left by an exception.
    EXPECT_EQ(vcl::Screen().Cursor(), vcl::crDefault);
}

// Writes pictures/settings-<page>.png in the build tree, for a person to look at.
TEST_F(SettingsTest, EachPageOfTheDialogRenders) {
    ASSERT_TRUE(InOwnNetwork());
    console::TMgrForm& w = Start();
    w.RadAuthenticate->BlockedIPList.Add("10.1.1.1");
    w.RadAuthenticate->BlockedIPList.Add("192.168.40.7");
    // Has to exist before the pictures are saved; the path is relative to the working directory.
    std::filesystem::create_directories("pictures");
    RunDialog(w.UDPPort1, [](console::TBlockIPForm& d) {
        EXPECT_EQ(d.ClientWidth(), 282);
        EXPECT_EQ(d.ClientHeight(), 216);
        for (int page = 0; page < 4; ++page) {
            // Selecting the tab also switches the notebook page, so each picture shows a different
            // one.
            d.TabSet1->SetTabIndex(page);
            vcl::TBitmap picture;
            d.PaintTo(picture);
            picture.SaveToFile("pictures/settings-" + std::to_string(page) + ".png");
        }
    }, false);
}

// Every caption on one line within the dialog, the last tab inside the strip.
TEST_F(SettingsTest, EveryCaptionAndTabOfTheDialogShowsWhole) {
    ASSERT_TRUE(InOwnNetwork());
    console::TMgrForm& w = Start();
    RunDialog(w.UDPPort1, [](console::TBlockIPForm& d) {
        vcl::TTabSet& tabs = *d.TabSet1;
        for (int page = 0; page < 4; ++page) {
            tabs.SetTabIndex(page);
            EXPECT_EQ(vcltest::CutCaptions(d.Notebook1->Page(page)), std::vector<std::string>{}) << page;
        }
        ASSERT_EQ(tabs.Tabs().Count(), 4);
        // Two probes at half height fence in the end of the last tab: 3 pixels from the right edge
        // there must be no tab (-1), while 40 pixels from it tab 3 must still be hit.
        EXPECT_EQ(tabs.TabAt(tabs.Width() - 3, tabs.Height() / 2), -1);
        EXPECT_EQ(tabs.TabAt(tabs.Width() - 40, tabs.Height() / 2), 3);
    }, false);
}

TEST_F(SettingsTest, LocalLoggingTwiceLeavesTheSettingAsItWas) {
    ASSERT_TRUE(InOwnNetwork());
    console::TMgrForm& w = Start();
    // Logging is on after a plain start, so the first click turns it off and the second on again.
    // Menu check, running flag and file have to change together each time.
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
    // Switched off first, so that an enabled alarm afterwards can only come from
    // SetMaintenanceTime. The 40 seconds are dropped, not rounded: 2:15:40 gives minute 15, not
    // 16.
    w.Alarm1->SetAlarmEnabled(false);
    w.SetMaintenanceTime(rtl::EncodeTime(2, 15, 40, 0));
    EXPECT_TRUE(w.Alarm1->AlarmEnabled());
    EXPECT_EQ(w.Alarm1->Hour(), 2);
    EXPECT_EQ(w.Alarm1->Minute(), 15);
}

TEST_F(SettingsTest, SettingsReadTheirDefaultsAndTheirOwnTexts) {
    // No window is started here; the readers and writers work on the file directly. Nothing has
    // been written yet, so the first reads give the defaults.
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
    // Written after `ini` was created, yet the next read through `ini` must see it. Of the 300
    // characters 255 remain.
    WriteSetting("SMTP", "Server", std::string(300, 's'));
    back = console::ReadMailSettings(ini);
    EXPECT_EQ(back.Port, 25);
    EXPECT_EQ(back.Server, std::string(255, 's'));
    // Unlike the port, which falls back to 25, an unreadable time has no fallback once a text is
    // present: the reader throws.
    WriteSetting("MISC", "MaintenanceTime", "soon");
    EXPECT_THROW(console::ReadMaintenanceTime(ini), rtl::EConvertError);
}

// A start-up that stops before it reads the settings (a group value that is
// no number) leaves the attack settings and the counter in the file as they
// were; what the settings dialog confirms since is saved all the same.
TEST_F(SettingsTest, AStartUpThatStoppedBeforeTheSettingsSavesOnlyWhatWasSetSince) {
    ASSERT_TRUE(InOwnNetwork());
    using namespace std::string_literals;
    WriteSetting("ATTACK", "Threshold", "5");
    WriteSetting("ATTACK", "Check Period", "10");
    WriteSetting("MISC", "LastID", "777");
    AddRows("db", "ATTGRP.DB", {{{"GroupID", int64_t{501}}, {"GroupName", "G501"s}}});
    // "twenty" is the group value that is no number, and it makes start-up stop early. The rows
    // stay in place, so the second Start() below meets them too.
    AddRows("db", "ATTGRPDT.DB", {{{"GroupID", int64_t{501}}, {"ATTID", int64_t{28}}, {"ATTValue", "twenty"s},
                                   {"AttRequired", int64_t{0}}}});
    console::TMgrForm& window = Start();
    ASSERT_FALSE(boxes.empty());
    // Memory holds 0 while the file says 5. Saving memory blindly at shutdown would overwrite the
    // 5, which the checks after Stop() rule out.
    ASSERT_EQ(window.RadAuthenticate->AttackThreshold, 0);
    Stop();
    EXPECT_EQ(ReadSetting("ATTACK", "Threshold"), "5");
    EXPECT_EQ(ReadSetting("ATTACK", "Check Period"), "10");
    EXPECT_EQ(ReadSetting("MISC", "LastID"), "777");

    Start();
    // The dialog sets threshold 9 and period 7, and from then on these two count as set and are
    // saved. It does not set the counter, so LastID must stay 777.
    RunDialog(form->AttackCheckFrequency1, EditEverything, true);
    Stop();
    EXPECT_EQ(ReadSetting("ATTACK", "Threshold"), "9");
    EXPECT_EQ(ReadSetting("ATTACK", "Check Period"), "7");
    EXPECT_EQ(ReadSetting("MISC", "LastID"), "777");
}

}  // namespace
}  // namespace consoletest
