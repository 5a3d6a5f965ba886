#include "platform/winsock/Winsock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win/EventLoop.h"
#include "platform/win/testing/TestApplication.h"
#include "platform/rtl/testing/FreePort.h"

using namespace winsock;

namespace {

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    return a;
}

const sockaddr* AsAddress(const sockaddr_in& a) { return reinterpret_cast<const sockaddr*>(&a); }

class WinsockTest : public ::testing::Test {
protected:
    void SetUp() override {
        wintest::EnsureQtApplication();
        WSADATA data{};
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
        EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    }
    void TearDown() override {
        win::ProcessMessages();
        WSACleanup();
    }

    // A UDP socket bound to a free loopback port; `port` gets the port.
    SOCKET BoundUdp(uint16_t& port) {
        port = rtl::testing::FreeUdpPort();
        const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
        const sockaddr_in a = Loopback(port);
        EXPECT_EQ(bind(s, AsAddress(a), sizeof a), 0) << "port " << port;
        return s;
    }

    void SendTo(SOCKET from, uint16_t port, const std::string& data) {
        const sockaddr_in to = Loopback(port);
        ASSERT_EQ(sendto(from, data.data(), static_cast<int>(data.size()), 0, AsAddress(to), sizeof to),
                  static_cast<int>(data.size()));
    }
};

// Records the notifications of a hidden window.
struct Notifications {
    Notifications() {
        window = win::AllocateHWnd([this](win::TMessage& m) {
            if (m.Msg == win::WM_USER) events.push_back(win::LOWORD(static_cast<win::DWORD>(m.LParam)));
            if (onNotification) onNotification(m);
        });
    }
    ~Notifications() { win::DeallocateHWnd(window); }
    win::HWND window;
    std::vector<int> events;
    std::function<void(win::TMessage&)> onNotification;
};

}  // namespace

TEST(WinsockStartup, CallsNeedStartupAndVersionOneOneAtLeast) {
    wintest::EnsureQtApplication();
    WSADATA data{};
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &data), WSAVERNOTSUPPORTED);
    EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST_F(WinsockTest, LastCleanupClosesSocketsStillOpen) {
    WSADATA data{};
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);  // a second user
    uint16_t port = 0;
    const SOCKET s = BoundUdp(port);
    EXPECT_EQ(WSACleanup(), 0);
    uint32_t on = 1;
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &on), 0);  // the first user still holds it open
    EXPECT_EQ(WSACleanup(), 0);
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    // The port is free again.
    const SOCKET again = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in a = Loopback(port);
    EXPECT_EQ(bind(again, AsAddress(a), sizeof a), 0);
}

TEST_F(WinsockTest, HandleZeroNamesNoSocket) {
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_NE(s, 0);
    for (int call = 0; call < 2; ++call) {
        const int result = call == 0 ? closesocket(0) : shutdown(0, SD_BOTH);
        EXPECT_EQ(result, SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    }
}

TEST_F(WinsockTest, SocketRefusesWhatIsNotIPv4StreamOrDatagram) {
    struct Case {
        int family, type, protocol, error;
    };
    const Case cases[] = {
        {23, SOCK_DGRAM, 0, WSAEAFNOSUPPORT},
        {AF_INET, 3, 0, WSAESOCKTNOSUPPORT},
        {AF_INET, SOCK_DGRAM, IPPROTO_TCP, WSAEPROTONOSUPPORT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(socket(c.family, c.type, c.protocol), INVALID_SOCKET);
        EXPECT_EQ(WSAGetLastError(), c.error);
    }
}

TEST_F(WinsockTest, BindToAPortInUseFailsWithAddressInUse) {
    uint16_t port = 0;
    BoundUdp(port);
    const SOCKET second = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in a = Loopback(port);
    EXPECT_EQ(bind(second, AsAddress(a), sizeof a), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    EXPECT_EQ(bind(second, AsAddress(a), 8), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

TEST_F(WinsockTest, DatagramArrivesWithTheSendersAddressAndPort) {
    uint16_t serverPort = 0, clientPort = 0;
    const SOCKET server = BoundUdp(serverPort);
    const SOCKET client = BoundUdp(clientPort);
    SendTo(client, serverPort, "hello");
    char buffer[64];
    sockaddr_in from{};
    int fromLength = sizeof from;
    EXPECT_EQ(recvfrom(server, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(fromLength, 16);
    EXPECT_EQ(from.sin_family, AF_INET);
    EXPECT_EQ(ntohs(from.sin_port), clientPort);
    EXPECT_EQ(inet_ntoa(from.sin_addr), "127.0.0.1");
}

TEST_F(WinsockTest, DatagramLongerThanTheBufferFailsAndIsConsumed) {
    uint16_t port = 0;
    const SOCKET server = BoundUdp(port);
    const SOCKET client = socket(AF_INET, SOCK_DGRAM, 0);
    SendTo(client, port, "12345");
    SendTo(client, port, "next");
    char buffer[8] = {};
    EXPECT_EQ(recvfrom(server, buffer, 4, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(std::string(buffer, 4), "1234");
    EXPECT_EQ(recvfrom(server, buffer, 4, 0, nullptr, nullptr), 4);
    EXPECT_EQ(std::string(buffer, 4), "next");
}

TEST_F(WinsockTest, NonBlockingReceiveOnAnEmptySocketWouldBlock) {
    uint16_t port = 0;
    const SOCKET s = BoundUdp(port);
    uint32_t on = 1;
    ASSERT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
    char buffer[4];
    EXPECT_EQ(recvfrom(s, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
}

TEST_F(WinsockTest, ReadNotificationWaitsForTheProgramToRead) {
    uint16_t port = 0;
    const SOCKET server = BoundUdp(port);
    const SOCKET client = socket(AF_INET, SOCK_DGRAM, 0);
    Notifications notes;
    ASSERT_EQ(WSAAsyncSelect(server, notes.window, win::WM_USER, FD_READ | FD_CLOSE), 0);
    for (const char* text : {"a", "b", "c"}) SendTo(client, port, text);
    ASSERT_TRUE(wintest::RunUntil([&] { return !notes.events.empty(); }));
    for (int round = 0; round < 20; ++round) win::ProcessMessages();
    EXPECT_LE(wintest::CountWakeUps(200), 4);  // and the loop sleeps while the socket stays readable
    EXPECT_EQ(notes.events, std::vector<int>{FD_READ});  // one, however many wait

    // Each read brings the next notification while datagrams wait, then none.
    std::string read;
    char buffer[4];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(recvfrom(server, buffer, sizeof buffer, 0, nullptr, nullptr), 1);
        read += buffer[0];
        win::ProcessMessages();
    }
    EXPECT_EQ(read, "abc");
    for (int round = 0; round < 20; ++round) win::ProcessMessages();
    EXPECT_EQ(notes.events.size(), 3u);

    // Once the socket is empty, new data is noticed again.
    SendTo(client, port, "d");
    EXPECT_TRUE(wintest::RunUntil([&] { return notes.events.size() == 4; }));
}

TEST_F(WinsockTest, PeekLeavesTheDatagramAndBringsAnotherNotification) {
    uint16_t port = 0;
    const SOCKET server = BoundUdp(port);
    const SOCKET client = socket(AF_INET, SOCK_DGRAM, 0);
    Notifications notes;
    ASSERT_EQ(WSAAsyncSelect(server, notes.window, win::WM_USER, FD_READ), 0);
    SendTo(client, port, "first");
    SendTo(client, port, "second");
    ASSERT_TRUE(wintest::RunUntil([&] { return notes.events.size() == 1; }));
    char buffer[8];
    ASSERT_EQ(recvfrom(server, buffer, sizeof buffer, 0, nullptr, nullptr), 5);  // "second" now read ahead
    ASSERT_TRUE(wintest::RunUntil([&] { return notes.events.size() == 2; }));
    EXPECT_EQ(recvfrom(server, buffer, sizeof buffer, MSG_PEEK, nullptr, nullptr), 6);
    ASSERT_TRUE(wintest::RunUntil([&] { return notes.events.size() == 3; }));
    sockaddr_in from{};
    int fromLength = sizeof from;
    ASSERT_EQ(recvfrom(server, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength), 6);
    EXPECT_EQ(std::string(buffer, 6), "second");
    EXPECT_EQ(inet_ntoa(from.sin_addr), "127.0.0.1");
    // Cancelling the notifications keeps nothing back: the socket is empty.
    ASSERT_EQ(WSAAsyncSelect(server, notes.window, 0, 0), 0);
    EXPECT_EQ(recvfrom(server, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
}

TEST_F(WinsockTest, DatagramReadAheadIsStillHandedOutAfterNotificationsAreCancelled) {
    uint16_t port = 0;
    const SOCKET server = BoundUdp(port);
    const SOCKET client = socket(AF_INET, SOCK_DGRAM, 0);
    Notifications notes;
    ASSERT_EQ(WSAAsyncSelect(server, notes.window, win::WM_USER, FD_READ), 0);
    SendTo(client, port, "a");
    SendTo(client, port, "b");
    ASSERT_TRUE(wintest::RunUntil([&] { return notes.events.size() == 1; }));
    char buffer[4];
    ASSERT_EQ(recvfrom(server, buffer, sizeof buffer, 0, nullptr, nullptr), 1);
    ASSERT_EQ(WSAAsyncSelect(server, notes.window, 0, 0), 0);
    ASSERT_EQ(recvfrom(server, buffer, sizeof buffer, 0, nullptr, nullptr), 1);
    EXPECT_EQ(buffer[0], 'b');
}

// Datagrams are read ahead in batches: a burst longer than one batch, from
// two senders, large and small, comes out whole and in order, each with its
// sender, and one too long for the buffer is cut with WSAEMSGSIZE.
TEST_F(WinsockTest, ABurstReadAheadInBatchesComesOutInOrderWithItsSenders) {
    uint16_t port = 0;
    const SOCKET server = BoundUdp(port);
    uint16_t firstPort = 0, secondPort = 0;
    const SOCKET senders[2] = {BoundUdp(firstPort), BoundUdp(secondPort)};
    std::vector<std::string> sent;
    for (int i = 0; i < 40; ++i) {
        std::string datagram = "datagram " + std::to_string(i);
        if (i == 17) datagram.resize(60000, 'x');
        sent.push_back(datagram);
        SendTo(senders[i % 2], port, datagram);
    }
    Notifications notes;
    ASSERT_EQ(WSAAsyncSelect(server, notes.window, win::WM_USER, FD_READ), 0);
    std::vector<char> buffer(65536);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(wintest::RunUntil([&] { return notes.events.size() == static_cast<size_t>(i + 1); }))
            << "datagram " << i;
        sockaddr_in from{};
        int fromLength = sizeof from;
        const int length = i == 31 ? 5 : static_cast<int>(buffer.size());
        const int got = recvfrom(server, buffer.data(), length, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (i == 31) {
            EXPECT_EQ(got, SOCKET_ERROR);
            EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
            EXPECT_EQ(std::string(buffer.data(), 5), sent[i].substr(0, 5));
        } else {
            ASSERT_EQ(got, static_cast<int>(sent[i].size())) << "datagram " << i;
            EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(got)), sent[i]);
        }
        EXPECT_EQ(ntohs(from.sin_port), i % 2 == 0 ? firstPort : secondPort) << "datagram " << i;
    }
    EXPECT_EQ(recvfrom(server, buffer.data(), static_cast<int>(buffer.size()), 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
}

TEST_F(WinsockTest, SelectingAnotherWindowTellsItOfADatagramAlreadyReadAhead) {
    uint16_t port = 0;
    const SOCKET server = BoundUdp(port);
    const SOCKET client = socket(AF_INET, SOCK_DGRAM, 0);
    Notifications first, second;
    ASSERT_EQ(WSAAsyncSelect(server, first.window, win::WM_USER, FD_READ), 0);
    SendTo(client, port, "a");
    SendTo(client, port, "b");
    ASSERT_TRUE(wintest::RunUntil([&] { return first.events.size() == 1; }));
    char buffer[4];
    ASSERT_EQ(recvfrom(server, buffer, sizeof buffer, 0, nullptr, nullptr), 1);  // "b" now read ahead
    ASSERT_EQ(WSAAsyncSelect(server, second.window, win::WM_USER, FD_READ), 0);
    ASSERT_TRUE(wintest::RunUntil([&] { return second.events.size() == 1; }, 500));
    ASSERT_EQ(recvfrom(server, buffer, sizeof buffer, 0, nullptr, nullptr), 1);
    EXPECT_EQ(buffer[0], 'b');
}

TEST_F(WinsockTest, SelectedSocketCannotBeMadeBlockingAndMaskZeroStopsNotifications) {
    uint16_t port = 0;
    const SOCKET server = BoundUdp(port);
    Notifications notes;
    ASSERT_EQ(WSAAsyncSelect(server, notes.window, win::WM_USER, FD_READ), 0);
    uint32_t off = 0;
    EXPECT_EQ(ioctlsocket(server, FIONBIO, &off), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    ASSERT_EQ(WSAAsyncSelect(server, notes.window, 0, 0), 0);
    const SOCKET client = socket(AF_INET, SOCK_DGRAM, 0);
    SendTo(client, port, "x");
    for (int round = 0; round < 20; ++round) win::ProcessMessages();
    EXPECT_TRUE(notes.events.empty());
}

TEST_F(WinsockTest, OnlyStreamSocketsListen) {
    uint16_t port = 0;
    const SOCKET udp = BoundUdp(port);
    EXPECT_EQ(listen(udp, 5), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEOPNOTSUPP);
    const SOCKET stream = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = Loopback(port);  // the stream port space is separate
    ASSERT_EQ(bind(stream, AsAddress(a), sizeof a), 0);
    EXPECT_EQ(listen(stream, 5), 0);
}

TEST_F(WinsockTest, BlockingReceivePumpsMessagesUntilDataArrives) {
    uint16_t port = 0;
    const SOCKET server = BoundUdp(port);
    const SOCKET client = socket(AF_INET, SOCK_DGRAM, 0);
    uint32_t on = 1;
    ioctlsocket(client, FIONBIO, &on);  // a blocking send would be refused during the wait
    Notifications notes;
    bool blockingSeen = false;
    int nestedError = 0;
    notes.onNotification = [&](win::TMessage& m) {
        if (m.Msg != win::WM_USER + 1) return;
        blockingSeen = WSAIsBlocking();
        char b[4];
        EXPECT_EQ(recvfrom(server, b, sizeof b, 0, nullptr, nullptr), SOCKET_ERROR);
        nestedError = WSAGetLastError();
        SendTo(client, port, "late");
    };
    win::PostMessage(notes.window, win::WM_USER + 1, 0, 0);
    char buffer[8];
    EXPECT_EQ(recvfrom(server, buffer, sizeof buffer, 0, nullptr, nullptr), 4);
    EXPECT_EQ(std::string(buffer, 4), "late");
    EXPECT_TRUE(blockingSeen);
    EXPECT_EQ(nestedError, WSAEINPROGRESS);
    EXPECT_FALSE(WSAIsBlocking());
}

TEST_F(WinsockTest, CancelledBlockingCallFailsWithInterrupted) {
    uint16_t port = 0;
    const SOCKET server = BoundUdp(port);
    EXPECT_EQ(WSACancelBlockingCall(), SOCKET_ERROR);  // nothing to cancel
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    wintest::RunSoon([] { EXPECT_EQ(WSACancelBlockingCall(), 0); });
    char buffer[8];
    EXPECT_EQ(recvfrom(server, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
    EXPECT_FALSE(WSAIsBlocking());
}

TEST_F(WinsockTest, BlockingCallWaitingWhenTheProgramQuitsFailsWithInterrupted) {
    uint16_t port = 0;
    const SOCKET server = BoundUdp(port);
    int result = 0, error = 0;
    Notifications notes;
    notes.onNotification = [&](win::TMessage&) {
        char buffer[8];
        result = recvfrom(server, buffer, sizeof buffer, 0, nullptr, nullptr);
        error = WSAGetLastError();
    };
    win::PostMessage(notes.window, win::WM_USER, 0, 0);
    win::PostQuitMessage(0);
    EXPECT_EQ(win::RunMessageLoop(), 0);
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(error, WSAEINTR);
    EXPECT_FALSE(WSAIsBlocking());
}

TEST_F(WinsockTest, ClosingTheSocketOfAWaitingCallEndsTheCall) {
    uint16_t port = 0;
    const SOCKET server = BoundUdp(port);
    wintest::RunSoon([server] { EXPECT_EQ(closesocket(server), 0); });
    char buffer[8];
    EXPECT_EQ(recvfrom(server, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_FALSE(WSAIsBlocking());
}

TEST_F(WinsockTest, ProtocolLookupKnowsTcpAndUdp) {
    const protoent* udp = getprotobynumber(17);
    ASSERT_NE(udp, nullptr);
    EXPECT_STREQ(udp->p_name, "udp");
    EXPECT_EQ(udp->p_proto, 17);
    ASSERT_NE(getprotobynumber(6), nullptr);
    EXPECT_STREQ(getprotobynumber(6)->p_name, "tcp");
    EXPECT_EQ(getprotobynumber(9999), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSANO_DATA);
}

TEST_F(WinsockTest, UnconnectedDatagramSocketSendsOnlyWithADestinationAndShutsDown) {
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_EQ(send(s, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEDESTADDRREQ);
    EXPECT_EQ(shutdown(s, SD_BOTH), 0);
    EXPECT_EQ(shutdown(s, 3), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

namespace {

// A server answering a burst: its first datagram has been read and the next
// one waits (read ahead), so what the server sends now is held back. The
// client reads without waiting.
class HeldBackTest : public WinsockTest {
protected:
    void StartBurst(const std::vector<std::string>& burst) {
        server = BoundUdp(serverPort);
        client = BoundUdp(clientPort);
        uint32_t on = 1;
        ASSERT_EQ(ioctlsocket(client, FIONBIO, &on), 0);
        ASSERT_EQ(WSAAsyncSelect(server, notes.window, win::WM_USER, FD_READ), 0);
        for (const std::string& datagram : burst) SendTo(client, serverPort, datagram);
        ASSERT_TRUE(wintest::RunUntil([&] { return !notes.events.empty(); }));
        ASSERT_EQ(ReceiveOnServer(), burst.front());
    }

    std::string ReceiveOnServer() {
        char buffer[64];
        const int n = recvfrom(server, buffer, sizeof buffer, 0, nullptr, nullptr);
        return n < 0 ? "error " + std::to_string(WSAGetLastError()) : std::string(buffer, static_cast<size_t>(n));
    }

    int Reply(const std::string& text) { return SendToPort(server, clientPort, text); }

    static int SendToPort(SOCKET from, uint16_t port, const std::string& text) {
        const sockaddr_in to = Loopback(port);
        return sendto(from, text.data(), static_cast<int>(text.size()), 0, AsAddress(to), sizeof to);
    }

    // What has reached the client so far, in order of arrival.
    std::vector<std::string> ClientReceived() {
        char buffer[64];
        int n = 0;
        while ((n = recvfrom(client, buffer, sizeof buffer, 0, nullptr, nullptr)) >= 0)
            received.emplace_back(buffer, static_cast<size_t>(n));
        return received;
    }

    // Runs `wait`, which lets the loop sleep until waitOver, while a timer
    // looks every 10 ms whether the client has a datagram (2 seconds at
    // most) and then ends the wait, cancelling a blocking call.
    void WaitForTheClient(const std::function<void()>& wait) {
        int ticks = 0;
        waitOver = false;
        const win::UINT poll = win::SetTimer(nullptr, 0, 10, [&](win::HWND, win::UINT, win::UINT, win::DWORD) {
            waitOver = !ClientReceived().empty() || ++ticks > 200;
            if (waitOver && WSAIsBlocking()) WSACancelBlockingCall();
        });
        wait();
        win::KillTimer(nullptr, poll);
    }

    Notifications notes;
    SOCKET server = 0, client = 0;
    uint16_t serverPort = 0, clientPort = 0;
    std::vector<std::string> received;
    bool waitOver = false;
};

}  // namespace

TEST_F(HeldBackTest, RepliesToABurstArriveInOrderAndUnchanged) {
    std::vector<std::string> burst;
    for (int i = 0; i < 40; ++i) burst.push_back("datagram " + std::to_string(i) + std::string(i, '*'));
    StartBurst(burst);
    std::vector<std::string> expected;
    size_t answered = 0;
    const auto answer = [&](const std::string& datagram) {
        expected.push_back("re " + datagram);
        EXPECT_EQ(Reply(expected.back()), static_cast<int>(expected.back().size()));
        ++answered;
    };
    notes.onNotification = [&](win::TMessage&) {
        if (notes.events.size() > 1) answer(ReceiveOnServer());
    };
    answer(burst.front());
    EXPECT_LT(ClientReceived().size(), 1u) << "held back while the burst is read";
    ASSERT_TRUE(wintest::RunUntil([&] { return answered == burst.size(); }));
    ASSERT_TRUE(wintest::RunUntil([&] { return ClientReceived().size() == burst.size(); }));
    EXPECT_EQ(received, expected);
}

// Replies go in batches of eight while fewer than sixteen requests wait to
// be answered, else of sixteen.
TEST_F(HeldBackTest, ReplyBatchesAreSmallInAShortBurstAndLargeInALongOne) {
    struct Case {
        size_t burst;
        size_t firstBatch;
    };
    for (const Case c : {Case{12, 8}, Case{40, 16}}) {
        SCOPED_TRACE(c.burst);
        std::vector<std::string> burst;
        for (size_t i = 0; i < c.burst; ++i) burst.push_back(std::to_string(c.burst) + "/" + std::to_string(i));
        notes.onNotification = nullptr;
        notes.events.clear();
        received.clear();
        StartBurst(burst);
        for (size_t i = 0; i < c.firstBatch; ++i) {
            if (i > 0) {
                ASSERT_EQ(ReceiveOnServer(), burst[i]);
            }
            EXPECT_TRUE(ClientReceived().empty()) << "before reply " << i;
            ASSERT_GT(Reply("re " + burst[i]), 0);
        }
        // The batch goes while the burst is still being answered, not when
        // the loop next sleeps: the loop does not run meanwhile.
        for (int tries = 0; tries < 2000 && ClientReceived().size() < c.firstBatch; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(received.size(), c.firstBatch);
        EXPECT_EQ(received.back(), "re " + burst[c.firstBatch - 1]);
        closesocket(server);
        closesocket(client);
    }
}

namespace {

// A finishing step that writes its key over the datagram's first bytes and
// notes the thread it ran on.
std::mutex finishedOnGuard;
std::vector<std::thread::id> finishedOn;

void WriteKeyFirst(std::span<uint8_t> datagram, const std::string& key) {
    std::copy_n(key.begin(), std::min(key.size(), datagram.size()), datagram.begin());
    const std::lock_guard<std::mutex> lock(finishedOnGuard);
    finishedOn.push_back(std::this_thread::get_id());
}

std::vector<std::thread::id> TakeFinishedOn() {
    const std::lock_guard<std::mutex> lock(finishedOnGuard);
    return std::exchange(finishedOn, {});
}

}  // namespace

// A reply held back is finished where it is sent, off the window thread;
// one sent at once is finished before the call returns. Either way the
// caller's bytes stay as they were, and each reply is finished once.
TEST_F(HeldBackTest, RepliesWithAFinishingStepLeaveFinishedAndInOrder) {
    std::vector<std::string> burst;
    for (int i = 0; i < 20; ++i) burst.push_back("request " + std::to_string(i));
    StartBurst(burst);
    TakeFinishedOn();
    std::vector<std::string> expected;
    for (size_t i = 0; i < burst.size(); ++i) {
        if (i > 0) {
            ASSERT_EQ(ReceiveOnServer(), burst[i]);
        }
        const std::string reply = "reply to " + burst[i];
        const sockaddr_in to = Loopback(clientPort);
        ASSERT_EQ(sendto(server, reply.data(), static_cast<int>(reply.size()), 0, AsAddress(to), sizeof to,
                         WriteKeyFirst, "REPLY"),
                  static_cast<int>(reply.size()));
        EXPECT_EQ(reply, "reply to " + burst[i]);
        expected.push_back("REPLY to " + burst[i]);
    }
    ASSERT_TRUE(wintest::RunUntil([&] { return ClientReceived().size() >= burst.size(); }));
    EXPECT_EQ(received, expected);
    const std::vector<std::thread::id> threads = TakeFinishedOn();
    EXPECT_EQ(threads.size(), burst.size());
    EXPECT_GT(std::count_if(threads.begin(), threads.end(),
                            [](std::thread::id id) { return id != std::this_thread::get_id(); }),
              0);
    closesocket(server);
    closesocket(client);

    // Nothing more waits: sent at once, finished on the caller's thread.
    received.clear();
    notes.events.clear();
    StartBurst({"alone"});
    const sockaddr_in to = Loopback(clientPort);
    ASSERT_EQ(sendto(server, "reply", 5, 0, AsAddress(to), sizeof to, WriteKeyFirst, "R"), 5);
    EXPECT_EQ(TakeFinishedOn(), std::vector<std::thread::id>{std::this_thread::get_id()});
    ASSERT_TRUE(wintest::RunUntil([&] { return !ClientReceived().empty(); }));
    EXPECT_EQ(received, std::vector<std::string>{"Reply"});
}

TEST_F(HeldBackTest, ReplySentWhileHeldBackOnesAreStillGoingArrivesAfterThem) {
    // Replies held back go in batches, on the sending thread, while the
    // last request is read; its reply is sent then, perhaps before the
    // batches have gone, and must arrive after them.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> burst;
        for (int i = 0; i < 17; ++i) burst.push_back(std::to_string(round) + "/" + std::to_string(i));
        notes.onNotification = nullptr;
        notes.events.clear();
        received.clear();
        StartBurst(burst);
        std::vector<std::string> expected;
        for (size_t i = 0; i < burst.size(); ++i) {
            if (i > 0) {
                ASSERT_EQ(ReceiveOnServer(), burst[i]);
            }
            expected.push_back("re " + burst[i]);
            ASSERT_EQ(Reply(expected.back()), static_cast<int>(expected.back().size()));
        }
        ASSERT_TRUE(wintest::RunUntil([&] { return ClientReceived().size() >= burst.size(); }));
        EXPECT_EQ(received, expected);
        closesocket(server);
        closesocket(client);
    }
}

TEST_F(HeldBackTest, HeldBackReplyGoesBeforeTheLoopSleeps) {
    const auto sleepUntilTheClientHasIt = [this] {
        WaitForTheClient([this] { win::RunNestedLoop([this] { return waitOver; }); });
    };
    const auto waitInABlockingCall = [this] {
        WaitForTheClient([this] {
            uint16_t port = 0;
            const SOCKET idle = BoundUdp(port);
            char buffer[4];
            EXPECT_EQ(recvfrom(idle, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
            closesocket(idle);
        });
    };
    struct Case {
        const char* where;
        bool insideTheHandler;
        std::function<void()> wait;
    };
    const Case cases[] = {
        {"the program's loop, idle", false, sleepUntilTheClientHasIt},
        {"a modal loop of the handler", true, sleepUntilTheClientHasIt},
        {"a blocking call of the handler", true, waitInABlockingCall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // The second datagram's notification is not answered: nothing but
        // the loop's sleep sends the reply.
        notes.onNotification = nullptr;
        notes.events.clear();
        received.clear();
        StartBurst({"request", "ignored"});
        ASSERT_EQ(Reply("reply"), 5);
        ASSERT_TRUE(ClientReceived().empty());
        if (c.insideTheHandler) {
            notes.onNotification = [&](win::TMessage& m) {
                if (m.Msg == win::WM_USER + 1) c.wait();
            };
            win::PostMessage(notes.window, win::WM_USER + 1, 0, 0);
            ASSERT_TRUE(wintest::RunUntil([&] { return !received.empty(); }, 3000));
        } else {
            c.wait();
        }
        EXPECT_EQ(received, std::vector<std::string>{"reply"});
        notes.onNotification = nullptr;
        closesocket(server);
        closesocket(client);
    }
}

TEST_F(HeldBackTest, CallsThatEndOrChangeSendingSendWhatIsHeldBackFirst) {
    struct Case {
        const char* call;
        std::function<int(SOCKET)> run;
    };
    const Case cases[] = {
        {"closesocket", [](SOCKET s) { return closesocket(s); }},
        {"shutdown", [](SOCKET s) { return shutdown(s, SD_SEND); }},
        {"switch to blocking", [](SOCKET s) {
             uint32_t off = 0;
             EXPECT_EQ(WSAAsyncSelect(s, nullptr, 0, 0), 0);
             return ioctlsocket(s, FIONBIO, &off);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        received.clear();
        notes.events.clear();
        StartBurst({"request", "next"});
        ASSERT_EQ(Reply("first"), 5);
        ASSERT_EQ(Reply("second"), 6);
        ASSERT_TRUE(ClientReceived().empty());
        EXPECT_EQ(c.run(server), 0);
        EXPECT_EQ(ClientReceived(), (std::vector<std::string>{"first", "second"}));
        closesocket(server);
        closesocket(client);
    }
}

TEST_F(HeldBackTest, WhatCannotBeHeldBackGoesAtOnce) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"nothing more waits", [this] { EXPECT_EQ(ReceiveOnServer(), "next"); }},
        {"a blocking socket", [this] {
             uint32_t off = 0;
             EXPECT_EQ(WSAAsyncSelect(server, nullptr, 0, 0), 0);
             EXPECT_EQ(ioctlsocket(server, FIONBIO, &off), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        received.clear();
        notes.events.clear();
        StartBurst({"request", "next"});
        c.prepare();
        ASSERT_EQ(Reply("reply"), 5);
        EXPECT_EQ(ClientReceived(), std::vector<std::string>{"reply"});
        closesocket(server);
        closesocket(client);
    }
    // The system refuses port 0 outright: the call that asked says so.
    StartBurst({"request", "next"});
    EXPECT_EQ(SendToPort(server, 0, "reply"), SOCKET_ERROR);
    EXPECT_NE(WSAGetLastError(), 0);
}

namespace {

// An address no datagram can go to from here: the broadcast address, on a
// socket not allowed to broadcast. Answers the error a sendto meets there.
int ErrorOfSendingToBroadcast(uint16_t port) {
    const SOCKET probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = Loopback(port);
    to.sin_addr.s_addr = inet_addr("255.255.255.255");
    const int result = sendto(probe, "x", 1, 0, AsAddress(to), sizeof to);
    const int error = WSAGetLastError();
    closesocket(probe);
    return result == SOCKET_ERROR ? error : 0;
}

int SendToBroadcast(SOCKET from, uint16_t port, const std::string& text) {
    sockaddr_in to = Loopback(port);
    to.sin_addr.s_addr = inet_addr("255.255.255.255");
    return sendto(from, text.data(), static_cast<int>(text.size()), 0, AsAddress(to), sizeof to);
}

}  // namespace

TEST_F(HeldBackTest, ErrorMetLaterFailsTheNextReceiveWhichTakesNothing) {
    const int refused = ErrorOfSendingToBroadcast(9);
    ASSERT_NE(refused, 0);
    StartBurst({"request", "next"});
    EXPECT_EQ(SendToBroadcast(server, 9, "lost"), 4);  // taken, held back
    EXPECT_EQ(Reply("reply"), 5);
    std::vector<std::string> read;
    notes.onNotification = [&](win::TMessage&) {
        read.push_back(ReceiveOnServer());
        if (read.size() != 1) return;
        // The held datagrams go on the sending thread: once "reply", which
        // followed the refused one, has come, the refusal has been met.
        ASSERT_TRUE(wintest::RunUntil([&] { return !ClientReceived().empty(); }));
        SendTo(client, serverPort, "later");
    };
    ASSERT_TRUE(wintest::RunUntil([&] { return read.size() == 3; }));
    // "next" went, and with nothing behind it the held datagrams were sent;
    // the receive after that answers the refusal and "later" still waits.
    EXPECT_EQ(read, (std::vector<std::string>{"next", "error " + std::to_string(refused), "later"}));
    EXPECT_EQ(ClientReceived(), std::vector<std::string>{"reply"});
    EXPECT_EQ(ReceiveOnServer(), "error " + std::to_string(WSAEWOULDBLOCK));
}

TEST_F(HeldBackTest, ErrorMetWhenClosingIsAnsweredByCloseAfterClosing) {
    const int refused = ErrorOfSendingToBroadcast(9);
    ASSERT_NE(refused, 0);
    StartBurst({"request", "next"});
    EXPECT_EQ(SendToBroadcast(server, 9, "lost"), 4);
    EXPECT_EQ(closesocket(server), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), refused);
    EXPECT_EQ(closesocket(server), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}
