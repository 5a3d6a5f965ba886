#include "console/Blkipu.h"

#include <algorithm>

#include "console/Mainform.h"
#include "platform/rtl/ProgramFolder.h"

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

// ---- the settings dialog

namespace console {

namespace {

enum TSettingsPage { kBlockedIPPage = 0, kCheckFrequencyPage = 1, kSmtpPage = 2, kMiscPage = 3 };
constexpr int kPortHelpContext = 15;
constexpr int kMaintenanceHelpContext = 16;
constexpr int kMailHelpContext = 17;
constexpr int kAttackHelpContext = 18;
constexpr int kHighestPort = 32768;
// Between a caption and the field beside it.
constexpr int kFieldGap = 4;

}  // namespace

TBlockIPForm::TBlockIPForm(rtl::TComponent* owner) : vcl::TForm(owner) {
    SetName("BlockIPForm");
    SetCaption("Blocked IP, Check Frequency, UDP");
    SetTag(2);
    SetBorderStyle(vcl::bsDialog);
    SetBorderIcons(0);
    SetClientWidth(282);
    SetClientHeight(216);

    Notebook1 = new vcl::TNotebook(this);
    Notebook1->SetParent(this);
    Notebook1->SetBounds(0, 0, 282, 160);
    for (const char* name : {"Blocked IP", "Check Frequency", "SMTP Setup", "Misc"}) Notebook1->Pages().Add(name);
    TabSet1 = new vcl::TTabSet(this);
    TabSet1->SetParent(this);
    TabSet1->SetBounds(0, 160, 282, 21);
    TabSet1->OnClick = [this](rtl::TObject* sender) { TabSet1Click(sender); };
    CreateBlockedIPPage();
    CreateCheckFrequencyPage();
    CreateSmtpPage();
    CreateMiscPage();

    OKButton = new vcl::TBitBtn(this);
    OKButton->SetParent(this);
    OKButton->SetBounds(110, 186, 77, 25);
    OKButton->SetKind(vcl::bkOK);
    CancelButton = new vcl::TBitBtn(this);
    CancelButton->SetParent(this);
    CancelButton->SetBounds(195, 186, 77, 25);
    CancelButton->SetKind(vcl::bkCancel);

    OnCreate = [this](rtl::TObject* sender) { FormCreate(sender); };
    OnDestroy = [this](rtl::TObject* sender) { FormDestroy(sender); };
    DoCreate();
}

vcl::TWinControl* TBlockIPForm::Page(int index) { return &Notebook1->Page(index); }

vcl::TLabel* TBlockIPForm::NewLabel(vcl::TWinControl* page, int left, int top, const std::string& caption) {
    auto* label = new vcl::TLabel(this);
    label->SetParent(page);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetCaption(caption);
    return label;
}

vcl::TSpinEdit* TBlockIPForm::NewSpinEdit(vcl::TWinControl* page, int left, int top, int width, int minValue,
                                          int maxValue, int helpContext) {
    auto* spin = new vcl::TSpinEdit(this);
    spin->SetParent(page);
    spin->SetBounds(left, top, width, 24);
    spin->SetMinValue(minValue);
    spin->SetMaxValue(maxValue);
    spin->SetHelpContext(helpContext);
    return spin;
}

vcl::TEdit* TBlockIPForm::NewEdit(vcl::TWinControl* page, int left, int top, int width, int helpContext) {
    auto* edit = new vcl::TEdit(this);
    edit->SetParent(page);
    edit->SetBounds(left, top, width, 24);
    edit->SetHelpContext(helpContext);
    return edit;
}

vcl::TButton* TBlockIPForm::NewButton(vcl::TWinControl* page, int left, int top, const std::string& caption) {
    auto* button = new vcl::TButton(this);
    button->SetParent(page);
    button->SetBounds(left, top, 75, 25);
    button->SetCaption(caption);
    button->SetHelpContext(kMailHelpContext);
    return button;
}

void TBlockIPForm::CreateBlockedIPPage() {
    vcl::TWinControl* page = Page(kBlockedIPPage);
    NewLabel(page, 8, 4, "Blocked IP Addresses:");
    ListBox1 = new vcl::TListBox(this);
    ListBox1->SetParent(page);
    ListBox1->SetBounds(8, 22, 150, 128);
    ListBox1->SetHelpContext(kMailHelpContext);
    NewLabel(page, 168, 22, "Add IP Address:");
    IPAddEdit = NewEdit(page, 168, 40, 105, kMailHelpContext);
    IPAddEdit->SetText("0.0.0.0");
    AddButton = NewButton(page, 168, 76, "Add");
    AddButton->OnClick = [this](rtl::TObject* sender) { AddButtonClick(sender); };
    DeleteButton = NewButton(page, 168, 108, "Remove");
    DeleteButton->OnClick = [this](rtl::TObject* sender) { DeleteButtonClick(sender); };
}

void TBlockIPForm::CreateCheckFrequencyPage() {
    vcl::TWinControl* page = Page(kCheckFrequencyPage);
    NewLabel(page, 8, 12, "Check For Attack Every:");
    MinuteSpin = NewSpinEdit(page, 166, 8, 50, 0, 60, kAttackHelpContext);
    NewLabel(page, 222, 12, "Minutes.");
    NewLabel(page, 8, 42, "Set Error Threshold to:");
    ThresholdSpin = NewSpinEdit(page, 166, 38, 50, 0, 200, kAttackHelpContext);
    NewLabel(page, 222, 42, "Errors.");
    RadioGroup1 = new vcl::TRadioGroup(this);
    RadioGroup1->SetParent(page);
    RadioGroup1->SetBounds(4, 66, 274, 56);
    RadioGroup1->SetCaption("Alarm Type");
    RadioGroup1->SetColumns(2);
    for (const char* item : {"None", "System Beep", "Flash Screen", "Flash Screen\\Beep"})
        RadioGroup1->Items().Add(item);
    RadioGroup1->SetHelpContext(kAttackHelpContext);
    NewLabel(page, 8, 132, "Send Email To:");
    EmailEdit = NewEdit(page, 104, 128, 170, kMailHelpContext);
}

void TBlockIPForm::CreateSmtpPage() {
    vcl::TWinControl* page = Page(kSmtpPage);
    NewLabel(page, 8, 8, "SMTP Mail Server:");
    MailServerEdit = NewEdit(page, 8, 24, 266, kMailHelpContext);
    NewLabel(page, 8, 56, "SMTP Port:");
    MailServerPortEdit = NewSpinEdit(page, 8, 72, 70, 0, kHighestPort, kPortHelpContext);
    NewLabel(page, 8, 104, "Send Replies To:");
    FromMailEdit = NewEdit(page, 8, 120, 266, kMailHelpContext);
}

// The fields stand in one column right of the longest of their captions.
void TBlockIPForm::CreateMiscPage() {
    vcl::TWinControl* page = Page(kMiscPage);
    int column = 0;
    for (vcl::TLabel* label : {NewLabel(page, 8, 8, "Receive Packets on UDP Port:"),
                               NewLabel(page, 8, 44, "Reject Packets longer than:"),
                               NewLabel(page, 8, 80, "Perform Database Maintenance at"),
                               NewLabel(page, 8, 116, "Empty Long Term Logs Every:")})
        column = std::max(column, label->Left() + label->Width() + kFieldGap);
    PortEdit = NewSpinEdit(page, column, 4, 70, 0, kHighestPort, kPortHelpContext);
    LengthEdit = NewSpinEdit(page, column, 40, 56, 256, 4096, kPortHelpContext);
    NewLabel(page, column + LengthEdit->Width() + kFieldGap, 44, "bytes.");
    TimeEdit = new TTimeEdit(this);
    TimeEdit->SetParent(page);
    TimeEdit->SetBounds(column, 76, 71, 20);
    TimeEdit->SetHelpContext(kMaintenanceHelpContext);
    TimeEdit->SetText("5:11 PM");
    EmptyEdit = NewSpinEdit(page, column, 112, 50, 1, 60, kMaintenanceHelpContext);
    NewLabel(page, column + EmptyEdit->Width() + kFieldGap, 116, "days.");
}

void TBlockIPForm::FormCreate(rtl::TObject* /*Sender*/) {
    try {
        RestoreFormPos(*this, rtl::ProgramFolder());
    } catch (...) {
        // The dialog opens at its design place.
    }
    TabSet1->Tabs().Assign(Notebook1->Pages());
    TabSet1->SetTabIndex(0);
    Notebook1->SetPageIndex(0);
}

void TBlockIPForm::FormDestroy(rtl::TObject* /*Sender*/) {
    try {
        SaveFormPos(*this, rtl::ProgramFolder());
    } catch (...) {
        // The next dialog opens at its design place.
    }
}

void TBlockIPForm::TabSet1Click(rtl::TObject* /*Sender*/) { Notebook1->SetPageIndex(TabSet1->TabIndex()); }

void TBlockIPForm::AddButtonClick(rtl::TObject* /*Sender*/) { ListBox1->Items().Add(IPAddEdit->Text()); }

void TBlockIPForm::DeleteButtonClick(rtl::TObject* /*Sender*/) {
    if (ListBox1->ItemIndex() >= 0) ListBox1->Items().Delete(ListBox1->ItemIndex());
}

}  // namespace console
