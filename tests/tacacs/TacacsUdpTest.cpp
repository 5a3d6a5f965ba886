// The XTACACS client against the engine behind a UDP socket on 127.0.0.1:
// every request type goes out as a datagram, and the replies come back to
// the client's own port.
#include <gtest/gtest.h>

#include "engine/testing/EngineRig.h"
#include "platform/rtl/DateTime.h"
#include "tests/loop/UdpLoop.h"
#include "engine/testing/TacacsPacket.h"
#include "tests/tacacs/UdpClient.h"

namespace {

using namespace tacacs;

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
        listener = std::make_unique<TUdpLoop>(rig, TUdpLoop::TEntry::Tacacs);
        client = std::make_unique<UdpClient>(listener->Port());
    }
    void TearDown() override { rtl::UseSystemClock(); }

    std::optional<Reply> Exchange(Request request) {
        request.nonce = nonce_++;
        client->Send(BuildRequest(request));
        listener->ServeOne(1000);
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
    std::unique_ptr<TUdpLoop> listener;
    std::unique_ptr<UdpClient> client;
    uint16_t nonce_ = 1;
};

TEST_F(TacacsOverUdp, EveryRequestTypeIsAnsweredToTheClient) {
    Request enable = Make(kVersionMinor, Enable, "five");
    enable.result3 = 5 << 8;
    struct Case {
        const char* name;
        Request request;
        size_t length;
        uint8_t response;
        uint8_t reason;
    } cases[] = {
        {"old login", Make(kVersionOld, Login), 6, kResponseAccepted, kReasonNone},
        {"old login, wrong password", Make(kVersionOld, Login, "x"), 6, kResponseRejected, kReasonDenied},
        {"login", Make(kVersionExtended, Login), 26, kResponseAccepted, kReasonNone},
        {"login, wrong password", Make(kVersionExtended, Login, "x"), 26, kResponseRejected, kReasonDenied},
        {"answer", Make(kVersionExtended, Answer), 26, kResponseRejected, kReasonDenied},
        {"change", Make(kVersionExtended, Change), 26, kResponseRejected, kReasonDenied},
        {"follow", Make(kVersionExtended, Follow), 26, kResponseRejected, kReasonDenied},
        {"connect", Make(kVersionExtended, Connect), 26, kResponseAccepted, kReasonNone},
        {"enable level 5", enable, 26, kResponseAccepted, kReasonNone},
        {"logout", Make(kVersionExtended, Logout), 26, kResponseAccepted, kReasonNone},
        {"reload", Make(kVersionExtended, Reload), 26, kResponseAccepted, kReasonNone},
        {"slipon 0x80 with a name", Make(kVersionExtended, SlipOn), 26, kResponseRejected, kReasonSlipRefused},
        {"slipon 0x81", Make(kVersionMinor, SlipOn), 34, kResponseAccepted, kReasonNone},
        {"slipoff", Make(kVersionExtended, SlipOff), 26, kResponseAccepted, kReasonNone},
        {"slipaddr", Make(kVersionMinor, SlipAddr), 26, kResponseAccepted, kReasonNone},
        {"type 12", Make(kVersionExtended, 12), 26, kResponseRejected, kReasonDenied},
        {"version 0x82", Make(kVersionUnsupported, Login), 26, kResponseRejected, kReasonDenied},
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
        if (c.length == 26 && c.request.type == Login && c.response == kResponseAccepted) {
            EXPECT_EQ(reply->result1, 7u);
        }
    }
}

TEST_F(TacacsOverUdp, DuplicateDatagramGetsNoAnswer) {
    Request request = Make(kVersionExtended, Login);
    request.nonce = 77;
    std::vector<uint8_t> bytes = BuildRequest(request);
    client->Send(bytes);
    listener->ServeOne(1000);
    ASSERT_TRUE(client->Receive(1000));
    client->Send(bytes);
    listener->ServeOne(1000);
    EXPECT_FALSE(client->Receive(200));
}

}  // namespace
