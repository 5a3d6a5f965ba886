// The mail component: sends one plain-text mail to one recipient through an
// SMTP server, in the background, and reports its progress through
// OnMailInfo.
//
// The owner sets the server, the addresses, the subject and the lines of
// MailText, then sets Action to Send_Mail. The call returns at once; the
// mail is taken as it stands at that moment and sent while the event loop
// runs. Its progress arrives through OnMailInfo from the event loop, always
// ending with Available; Status then tells how the sending ended.
//
// A sending gives up (SocketError) when the server is not connected and has
// not greeted, or has not given any other reply, within the connect timeout,
// or when the whole sending takes longer than the transfer timeout: a server
// that never answers does not hold the component, and with it the next
// alarm, for long.
//
// The SMTP dialogue is libcurl's. libcurl's SMTP waits for the server's
// reply to the end of the message inside its own poll, whichever of its
// interfaces drives it, so a slow server would hold the thread that runs it;
// each mail therefore goes out on a thread of its own, which touches nothing
// but its own copy of the mail. Its progress reaches the window thread
// through a descriptor the event loop watches; every event handler runs on
// the window thread.
//
// The headers (Date, From, To, Subject) are built here; control characters
// (CR and LF among them) in the names, addresses and subject become blanks,
// so no text of the mail can add a header or end one early. The body is
// sent with CR LF line ends; a line that starts with a dot is dot-stuffed on
// the wire by libcurl and arrives as it was written.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/Classes.h"

namespace sendmail {

// The state of a sending, as OnMailInfo reports it and Status holds it.
enum class MailInfo {
    Available,           // no sending under way; as Status: the last one succeeded (or none was made)
    Connecting,          // the server's name is being resolved and its port connected
    ServerConnected,     // the server greeted us; addinfo: the server's name as SMTP_Server gives it
    SendingMessage,      // the server takes the message's text
    AttachmentName,      // an attachment is being sent (this component sends none, so never reported)
    ServerDisconnected,  // the connection to the server is closed
    SocketError,         // the server could not be found or connected, or the connection timed out
    ReadError,           // the connection failed while a reply was awaited
    WriteError,          // the connection failed while the mail was being sent
    ProtocolError,       // the server refused the mail or answered outside the protocol
};

enum class MailAction {
    None,       // nothing
    Send_Mail,  // start sending the mail as it is set now
};

// OnMailInfo: `info` is the state reached; `addinfo` the server's name with
// ServerConnected, the reason with the errors, otherwise empty.
using TMailInfoEvent = std::function<void(rtl::TObject* Sender, MailInfo info, const std::string& addinfo)>;

class TSendMail : public rtl::TComponent {
public:
    explicit TSendMail(rtl::TComponent* owner);
    // A sending under way is broken off at once and reports nothing more.
    ~TSendMail() override;

    const std::string& SMTP_Server() const { return smtpServer_; }
    void SetSMTP_Server(const std::string& value) { smtpServer_ = value; }
    int SMTP_Port() const { return smtpPort_; }
    void SetSMTP_Port(int value) { smtpPort_ = value; }
    const std::string& FROM_Name() const { return fromName_; }
    void SetFROM_Name(const std::string& value) { fromName_ = value; }
    const std::string& FROM_Address() const { return fromAddress_; }
    void SetFROM_Address(const std::string& value) { fromAddress_ = value; }
    const std::string& TO_Name() const { return toName_; }
    void SetTO_Name(const std::string& value) { toName_ = value; }
    const std::string& TO_Address() const { return toAddress_; }
    void SetTO_Address(const std::string& value) { toAddress_ = value; }
    const std::string& Subject() const { return subject_; }
    void SetSubject(const std::string& value) { subject_ = value; }
    // The lines of the message's body.
    rtl::TStrings& MailText() { return mailText_; }

    // Always None: Send_Mail acts when it is set. Setting Send_Mail while a
    // sending is under way does nothing.
    MailAction Action() const { return MailAction::None; }
    void SetAction(MailAction value);
    // A sending is under way (from Send_Mail until its Available): a
    // Send_Mail now would not be taken.
    bool Busy() const { return sending_ != nullptr; }

    // The longest wait for the server's connection, its greeting or any other
    // of its replies, and for the whole sending; they hold for the sendings
    // started afterwards.
    static constexpr std::chrono::milliseconds kConnectTimeout{std::chrono::seconds(20)};
    static constexpr std::chrono::milliseconds kTransferTimeout{std::chrono::seconds(60)};
    void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds transfer) {
        connectTimeout_ = connect;
        transferTimeout_ = transfer;
    }

    // The state of the sending under way (Connecting when it starts), or of
    // the last one once it has ended: Available when it succeeded, otherwise
    // the error that ended it.
    MailInfo Status() const { return status_; }

    // This computer's name, and the IPv4 address of its first interface that
    // is up (one other than loopback when there is one), dotted; each empty
    // when the system gives none.
    static std::string LocalHostName();
    static std::string LocalIPAddress();

    TMailInfoEvent OnMailInfo;

private:
    class Sending;

    void StartSending();
    std::string ComposeMessage() const;
    void TakeProgress();

    std::string smtpServer_;
    int smtpPort_ = 25;
    std::string fromName_;
    std::string fromAddress_;
    std::string toName_;
    std::string toAddress_;
    std::string subject_;
    rtl::TStringList mailText_;
    std::chrono::milliseconds connectTimeout_ = kConnectTimeout;
    std::chrono::milliseconds transferTimeout_ = kTransferTimeout;
    MailInfo status_ = MailInfo::Available;
    std::unique_ptr<Sending> sending_;
};

}  // namespace sendmail
