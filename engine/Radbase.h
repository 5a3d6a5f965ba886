// The state of one RADIUS request: its authenticator, the sending NAS's
// secret and vendor, its attributes and its Proxy-State.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/Authbase.h"
#include "engine/Vitem.h"

namespace engine {

// Standard attribute numbers with a meaning of their own here.
enum : uint16_t {
    atUserName = 1,
    atUserPassword = 2,
    atChapPassword = 3,
    atReplyMessage = 18,
    atState = 24,
    atVendorSpecific = 26,
    atProxyState = 33,
    atChapChallenge = 60,
    atMessageAuthenticator = 80,
};

// The server's own vendor attributes (vendor "1609").
enum : uint16_t {
    pvTokenDESKey = 59,
    pvTokenType = 60,
    pvTokenResponse = 61,
    pvNextChallenge = 62,
    pvInvalidFrom = 63,
    pvInvalidUntil = 64,
    pvMaxTries = 65,
    pvTries = 66,
    pvBlockMinutes = 67,
    pvBlockingUserUntil = 68,
    pvTokenKey2 = 70,
    pvDisplayCode = 71,
    pvResult1A = 73,
    pvResult1B = 74,
    pvResult2A = 75,
    pvResult2B = 76,
    pvResult3A = 77,
    pvResult3B = 78,
    pvSlipAddress1 = 79,
    pvSlipAddress2 = 81,
};

constexpr size_t kAuthenticatorLength = 16;
constexpr size_t kMaxSecretLength = 255;

using TAuthenticator = std::array<uint8_t, kAuthenticatorLength>;

class TRadBase : public TAuthBase {
public:
    explicit TRadBase(rtl::TComponent* owner);

    PAttDef AttDefList = nullptr;  // the dictionary, set by the console before each datagram; not owned

protected:
    TAuthenticator RequestAuthenticator{};
    std::string Secret;        // shared secret of the NAS that sent the request
    TMyList RequestAtts{true};  // the request's attributes in packet order, Proxy-State removed
    std::string NASVendorID;   // at most 8 characters
    std::string ProxyState;    // the request's Proxy-State bytes; empty when none
    std::string NASIPText;     // the source address in dotted form

    // The text of the request's first standard User-Name; raises 1005 when
    // there is none or it is empty.
    std::string GetUserName();
};

}  // namespace engine
