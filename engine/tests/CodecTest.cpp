// Reading request attributes and writing the replies' attributes.
#include "engine/tests/EngineTest.h"

using namespace radtest;

namespace {

// Vendor 9 gets a text and a number entry and vendor 311 a text entry, so a test of vendor
// filtering has both a match and a mismatch at hand.
class CodecTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        rig.AddAttDef(3001, "Vendor9-Text", 1, "9", "string");
        rig.AddAttDef(3002, "Vendor9-Number", 2, "9", "integer");
        rig.AddAttDef(3003, "Vendor311-Text", 1, "311", "string");
        AddPapUser("alice", "pw");
    }

    // The request's parsed attributes as "number/vendor" texts.
    std::vector<std::string> Parsed(const Bytes& packet) {
        std::vector<std::string> parsed;
        // Only the parser runs here, not the whole road of a request, so the source address, the
        // dictionary and an empty list are put in place by hand.
        rig.Processor->SetRecvIPAddress(HostOrderAddress("127.0.0.1"));
        rig.Processor->AttDefList = rig.Dictionary.get();
        rig.Processor->RequestAtts.Empty();
        // The 20 bytes skipped are the RADIUS header, so a packet handed in must have at least
        // that many. The "0" is the vendor under which the standard attributes are listed, as in
        // "1/0".
        rig.Processor->ParseAttributes(std::span<const uint8_t>(packet).subspan(20), "0");
        rig.Processor->RequestAtts.Iterate([&](auto&, engine::TAttValueItem& item, void*) {
            parsed.push_back(std::to_string(item.Number) + "/" + item.Vendor);
            return true;
        }, nullptr);
        rig.Processor->RequestAtts.Empty();
        return parsed;
    }
};

Bytes Raw(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }

}  // namespace

// The length limit falls between 128 bytes (attribute 11, kept) and 129 bytes (attribute 25,
// dropped). The logged length is that of the value alone: "unknown" gives 7, without the type and
// length bytes. Of the vendor attributes only 9/1 is kept; 9/26 and 4242/1 were not added to the
// dictionary.
TEST_F(CodecTest, ParseKeepsKnownAttributesInPacketOrder) {
    rig.Processor->Debugging = true;
    TRequestBuilder request(1, 1);
    request.AddText(1, "alice").Add(200, TextBytes("unknown")).AddInteger(5, 7).AddText(11, std::string(128, 'f'))
        .AddText(25, std::string(129, 'c')).AddVendor(9, 1, TextBytes("v9")).AddVendor(9, 26, TextBytes("x"))
        .AddVendor(4242, 1, TextBytes("other"));
    EXPECT_EQ(Parsed(request.Build()), (std::vector<std::string>{"1/0", "5/0", "11/0", "1/9"}));
    EXPECT_TRUE(DebugLinesContain("Received unknown Attribute, or String Too Long. Attribute:200 Length 7"));
    EXPECT_TRUE(DebugLinesContain("Received unknown Attribute, or String Too Long. Attribute:25 Length 129"));
}

// Each case has a good User-Name before or after the bad bytes, which tells stopping from
// skipping. In the first, length 1 ends the parse, so the later 'b' must not add a second "1/0".
// In the integer case the bad attribute's own length of 4 leads on to the good one behind it. In
// the last, the inner length 9 exceeds the 3 bytes left in the container, yet parsing goes on
// after the container.
TEST_F(CodecTest, MalformedAttributesNeverReadPastTheDatagram) {
    struct TCase {
        const char* name;
        Bytes attributes;
        std::vector<std::string> parsed;
    } cases[] = {
        {"length below 2 ends the parse", Raw({1, 3, 'a', 5, 1, 1, 3, 'b'}), {"1/0"}},
        {"length past the end ends the parse", Raw({1, 3, 'a', 1, 40, 'b'}), {"1/0"}},
        {"lone byte at the end", Raw({1, 3, 'a', 1}), {"1/0"}},
        {"integer of 2 bytes is skipped", Raw({5, 4, 0, 7, 1, 3, 'a'}), {"1/0"}},
        {"address of 5 bytes is skipped", Raw({4, 7, 1, 2, 3, 4, 5, 1, 3, 'a'}), {"1/0"}},
        {"vendor-specific shorter than 6 bytes is skipped", Raw({26, 5, 0, 0, 9, 1, 3, 'a'}), {"1/0"}},
        {"vendor attribute past its container ends that vendor's parse",
         Raw({26, 9, 0, 0, 0, 9, 1, 9, 'x', 1, 3, 'a'}), {"1/0"}},
    };
    for (const TCase& c : cases) {
        // The header's length field stays zero, which does no harm here because Parsed hands over
        // only the bytes after the header.
        Bytes packet(20, 0);
        packet[0] = 1;
        packet.insert(packet.end(), c.attributes.begin(), c.attributes.end());
        EXPECT_EQ(Parsed(packet), c.parsed) << c.name;
    }
}

// Name and password are right, so it is the attribute's dictionary type alone that turns the
// request into an error reply.
TEST_F(CodecTest, AttributeOfAnUnknownTypeIsRejectedWith1012) {
    rig.AddAttDef(3010, "Odd-Type", 190, "0", "octets");
    TRequestBuilder request = PapRequest("alice", "pw");
    request.AddText(190, "x");
    EXPECT_EQ(ReplyMessage(rig.Send(request.Build())), "Recieved unknown Attribute in DB\r\n");
}

TEST_F(CodecTest, OnlyTheNasVendorsAttributesAreSentEachInItsOwnContainer) {
    rig.AddNAS("127.0.0.5", kSecret, "9");
    rig.AddUserAtt("alice", 27, "0", "3600", false);
    rig.AddUserRow("alice", 3001, "first", false);
    rig.AddUserRow("alice", 3003, "not for this NAS", false);
    rig.AddUserRow("alice", 3002, "42", false);
    const TReply* reply = rig.Send(PapRequest("alice", "pw").Build(), "127.0.0.5");
    ASSERT_EQ(reply->kind, rkAccept);
    const auto attributes = ReplyAttributes(reply->bytes);
    // The four are the Message-Authenticator, attribute 27 and two containers of type 26; the row
    // of vendor 311 is left out.
    ASSERT_EQ(attributes.size(), 4u);
    EXPECT_EQ(attributes[1].type, 27);
    EXPECT_EQ(attributes[2].type, 26);
    // Four bytes of vendor number, then the vendor's own type 1 and length 7, which counts its two
    // header bytes and the five letters of "first". The integer below has length 6 in the same
    // way: 2 + 4.
    EXPECT_EQ(attributes[2].value, (Bytes{0, 0, 0, 9, 1, 7, 'f', 'i', 'r', 's', 't'}));
    EXPECT_EQ(attributes[3].value, (Bytes{0, 0, 0, 9, 2, 6, 0, 0, 0, 42}));

    // A NAS of no vendor receives the standard attributes only.
    const TReply* plain = SendPap("alice", "pw");
    EXPECT_EQ(ReplyAttributes(plain->bytes).size(), 2u);
}

// Two Proxy-State values go in and only the first comes back. In a reject it follows the
// Reply-Message (18), which itself follows the Message-Authenticator.
TEST_F(CodecTest, ProxyStateIsEchoedOnceAndLeavesTheRequestList) {
    TRequestBuilder request = PapRequest("alice", "pw");
    request.AddText(33, "proxy-1").AddText(33, "proxy-2");
    const TReply* reply = rig.Send(request.Build());
    ASSERT_EQ(reply->kind, rkAccept);
    const auto attributes = ReplyAttributes(reply->bytes);
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[1].type, 33);
    EXPECT_EQ(attributes[1].value, TextBytes("proxy-1"));

    TRequestBuilder rejected = PapRequest("alice", "wrong");
    rejected.AddText(33, "p");
    const auto rejectAttributes = ReplyAttributes(rig.Send(rejected.Build())->bytes);
    ASSERT_EQ(rejectAttributes.size(), 3u);
    EXPECT_EQ(rejectAttributes[1].type, 18);
    EXPECT_EQ(rejectAttributes[2].type, 33);
}

// The attribute editor can give Proxy-State another type: its value goes back
// as the bytes received all the same.
TEST_F(CodecTest, ProxyStateIsEchoedAsReceivedWhateverItsDictionaryType) {
    for (const char* type : {"integer", "ipaddr", "date"}) {
        rig.SetAttDefType(33, "0", type);
        // The first value has the 4 bytes that an integer or address needs, the second has 10. An
        // ordinary integer attribute of a wrong length is skipped by the parser, but Proxy-State
        // must come back even so.
        for (const Bytes& proxyState : {Bytes{0, 0, 0, 0xFF}, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}}) {
            TRequestBuilder request = PapRequest("alice", "pw");
            request.Add(33, proxyState);
            const TReply* reply = rig.Send(request.Build());
            ASSERT_NE(reply, nullptr) << type;
            ASSERT_EQ(reply->kind, rkAccept) << type;
            // 38 bytes are the header (20) and the Message-Authenticator (18); the 2 are
            // Proxy-State's type and length bytes. The two values thus give replies of 44 and 50
            // bytes.
            EXPECT_EQ(reply->bytes.size(), 38u + 2u + proxyState.size()) << type;
            EXPECT_EQ(FindAttribute(reply->bytes, 33), proxyState) << type;
            EXPECT_TRUE(ResponseAuthenticatorValid(reply->bytes, request.RequestAuthenticator(), kSecret));
        }
    }
}

// No attribute's one-byte length can wrap: a value over 253 bytes is refused.
TEST_F(CodecTest, AttributeWriterRefusesAValueLongerThan253Bytes) {
    // The value is set directly because no received attribute can be this long. With its two
    // header bytes it would need a length of 256, which one byte would hold as 0.
    rig.Processor->ProxyState = std::string(254, 'p');
    engine::TReplyBuffer buffer{};
    engine::TReplyWriter reply(buffer);
    EXPECT_THROW(rig.Processor->BuildAccessReject("x", reply), engine::ERadiusError);
}

TEST_F(CodecTest, AcceptWithoutAttributesIsHeaderAndMessageAuthenticatorOnly) {
    EXPECT_EQ(SendPap("alice", "pw")->bytes.size(), 38u);
}

TEST_F(CodecTest, AcceptMessageIsCutTo253Bytes) {
    const std::string message(254, 'm');
    // std::copy checks no bounds, so AcceptMessage must have room for all 254 characters.
    std::copy(message.begin(), message.end(), rig.Processor->AcceptMessage.begin());
    const TReply* reply = SendPap("alice", "pw");
    EXPECT_EQ(ReplyMessage(reply), std::string(253, 'm'));
}

TEST_F(CodecTest, AcceptThatWouldNotFitIsRejectedWhole) {
    // 38 + 7 x 122 bytes fit the 1024-byte reply; 38 + 9 x 122 do not.
    for (int i = 0; i < 7; ++i) rig.AddUserAtt("alice", 11, "0", std::string(120, 'a' + i), false);
    EXPECT_EQ(SendPap("alice", "pw")->kind, rkAccept);
    // Both new rows hold the same text, and both must count: eight attributes would still fit,
    // with 38 + 8 x 122 = 1014 bytes, while nine need 1136.
    for (int i = 0; i < 2; ++i) rig.AddUserAtt("alice", 11, "0", std::string(120, 'z'), false);
    const TReply* reply = SendPap("alice", "pw");
    EXPECT_EQ(reply->kind, rkReject);
    EXPECT_EQ(ReplyMessage(reply), "Reply attributes do not fit in one RADIUS packet of 1024 bytes\r\n");
    EXPECT_TRUE(DebugLinesContain("Access-Accept for alice not sent"));
    // The one row is that of the first, accepted request; the reply that did not fit adds none.
    EXPECT_EQ(rig.RowCount(*rig.AcceptTable), 1);
}

TEST_F(CodecTest, DatesAndAddressesTravelUnchanged) {
    rig.AddUserAtt("alice", 8, "0", "10.1.2.3", false);
    rig.AddUserAtt("alice", 55, "0", "2000-01-01 00:00:00.000", false);
    const TReply* reply = SendPap("alice", "pw");
    EXPECT_EQ(FindAttribute(reply->bytes, 8), (Bytes{10, 1, 2, 3}));
    // The date travels as seconds since 1970 in four bytes, high byte first, with no shift for a
    // time zone.
    EXPECT_EQ(FindAttribute(reply->bytes, 55), (Bytes{0x38, 0x6D, 0x43, 0x80}));  // 946684800
}

// The console takes the replies unsigned, to be signed as they leave: the
// processor leaves the Request Authenticator in place and the
// Message-Authenticator zero, and SignReply then makes a reply that checks.
// While debugging, the reply goes to its own event signed, as the debug
// lines show it.
TEST_F(CodecTest, RepliesHandedOverUnsignedCheckOnceSigned) {
    std::vector<Bytes> handedOver;
    rig.Processor->OnSendUnsigned = [&](std::span<const uint8_t> reply, const std::string& secret) {
        EXPECT_EQ(secret, kSecret);
        // The bytes are copied because they are examined after Send has returned, when the span
        // may no longer be valid.
        handedOver.emplace_back(reply.begin(), reply.end());
    };
    for (const char* password : {"pw", "wrong"}) {
        SCOPED_TRACE(password);
        handedOver.clear();
        TRequestBuilder request = PapRequest("alice", password);
        EXPECT_EQ(rig.Send(request.Build()), nullptr) << "not through the reply's own event";
        ASSERT_EQ(handedOver.size(), 1u);
        Bytes reply = handedOver.front();
        ASSERT_GE(reply.size(), 38u);
        EXPECT_EQ(Bytes(reply.begin() + 4, reply.begin() + 20), request.RequestAuthenticator());
        // The Message-Authenticator is the first attribute: its type and length are bytes 20 and
        // 21, its 16-byte value is bytes 22 to 37.
        EXPECT_EQ(Bytes(reply.begin() + 22, reply.begin() + 38), Bytes(16, 0));
        engine::SignReply(reply, kSecret);
        // One side is a std::string so that the texts are compared and not two pointers. Code 2 is
        // an accept, 3 a reject.
        EXPECT_EQ(reply[0], password == std::string("pw") ? 2 : 3);
        EXPECT_TRUE(ResponseAuthenticatorValid(reply, request.RequestAuthenticator(), kSecret));
        EXPECT_TRUE(MessageAuthenticatorValid(reply, request.RequestAuthenticator(), kSecret));
    }

    // The last round left a reply in the list, which would fail the check for emptiness below.
    handedOver.clear();
    rig.Processor->Debugging = true;
    TRequestBuilder request = PapRequest("alice", "pw");
    const TReply* reply = rig.Send(request.Build());
    ASSERT_NE(reply, nullptr);
    EXPECT_TRUE(handedOver.empty());
    EXPECT_TRUE(ResponseAuthenticatorValid(reply->bytes, request.RequestAuthenticator(), kSecret));
    EXPECT_TRUE(MessageAuthenticatorValid(reply->bytes, request.RequestAuthenticator(), kSecret));
}
