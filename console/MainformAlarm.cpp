// The attack alarm: one mail per episode to the recipient of the settings,
// the status page opened, and the mail's progress in the log window.
#include "console/Blkipu.h"
#include "console/HourGlass.h"
#include "console/Mainform.h"
#include "console/Statunit.h"
#include "engine/LineText.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/DateTime.h"

namespace console {

namespace {

// However the modal run of the page ends, the page goes (once the messages
// already queued are handled) and can be opened again.
class TPageRelease {
public:
    TPageRelease() = default;
    ~TPageRelease() {
        TStatusFrm* page = StatusFrm;
        StatusFrm = nullptr;
        page->Release();
    }
    TPageRelease(const TPageRelease&) = delete;
    TPageRelease& operator=(const TPageRelease&) = delete;
};

}  // namespace

void TMgrForm::RadAuthenticateAttackAlarm() {
    if (AttackActive) return;
    AttackActive = true;
    const TMailSettings mail = ReadMailSettings(rtl::TIniFile(AppDir + "Radius.ini"));
    if (mail.AttactMailTo.empty() || mail.Server.empty()) return;
    SendMail1->SetSubject("ATTACK ACTIVE! On RADIUS Server");
    SendMail1->SetTO_Name(mail.AttactMailTo);
    SendMail1->SetTO_Address(mail.AttactMailTo);
    SendMail1->SetSMTP_Server(mail.Server);
    SendMail1->SetSMTP_Port(mail.Port);
    SendMail1->SetFROM_Name(mail.ReturnPath);
    SendMail1->SetFROM_Address(mail.ReturnPath);
    SendMail1->MailText().Clear();
    const rtl::TDateTime now = rtl::Now();
    // The user name comes from a datagram: made harmless, it can neither end
    // the mail's text nor add header lines or log lines.
    for (const std::string& line :
         {"Attack active on your RADIUS Server! " + sendmail::TSendMail::LocalHostName() + " " + sendmail::TSendMail::LocalIPAddress(),
          "The Error Threshold has been reached. User " + engine::HarmlessLine(RadAuthenticate->LastUser),
          "Time: " + rtl::DateToStr(now) + " " + rtl::TimeToStr(now)}) {
        SendMail1->MailText().Add(line);
        AddLogLine(line);
    }
    // The component takes one mail at a time: one still on its way (a slow
    // server) leaves this one unsent, which the log says.
    if (SendMail1->Busy()) {
        AddLogLine("Email: Attack Notification not sent, the previous message is still being sent");
    } else {
        SendMail1->SetAction(sendmail::MailAction::Send_Mail);
        AddLogLine("Attempting to Send Attack Notification by Email");
    }
    StatPage1Click(this);
}

void TMgrForm::SendMail1MailInfo(rtl::TObject* /*Sender*/, sendmail::MailInfo info, const std::string& addinfo) {
    switch (info) {
        case sendmail::MailInfo::Available:
            if (SendMail1->Status() != sendmail::MailInfo::Available) AddLogLine("Email: Sending of message was NOT succesful!");
            vcl::Screen().SetCursor(vcl::crDefault);
            break;
        case sendmail::MailInfo::ServerConnected: AddLogLine("Email: Connected to " + addinfo); break;
        case sendmail::MailInfo::ServerDisconnected: AddLogLine("Email: Connection Closed"); break;
        case sendmail::MailInfo::SendingMessage: AddLogLine("Email: Sending Message"); break;
        case sendmail::MailInfo::AttachmentName: AddLogLine("Email: Sending Attachment " + addinfo); break;
        case sendmail::MailInfo::SocketError:
        case sendmail::MailInfo::ReadError:
        case sendmail::MailInfo::WriteError: AddLogLine("Email: Unexpected Socket Error"); break;
        case sendmail::MailInfo::ProtocolError:
            AddLogLine("Email: SMTP protocol error. You might not be");
            AddLogLine("connected to an SMTP server. Check your setup.");
            break;
        default: break;
    }
}

// A new page runs modally until OK; an open one is refreshed and focused.
void TMgrForm::StatPage1Click(rtl::TObject* /*Sender*/) {
    THourGlass hourGlass;
    const bool isNew = StatusFrm == nullptr;
    if (isNew) StatusFrm = new TStatusFrm(&vcl::Application());
    TStatusFrm& page = *StatusFrm;
    page.ListBox1->Items().Assign(RadAuthenticate->BlockedIPList);
    page.ActiveLED->SetChecked(Running);
    page.AttackLED->SetChecked(AttackActive);
    if (AttackActive) page.Timer1->SetEnabled(true);
    if (!isNew) {
        page.SetFocus();
        return;
    }
    TPageRelease release;
    page.ShowModal();
}

}  // namespace console
