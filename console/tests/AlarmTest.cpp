// The attack alarm from end to end: the main window listening on loopback in
// the test's own network, wrong passwords sent over UDP until the attack
// check raises the alarm, and a real SMTP server of the test receiving the
// alarm mail.
#include <chrono>
#include <memory>
#include <thread>

#include "console/Statunit.h"
#include "console/tests/ConsoleTest.h"
#include "console/tests/DialogDriver.h"
#include "engine/testing/RadiusPacket.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/testing/OutsideTool.h"
#include "platform/sendmail/SendMail.h"
#include "platform/sendmail/testing/SmtpServer.h"
#include "platform/win/testing/TestApplication.h"

namespace consoletest {
namespace {

using namespace std::string_literals;
using radtest::Bytes;

constexpr const char* kSecret = "s3cret";
constexpr int kMailLimitMs = 20000;
const std::string kSneakyUser = "eve\r\n.\r\nBcc: victim@example.org";

bool PageOpen() { return console::StatusFrm != nullptr && console::StatusFrm->Modal(); }

// A folder with one NAS on loopback, the users alice, bob and the sneaky one
// (each with the password "pw"; alice's wrong ones raise the alarm, bob logs
// on meanwhile), the attack check at 3 errors a minute, and the
// alarm mail going to the test's SMTP server.
class AlarmTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        ASSERT_TRUE(InOwnNetwork());
        if (!sendmailtest::AiosmtpdInstalled()) {
            rtl::testing::MissingTool("python3-aiosmtpd");
            if (!IsSkipped()) GTEST_FAIL() << "the alarm tests need their SMTP server";
            return;
        }
        radiusPort = FreeUdpPort();
        WriteSetting("UDP", "UDPPort", std::to_string(radiusPort));
        WriteSetting("ATTACK", "Threshold", "3");
        WriteSetting("ATTACK", "Check Period", "1");
        AddRows("db", "NAS.DB", {{{"NASIPAddress", "127.0.0.1"s}, {"Secret", std::string(kSecret)}, {"NASVendorID", "0"s}}});
        for (const std::string& user : {"alice"s, "bob"s, kSneakyUser}) {
            AddRows("db", "LOGONAME.DB", {{{"LOGONNAME", user}}});
            AddRows("db", "ATTUSEDB.DB",
                    {{{"LOGONNAME", user}, {"ATTID", int64_t{2}}, {"ATTValue", "pw"s}, {"ATTRequired", int64_t{1}}}});
        }
        client = BindUdp(0);
    }
    void TearDown() override {
        win::ProcessMessages();
        rtl::UseSystemClock();
        console::AttackActive = false;
        if (client >= 0) CloseUdp(client);
        ConsoleTest::TearDown();
    }

    void SetMailSettings(const std::string& server, uint16_t port, const std::string& to) {
        WriteSetting("SMTP", "Server", server);
        WriteSetting("SMTP", "Port", std::to_string(port));
        WriteSetting("SMTP", "AttactMailTo", to);
        WriteSetting("SMTP", "ReturnPath", "radius@example.org");
    }

    Bytes Request(const std::string& user, const std::string& password) {
        radtest::TRequestBuilder builder(1, ++identifier_);
        builder.AddText(1, user).AddUserPassword(password, kSecret);
        return builder.Build();
    }
    void Send(const Bytes& datagram) { SendUdp(client, radiusPort, datagram); }
    // Lets the window handle what arrived; answers the reply, if one came.
    Bytes Exchange(const Bytes& datagram) {
        Send(datagram);
        Bytes reply;
        for (int i = 0; i < 500; ++i) {
            win::ProcessMessages();
            if (ReceiveUdp(client, reply)) return reply;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return {};
    }
    // A step that sends a request and waits for its answer, as a NAS would
    // while the window shows the page or sends the mail.
    void ThenAnswered(DialogDriver& driver, const std::string& user, const std::string& password, uint8_t code) {
        auto sent = std::make_shared<uint8_t>(0);
        driver.Then([=, this] {
            Bytes request = Request(user, password);
            *sent = request[1];
            Send(request);
            return true;
        });
        // Replies to the requests before it (the one that raised the alarm,
        // say) may come first.
        driver.Then([=, this] {
            Bytes reply;
            while (ReceiveUdp(client, reply))
                if (reply[1] == *sent) {
                    EXPECT_EQ(reply[0], code) << user << ": " << radtest::FindText(reply, 18);
                    ++answeredMeanwhile;
                    return true;
                }
            return false;
        });
    }

    // Four wrong passwords a minute ago, which the attack check saw then, and
    // a fifth now: the check finds the source over the threshold. The steps
    // queued on `driver` run while the page (if it opens) is shown.
    void RaiseAlarm(const std::string& user) {
        rtl::SetNow(rtl::Now() - 61.0 / (24 * 60 * 60));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Exchange(Request(user, "wrong")).at(0), 3);
        rtl::UseSystemClock();
        Exchange(Request(user, "wrong"));
    }
    // Runs until the mail component has ended its sending.
    bool MailEnded() {
        return wintest::RunUntil([this] { return HasLine("Email: Connection Closed") || HasLine(kNotSuccessful); },
                                 kMailLimitMs);
    }
    int AlarmLineCount() {
        std::vector<std::string> lines = Lines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), "Attempting to Send Attack Notification by Email"));
    }

    static constexpr const char* kNotSuccessful = "Email: Sending of message was NOT succesful!";
    uint16_t radiusPort = 0;
    int client = -1;
    int answeredMeanwhile = 0;

private:
    uint8_t identifier_ = 0;
};

TEST_F(AlarmTest, OneMailPerEpisodeWithTheSubjectAddressesAndThreeLinesWhileRequestsAreStillAnswered) {
    sendmailtest::SmtpServer server({"--hold"});
    SetMailSettings("127.0.0.1", server.Port(), "ops@example.org");
    console::TMgrForm& w = Start();
    DialogDriver driver;
    // The server holds the mail's text: the window answers meanwhile.
    driver.Then([] { return PageOpen(); });
    ThenAnswered(driver, "bob", "pw", 2);
    // A second alarm before OK: no mail, no page, no line.
    ThenAnswered(driver, "alice", "wrong", 3);
    driver.Then([&] {
        server.Release();
        return true;
    });
    driver.Then([&] { return server.Mails().size() == 1 && HasLine("Email: Connection Closed"); });
    ThenAnswered(driver, "bob", "pw", 2);
    driver.Then([&] {
        EXPECT_TRUE(console::StatusFrm->AttackLED->Checked());
        EXPECT_TRUE(console::StatusFrm->Timer1->Enabled());
        console::StatusFrm->OKBtn->Click();
        return true;
    });
    RaiseAlarm("alice");
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(answeredMeanwhile, 3);
    EXPECT_FALSE(console::AttackActive);
    EXPECT_EQ(console::StatusFrm, nullptr);

    std::vector<sendmailtest::ReceivedMail> mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    const sendmailtest::ReceivedMail& mail = mails[0];
    EXPECT_EQ(mail.from, "radius@example.org");
    EXPECT_EQ(mail.to, std::vector<std::string>{"ops@example.org"});
    const std::vector<std::string> headers = mail.HeaderLines();
    EXPECT_NE(std::find(headers.begin(), headers.end(), "Subject: ATTACK ACTIVE! On RADIUS Server"), headers.end());
    const std::string first = "Attack active on your RADIUS Server! " + sendmail::TSendMail::LocalHostName() + " " +
                              sendmail::TSendMail::LocalIPAddress();
    const std::string second = "The Error Threshold has been reached. User alice";
    const std::string body = mail.Body();
    EXPECT_EQ(body.rfind(first + "\r\n" + second + "\r\nTime: ", 0), 0u) << body;
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 3);
    EXPECT_TRUE(HasLinesInOrder({first, second}));
    EXPECT_TRUE(HasLinesInOrder({"Attempting to Send Attack Notification by Email", "Email: Connected to 127.0.0.1",
                                 "Email: Sending Message", "Email: Connection Closed"}));
    EXPECT_FALSE(HasLine(kNotSuccessful));
    EXPECT_EQ(AlarmLineCount(), 1);

    // After OK the next alarm mails again.
    DialogDriver again;
    again.Then([&] { return PageOpen() && server.Mails().size() == 2; });
    again.Then([] {
        console::StatusFrm->OKBtn->Click();
        return true;
    });
    server.Release();
    w.RadAuthenticateAttackAlarm();
    EXPECT_TRUE(again.Done());
    EXPECT_EQ(AlarmLineCount(), 2);
}

// An alarm after OK while the last alarm's mail is still on its way (the
// server holds it): its mail cannot be started, and the log says so rather
// than that it is being sent.
TEST_F(AlarmTest, AnAlarmWhileTheLastMailIsStillOnItsWaySaysItsMailIsNotSent) {
    sendmailtest::SmtpServer server({"--hold"});
    SetMailSettings("127.0.0.1", server.Port(), "ops@example.org");
    console::TMgrForm& w = Start();
    for (int alarm = 0; alarm < 2; ++alarm) {
        DialogDriver driver;
        driver.Then([] { return PageOpen(); });
        driver.Then([] {
            console::StatusFrm->OKBtn->Click();
            return true;
        });
        w.RadAuthenticateAttackAlarm();
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_EQ(AlarmLineCount(), 1);
    EXPECT_TRUE(HasLine("Email: Attack Notification not sent, the previous message is still being sent"));
    server.Release();
    EXPECT_TRUE(MailEnded());
    EXPECT_EQ(server.Mails().size(), 1u);
}

TEST_F(AlarmTest, AUserNameWithLineBreaksADotAndAHeaderArrivesAsOneHarmlessLine) {
    sendmailtest::SmtpServer server({});
    SetMailSettings("127.0.0.1", server.Port(), "ops@example.org");
    Start();
    DialogDriver driver;
    driver.Then([&] { return PageOpen() && server.Mails().size() == 1 && HasLine("Email: Connection Closed"); });
    driver.Then([] {
        console::StatusFrm->OKBtn->Click();
        return true;
    });
    RaiseAlarm(kSneakyUser);
    EXPECT_TRUE(driver.Done());
    std::vector<sendmailtest::ReceivedMail> mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, std::vector<std::string>{"ops@example.org"});
    const std::string harmless = "The Error Threshold has been reached. User eve??.??Bcc: victim@example.org";
    const std::string body = mails[0].Body();
    EXPECT_NE(body.find("\r\n" + harmless + "\r\nTime: "), std::string::npos) << body;
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 3);
    for (const std::string& header : mails[0].HeaderLines()) EXPECT_EQ(header.rfind("Bcc", 0), std::string::npos);
    EXPECT_TRUE(HasLine(harmless));
}

TEST_F(AlarmTest, WithoutAServerOrARecipientTheAlarmStaysPendingUntilThePageIsOpenedAndOk) {
    sendmailtest::SmtpServer server({});
    struct Case {
        const char* what;
        std::string server;
        std::string to;
    };
    for (const Case& c : {Case{"no server", "", "ops@example.org"}, Case{"no recipient", "127.0.0.1", ""}}) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        SetMailSettings(c.server, server.Port(), c.to);
        console::TMgrForm& w = Start();
        const size_t linesBefore = Lines().size();
        w.RadAuthenticate->LastUser = "alice";
        w.RadAuthenticateAttackAlarm();
        EXPECT_TRUE(console::AttackActive);
        EXPECT_EQ(console::StatusFrm, nullptr);
        EXPECT_EQ(Lines().size(), linesBefore);
        // The operator opens the page: the light blinks; OK ends the episode.
        DialogDriver driver;
        driver.Then([] {
            if (!PageOpen()) return false;
            EXPECT_TRUE(console::StatusFrm->AttackLED->Checked());
            EXPECT_TRUE(console::StatusFrm->Timer1->Enabled());
            console::StatusFrm->OKBtn->Click();
            return true;
        });
        w.StatPage1Click(w.StatPage1);
        EXPECT_FALSE(console::AttackActive);
        EXPECT_TRUE(server.Mails().empty());
    }
}

TEST_F(AlarmTest, AServerThatRefusesTheRecipientGivesTheNotSuccessfulLine) {
    sendmailtest::SmtpServer server({"--refuse", "rcpt"});
    SetMailSettings("127.0.0.1", server.Port(), "ops@example.org");
    console::TMgrForm& w = Start();
    DialogDriver driver;
    driver.Then([&] { return PageOpen() && HasLine(kNotSuccessful); });
    driver.Then([] {
        console::StatusFrm->OKBtn->Click();
        return true;
    });
    w.RadAuthenticate->LastUser = "alice";
    w.RadAuthenticateAttackAlarm();
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(server.Mails().empty());
    EXPECT_TRUE(HasLine("Attempting to Send Attack Notification by Email"));
    EXPECT_EQ(vcl::Screen().Cursor(), vcl::crDefault);
}

}  // namespace
}  // namespace consoletest
