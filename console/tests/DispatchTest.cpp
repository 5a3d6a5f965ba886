#include <chrono>
#include <thread>

#include "console/tests/ConsoleTest.h"
#include "engine/testing/RadiusPacket.h"
#include "platform/db/testing/SmallDisk.h"

namespace consoletest {
namespace {

using namespace std::string_literals;
using radtest::Bytes;

constexpr const char* kSecret = "s3cret";

// A folder with one NAS on the loopback address and the user alice, and the
// window listening on a port of the test's own.
class DispatchTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        ASSERT_TRUE(InOwnNetwork());
        radiusPort = FreeUdpPort();
        WriteSetting("UDP", "UDPPort", std::to_string(radiusPort));
        AddRows("db", "NAS.DB", {{{"NASIPAddress", "127.0.0.1"s}, {"Secret", std::string(kSecret)}, {"NASVendorID", "0"s}}});
        AddRows("db", "LOGONAME.DB", {{{"LOGONNAME", "alice"s}}});
        AddRows("db", "ATTUSEDB.DB",
                {{{"LOGONNAME", "alice"s}, {"ATTID", int64_t{2}}, {"ATTValue", "pw"s}, {"ATTRequired", int64_t{1}}}});
        client = BindUdp(0);
    }
    void TearDown() override {
        CloseUdp(client);
        ConsoleTest::TearDown();
    }

    // An Access-Request of alice, padded with NAS-Identifier to `length` bytes.
    static Bytes Request(size_t length, uint8_t id = 1) {
        radtest::TRequestBuilder builder(1, id);
        builder.AddText(1, "alice").AddUserPassword("pw", kSecret);
        size_t size = builder.Build().size();
        while (size < length) {
            size_t value = std::min<size_t>(length - size - 2, 200);
            builder.AddText(32, std::string(value, 'n'));
            size += value + 2;
        }
        return builder.Build();
    }

    // Lets the window handle what arrived; answers the reply, if one came.
    Bytes Exchange(const Bytes& datagram, uint16_t port) {
        SendUdp(client, port, datagram);
        Bytes reply;
        for (int i = 0; i < 200; ++i) {
            win::ProcessMessages();
            if (ReceiveUdp(client, reply)) return reply;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return {};
    }

    uint16_t radiusPort = 0;
    int client = -1;
};

TEST_F(DispatchTest, ARequestIsAnsweredToItsSourceThroughTheListenerThatTookIt) {
    console::TMgrForm& window = Start();
    ASSERT_TRUE(console::Running);
    Bytes request = Request(0);
    Bytes reply = Exchange(request, radiusPort);
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply[0], 2);  // Access-Accept
    EXPECT_EQ(reply[1], request[1]);
    EXPECT_EQ(radtest::FindText(reply, 18), "Welcome from Ostrel");
    EXPECT_EQ(window.ReplySockets, window.Sockets1);
    EXPECT_EQ(window.RadAuthenticate->RecvIPAddress(), 0x7F000001);
    EXPECT_EQ(window.RadAuthenticate->AttDefList, console::AttDefList.get());
}

TEST_F(DispatchTest, ADatagramOfPacketLengthIsProcessedAndOneByteMoreIsNot) {
    WriteSetting("UDP", "PacketLength", "256");
    Start();
    EXPECT_FALSE(Exchange(Request(256, 1), radiusPort).empty());
    size_t before = Lines().size();
    EXPECT_TRUE(Exchange(Request(257, 2), radiusPort).empty());
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), "Message too long");
}

TEST_F(DispatchTest, AReceiveNeverAsksForMoreThanTheBufferHolds) {
    WriteSetting("UDP", "PacketLength", "65535");
    Start();
    EXPECT_FALSE(Exchange(Request(4096, 1), radiusPort).empty());
    EXPECT_TRUE(Exchange(Request(4097, 2), radiusPort).empty());
    EXPECT_EQ(Lines().back(), "Message too long");
}

TEST_F(DispatchTest, AnEmptyDatagramGetsNoReplyAndNoLogLine) {
    Start();
    size_t before = Lines().size();
    EXPECT_TRUE(Exchange({}, radiusPort).empty());
    EXPECT_EQ(Lines().size(), before);
    // The listener goes on.
    EXPECT_FALSE(Exchange(Request(0), radiusPort).empty());
}

TEST_F(DispatchTest, ADatagramOnTheXtacacsPortGoesToTheXtacacsEntry) {
    console::TMgrForm& window = Start();
    Bytes reply = Exchange(Request(0), 49);
    EXPECT_EQ(window.ReplySockets, window.Sockets2);
    // The RADIUS entry would have accepted alice.
    EXPECT_TRUE(reply.empty() || reply[0] != 2);
}

TEST_F(DispatchTest, AnErrorThatEscapesTheProcessorIsLoggedAndTheServerGoesOn) {
    console::TMgrForm& window = Start();
    engine::TSendUnsignedEvent send = window.RadAuthenticate->OnSendUnsigned;
    window.RadAuthenticate->OnSendUnsigned = [](std::span<const uint8_t>, const std::string&) {
        throw rtl::Exception("disk gone");
    };
    EXPECT_TRUE(Exchange(Request(0, 1), radiusPort).empty());
    EXPECT_TRUE(HasLine("Authentication Aborted, Error: disk gone"));
    window.RadAuthenticate->OnSendUnsigned = send;
    EXPECT_FALSE(Exchange(Request(0, 2), radiusPort).empty());
}

TEST_F(DispatchTest, AStartWithTheXtacacsPortTakenLeavesNeitherListenerOpenAndALaterStartWorks) {
    int holder = BindUdp(49);
    ASSERT_GE(holder, 0);
    console::TMgrForm& window = Start();
    EXPECT_TRUE(HasLinesInOrder({"Setting Up XTACACS UDP Port", "Unable to start Authentication, Socket Error",
                                 "Unable to bind to port", "Port maybe in use by another application"}));
    EXPECT_FALSE(console::Running);
    EXPECT_NE(window.Caption(), "Ostrel Radius Server:  ReActivated!");
    int radiusFree = BindUdp(radiusPort);
    EXPECT_GE(radiusFree, 0);
    CloseUdp(radiusFree);
    EXPECT_TRUE(window.StopAuthButton->Down());
    EXPECT_FALSE(window.GoAuthButton->Down());
    CloseUdp(holder);
    window.GoAuthButton->SetDown(true);
    window.GoAuthButtonClick(nullptr);
    EXPECT_TRUE(console::Running);
    EXPECT_EQ(window.Caption(), "Ostrel Radius Server:  ReActivated!");
    EXPECT_FALSE(Exchange(Request(0), radiusPort).empty());
}

TEST_F(DispatchTest, StoppingClosesBothListeners) {
    console::TMgrForm& window = Start();
    window.StopAuthButton->SetDown(true);
    window.StopAuthButtonClick(nullptr);
    window.StopAuthButtonClick(nullptr);  // a second press changes nothing
    EXPECT_FALSE(console::Running);
    EXPECT_FALSE(window.GoAuthButton->Down());
    EXPECT_EQ(window.Caption(), "Ostrel Radius Server:  InActive!");
    for (uint16_t port : {radiusPort, uint16_t{49}}) {
        int fd = BindUdp(port);
        EXPECT_GE(fd, 0) << port;
        CloseUdp(fd);
    }
}

// The program folder on a small disk of the test's own.
class FullDiskTest : public DispatchTest {
protected:
    std::string NewFolder() override {
        const std::string program = disk.Path() + "program/";
        std::filesystem::create_directory(program);
        return program;
    }

    db::testing::SmallDisk disk{64 << 20};
};

// While the disk is full, requests are answered as ever and the log window
// says the rows cannot be written; once there is room, every answered
// request has its rows.
TEST_F(FullDiskTest, RequestsAreAnsweredWhileTheDiskIsFullAndTheirRowsReachTheLogsOnceThereIsRoom) {
    if (!disk.Mounted()) return disk.Missing();
    // Before the disk fills, more rows than the log writer takes at once: both
    // pending-rows files of each log have been made.
    constexpr int kBefore = 300, kWhileFull = 40000;
    Start();
    ASSERT_TRUE(console::Running);
    uint8_t id = 0;
    int accepted = 0;
    for (int i = 0; i < kBefore + kWhileFull; ++i) {
        if (i == kBefore) disk.Fill();
        Bytes reply = Exchange(Request(0, ++id), radiusPort);
        if (!reply.empty() && reply[0] == 2) ++accepted;
    }
    EXPECT_EQ(accepted, kBefore + kWhileFull);
    const std::string told = "Rows for " + folder + "db/REQLOG.DB cannot be written: database or disk is full";
    std::vector<std::string> lines = Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.rfind(told, 0) == 0; }),
              1);
    disk.Free();
    Stop();
    EXPECT_EQ(RowCount("db", "REQLOG.DB"), kBefore + kWhileFull);
    EXPECT_EQ(RowCount("db", "ACCLOG.DB"), kBefore + kWhileFull);
}

}  // namespace
}  // namespace consoletest
