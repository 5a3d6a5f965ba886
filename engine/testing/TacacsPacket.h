// XTACACS test client: builds RFC 1492 requests (the old form and the
// extended forms, versions 0x80 and 0x81) and reads the server's replies.
// Header-only: shared by the engine's tests, the XTACACS UDP tests and the
// attack benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tacacs {

constexpr uint8_t kVersionOld = 0x00;
constexpr uint8_t kVersionExtended = 0x80;
constexpr uint8_t kVersionMinor = 0x81;
constexpr uint8_t kVersionUnsupported = 0x82;  // a version byte the server does not answer

constexpr size_t kOldHeaderSize = 6;
constexpr size_t kExtendedHeaderSize = 26;
constexpr size_t kSlipOnAddressReplySize = 34;

// Request types of the extended form (RFC 1492 section 2).
enum RequestType : uint8_t {
    Login = 1,
    Answer = 2,
    Change = 3,
    Follow = 4,
    Connect = 5,
    Enable = 6,
    Logout = 7,
    Reload = 8,
    SlipOn = 9,
    SlipOff = 10,
    SlipAddr = 11,
};

constexpr uint8_t kResponseAccepted = 1;
constexpr uint8_t kResponseRejected = 2;
constexpr uint8_t kReasonNone = 0;
constexpr uint8_t kReasonDenied = 3;
constexpr uint8_t kReasonSlipRefused = 9;

// The fields of a request. Multi-byte fields are written most significant
// byte first, as the protocol sends them; `userLen` and `passwordLen`, when
// set, replace the real lengths (to send lengths that lie about the data).
struct Request {
    uint8_t version = kVersionExtended;
    uint8_t type = Login;
    uint16_t nonce = 1;
    std::string user;
    std::string password;
    int userLen = -1;
    int passwordLen = -1;
    uint8_t response = 0;
    uint8_t reason = 0;
    uint32_t result1 = 0;
    uint32_t destinationHost = 0;
    uint16_t destinationPort = 0;
    uint16_t line = 0;
    uint32_t result2 = 0;
    uint16_t result3 = 0;
};

struct Reply {
    bool valid = false;
    bool extended = false;
    size_t length = 0;
    uint8_t version = 0;
    uint8_t type = 0;
    uint16_t nonce = 0;
    uint8_t userLen = 0;      // extended only
    uint8_t passwordLen = 0;  // extended only
    uint8_t response = 0;
    uint8_t reason = 0;
    uint32_t result1 = 0;
    uint32_t destinationHost = 0;
    uint16_t destinationPort = 0;
    uint16_t line = 0;
    uint32_t result2 = 0;
    uint16_t result3 = 0;
    // The two addresses of a 34-byte SLIP-on reply, most significant byte
    // first (10.0.0.1 is 0x0A000001).
    uint32_t slipAddress1 = 0;
    uint32_t slipAddress2 = 0;
};

namespace detail {

inline void Put16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
    out[at] = static_cast<uint8_t>(value >> 8);
    out[at + 1] = static_cast<uint8_t>(value);
}

inline void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

inline uint32_t Get32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline uint8_t LengthByte(int given, const std::string& text) {
    return static_cast<uint8_t>(given >= 0 ? given : static_cast<int>(text.size()));
}

inline void AppendData(std::vector<uint8_t>& out, const Request& request) {
    out.insert(out.end(), request.user.begin(), request.user.end());
    out.insert(out.end(), request.password.begin(), request.password.end());
}

}  // namespace detail

// Old form: version 0, type, nonce, user length, password length, then the
// user name and the password.
inline std::vector<uint8_t> BuildOldRequest(const Request& request) {
    std::vector<uint8_t> out(kOldHeaderSize, 0);
    out[0] = kVersionOld;
    out[1] = request.type;
    detail::Put16(out, 2, request.nonce);
    out[4] = detail::LengthByte(request.userLen, request.user);
    out[5] = detail::LengthByte(request.passwordLen, request.password);
    detail::AppendData(out, request);
    return out;
}

// Extended form: the 26-byte header, then the user name and the password.
inline std::vector<uint8_t> BuildExtendedRequest(const Request& request) {
    std::vector<uint8_t> out(kExtendedHeaderSize, 0);
    out[0] = request.version;
    out[1] = request.type;
    detail::Put16(out, 2, request.nonce);
    out[4] = detail::LengthByte(request.userLen, request.user);
    out[5] = detail::LengthByte(request.passwordLen, request.password);
    out[6] = request.response;
    out[7] = request.reason;
    detail::Put32(out, 8, request.result1);
    detail::Put32(out, 12, request.destinationHost);
    detail::Put16(out, 16, request.destinationPort);
    detail::Put16(out, 18, request.line);
    detail::Put32(out, 20, request.result2);
    detail::Put16(out, 24, request.result3);
    detail::AppendData(out, request);
    return out;
}

// The form that the version byte calls for.
inline std::vector<uint8_t> BuildRequest(const Request& request) {
    return request.version == kVersionOld ? BuildOldRequest(request) : BuildExtendedRequest(request);
}

// Reads a reply: 6 bytes of the old form, 26 bytes of the extended form, or
// the 34-byte SLIP-on reply with two addresses. Anything else is not valid.
inline Reply ParseReply(const uint8_t* data, size_t length) {
    Reply reply;
    reply.length = length;
    if (length == kOldHeaderSize) {
        reply.valid = data[0] == kVersionOld;
        reply.version = data[0];
        reply.type = data[1];
        reply.nonce = detail::Get16(data + 2);
        reply.response = data[4];
        reply.reason = data[5];
        return reply;
    }
    if (length != kExtendedHeaderSize && length != kSlipOnAddressReplySize) return reply;
    reply.valid = data[0] != kVersionOld;
    reply.extended = true;
    reply.version = data[0];
    reply.type = data[1];
    reply.nonce = detail::Get16(data + 2);
    reply.userLen = data[4];
    reply.passwordLen = data[5];
    reply.response = data[6];
    reply.reason = data[7];
    reply.result1 = detail::Get32(data + 8);
    reply.destinationHost = detail::Get32(data + 12);
    reply.destinationPort = detail::Get16(data + 16);
    reply.line = detail::Get16(data + 18);
    reply.result2 = detail::Get32(data + 20);
    reply.result3 = detail::Get16(data + 24);
    if (length == kSlipOnAddressReplySize) {
        reply.slipAddress1 = detail::Get32(data + 26);
        reply.slipAddress2 = detail::Get32(data + 30);
    }
    return reply;
}

inline Reply ParseReply(const std::vector<uint8_t>& bytes) {
    return ParseReply(bytes.data(), bytes.size());
}

}  // namespace tacacs
