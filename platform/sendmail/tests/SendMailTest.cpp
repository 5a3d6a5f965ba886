/*
 * Drives the mail component against a real SMTP server on loopback and checks both what it reports
 * and what the server received. The fixture's handler appends each OnMailInfo call to `events`; a
 * test sets the mail, starts it with SetAction and runs the event loop until a wanted state
 * appears there. Since reports arrive from the loop, nothing is recorded unless the loop runs. The
 * tests cover delivery, line breaks in the fields, refusals, timeouts, a responsive loop and
 * destruction during a sending; the last test checks the local host name and address without a
 * server.
 */
#include "platform/sendmail/SendMail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/testing/OutsideTool.h"
#include "platform/win/EventLoop.h"
#include "platform/win/Windows.h"
#include "platform/sendmail/testing/SmtpServer.h"
#include "platform/win/testing/TestApplication.h"

namespace sendmail {

// Lets failed checks print a state by name. It stands in the enum's own namespace so that the test
// library finds it by argument lookup. The names are indexed by the enum's value, so they must
// keep the order of MailInfo: SocketError is 6 and takes the seventh name.
std::ostream& operator<<(std::ostream& out, MailInfo info) {
    static const char* const kNames[] = {"Available",   "Connecting",        "ServerConnected",
                                         "SendingMessage", "AttachmentName", "ServerDisconnected",
                                         "SocketError", "ReadError",         "WriteError",
                                         "ProtocolError"};
    return out << kNames[static_cast<int>(info)];
}

}  // namespace sendmail

using sendmail::MailAction;
using sendmail::MailInfo;
using sendmail::TSendMail;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using sendmailtest::AiosmtpdInstalled;
using sendmailtest::ReceivedMail;
using sendmailtest::SmtpServer;
using sendmailtest::UnusedTcpPort;

namespace {

// The longest wait for one step of a test. It is shorter than the component's default transfer
// timeout of 60 seconds, so a sending that hangs fails the test first.
constexpr int kMailLimitMs = 20000;

// One OnMailInfo call, with the Status the component showed during it.
struct Event {
    MailInfo info;
    std::string addinfo;
    // Taken inside the handler, since Status with the closing Available tells how the sending
    // ended and may differ from `info`.
    MailInfo status;
};

// Holds one component and the record of its reports. Both live as long as the test, so a test that
// sends more than once has to clear `events` in between.
class SendMailTest : public ::testing::Test {
protected:
    void SetUp() override {
        wintest::EnsureQtApplication();
        if (!AiosmtpdInstalled()) {
            rtl::testing::MissingTool("python3-aiosmtpd");
            // Under CI=true the test has failed; the body stays out either way.
            if (!IsSkipped()) GTEST_FAIL() << "the mail tests need their SMTP server";
            // `mail` stays null on this path; the test's body does not run, and TearDown's reset
            // does nothing on a null pointer.
            return;
        }
        mail = std::make_unique<TSendMail>(nullptr);
        // The handler runs on the thread that runs the loop, the same one that reads `events`, so
        // the vector needs no lock.
        mail->OnMailInfo = [this](rtl::TObject* sender, MailInfo info, const std::string& addinfo) {
            EXPECT_EQ(sender, mail.get());
            events.push_back({info, addinfo, mail->Status()});
        };
    }
    // Runs after a failed ASSERT too, possibly with a sending under way. Resetting `mail` here
    // breaks that off while `events`, which the handler writes to, still exists. The clock goes
    // back to the system's because a test may have fixed it.
    void TearDown() override {
        mail.reset();
        rtl::UseSystemClock();
    }

    // The alarm mail as the console sets it, to `port` of loopback.
    void SetAlarmMail(uint16_t port) {
        mail->SetSubject("ATTACK ACTIVE! On RADIUS Server");
        mail->SetTO_Name("operator@example.com");
        mail->SetTO_Address("operator@example.com");
        mail->SetSMTP_Server("127.0.0.1");
        mail->SetSMTP_Port(port);
        mail->SetFROM_Name("radius@example.com");
        mail->SetFROM_Address("radius@example.com");
        // The component keeps its lines from one sending to the next, so they are emptied here; a
        // test adds its own lines after this call.
        mail->MailText().Clear();
    }

    // Starts the alarm mail to a server started with --hold and runs the loop
    // until its text is on its way; the server then holds its reply.
    bool SendUntilTheServerHoldsIt(const SmtpServer& server) {
        SetAlarmMail(server.Port());
        mail->MailText().Add("Attack active on your RADIUS Server!");
        mail->SetAction(MailAction::Send_Mail);
        return wintest::RunUntil([this] { return Reached(MailInfo::SendingMessage); }, kMailLimitMs);
    }

    // Looks at the last report alone, because Available closes each sending, whether it succeeded
    // or failed.
    bool Ended() const { return !events.empty() && events.back().info == MailInfo::Available; }
    // Searches the whole record, so it stays true after later states have followed.
    bool Reached(MailInfo info) const {
        return std::any_of(events.begin(), events.end(), [info](const Event& e) { return e.info == info; });
    }
    // Reduces the record to its states, so that a test can compare the complete sequence and
    // notice a missing, extra or misplaced report.
    std::vector<MailInfo> Infos() const {
        std::vector<MailInfo> infos;
        for (const Event& e : events) infos.push_back(e.info);
        return infos;
    }

    std::unique_ptr<TSendMail> mail;
    std::vector<Event> events;
};

TEST_F(SendMailTest, AMailArrivesWithItsSubjectAddressesDateAndLines) {
    SmtpServer server({});
    // A fixed clock makes the Date header predictable: 1 January 2027 is a Friday, which the
    // header check below expects.
    rtl::SetNow(rtl::EncodeDate(2027, 1, 1) + rtl::EncodeTime(10, 39, 21, 0));
    SetAlarmMail(server.Port());
    mail->SetFROM_Name("Ostrel RADIUS");
    mail->SetTO_Name("The Operator");
    for (const char* line : {"Attack active on your RADIUS Server! vm 10.0.0.1", ".hidden starts with a dot", ".",
                             "..", "Time: 1/1/27 10:39:21 AM"})
        mail->MailText().Add(line);

    mail->SetAction(MailAction::Send_Mail);
    // Checked before the loop has run: the status changes within SetAction itself, while Action
    // reads None even straight after Send_Mail was set.
    EXPECT_EQ(mail->Status(), MailInfo::Connecting);
    EXPECT_EQ(mail->Action(), MailAction::None);
    ASSERT_TRUE(wintest::RunUntil([this] { return Ended(); }, kMailLimitMs));

    EXPECT_THAT(Infos(), ElementsAre(MailInfo::Connecting, MailInfo::ServerConnected, MailInfo::SendingMessage,
                                     MailInfo::ServerDisconnected, MailInfo::Available));
    EXPECT_EQ(events[1].addinfo, "127.0.0.1");
    EXPECT_EQ(mail->Status(), MailInfo::Available);

    const std::vector<ReceivedMail> mails = server.Mails();
    // Fatal on failure, because the checks below index the first mail.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].helo, TSendMail::LocalHostName());
    EXPECT_EQ(mails[0].from, "radius@example.com");
    EXPECT_THAT(mails[0].to, ElementsAre("operator@example.com"));
    const std::vector<std::string> headers = mails[0].HeaderLines();
    // Compared up to the blank after the seconds, as the zone that follows depends on the machine.
    EXPECT_THAT(headers, testing::Contains(testing::StartsWith("Date: Fri, 01 Jan 2027 10:39:21 ")));
    EXPECT_THAT(headers, testing::Contains("From: \"Ostrel RADIUS\" <radius@example.com>"));
    EXPECT_THAT(headers, testing::Contains("To: \"The Operator\" <operator@example.com>"));
    EXPECT_THAT(headers, testing::Contains("Subject: ATTACK ACTIVE! On RADIUS Server"));
    // The server undoes the dot-stuffing: lines that start with a dot arrive
    // as written, and the lone dot did not end the message early.
    EXPECT_EQ(mails[0].Body(),
              "Attack active on your RADIUS Server! vm 10.0.0.1\r\n.hidden starts with a dot\r\n.\r\n..\r\n"
              "Time: 1/1/27 10:39:21 AM\r\n");
}

TEST_F(SendMailTest, LineBreaksInNamesSubjectAndLinesAddNoHeaderAndEndNoMessage) {
    SmtpServer server({});
    SetAlarmMail(server.Port());
    // Each control character becomes one blank, so CR LF leaves two: the header expected below is
    // "Alarm", two blanks, then "Bcc:" as plain subject text.
    mail->SetSubject("Alarm\r\nBcc: victim@example.com");
    // The quote and the backslash must come out escaped inside the quoted name, and the two CR LF
    // pairs become four blanks, so the name neither closes its quotes nor ends the headers.
    mail->SetTO_Name("Op\"er\\ator\r\n\r\nInjected body");
    mail->SetFROM_Name("Server\nX-Injected: yes");
    // In the body a line break is kept as one. CR LF, a lone CR and a lone LF each turn into CR
    // LF, so this single entry arrives as five lines, the lone dot among them, and the SMTP
    // commands in it are mere text.
    mail->MailText().Add("User alice\r\n.\r\nMAIL FROM:<spam@example.com>\rRCPT TO:<victim@example.com>\nDATA");
    mail->MailText().Add("The Error Threshold has been reached.");

    mail->SetAction(MailAction::Send_Mail);
    ASSERT_TRUE(wintest::RunUntil([this] { return Ended(); }, kMailLimitMs));

    EXPECT_EQ(mail->Status(), MailInfo::Available);
    const std::vector<ReceivedMail> mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    // The envelope still has one recipient, so the RCPT TO line in the body was not taken as a
    // command.
    EXPECT_THAT(mails[0].to, ElementsAre("operator@example.com"));
    const std::vector<std::string> headers = mails[0].HeaderLines();
    EXPECT_THAT(headers, testing::Contains("Subject: Alarm  Bcc: victim@example.com"));
    EXPECT_THAT(headers, testing::Contains("To: \"Op\\\"er\\\\ator    Injected body\" <operator@example.com>"));
    EXPECT_THAT(headers, testing::Contains("From: \"Server X-Injected: yes\" <radius@example.com>"));
    EXPECT_THAT(headers, testing::Each(Not(testing::StartsWith("Bcc:"))));
    EXPECT_THAT(headers, testing::Each(Not(testing::StartsWith("X-Injected:"))));
    EXPECT_EQ(mails[0].Body(),
              "User alice\r\n.\r\nMAIL FROM:<spam@example.com>\r\nRCPT TO:<victim@example.com>\r\nDATA\r\n"
              "The Error Threshold has been reached.\r\n");
}

// Runs each kind of failure through the same component in turn, which also shows that a failed
// sending leaves it ready for the next.
TEST_F(SendMailTest, AFailedSendingReportsItsErrorAndEndsWithThatStatus) {
    struct Case {
        const char* name;
        std::vector<std::string> serverOptions;  // no server at all when it holds "none"
        MailInfo failure;
        std::vector<MailInfo> infos;
    };
    // The sequences show how far each sending got. A refused recipient ends it before
    // SendingMessage, a refused message after it. With nothing listening there was no connection,
    // so ServerDisconnected is not reported either.
    const std::vector<Case> cases = {
        {"recipient refused",
         {"--refuse", "rcpt"},
         MailInfo::ProtocolError,
         {MailInfo::Connecting, MailInfo::ServerConnected, MailInfo::ProtocolError, MailInfo::ServerDisconnected,
          MailInfo::Available}},
        {"message refused",
         {"--refuse", "data"},
         MailInfo::ProtocolError,
         {MailInfo::Connecting, MailInfo::ServerConnected, MailInfo::SendingMessage, MailInfo::ProtocolError,
          MailInfo::ServerDisconnected, MailInfo::Available}},
        {"nothing listening", {"none"}, MailInfo::SocketError,
         {MailInfo::Connecting, MailInfo::SocketError, MailInfo::Available}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool noServer = c.serverOptions == std::vector<std::string>{"none"};
        std::unique_ptr<SmtpServer> server = noServer ? nullptr : std::make_unique<SmtpServer>(c.serverOptions);
        // Without this the Available of the previous case would satisfy Ended at once, before the
        // new sending had reported anything.
        events.clear();
        SetAlarmMail(noServer ? UnusedTcpPort() : server->Port());
        mail->MailText().Add("Attack active on your RADIUS Server!");

        mail->SetAction(MailAction::Send_Mail);
        ASSERT_TRUE(wintest::RunUntil([this] { return Ended(); }, kMailLimitMs));

        EXPECT_EQ(Infos(), c.infos);
        const auto failure = std::find_if(events.begin(), events.end(), [&](const Event& e) { return e.info == c.failure; });
        ASSERT_NE(failure, events.end());
        // An error has to come with its reason in `addinfo`.
        EXPECT_FALSE(failure->addinfo.empty());
        // The closing report is Available, yet Status must already hold the error when the handler
        // sees it.
        EXPECT_EQ(events.back().status, c.failure);
        EXPECT_EQ(mail->Status(), c.failure);
        if (server) {
            EXPECT_TRUE(server->Mails().empty());
        }
    }
}

TEST_F(SendMailTest, TimersKeepTickingWhileTheServerHoldsItsReply) {
    SmtpServer server({"--hold"});
    ASSERT_TRUE(SendUntilTheServerHoldsIt(server));

    int ticks = 0;
    // With no window, SetTimer returns the id that KillTimer needs below. The callback counts in a
    // local variable by reference, so the timer must be stopped before this test returns.
    const win::UINT timer = win::SetTimer(nullptr, 0, 10, [&ticks](win::HWND, win::UINT, win::UINT, win::DWORD) { ++ticks; });
    // The server holds its reply to the message: the loop goes on meanwhile.
    win::RunNestedLoop([&ticks] { return ticks >= 5; });
    win::KillTimer(nullptr, timer);
    EXPECT_FALSE(Ended());
    EXPECT_EQ(mail->Status(), MailInfo::SendingMessage);
    // A second Send_Mail while the first is on its way is not taken.
    mail->SetAction(MailAction::Send_Mail);

    server.Release();
    ASSERT_TRUE(wintest::RunUntil([this] { return Ended(); }, kMailLimitMs));
    EXPECT_EQ(mail->Status(), MailInfo::Available);
    // The condition is never true, so this runs the loop for the full 300 ms, giving a second
    // mail, had one been started, time to show in the counts below.
    wintest::RunUntil([] { return false; }, 300);
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const Event& e) { return e.info == MailInfo::Available; }), 1);
    EXPECT_EQ(server.Mails().size(), 1u);
}

// A server that takes the connection but never greets, and one that holds its
// reply to the message: the sending gives up once its time is up (shortened
// here) instead of holding the component for minutes.
TEST_F(SendMailTest, AServerThatNeverAnswersEndsTheSendingOnceItsTimeIsUp) {
    const int silent = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(silent, 4), 0);  // the system takes connections; nobody greets
    // The bind asked for port 0, so the port the system chose is read back into `address`; the
    // table below takes it from there.
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    SmtpServer holding({"--hold"});
    // Each case lets one limit strike. The silent server gets a 30 second transfer time, longer
    // than the test waits, so the 1 second connect timeout must end it. The holding server has
    // greeted, and its 800 ms transfer time runs out before the 1 second allowed for a reply.
    const struct {
        const char* name;
        uint16_t port;
        std::chrono::milliseconds connect, transfer;
        std::vector<MailInfo> infos;
    } cases[] = {
        {"never greets", ntohs(address.sin_port), std::chrono::seconds(1), std::chrono::seconds(30),
         {MailInfo::Connecting, MailInfo::SocketError, MailInfo::Available}},
        {"holds its reply", holding.Port(), std::chrono::seconds(1), std::chrono::milliseconds(800),
         {MailInfo::Connecting, MailInfo::ServerConnected, MailInfo::SendingMessage, MailInfo::SocketError,
          MailInfo::ServerDisconnected, MailInfo::Available}},
    };
    // Bounds on the defaults themselves, which SetTimeouts leaves alone: long enough for a slow
    // server, short enough not to hold up the next mail for minutes.
    EXPECT_GE(TSendMail::kConnectTimeout, std::chrono::seconds(10));
    EXPECT_LE(TSendMail::kTransferTimeout, std::chrono::seconds(90));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        SetAlarmMail(c.port);
        mail->MailText().Add("Attack active on your RADIUS Server!");
        mail->SetTimeouts(c.connect, c.transfer);
        mail->SetAction(MailAction::Send_Mail);
        // Busy is true as soon as SetAction returns, before the loop has delivered any report, and
        // false again once Available has arrived.
        EXPECT_TRUE(mail->Busy());
        ASSERT_TRUE(wintest::RunUntil([this] { return Ended(); }, kMailLimitMs));
        EXPECT_FALSE(mail->Busy());
        EXPECT_EQ(Infos(), c.infos);
        EXPECT_EQ(mail->Status(), MailInfo::SocketError);
    }
    close(silent);
}

TEST_F(SendMailTest, DestroyingTheComponentBreaksTheSendingOffSilently) {
    SmtpServer server({"--hold"});
    ASSERT_TRUE(SendUntilTheServerHoldsIt(server));
    // The number of reports before the destruction; `events` belongs to the fixture and outlives
    // the component, so a late report would raise it.
    const size_t reported = events.size();

    mail.reset();
    // The server may answer now that the component is gone; the loop then runs for 300 ms, so that
    // anything still on its way could arrive.
    server.Release();
    wintest::RunUntil([] { return false; }, 300);
    EXPECT_EQ(events.size(), reported);
}

// A plain test without the fixture, as these two static functions need neither a server nor the
// event loop.
TEST(SendMailLocalTest, LocalHostNameAndAddressAreThisComputers) {
    utsname system{};
    uname(&system);
    EXPECT_EQ(TSendMail::LocalHostName(), system.nodename);
    in_addr parsed{};
    // inet_pton returns 1 for a valid dotted IPv4 address and 0 for an empty string, so a computer
    // that gives no address fails here. The form is checked, not which address it is.
    EXPECT_EQ(inet_pton(AF_INET, TSendMail::LocalIPAddress().c_str(), &parsed), 1) << TSendMail::LocalIPAddress();
}

}  // namespace
