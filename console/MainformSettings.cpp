// The settings the operator changes from the Configure menu: the settings
// dialog and what confirming it applies, local logging, and the time of the
// daily maintenance.
#include "console/Blkipu.h"
#include "console/HourGlass.h"
#include "console/Mainform.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

namespace console {

namespace {

// The dialog while the handler runs; freed (saving its place) however it ends.
class TSettingsDialog {
public:
    TSettingsDialog() : form_(new TBlockIPForm(&vcl::Application())) {}
    ~TSettingsDialog() { form_->Free(); }
    TSettingsDialog(const TSettingsDialog&) = delete;
    TSettingsDialog& operator=(const TSettingsDialog&) = delete;
    TBlockIPForm& operator*() const { return *form_; }

private:
    TBlockIPForm* form_;
};

}  // namespace

void TMgrForm::BlockedIP1Click(rtl::TObject* /*Sender*/) { AttackCheckFrequency1Click(BlockedIP1); }

// The page by the sender: the blocked addresses, the attack check, else the
// Misc page. Nothing is applied unless the operator confirms.
void TMgrForm::AttackCheckFrequency1Click(rtl::TObject* Sender) {
    rtl::TIniFile iniFile(AppDir + "Radius.ini");
    TSettingsDialog dialog;
    TBlockIPForm& form = *dialog;
    int page = 3;
    {
        THourGlass hourGlass;
        form.ListBox1->Items().Assign(RadAuthenticate->BlockedIPList);
        form.MinuteSpin->SetValue(RadAuthenticate->AttackCheckTime);
        form.ThresholdSpin->SetValue(RadAuthenticate->AttackThreshold);
        form.PortEdit->SetValue(ReadUDPPort(iniFile));
        form.LengthEdit->SetValue(PacketLength);
        form.TimeEdit->SetTimeValue(ReadMaintenanceTime(iniFile));
        form.RadioGroup1->SetItemIndex(AlarmType);
        form.EmptyEdit->SetValue(ReadEmptyPeriod(iniFile));
        const TMailSettings mail = ReadMailSettings(iniFile);
        form.EmailEdit->SetText(mail.AttactMailTo);
        form.MailServerEdit->SetText(mail.Server);
        form.MailServerPortEdit->SetValue(mail.Port);
        form.FromMailEdit->SetText(mail.ReturnPath);
        if (Sender == BlockedIP1) page = 0;
        else if (Sender == AttackCheckFrequency1) page = 1;
        form.TabSet1->SetTabIndex(page);
        form.Notebook1->SetPageIndex(page);
    }
    if (form.ShowModal() != vcl::mrOk) return;
    ApplySettings(form, iniFile);
}

void TMgrForm::ApplySettings(TBlockIPForm& form, rtl::TIniFile& iniFile) {
    RadAuthenticate->BlockedIPList.Assign(form.ListBox1->Items());
    RadAuthenticate->AttackThreshold = static_cast<uint16_t>(form.ThresholdSpin->Value());
    RadAuthenticate->AttackCheckTime = static_cast<uint16_t>(form.MinuteSpin->Value());
    attackSettingsKnown_ = true;
    PacketLength = static_cast<uint16_t>(form.LengthEdit->Value());
    iniFile.WriteInteger("UDP", "UDPPort", form.PortEdit->Value());
    iniFile.WriteInteger("UDP", "PacketLength", PacketLength);
    WriteMaintenanceTime(iniFile, form.TimeEdit->TimeValue);
    iniFile.WriteInteger("MISC", "AlarmType", form.RadioGroup1->ItemIndex());
    iniFile.WriteInteger("MISC", "EmptyPeriod", form.EmptyEdit->Value());
    WriteMailSettings(iniFile, {form.EmailEdit->Text(), form.MailServerEdit->Text(), form.MailServerPortEdit->Value(),
                                form.FromMailEdit->Text()});
    SetMaintenanceTime(form.TimeEdit->TimeValue);
    AlarmType = static_cast<uint8_t>(form.RadioGroup1->ItemIndex());
    RestartRadiusListener(rtl::IntToStr(form.PortEdit->Value()));
}

// The RADIUS listener moves to the new port; the XTACACS listener and the
// caption stay as they are.
void TMgrForm::RestartRadiusListener(const std::string& port) {
    const bool wasRunning = Running;
    if (wasRunning) Sockets1->CancelListen();
    Running = false;
    Sockets1->SetPort(port);
    SetAuthButtonHints(port);
    if (!wasRunning) return;
    Sockets1->SListen();
    Running = true;
}

void TMgrForm::LocalLogging1Click(rtl::TObject* /*Sender*/) {
    const bool on = !LocalLogging1->Checked();
    LocalLogging1->SetChecked(on);
    RadAuthenticate->LocalLogging = on;
    rtl::TIniFile(AppDir + "Radius.ini").WriteBool("MISC", "LocalLogging", on);
}

void TMgrForm::SetMaintenanceTime(rtl::TDateTime time) {
    int hour = 0, minute = 0, second = 0, msec = 0;
    rtl::DecodeTime(time, hour, minute, second, msec);
    Alarm1->SetAlarmEnabled(false);
    Alarm1->SetHour(static_cast<uint16_t>(hour));
    Alarm1->SetMinute(static_cast<uint16_t>(minute));
    Alarm1->SetAlarmEnabled(true);
}

}  // namespace console
