// The main window's menus and tool bar, and the console lock that disables
// most of their commands until the operator has given the server password.
#include "console/Mainform.h"

namespace console {

namespace {

constexpr int kToolButtonWidth = 46;
constexpr int kToolButtonHeight = 27;
constexpr int kToolButtonTop = 4;
constexpr int kToolGroupGap = 4;

// An item at the end of `parent`'s items; "-" is a separator line.
vcl::TMenuItem* AddMenuItem(vcl::TMenuItem& parent, const std::string& caption, const std::string& shortCut = "") {
    auto* item = new vcl::TMenuItem(nullptr);
    item->SetCaption(caption);
    item->SetShortCut(vcl::TextToShortCut(shortCut));
    parent.Add(item);
    return item;
}

}  // namespace

// The items of every menu, in menu order: where two items show the same
// shortcut (Ctrl+I), the key reaches the first of them.
void TMgrForm::CreateMenus() {
    MainMenu1 = new vcl::TMainMenu(this);
    vcl::TMenuItem& bar = MainMenu1->Items();

    File1 = AddMenuItem(bar, "&File");
    mnuImport = AddMenuItem(*File1, "&Import UNIX User File", "Ctrl+I");
    AddMenuItem(*File1, "-");
    PrinterSetup1 = AddMenuItem(*File1, "Printer Setup...");
    PrinterSetup1->OnClick = [this](rtl::TObject* sender) { PrinterSetup1Click(sender); };
    PrintDebugWindow1 = AddMenuItem(*File1, "&Print Debug Window", "Ctrl+P");
    PrintDebugWindow1->OnClick = [this](rtl::TObject* sender) { PrintDebugWindow1Click(sender); };
    SaveDebugWindow1 = AddMenuItem(*File1, "&Save Debug Window to File");
    SaveDebugWindow1->OnClick = [this](rtl::TObject* sender) { SaveDebugWindow1Click(sender); };
    AddMenuItem(*File1, "-");
    VerifyDatabaseIntegrity1 = AddMenuItem(*File1, "&Verify Database Integrity", "Ctrl+I");
    VerifyDatabaseIntegrity1->OnClick = [this](rtl::TObject* sender) { VerifyDatabaseIntegrity1Click(sender); };
    AddMenuItem(*File1, "-");
    ReEnterServerPassword1 = AddMenuItem(*File1, "&Enter Server Password");
    ReEnterServerPassword1->OnClick = [this](rtl::TObject* sender) { ReEnterServerPassword1Click(sender); };
    LockServer1 = AddMenuItem(*File1, "Lock Server");
    LockServer1->OnClick = [this](rtl::TObject* sender) { LockServer1Click(sender); };
    AddMenuItem(*File1, "-");
    mnuExit = AddMenuItem(*File1, "E&xit", "Ctrl+X");
    mnuExit->OnClick = [this](rtl::TObject* sender) { mnuExitClick(sender); };

    View1 = AddMenuItem(bar, "&View");
    LogFile1 = AddMenuItem(*View1, "&Log Databases", "Ctrl+L");
    StatPage1 = AddMenuItem(*View1, "&Status Page", "Ctrl+S");
    StatPage1->OnClick = [this](rtl::TObject* sender) { StatPage1Click(sender); };
    DebugInformation1 = AddMenuItem(*View1, "&Debug Information", "Ctrl+D");
    DebugInformation1->OnClick = [this](rtl::TObject* sender) { DebugInformation1Click(sender); };

    Configure1 = AddMenuItem(bar, "&Configure");
    UserDatabase1 = AddMenuItem(*Configure1, "&User Database");
    NASList1 = AddMenuItem(*Configure1, "&NAS Database");
    ServerLogonPassword1 = AddMenuItem(*Configure1, "Server Logon &Password");
    ServerLogonPassword1->OnClick = [this](rtl::TObject* sender) { ServerLogonPassword1Click(sender); };
    AddMenuItem(*Configure1, "-");
    Attributes1 = AddMenuItem(*Configure1, "&Attributes...", "Ctrl+A");
    Vendors1 = AddMenuItem(*Configure1, "&Vendors...", "Ctrl+V");
    AddMenuItem(*Configure1, "-");
    BlockedIP1 = AddMenuItem(*Configure1, "&Blocked IP Addresses", "Ctrl+B");
    BlockedIP1->OnClick = [this](rtl::TObject* sender) { BlockedIP1Click(sender); };
    AttackCheckFrequency1 = AddMenuItem(*Configure1, "Attack Check &Frequency", "Ctrl+F");
    AttackCheckFrequency1->OnClick = [this](rtl::TObject* sender) { AttackCheckFrequency1Click(sender); };
    UDPPort1 = AddMenuItem(*Configure1, "&UDP Port", "Ctrl+U");
    UDPPort1->OnClick = [this](rtl::TObject* sender) { AttackCheckFrequency1Click(sender); };
    AuthenticationAcceptMessage1 = AddMenuItem(*Configure1, "Authentication Accept &Message", "Ctrl+M");
    DatabaseMaintenanceSchedule1 = AddMenuItem(*Configure1, "&Database Maintenance Schedule");
    DatabaseMaintenanceSchedule1->OnClick = [this](rtl::TObject* sender) { AttackCheckFrequency1Click(sender); };
    LocalLogging1 = AddMenuItem(*Configure1, "Local Logging", "Ctrl+G");
    LocalLogging1->OnClick = [this](rtl::TObject* sender) { LocalLogging1Click(sender); };

    Help1 = AddMenuItem(bar, "&Help");
    HelpContents = AddMenuItem(*Help1, "&Contents", "F1");
    HelpContents->SetHelpContext(1);
    HelpSearch = AddMenuItem(*Help1, "&Search For Topic");
    HelpSupport = AddMenuItem(*Help1, "&Obtaining Technical Support...");
    AddMenuItem(*Help1, "-");
    About1 = AddMenuItem(*Help1, "&About...");

    SetMenu(MainMenu1);
}

void TMgrForm::CreatePopupMenu() {
    PopupMenu1 = new vcl::TPopupMenu(this);
    vcl::TMenuItem& items = PopupMenu1->Items();
    Print1 = AddMenuItem(items, "&Print Window");
    Print1->OnClick = [this](rtl::TObject* sender) { PrintDebugWindow1Click(sender); };
    SavetoFile1 = AddMenuItem(items, "&Save to File...");
    SavetoFile1->OnClick = [this](rtl::TObject* sender) { SaveDebugWindow1Click(sender); };
    AddMenuItem(items, "-");
    Close1 = AddMenuItem(items, "&Start Debugging");
    Close1->OnClick = [this](rtl::TObject* sender) { DebugInformation1Click(sender); };
}

// Left to right in groups: import and exit; the views; the configuration;
// starting and stopping authentication; help.
void TMgrForm::CreateToolBar() {
    vcl::TFont captions = Panel1->Font();
    captions.SetSize(8);
    Panel1->SetFont(captions);
    int left = 4;
    auto next = [&left](int gapBefore = 0) {
        left += gapBefore;
        int at = left;
        left += kToolButtonWidth;
        return at;
    };
    ImportButton = NewToolButton(next(), "Import", "Import your old UNIX Radius User Database");
    ExitButton = NewToolButton(next(), "Exit", "Exit");
    ExitButton->OnClick = [this](rtl::TObject* sender) { mnuExitClick(sender); };
    LogButton = NewToolButton(next(kToolGroupGap), "Log", "View database log entries");
    ViewButton = NewToolButton(next(), "Status", "View Status Page");
    ViewButton->OnClick = [this](rtl::TObject* sender) { StatPage1Click(sender); };
    DebugButton = NewToolButton(next(), "Debug", "View Debug Information");
    DebugButton->SetGroupIndex(3);
    DebugButton->SetAllowAllUp(true);
    DebugButton->OnClick = [this](rtl::TObject* sender) { DebugInformation1Click(sender); };
    UsersButton1 = NewToolButton(next(kToolGroupGap), "Users", "Configure User Database");
    AttButton = NewToolButton(next(), "Attrib", "Configure Attributes, Vendors");
    BlockButton = NewToolButton(next(), "Block", "Configure Blocked IP Addresses");
    BlockButton->OnClick = [this](rtl::TObject* sender) { BlockedIP1Click(sender); };
    MsgButton = NewToolButton(next(), "Msg", "Edit Accept Message");
    GoAuthButton = NewToolButton(next(kToolGroupGap), "Go", "");
    GoAuthButton->SetGroupIndex(4);
    GoAuthButton->SetDown(true);
    GoAuthButton->OnClick = [this](rtl::TObject* sender) { GoAuthButtonClick(sender); };
    StopAuthButton = NewToolButton(next(), "Stop", "");
    StopAuthButton->SetGroupIndex(4);
    StopAuthButton->OnClick = [this](rtl::TObject* sender) { StopAuthButtonClick(sender); };
    SetAuthButtonHints("1645");
    HelpButton = NewToolButton(next(kToolGroupGap), "Help", "Open Help");
}

vcl::TSpeedButton* TMgrForm::NewToolButton(int left, const std::string& caption, const std::string& hint) {
    auto* button = new vcl::TSpeedButton(this);
    button->SetParent(Panel1);
    button->SetBounds(left, kToolButtonTop, kToolButtonWidth, kToolButtonHeight);
    button->SetCaption(caption);
    button->SetHint(hint);
    return button;
}

void TMgrForm::SetAuthButtonHints(const std::string& port) {
    GoAuthButton->SetHint("Restart Radius Authentication on Port " + port);
    StopAuthButton->SetHint("Stop Radius Authentication on Port " + port);
}

void TMgrForm::ShowLocalLogging(bool on) { LocalLogging1->SetChecked(on); }

void TMgrForm::PressGoAuthButton() {
    GoAuthButton->SetDown(true);
    GoAuthButtonClick(this);
}

void TMgrForm::ShowListenerStopped() { StopAuthButton->SetDown(true); }

// ---- the lock

void TMgrForm::SetLockListEnabled(bool enabled) {
    for (vcl::TMenuItem* item : {View1, Configure1, mnuImport, PrintDebugWindow1, SaveDebugWindow1,
                                 VerifyDatabaseIntegrity1, LockServer1, Print1, SavetoFile1, Close1})
        item->SetEnabled(enabled);
    for (vcl::TSpeedButton* button :
         {ImportButton, LogButton, ViewButton, DebugButton, UsersButton1, AttButton, BlockButton, MsgButton})
        button->SetEnabled(enabled);
}

void TMgrForm::ShowLocked(vcl::TSpeedButton* pairButton) {
    SetLockListEnabled(false);
    pairButton->SetEnabled(false);
    LockServer1->SetChecked(true);
}

void TMgrForm::LockServerUI() { ShowLocked(Running ? StopAuthButton : GoAuthButton); }

}  // namespace console
