/*
 * Checks the main window's menus, speed buttons and shortcuts right after a start, and how the
 * lock, the listening state and the settings change them. Start() gives the window and Stop() ends
 * it, so a test can change a setting and start afresh. Expected values stand in tables whose loops
 * run under SCOPED_TRACE, so that a failure names its row. Shortcuts are sent as key messages to
 * the log memo instead of calling handlers, which brings the search through the menus into the
 * test. Tests that depend on the listener running first assert that the process has its own
 * network.
 */
#include "console/tests/ConsoleTest.h"
#include "platform/vcl/Messages.h"

namespace consoletest {
namespace {

// `enabled` is the entry's own flag and says nothing about its parent; `shortCut` is the text
// ShortCutToText gives, empty for an entry without a shortcut.
struct MenuCase {
    vcl::TMenuItem* item;
    const char* caption;
    const char* shortCut;
    bool enabled;
};

// Rows must be listed from left to right, because the loop over them also compares each button's
// Left with that of the row before.
struct ButtonCase {
    vcl::TSpeedButton* button;
    const char* hint;
    bool enabled;
};

// A key as it reaches the log window, which has the focus.
void PressKey(console::TMgrForm& window, uint16_t key, vcl::TShiftState shift) {
    // In the VCL, CN_KEYDOWN is the notification with which a focused control offers a key to the
    // menus as a shortcut before treating it as input. The shift state travels in the last
    // parameter, so no modifier key has to be held down.
    window.Memo1->Perform(vcl::CN_KEYDOWN, key, shift);
}

TEST_F(ConsoleTest, TheWindowStartsLockedWithTheStartButtonEnabled) {
    ASSERT_TRUE(InOwnNetwork());
    console::TMgrForm& w = Start();
    // The lock picks the start or the stop button by the listening state, so the values for
    // GoAuthButton and StopAuthButton below hold only while the listener runs.
    ASSERT_TRUE(console::Running);
    // An entry can be enabled under a disabled parent: View1 is false here while its LogFile1,
    // StatPage1 and DebugInformation1 are true. The lock switches off the parent and leaves these
    // children alone.
    const MenuCase menus[] = {
        {w.File1, "&File", "", true},
        {w.mnuImport, "&Import UNIX User File", "Ctrl+I", false},
        {w.PrinterSetup1, "Printer Setup...", "", true},
        {w.PrintDebugWindow1, "&Print Debug Window", "Ctrl+P", false},
        {w.SaveDebugWindow1, "&Save Debug Window to File", "", false},
        {w.VerifyDatabaseIntegrity1, "&Verify Database Integrity", "Ctrl+I", false},
        {w.ReEnterServerPassword1, "&Enter Server Password", "", true},
        {w.LockServer1, "Lock Server", "", false},
        {w.mnuExit, "E&xit", "Ctrl+X", true},
        {w.View1, "&View", "", false},
        {w.LogFile1, "&Log Databases", "Ctrl+L", true},
        {w.StatPage1, "&Status Page", "Ctrl+S", true},
        {w.DebugInformation1, "&Debug Information", "Ctrl+D", true},
        {w.Configure1, "&Configure", "", false},
        {w.UserDatabase1, "&User Database", "", true},
        {w.NASList1, "&NAS Database", "", true},
        {w.ServerLogonPassword1, "Server Logon &Password", "", true},
        {w.Attributes1, "&Attributes...", "Ctrl+A", true},
        {w.Vendors1, "&Vendors...", "Ctrl+V", true},
        {w.BlockedIP1, "&Blocked IP Addresses", "Ctrl+B", true},
        {w.AttackCheckFrequency1, "Attack Check &Frequency", "Ctrl+F", true},
        {w.UDPPort1, "&UDP Port", "Ctrl+U", true},
        {w.AuthenticationAcceptMessage1, "Authentication Accept &Message", "Ctrl+M", true},
        {w.DatabaseMaintenanceSchedule1, "&Database Maintenance Schedule", "", true},
        {w.LocalLogging1, "Local Logging", "Ctrl+G", true},
        {w.Help1, "&Help", "", true},
        {w.HelpContents, "&Contents", "F1", true},
        {w.HelpSearch, "&Search For Topic", "", true},
        {w.HelpSupport, "&Obtaining Technical Support...", "", true},
        {w.About1, "&About...", "", true},
        {w.Print1, "&Print Window", "", false},
        {w.SavetoFile1, "&Save to File...", "", false},
        {w.Close1, "&Start Debugging", "", false},
    };
    for (const MenuCase& c : menus) {
        SCOPED_TRACE(c.caption);
        // Fatal, because the checks after it dereference the pointer.
        ASSERT_NE(c.item, nullptr);
        EXPECT_EQ(c.item->Caption(), c.caption);
        EXPECT_EQ(vcl::ShortCutToText(c.item->ShortCut()), c.shortCut);
        EXPECT_EQ(c.item->Enabled(), c.enabled);
    }
    EXPECT_EQ(w.Menu(), w.MainMenu1);
    EXPECT_EQ(w.Memo1->PopupMenu(), w.PopupMenu1);
    EXPECT_EQ(w.HelpContents->HelpContext(), 1);
    EXPECT_TRUE(w.LockServer1->Checked());
    EXPECT_TRUE(w.LocalLogging1->Checked());
    EXPECT_FALSE(w.DebugInformation1->Checked());
    // The menus' entries, separators aside, in the order of the design.
    auto entries = [](vcl::TMenuItem* menu) {
        std::vector<vcl::TMenuItem*> items;
        for (int i = 0; i < menu->Count(); ++i)
            if (!menu->Items(i)->IsLine()) items.push_back(menu->Items(i));
        return items;
    };
    // The vectors hold pointers, so an extra, missing or misplaced entry fails the comparison. The
    // order matters beyond looks: mnuImport and VerifyDatabaseIntegrity1 share Ctrl+I, and the
    // first one gets it.
    EXPECT_EQ(entries(w.File1), std::vector<vcl::TMenuItem*>({w.mnuImport, w.PrinterSetup1, w.PrintDebugWindow1,
                                                              w.SaveDebugWindow1, w.VerifyDatabaseIntegrity1,
                                                              w.ReEnterServerPassword1, w.LockServer1, w.mnuExit}));
    EXPECT_EQ(entries(&w.MainMenu1->Items()), std::vector<vcl::TMenuItem*>({w.File1, w.View1, w.Configure1, w.Help1}));
    EXPECT_EQ(entries(&w.PopupMenu1->Items()), std::vector<vcl::TMenuItem*>({w.Print1, w.SavetoFile1, w.Close1}));

    const ButtonCase buttons[] = {
        {w.ImportButton, "Import your old UNIX Radius User Database", false},
        {w.ExitButton, "Exit", true},
        {w.LogButton, "View database log entries", false},
        {w.ViewButton, "View Status Page", false},
        {w.DebugButton, "View Debug Information", false},
        {w.UsersButton1, "Configure User Database", false},
        {w.AttButton, "Configure Attributes, Vendors", false},
        {w.BlockButton, "Configure Blocked IP Addresses", false},
        {w.MsgButton, "Edit Accept Message", false},
        {w.GoAuthButton, "Restart Radius Authentication on Port 1645", true},
        {w.StopAuthButton, "Stop Radius Authentication on Port 1645", false},
        {w.HelpButton, "Open Help", true},
    };
    // Starting at -1 lets the first button stand at 0; the strict comparison rules out two buttons
    // at one position.
    int left = -1;
    for (const ButtonCase& c : buttons) {
        SCOPED_TRACE(c.hint);
        ASSERT_NE(c.button, nullptr);
        EXPECT_EQ(c.button->Hint(), c.hint);
        EXPECT_EQ(c.button->Enabled(), c.enabled);
        EXPECT_TRUE(c.button->ShowsHint());
        EXPECT_EQ(c.button->Parent(), w.Panel1);
        EXPECT_GT(c.button->Left(), left);
        left = c.button->Left();
    }
    // Speed buttons with the same non-zero GroupIndex release one another, so start and stop in
    // group 4 act as a pair. AllowAllUp is what lets a second click release the debug button.
    EXPECT_EQ(w.DebugButton->GroupIndex(), 3);
    EXPECT_TRUE(w.DebugButton->AllowAllUp());
    EXPECT_FALSE(w.DebugButton->Down());
    EXPECT_EQ(w.GoAuthButton->GroupIndex(), 4);
    EXPECT_EQ(w.StopAuthButton->GroupIndex(), 4);
    EXPECT_TRUE(w.GoAuthButton->Down());
    EXPECT_FALSE(w.StopAuthButton->Down());

    EXPECT_FALSE(w.GroupBoxViewInfo->Visible());
    EXPECT_EQ(w.GroupBoxViewInfo->Caption(), "Verify Table Info");
    EXPECT_FALSE(w.FileListBox1->Visible());
    EXPECT_EQ(w.FileListBox1->Mask(), "*.db");
}

TEST_F(ConsoleTest, LocalLoggingIsCheckedAsTheSettingsSay) {
    // Written before Start(), since the tick is set while the window starts; Stop() below makes
    // the second Start() read the new value.
    WriteSetting("MISC", "LocalLogging", "0");
    EXPECT_FALSE(Start().LocalLogging1->Checked());
    Stop();
    WriteSetting("MISC", "LocalLogging", "1");
    EXPECT_TRUE(Start().LocalLogging1->Checked());
}

TEST_F(ConsoleTest, TheLockDisablesTheButtonThatWouldChangeTheListeningState) {
    ASSERT_TRUE(InOwnNetwork());
    console::TMgrForm& window = Start();
    ASSERT_TRUE(console::Running);
    // Both are enabled by hand first, so that a disabled button afterwards can only be the work of
    // the lock.
    window.GoAuthButton->SetEnabled(true);
    window.StopAuthButton->SetEnabled(true);
    window.LockServerUI();
    EXPECT_TRUE(window.GoAuthButton->Enabled());
    EXPECT_FALSE(window.StopAuthButton->Enabled());

    // Undoes the first lock's effect, so that the second one, with the listener stopped, is seen
    // to leave the stop button alone and take the start button instead.
    window.StopAuthButton->SetEnabled(true);
    window.StopListening();
    window.LockServerUI();
    EXPECT_FALSE(window.GoAuthButton->Enabled());
    EXPECT_TRUE(window.StopAuthButton->Enabled());
    EXPECT_TRUE(window.LockServer1->Checked());
    EXPECT_FALSE(window.LockServer1->Enabled());
    EXPECT_FALSE(window.View1->Enabled());
    EXPECT_FALSE(window.DebugButton->Enabled());
    EXPECT_FALSE(window.Close1->Enabled());
}

TEST_F(ConsoleTest, ControlIReachesTheImportEntryWhichStandsFirst) {
    console::TMgrForm& window = Start();
    int imports = 0, verifies = 0;
    // Counters replace the real handlers, so neither an import nor a verification runs when the
    // key arrives.
    window.mnuImport->OnClick = [&](rtl::TObject*) { ++imports; };
    window.VerifyDatabaseIntegrity1->OnClick = [&](rtl::TObject*) { ++verifies; };
    // Locked: the disabled import entry keeps the key from the second entry.
    PressKey(window, 'I', vcl::ssCtrl);
    // Neither counter can go below zero, so a sum of 0 proves both are 0.
    EXPECT_EQ(imports + verifies, 0);
    window.mnuImport->SetEnabled(true);
    window.VerifyDatabaseIntegrity1->SetEnabled(true);
    PressKey(window, 'I', vcl::ssCtrl);
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(verifies, 0);
}

TEST_F(ConsoleTest, TheLockedViewMenuKeepsItsShortcutsFromWorking) {
    console::TMgrForm& window = Start();
    PressKey(window, 'D', vcl::ssCtrl);
    EXPECT_FALSE(window.RadAuthenticate->Debugging);
    // Only the parent is enabled here. The debug entry was enabled all along, so it was View1
    // alone that held back the first Ctrl+D.
    window.View1->SetEnabled(true);
    PressKey(window, 'D', vcl::ssCtrl);
    EXPECT_TRUE(window.RadAuthenticate->Debugging);
}

TEST_F(ConsoleTest, ExitFromTheMenuOrTheButtonClosesTheWindow) {
    console::TMgrForm& window = Start();
    window.mnuExit->Click();
    EXPECT_FALSE(window.Visible());
    // Closing only hides the form, so the same window can be shown again and closed a second time
    // by the button.
    window.Show();
    window.ExitButton->Click();
    EXPECT_FALSE(window.Visible());
}

}  // namespace
}  // namespace consoletest
