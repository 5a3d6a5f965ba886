/*
 * Drives TSockets over loopback sockets and through window messages sent straight to its window.
 * The fixture collects message boxes in `boxes` and, after RecordReports, errors and traces in
 * `reports`; without that handler a reported socket error ends the test program. A typical test
 * starts the listener, sends from a client socket and runs the event loop with RunUntil until the
 * handler has seen the data. Tests that check for errors alone clear `reports` after listening,
 * because SListen leaves its traces there.
 */
#include "transport/Sockets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/testing/TestApplication.h"
#include "platform/rtl/testing/FreePort.h"

using transport::kNoSocket;
using transport::TSocket;
using transport::TSockets;

namespace {

// One call of OnErrorOccurred. Error 0 is a trace of SListen and other values are socket error
// codes.
struct Report {
    int error;
    std::string msg;
    // Lets whole vectors of reports be compared, so a missing, extra or misplaced report fails the
    // test.
    bool operator==(const Report&) const = default;
};

// GoogleTest finds this operator and prints readable reports when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Report& r) { return out << r.error << " \"" << r.msg << '"'; }

struct Box {
    std::string text, caption;
    win::UINT type;
};

// Takes the port in host byte order and stores it in network order.
winsock::sockaddr_in Loopback(uint16_t port) {
    winsock::sockaddr_in a{};
    a.sin_family = winsock::AF_INET;
    a.sin_port = winsock::htons(port);
    a.sin_addr.s_addr = winsock::inet_addr("127.0.0.1");
    return a;
}

const winsock::sockaddr* AsAddress(const winsock::sockaddr_in& a) {
    return reinterpret_cast<const winsock::sockaddr*>(&a);
}

// Gives each test a fresh component without handlers. A test that expects socket errors must call
// RecordReports first.
class SocketsTest : public ::testing::Test {
protected:
    void SetUp() override {
        wintest::EnsureQtApplication();
        winsock::WSADATA data{};
        // This extra count keeps Winsock running for the client sockets after the component's
        // destructor has called WSACleanup.
        winsock::WSAStartup(winsock::MAKEWORD(1, 1), &data);  // the test's own client sockets
        // In place before the component is made, so its boxes are recorded and answered at once
        // and do not wait for a click.
        previousBox_ = win::SetMessageBoxHandler([this](win::HWND, const std::string& text,
                                                        const std::string& caption, win::UINT type) {
            boxes.push_back({text, caption, type});
            return win::IDOK;
        });
        sockets = std::make_unique<TSockets>(nullptr);
    }
    void TearDown() override {
        // The component goes first, while boxes are still caught. The messages left in the queue
        // are then handled before the old box handler returns.
        sockets.reset();
        win::ProcessMessages();
        win::SetMessageBoxHandler(previousBox_);
        winsock::WSACleanup();
        // The blocking-timeout test sets the clock, and later tests must not inherit it.
        rtl::UseSystemClock();
    }

    // A UDP port of the loopback address that nothing holds.
    uint16_t FreePort() { return rtl::testing::FreeUdpPort(); }

    // Serves only the fixture's own component, as the sender check shows. A second TSockets in a
    // test stays without a handler.
    void RecordReports() {
        sockets->OnErrorOccurred = [this](rtl::TObject* sender, int16_t error, const std::string& msg) {
            EXPECT_EQ(sender, sockets.get());
            reports.push_back({error, msg});
        };
    }

    // A UDP datagram listener on a free port, reporting into `reports`.
    uint16_t StartUdpListener() {
        const uint16_t port = FreePort();
        sockets->SetPort(rtl::IntToStr(port));
        // 17 is the protocol number of UDP. It only fills ProtoEntry; the socket type on the next
        // line is what makes this a datagram socket.
        sockets->SetProtocol(17);
        sockets->SetSocketType(2);
        sockets->SListen();
        return port;
    }

    // A client socket bound to a free port, not blocking.
    winsock::SOCKET Client(uint16_t& port) {
        port = FreePort();
        const winsock::SOCKET s = winsock::socket(winsock::AF_INET, winsock::SOCK_DGRAM, 0);
        const winsock::sockaddr_in a = Loopback(port);
        // Binding to a known port lets a test compare it with the sender port the component
        // reports.
        EXPECT_EQ(winsock::bind(s, AsAddress(a), sizeof a), 0);
        // A non-blocking client can be polled inside RunUntil without stopping the event loop that
        // has to deliver the reply.
        uint32_t on = 1;
        winsock::ioctlsocket(s, winsock::FIONBIO, &on);
        return s;
    }

    void SendTo(winsock::SOCKET from, uint16_t port, const std::string& data) {
        const winsock::sockaddr_in to = Loopback(port);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(winsock::sendto(from, data.data(), static_cast<int>(data.size()), 0, AsAddress(to), sizeof to),
                  static_cast<int>(data.size()));
    }

    std::unique_ptr<TSockets> sockets;
    // Filled only after RecordReports.
    std::vector<Report> reports;
    std::vector<Box> boxes;

private:
    win::MessageBoxHandler previousBox_;
};

}  // namespace

TEST_F(SocketsTest, ConstructionGivesTheDocumentedDefaults) {
    EXPECT_TRUE(sockets->NonBlocking());
    EXPECT_EQ(sockets->Timeout(), 30);
    EXPECT_EQ(sockets->CurrentSocket, kNoSocket);
    EXPECT_EQ(sockets->ListenSocket(), kNoSocket);
    // The default is a stream socket, so a datagram test has to set the type itself.
    EXPECT_EQ(sockets->SocketType(), 1);
    EXPECT_EQ(sockets->Protocol(), 0);
    EXPECT_TRUE(win::IsWindow(sockets->WindowHandle()));
    // 300 digits go in and the setter keeps the first 255.
    sockets->SetPort(std::string(300, '1'));
    EXPECT_EQ(sockets->Port().size(), 255u);
}

TEST_F(SocketsTest, EmptyPortShowsNoPortSpecifiedAndMakesNoSocket) {
    RecordReports();
    sockets->SListen();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No Port Specified");
    EXPECT_EQ(boxes[0].caption, "WINSOCK ERROR");
    EXPECT_EQ(boxes[0].type, win::MB_OKCANCEL);
    EXPECT_EQ(sockets->ListenSocket(), kNoSocket);
    // No trace either, which shows that SListen returned before its first step.
    EXPECT_TRUE(reports.empty());
}

TEST_F(SocketsTest, DatagramListenTracesEachStepInOrder) {
    RecordReports();
    const uint16_t port = StartUdpListener();
    // Datagram sockets skip the listen call, so bind is the last step traced.
    EXPECT_EQ(reports, (std::vector<Report>{
                           {0, "Calling Winsock function \"getprotobynumber\""},
                           {0, "Calling Winsock function \"htons\" with Port " + rtl::IntToStr(port)},
                           {0, "Calling Winsock function \"socket\""},
                           {0, "Calling Winsock function \"bind\""},
                       }));
    ASSERT_NE(sockets->ProtoEntry(), nullptr);
    EXPECT_STREQ(sockets->ProtoEntry()->p_name, "udp");
    EXPECT_NE(sockets->ListenSocket(), kNoSocket);
    // 0 would mean a cancelled listener, not a running one.
    EXPECT_NE(sockets->ListenSocket(), 0);
}

TEST_F(SocketsTest, UnknownProtocolIsReportedAndListeningGoesOn) {
    RecordReports();
    sockets->SetPort(rtl::IntToStr(FreePort()));
    sockets->SetProtocol(9999);
    sockets->SetSocketType(2);
    sockets->SListen();
    // At least three entries are needed before indexing: the lookup trace, the null-pointer trace
    // and the error itself.
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports[1], (Report{0, "getprotobynumber returned null pointer, not supposed too"}));
    EXPECT_EQ(reports[2], (Report{11004, "No Data"}));
    // Reaching bind proves that the failed lookup did not stop SListen.
    EXPECT_EQ(reports.back(), (Report{0, "Calling Winsock function \"bind\""}));
    EXPECT_EQ(sockets->ProtoEntry(), nullptr);
}

TEST_F(SocketsTest, PortThatIsNoNumberRaisesTheConversionError) {
    sockets->SetPort("radius");
    sockets->SetSocketType(2);
    EXPECT_THROW(sockets->SListen(), rtl::EConvertError);
    // The port is converted before the socket is created, so the handle is still the one from
    // construction.
    EXPECT_EQ(sockets->ListenSocket(), kNoSocket);
}

TEST_F(SocketsTest, PortHeldByAnotherSocketCannotBeBound) {
    const uint16_t port = StartUdpListener();
    TSockets second(nullptr);
    second.SetPort(rtl::IntToStr(port));
    second.SetSocketType(2);
    try {
        second.SListen();
        FAIL() << "bind succeeded";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to bind to port");
    }
    EXPECT_NE(second.ListenSocket(), kNoSocket);  // keeps the socket it made
    // Once the port is free, the same component starts and drops the old socket.
    sockets->CancelListen();
    // SListen begins with CancelListen, which closes the socket kept from the failed attempt
    // before a new one is bound.
    EXPECT_NO_THROW(second.SListen());
}

TEST_F(SocketsTest, ListeningAgainReleasesThePortOfTheFirstSocket) {
    const uint16_t first = StartUdpListener();
    // The same component moves to a new port and must let the first one go.
    StartUdpListener();  // a second SListen on another port
    TSockets other(nullptr);
    other.SetPort(rtl::IntToStr(first));
    other.SetSocketType(2);
    // This bind can only succeed if the first socket was really closed.
    EXPECT_NO_THROW(other.SListen());
}

TEST_F(SocketsTest, CancelListenTwiceDoesNoHarm) {
    RecordReports();
    const uint16_t port = StartUdpListener();
    // Drops the traces of listening, so whatever is recorded afterwards comes from CancelListen.
    reports.clear();
    sockets->CancelListen();
    EXPECT_EQ(sockets->ListenSocket(), 0);
    // The handle is 0 by now, so this call returns before touching Winsock and reports nothing.
    sockets->CancelListen();
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(boxes.empty());
    TSockets other(nullptr);  // the port is free
    other.SetPort(rtl::IntToStr(port));
    other.SetSocketType(2);
    EXPECT_NO_THROW(other.SListen());
}

TEST_F(SocketsTest, DatagramIsReceivedWithItsSenderAndAnsweredFromTheListeningPort) {
    const uint16_t serverPort = StartUdpListener();
    uint16_t clientPort = 0;
    const winsock::SOCKET client = Client(clientPort);
    std::string request;
    uint32_t peerAddress = 0;
    uint16_t peerPort = 0;
    sockets->OnDataAvailable = [&](rtl::TObject* sender, TSocket socket) {
        TSockets* listener = static_cast<TSockets*>(sender);
        // Without this SReceive answers -1 and reads nothing.
        listener->CurrentSocket = socket;
        char buffer[64];
        const int16_t n = listener->SReceive(socket, buffer, sizeof buffer, peerAddress, peerPort);
        ASSERT_GT(n, 0);
        request.assign(buffer, n);
        // SSend replaces length with the count sent, so it has to be a variable and is checked
        // afterwards.
        int16_t length = 5;
        EXPECT_EQ(listener->SSend(socket, "reply", length, peerAddress, peerPort), 5);
        EXPECT_EQ(length, 5);
    };
    SendTo(client, serverPort, "request");
    ASSERT_TRUE(wintest::RunUntil([&] { return !request.empty(); }));
    EXPECT_EQ(request, "request");
    EXPECT_EQ(peerAddress, 0x7F000001u);
    EXPECT_EQ(peerPort, clientPort);

    char reply[16];
    winsock::sockaddr_in from{};
    int fromLength = sizeof from;
    int n = -1;
    // recvfrom answers -1 while no reply is there, so it is repeated while the event loop runs.
    ASSERT_TRUE(wintest::RunUntil([&] {
        n = winsock::recvfrom(client, reply, sizeof reply, 0, reinterpret_cast<winsock::sockaddr*>(&from),
                              &fromLength);
        return n >= 0;
    }));
    EXPECT_EQ(std::string(reply, n), "reply");
    // The reply must leave from the port the request was sent to, so that the client can match the
    // two.
    EXPECT_EQ(winsock::ntohs(from.sin_port), serverPort);
}

TEST_F(SocketsTest, BurstIsReceivedCompletelyInOrderWithOneNotificationPerDatagram) {
    const uint16_t serverPort = StartUdpListener();
    uint16_t clientPort = 0;
    const winsock::SOCKET client = Client(clientPort);
    constexpr int Burst = 10000;
    std::vector<int> received;
    int notifications = 0;
    sockets->OnDataAvailable = [&](rtl::TObject*, TSocket socket) {
        ++notifications;
        sockets->CurrentSocket = socket;
        char buffer[16];
        uint32_t address = 0;
        uint16_t port = 0;
        // Exactly one datagram is read per notification. A notification lost along the way would
        // leave `received` short of Burst.
        const int16_t n = sockets->SReceive(socket, buffer, sizeof buffer, address, port);
        ASSERT_GT(n, 0);
        received.push_back(rtl::StrToInt(std::string(buffer, n)));
    };
    for (int i = 0; i < Burst; ++i) SendTo(client, serverPort, rtl::IntToStr(i));
    ASSERT_TRUE(wintest::RunUntil([&] { return received.size() == Burst; }, 20000)) << received.size();
    // Each datagram carries its own index, so a lost, doubled or swapped one shows at its
    // position.
    for (int i = 0; i < Burst; ++i) ASSERT_EQ(received[i], i);
    // Gives a surplus notification the chance to arrive before the count is checked.
    for (int round = 0; round < 10; ++round) win::ProcessMessages();
    EXPECT_EQ(notifications, Burst);
    EXPECT_EQ(win::QueuedMessageCount(), 0u);
}

TEST_F(SocketsTest, ReplyRefusedAfterItWasTakenIsReportedByTheNextReceiveAndNothingIsLost) {
    // The broadcast address, on sockets not allowed to broadcast, refuses
    // every datagram: what a plain send there meets.
    constexpr uint32_t kBroadcast = 0xFFFFFFFF;
    winsock::sockaddr_in broadcast = Loopback(9);
    broadcast.sin_addr.s_addr = winsock::htonl(kBroadcast);
    const winsock::SOCKET probe = winsock::socket(winsock::AF_INET, winsock::SOCK_DGRAM, 0);
    // A plain send is tried first to learn which error the platform gives, so the expected report
    // needs no fixed code.
    ASSERT_EQ(winsock::sendto(probe, "x", 1, 0, AsAddress(broadcast), sizeof broadcast), winsock::SOCKET_ERROR);
    const int refused = winsock::WSAGetLastError();

    RecordReports();
    const uint16_t serverPort = StartUdpListener();
    reports.clear();
    uint16_t clientPort = 0;
    const winsock::SOCKET client = Client(clientPort);
    std::vector<std::string> received;
    sockets->OnDataAvailable = [&](rtl::TObject*, TSocket socket) {
        sockets->CurrentSocket = socket;
        char buffer[16];
        uint32_t address = 0;
        uint16_t port = 0;
        const int16_t n = sockets->SReceive(socket, buffer, sizeof buffer, address, port);
        // The receive that reports the refused send brings no data, so it must not be counted as a
        // datagram.
        if (n <= 0) return;
        received.emplace_back(buffer, n);
        if (received.size() == 1) {
            // Another datagram waits, so both replies are held back; the
            // refused one answers as sent, as the others do.
            int16_t length = 4;
            EXPECT_EQ(sockets->SSend(socket, "lost", length, kBroadcast, 9), 4);
            length = 5;
            EXPECT_EQ(sockets->SSend(socket, "reply", length, address, port), 5);
            EXPECT_TRUE(reports.empty());
        }
        // Sent from inside the handler, so that a datagram follows the refused reply and shows
        // that receiving goes on.
        if (received.size() == 2) SendTo(client, serverPort, "third");
    };
    SendTo(client, serverPort, "first");
    SendTo(client, serverPort, "second");
    ASSERT_TRUE(wintest::RunUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (std::vector<std::string>{"first", "second", "third"}));
    // Exactly one report: the refused reply is told once, and the good reply adds none.
    EXPECT_EQ(reports, (std::vector<Report>{{refused, TSockets::SocketErrorText(refused)}}));
    char reply[16];
    // The first reply was addressed elsewhere, so the client's first datagram must be the second
    // reply.
    EXPECT_EQ(winsock::recvfrom(client, reply, sizeof reply, 0, nullptr, nullptr), 5);
    EXPECT_EQ(std::string(reply, 5), "reply");
}

TEST_F(SocketsTest, IdleListenerDoesNotWakeTheEventLoop) {
    StartUdpListener();
    EXPECT_LE(wintest::CountWakeUps(200), 3);  // the quitting timer's own, and none from the socket
}

TEST_F(SocketsTest, DatagramOverTheCapacityIsReportedAndTheNextOneStillArrives) {
    RecordReports();
    const uint16_t serverPort = StartUdpListener();
    reports.clear();
    uint16_t clientPort = 0;
    const winsock::SOCKET client = Client(clientPort);
    std::vector<int> results;
    std::string last;
    sockets->OnDataAvailable = [&](rtl::TObject*, TSocket socket) {
        sockets->CurrentSocket = socket;
        char buffer[8];
        uint32_t address = 0;
        uint16_t port = 0;
        // The capacity passed is 4 although the buffer holds 8, so a fifth byte is over the limit
        // but could not overrun the array.
        const int16_t n = sockets->SReceive(socket, buffer, 4, address, port);
        results.push_back(n);
        if (n > 0) last.assign(buffer, n);
    };
    // The later ones are read ahead by the sockets layer: the rule holds there too.
    SendTo(client, serverPort, "1");
    SendTo(client, serverPort, "12345");
    SendTo(client, serverPort, "1234");
    ASSERT_TRUE(wintest::RunUntil([&] { return results.size() == 3; }));
    // "1" gives 1, the five bytes of "12345" exceed the capacity and give -1, and "1234" fills it
    // exactly and gives 4.
    EXPECT_EQ(results, (std::vector<int>{1, -1, 4}));
    EXPECT_EQ(last, "1234");
    EXPECT_EQ(reports, (std::vector<Report>{{10040, "Message too long"}}));
}

TEST_F(SocketsTest, ReceiveBeforeAnyNotificationAnswersMinusOneAndLeavesTheSocketAlone) {
    RecordReports();
    const uint16_t serverPort = StartUdpListener();
    reports.clear();
    uint16_t clientPort = 0;
    const winsock::SOCKET client = Client(clientPort);
    SendTo(client, serverPort, "kept");
    char buffer[8];
    // Marker values: if they are unchanged after the call, the refused receive wrote nothing to
    // its outputs.
    uint32_t address = 1;
    uint16_t port = 2;
    EXPECT_EQ(sockets->SReceive(sockets->ListenSocket(), buffer, sizeof buffer, address, port), -1);
    EXPECT_EQ(address, 1u);
    EXPECT_EQ(port, 2);
    EXPECT_TRUE(reports.empty());
    sockets->CurrentSocket = sockets->ListenSocket();
    // The socket does not block, so tries made before the datagram is there fail and are recorded.
    // That is why `reports` is not checked again below.
    ASSERT_TRUE(wintest::RunUntil([&] {
        return sockets->SReceive(sockets->ListenSocket(), buffer, sizeof buffer, address, port) == 4;
    }));
    EXPECT_EQ(std::string(buffer, 4), "kept");
}

TEST_F(SocketsTest, NotificationsRaiseTheEventOfTheirKindOnly) {
    std::vector<std::string> raised;
    auto record = [&](const char* name) {
        // The name is copied into the handler, while `raised` is shared by all four and lives as
        // long as the test.
        return [&raised, name](rtl::TObject*, TSocket socket) {
            raised.push_back(std::string(name) + ":" + rtl::IntToStr(socket));
        };
    };
    sockets->OnDataAvailable = record("data");
    sockets->OnSessionClosed = record("closed");
    sockets->OnSessionAvailable = record("available");
    sockets->OnSessionConnected = record("connected");
    struct Case {
        int event;
        const char* expected;  // nullptr: nothing raised
    };
    // Besides the four events with handlers, 2 and 4 are the write and out-of-band events, which
    // the component ignores, and 0 is no event.
    const Case cases[] = {
        {1, "data:7"}, {32, "closed:7"}, {8, "available:7"}, {16, "connected:7"},
        {2, nullptr},  {4, nullptr},     {0, nullptr},
    };
    for (const Case& c : cases) {
        // Each case starts empty, so a handler raised for the wrong event cannot hide behind an
        // earlier entry.
        raised.clear();
        // The error part in the high word is not looked at.
        win::SendMessage(sockets->WindowHandle(), win::WM_USER, 7, win::MAKELPARAM(c.event, 10054));
        if (c.expected)
            EXPECT_EQ(raised, std::vector<std::string>{c.expected}) << c.event;
        else
            EXPECT_TRUE(raised.empty()) << c.event;
    }
    sockets->OnDataAvailable = nullptr;
    // Calling an empty std::function would throw, so this shows that the component checks for a
    // handler first.
    EXPECT_NO_THROW(win::SendMessage(sockets->WindowHandle(), win::WM_USER, 7, 1));
}

TEST_F(SocketsTest, SocketErrorTextNamesTheCodeOrSaysItIsNone) {
    struct Case {
        int code;
        const char* text;
    };
    // Covers the first and last table entries, 10004 and 11004, and the edge of a gap, where 10071
    // has a text and 10072 has none.
    const Case cases[] = {
        {0, "Not a WinSock error"},
        {10000, "Not a WinSock error"},
        {10004, "Interrupted system call"},
        {10040, "Message too long"},
        {10048, "Address already in use"},
        {10060, "Connection timed out"},
        {10071, "Too many levels of remote in path"},
        {10072, "Not a WinSock error"},
        {10093, "WinSock not initialized"},
        {11004, "No Data"},
    };
    for (const Case& c : cases) EXPECT_EQ(TSockets::SocketErrorText(c.code), c.text) << c.code;
}

TEST_F(SocketsTest, TimeoutOverThirtyTwoSecondsOverflowsAtTheFirstBlockingCall) {
    // Has to come before listening, because SListen gives the socket its mode.
    sockets->SetNonBlocking(false);
    const uint16_t serverPort = StartUdpListener();
    uint16_t clientPort = 0;
    const winsock::SOCKET client = Client(clientPort);
    SendTo(client, serverPort, "x");
    sockets->CurrentSocket = sockets->ListenSocket();
    char buffer[4];
    uint32_t address = 0;
    uint16_t port = 0;
    sockets->SetTimeout(33);
    // 33 seconds make 33000, above the 16-bit limit of 32767. The exception comes before the read,
    // so the datagram is not consumed.
    EXPECT_THROW(sockets->SReceive(sockets->ListenSocket(), buffer, sizeof buffer, address, port), rtl::EIntOverflow);
    int16_t length = 1;
    // Sending starts the same timer and so meets the same limit.
    EXPECT_THROW(sockets->SSend(sockets->ListenSocket(), "y", length, 0x7F000001, clientPort), rtl::EIntOverflow);
    sockets->SetTimeout(32);  // 32 000 ms still fits; the datagram is still there
    EXPECT_EQ(sockets->SReceive(sockets->ListenSocket(), buffer, sizeof buffer, address, port), 1);
}

TEST_F(SocketsTest, BlockingReceiveIsCancelledOnlyWhenTheTimeoutPasses) {
    struct Case {
        int16_t timeout;
        // In milliseconds. For a timeout of 30 the border is 30000: 29999 must not cancel, 30000
        // must.
        int64_t clockMoves;  // while the receive waits
        bool cancelled;
    };
    const Case cases[] = {
        {30, 29999, false},
        {30, 30000, true},
        {2, 2000, true},
        {0, 3600000, false},  // no limit
        {-1, 3600000, false},
    };
    RecordReports();
    // From here on time moves only through AdvanceClock, so no case really waits 30 seconds.
    rtl::SetNow(rtl::EncodeDate(2027, 1, 1));
    sockets->SetNonBlocking(false);
    const uint16_t serverPort = StartUdpListener();
    sockets->CurrentSocket = sockets->ListenSocket();
    uint16_t clientPort = 0;
    const winsock::SOCKET client = Client(clientPort);
    for (const Case& c : cases) {
        reports.clear();
        sockets->SetTimeout(c.timeout);
        // Queued before SReceive blocks and run while it waits; the receive below would otherwise
        // have nothing to end it.
        wintest::RunSoon([&] {
            rtl::AdvanceClock(c.clockMoves);
            win::ProcessMessages();
            // A cancelled case gets no datagram, since one left over would satisfy the next case's
            // receive too early.
            if (!c.cancelled) SendTo(client, serverPort, "x");  // let the receive finish
        });
        char buffer[4];
        uint32_t address = 0;
        uint16_t port = 0;
        const int16_t n = sockets->SReceive(sockets->ListenSocket(), buffer, sizeof buffer, address, port);
        if (c.cancelled) {
            EXPECT_EQ(n, -1) << c.timeout;
            // The timer handler reports the timeout first; then SReceive reports that its own call
            // was interrupted.
            EXPECT_EQ(reports, (std::vector<Report>{{10060, "Blocking call timed out"},
                                                    {10004, "Interrupted system call"}}));
        } else {
            EXPECT_EQ(n, 1) << c.timeout;
            EXPECT_TRUE(reports.empty()) << c.timeout;
        }
        EXPECT_FALSE(winsock::WSAIsBlocking());
        // Longer than the longest timeout of the table, so a timer that was not killed would fire
        // now.
        rtl::AdvanceClock(100000);  // a timer left running would show in the next case
        win::ProcessMessages();
        // Cancelled cases already hold their two reports, so only the others can be checked for
        // new ones.
        EXPECT_TRUE(reports.empty() || c.cancelled) << c.timeout;
    }
}

TEST_F(SocketsTest, BlockTimeoutWithoutAHandlerShowsABoxAndGoesOn) {
    // The timer message comes while no call blocks: only the timer is killed.
    win::SendMessage(sockets->WindowHandle(), win::WM_TIMER, 10, 0);
    // WSAIsBlocking is false at this point, so no box may appear.
    EXPECT_TRUE(boxes.empty());
    // A blocking call in progress is cancelled and the box shown.
    const winsock::SOCKET waiting = winsock::socket(winsock::AF_INET, winsock::SOCK_DGRAM, 0);
    const winsock::sockaddr_in a = Loopback(FreePort());
    winsock::bind(waiting, AsAddress(a), sizeof a);
    // Delivered while the recvfrom below blocks; the message is sent directly, so no clock or real
    // timer is involved.
    wintest::RunSoon([this] { win::SendMessage(sockets->WindowHandle(), win::WM_TIMER, 10, 0); });
    char buffer[4];
    // Calls recvfrom directly and not SReceive, which would report the interrupted call and, with
    // no handler set, end the program.
    EXPECT_EQ(winsock::recvfrom(waiting, buffer, sizeof buffer, 0, nullptr, nullptr), winsock::SOCKET_ERROR);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error 10060\r\nBlocking call timed out");
    EXPECT_EQ(boxes[0].caption, "WINSOCK CALL CANCELED");
    EXPECT_EQ(boxes[0].type, win::MB_OKCANCEL);
}

TEST_F(SocketsTest, SendFromASocketOtherThanTheListenerUsesTheConnectedSend) {
    RecordReports();
    StartUdpListener();
    reports.clear();
    // Never connected and not the listening socket, so SSend uses the plain send, which has no
    // destination for it.
    const winsock::SOCKET other = winsock::socket(winsock::AF_INET, winsock::SOCK_DGRAM, 0);
    int16_t length = 1;
    EXPECT_LT(sockets->SSend(other, "x", length, 0x7F000001, 1812), 0);
    // The failure replaces the 1 that was passed in.
    EXPECT_LT(length, 0);
    EXPECT_EQ(reports, (std::vector<Report>{{10039, "Destination address required"}}));
}

TEST_F(SocketsTest, UnhandledSocketErrorShowsTheMessageAndEndsTheProgramWithAFailureCode) {
    // The threadsafe style runs the test anew in a fresh process, which suits a program that may
    // already have threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, so the component's std::exit ends only that one.
    // RecordReports is left out on purpose: with a handler the error would be passed on and the
    // program would continue.
    EXPECT_EXIT(
        {
            win::SetMessageBoxHandler(nullptr);  // the box goes to standard error
            const uint16_t serverPort = StartUdpListener();
            uint16_t clientPort = 0;
            const winsock::SOCKET client = Client(clientPort);
            SendTo(client, serverPort, "12345");
            sockets->CurrentSocket = sockets->ListenSocket();
            char buffer[4];
            uint32_t address = 0;
            uint16_t port = 0;
            // Loopback delivers within sendto: the datagram waits already.
            sockets->SReceive(sockets->ListenSocket(), buffer, 4, address, port);
        },
        ::testing::ExitedWithCode(1), "WINSOCK ERROR: Error 10040 in function SReceive\r\nMessage too long");
}
