#include "platform/winsock/conv/AddrConv.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace winsock;

namespace {

std::array<uint8_t, 4> BytesOf(uint32_t value) {
    std::array<uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

}  // namespace

TEST(AddrConv, ByteOrderPutsMostSignificantByteFirstInMemory) {
    const uint16_t port = htons(0x0714);
    uint8_t portBytes[2];
    std::memcpy(portBytes, &port, 2);
    EXPECT_EQ(portBytes[0], 0x07);
    EXPECT_EQ(portBytes[1], 0x14);
    EXPECT_EQ(BytesOf(htonl(0x0A010203)), (std::array<uint8_t, 4>{10, 1, 2, 3}));
    EXPECT_EQ(ntohs(htons(1812)), 1812);
    EXPECT_EQ(ntohl(htonl(0xDEADBEEF)), 0xDEADBEEFu);
}

TEST(AddrConv, InetAddrGivesTheDottedBytesInWireOrder) {
    struct Case {
        const char* text;
        std::array<uint8_t, 4> expected;
    };
    const Case cases[] = {
        {"10.1.2.3", {10, 1, 2, 3}},
        {"127.0.0.1", {127, 0, 0, 1}},
        {"0.0.0.0", {0, 0, 0, 0}},
        {"192.168.000.010", {192, 168, 0, 8}},   // leading 0 is octal
        {"0x7f.1", {127, 0, 0, 1}},              // last part fills three bytes
        {"10.1.515", {10, 1, 2, 3}},             // last part fills two bytes
        {"167838211", {10, 1, 2, 3}},            // one part is the whole address
        {"0xA.0X1.0x2.0x3", {10, 1, 2, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(BytesOf(inet_addr(c.text)), c.expected) << c.text;
}

TEST(AddrConv, InetAddrGivesAllOnesForTextThatIsNoAddress) {
    const char* cases[] = {
        "", "256.1.2.3", "1.2.3.4.5", "1..2.3", "1.2.3.", ".1.2.3", "a.b.c.d", "1.2.3.4 ",
        "1.2.3.-4", "08.1.1.1", "0x", "1.2.65536", "1.16777216", "4294967296", "255.255.255.255",
        "10.1.2.3x",
    };
    for (const char* text : cases) EXPECT_EQ(inet_addr(text), INADDR_NONE) << '"' << text << '"';
}

TEST(AddrConv, InetNtoaWritesDottedDecimal) {
    EXPECT_EQ(inet_ntoa(in_addr{inet_addr("10.1.2.3")}), "10.1.2.3");
    EXPECT_EQ(inet_ntoa(in_addr{INADDR_ANY}), "0.0.0.0");
    EXPECT_EQ(inet_ntoa(in_addr{INADDR_NONE}), "255.255.255.255");
    // A host-order address is converted to network order before the text is made.
    EXPECT_EQ(inet_ntoa(in_addr{htonl(0xC0A80001)}), "192.168.0.1");
    EXPECT_EQ(inet_ntoa(in_addr{inet_addr("100.109.90.9")}), "100.109.90.9");
}
