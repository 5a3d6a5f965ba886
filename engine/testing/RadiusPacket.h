// Building Access-Requests and checking replies, for the engine's tests,
// fuzzer and benchmark. Computations use OpenSSL directly, so that they check
// the engine's own MD5 and HMAC code independently.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace radtest {

using Bytes = std::vector<uint8_t>;

struct TAttribute {
    uint8_t type;
    Bytes value;
};

class TRequestBuilder {
public:
    TRequestBuilder(uint8_t code, uint8_t identifier);
    // A fixed authenticator (the default is 16 bytes counting up from 1).
    TRequestBuilder& Authenticator(const Bytes& authenticator);
    TRequestBuilder& Add(uint8_t type, const Bytes& value);
    TRequestBuilder& AddText(uint8_t type, const std::string& text);
    TRequestBuilder& AddInteger(uint8_t type, uint32_t value);
    // A Vendor-Specific attribute holding one vendor attribute.
    TRequestBuilder& AddVendor(uint32_t vendor, uint8_t type, const Bytes& value);
    // User-Password hidden with the secret and the authenticator (RFC 2865 5.2).
    TRequestBuilder& AddUserPassword(const std::string& password, const std::string& secret);
    // CHAP-Password for the given CHAP identifier, over `challenge` (empty: the authenticator).
    TRequestBuilder& AddChapPassword(uint8_t chapId, const std::string& password, const Bytes& challenge);
    // A Message-Authenticator attribute, signed when the packet is built.
    TRequestBuilder& AddMessageAuthenticator(const std::string& secret);
    Bytes Build() const;
    const Bytes& RequestAuthenticator() const { return authenticator_; }

private:
    uint8_t code_;
    uint8_t identifier_;
    Bytes authenticator_;
    std::vector<TAttribute> attributes_;
    std::string messageAuthSecret_;
    bool messageAuth_ = false;
};

Bytes TextBytes(const std::string& text);
Bytes Md5(const Bytes& data);
Bytes HmacMd5(const std::string& key, const Bytes& data);

// The attributes of a packet, in order (a malformed one ends the list).
std::vector<TAttribute> ReplyAttributes(const Bytes& packet);
// The first value of an attribute type; empty when missing.
Bytes FindAttribute(const Bytes& packet, uint8_t type);
std::string FindText(const Bytes& packet, uint8_t type);
// The Length field counts the reply's bytes, and the Response Authenticator
// equals MD5(Code+ID+Length+RequestAuth+Attributes+Secret).
bool ResponseAuthenticatorValid(const Bytes& reply, const Bytes& requestAuthenticator,
                                const std::string& secret);
// The reply's Message-Authenticator verifies (computed with the request authenticator).
bool MessageAuthenticatorValid(const Bytes& reply, const Bytes& requestAuthenticator,
                               const std::string& secret);

}  // namespace radtest
