// The XTACACS client against the engine behind a UDP socket on 127.0.0.1:
// every request type goes out as a datagram, and the replies come back to
// the client's own port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/testing/EngineRig.h"
#include "platform/rtl/DateTime.h"
#include "tests/tacacs/TacacsPacket.h"
#include "tests/tacacs/UdpClient.h"

namespace {

using namespace tacacs;

// The engine's XTACACS listener: each datagram goes to ProcessTacacsPacket
// with its source, and the reply goes back to that source.
class TacacsListener {
public:
    explicit TacacsListener(radtest::TEngineRig& rig) : rig_(rig) {
        socket_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot bind a UDP socket on 127.0.0.1");
        socklen_t length = sizeof address;
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        auto sendBack = [this](const uint8_t* buffer, int16_t size) {
            sendto(socket_, buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&peer_),
                   sizeof peer_);
        };
        rig_.Processor->OnSendAccept = sendBack;
        rig_.Processor->OnSendReject = sendBack;
    }
    ~TacacsListener() { close(socket_); }

    uint16_t Port() const { return port_; }

    // Serves the datagram that waits, if one comes within a second.
    void ServeOne() {
        pollfd wait{socket_, POLLIN, 0};
        if (poll(&wait, 1, 1000) <= 0) return;
        uint8_t buffer[4096];
        socklen_t length = sizeof peer_;
        ssize_t received = recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&peer_), &length);
        if (received <= 0) return;
        rig_.Processor->SetRecvIPAddress(static_cast<int32_t>(ntohl(peer_.sin_addr.s_addr)));
        rig_.Processor->RecvPort = ntohs(peer_.sin_port);
        rig_.Processor->AttDefList = rig_.Dictionary.get();
        rig_.Processor->ProcessTacacsPacket(buffer, static_cast<int16_t>(received));
    }

private:
    radtest::TEngineRig& rig_;
    int socket_ = -1;
    uint16_t port_ = 0;
    sockaddr_in peer_{};
};

class TacacsOverUdp : public ::testing::Test {
protected:
    void SetUp() override {
        rtl::SetNow(rtl::EncodeDate(2027, 1, 1) + rtl::EncodeTime(12, 0, 0, 0));
        rig.AddNAS("127.0.0.1", "unused");
        rig.AddUser("alice");
        rig.AddUserAtt("alice", 2, "0", "secret", true);
        rig.AddUserAtt("alice", 73, "1609", "7", true);
        rig.AddUserAtt("alice", 79, "1609", "167772161", true);  // 10.0.0.1
        rig.AddUser("$enab5$");
        rig.AddUserAtt("$enab5$", 2, "0", "five", true);
        listener = std::make_unique<TacacsListener>(rig);
        client = std::make_unique<UdpClient>(listener->Port());
    }
    void TearDown() override { rtl::UseSystemClock(); }

    std::optional<Reply> Exchange(Request request) {
        request.nonce = nonce_++;
        client->Send(BuildRequest(request));
        listener->ServeOne();
        auto bytes = client->Receive(1000);
        if (!bytes) return std::nullopt;
        return ParseReply(*bytes);
    }

    static Request Make(uint8_t version, uint8_t type, const std::string& password = "secret") {
        Request request;
        request.version = version;
        request.type = type;
        request.user = "alice";
        request.password = password;
        return request;
    }

    radtest::TEngineRig rig;
    std::unique_ptr<TacacsListener> listener;
    std::unique_ptr<UdpClient> client;
    uint16_t nonce_ = 1;
};

TEST_F(TacacsOverUdp, EveryRequestTypeIsAnsweredToTheClient) {
    Request enable = Make(VersionMinor, Enable, "five");
    enable.result3 = 5 << 8;
    struct Case {
        const char* name;
        Request request;
        size_t length;
        uint8_t response;
        uint8_t reason;
    } cases[] = {
        {"old login", Make(VersionOld, Login), 6, ResponseAccepted, ReasonNone},
        {"old login, wrong password", Make(VersionOld, Login, "x"), 6, ResponseRejected, ReasonDenied},
        {"login", Make(VersionExtended, Login), 26, ResponseAccepted, ReasonNone},
        {"login, wrong password", Make(VersionExtended, Login, "x"), 26, ResponseRejected, ReasonDenied},
        {"answer", Make(VersionExtended, Answer), 26, ResponseRejected, ReasonDenied},
        {"change", Make(VersionExtended, Change), 26, ResponseRejected, ReasonDenied},
        {"follow", Make(VersionExtended, Follow), 26, ResponseRejected, ReasonDenied},
        {"connect", Make(VersionExtended, Connect), 26, ResponseAccepted, ReasonNone},
        {"enable level 5", enable, 26, ResponseAccepted, ReasonNone},
        {"logout", Make(VersionExtended, Logout), 26, ResponseAccepted, ReasonNone},
        {"reload", Make(VersionExtended, Reload), 26, ResponseAccepted, ReasonNone},
        {"slipon 0x80 with a name", Make(VersionExtended, SlipOn), 26, ResponseRejected, ReasonSlipRefused},
        {"slipon 0x81", Make(VersionMinor, SlipOn), 34, ResponseAccepted, ReasonNone},
        {"slipoff", Make(VersionExtended, SlipOff), 26, ResponseAccepted, ReasonNone},
        {"slipaddr", Make(VersionMinor, SlipAddr), 26, ResponseAccepted, ReasonNone},
        {"type 12", Make(VersionExtended, 12), 26, ResponseRejected, ReasonDenied},
        {"version 0x82", Make(0x82, Login), 26, ResponseRejected, ReasonDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = Exchange(c.request);
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->valid);
        EXPECT_EQ(reply->length, c.length);
        EXPECT_EQ(reply->response, c.response);
        EXPECT_EQ(reply->reason, c.reason);
        EXPECT_EQ(reply->nonce, static_cast<uint16_t>(nonce_ - 1));
        if (c.length == 34) {
            EXPECT_EQ(reply->slipAddress1, 0x0A000001u);
        }
        if (c.length == 26 && c.request.type == Login && c.response == ResponseAccepted) {
            EXPECT_EQ(reply->result1, 7u);
        }
    }
}

TEST_F(TacacsOverUdp, DuplicateDatagramGetsNoAnswer) {
    Request request = Make(VersionExtended, Login);
    request.nonce = 77;
    std::vector<uint8_t> bytes = BuildRequest(request);
    client->Send(bytes);
    listener->ServeOne();
    ASSERT_TRUE(client->Receive(1000));
    client->Send(bytes);
    listener->ServeOne();
    EXPECT_FALSE(client->Receive(200));
}

}  // namespace
