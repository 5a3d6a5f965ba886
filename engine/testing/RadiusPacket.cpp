/*
 * Assembles RADIUS packets byte by byte and recomputes the digests that protect them. The request
 * builder collects attributes in call order; Build then lays them out, fills in the length and
 * signs the packet. The password methods use the authenticator as it stands when they are called,
 * so a test that sets its own must do so first. For replies, one walk over the attributes serves
 * both finders, while the two validity checks recompute a digest with the request's authenticator
 * in place of the reply's.
 */
#include "engine/testing/RadiusPacket.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>

namespace radtest {

namespace {
constexpr uint8_t kMessageAuthenticator = 80;
}

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Md5(const Bytes& data) {
    Bytes digest(16);
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr);
    return digest;
}

Bytes HmacMd5(const std::string& key, const Bytes& data) {
    Bytes digest(16);
    unsigned int length = 16;
    HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), digest.data(),
         &length);
    return digest;
}

TRequestBuilder::TRequestBuilder(uint8_t code, uint8_t identifier) : code_(code), identifier_(identifier) {
    for (uint8_t i = 1; i <= 16; ++i) authenticator_.push_back(i);
}

TRequestBuilder& TRequestBuilder::Authenticator(const Bytes& authenticator) {
    authenticator_ = authenticator;
    return *this;
}

TRequestBuilder& TRequestBuilder::Add(uint8_t type, const Bytes& value) {
    attributes_.push_back({type, value});
    return *this;
}

TRequestBuilder& TRequestBuilder::AddText(uint8_t type, const std::string& text) {
    return Add(type, TextBytes(text));
}

TRequestBuilder& TRequestBuilder::AddInteger(uint8_t type, uint32_t value) {
    return Add(type, Bytes{uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
}

// The inner length byte counts the vendor type and itself: a 4-byte value gives 6, a body of 10
// bytes and an outer length of 12.
TRequestBuilder& TRequestBuilder::AddVendor(uint32_t vendor, uint8_t type, const Bytes& value) {
    Bytes body{uint8_t(vendor >> 24), uint8_t(vendor >> 16), uint8_t(vendor >> 8), uint8_t(vendor), type,
               uint8_t(value.size() + 2)};
    body.insert(body.end(), value.begin(), value.end());
    return Add(26, body);
}

TRequestBuilder& TRequestBuilder::AddUserPassword(const std::string& password, const std::string& secret) {
    Bytes padded = TextBytes(password);
    // Fills up with zeros to whole 16-byte blocks: 20 bytes become 32, 16 stay 16, and an empty
    // password still takes one block.
    if (padded.empty() || padded.size() % 16 != 0) padded.resize((padded.size() / 16 + 1) * 16, 0);
    Bytes hidden;
    Bytes previous = authenticator_;
    for (size_t block = 0; block < padded.size(); block += 16) {
        Bytes input = TextBytes(secret);
        input.insert(input.end(), previous.begin(), previous.end());
        // The first pad comes from the secret and the authenticator, each later one from the
        // secret and the cipher block before it, so the blocks must be worked out in order.
        const Bytes pad = Md5(input);
        Bytes cipher(16);
        for (size_t i = 0; i < 16; ++i) cipher[i] = padded[block + i] ^ pad[i];
        hidden.insert(hidden.end(), cipher.begin(), cipher.end());
        previous = cipher;
    }
    return Add(2, hidden);
}

TRequestBuilder& TRequestBuilder::AddChapPassword(uint8_t chapId, const std::string& password,
                                                  const Bytes& challenge) {
    Bytes input{chapId};
    input.insert(input.end(), password.begin(), password.end());
    const Bytes& used = challenge.empty() ? authenticator_ : challenge;
    input.insert(input.end(), used.begin(), used.end());
    // The value is 17 bytes: the identifier in clear, then the digest, which covers the identifier
    // too.
    Bytes value{chapId};
    const Bytes digest = Md5(input);
    value.insert(value.end(), digest.begin(), digest.end());
    return Add(3, value);
}

TRequestBuilder& TRequestBuilder::AddMessageAuthenticator(const std::string& secret) {
    messageAuth_ = true;
    messageAuthSecret_ = secret;
    // The zeros hold the place of the signature, because the HMAC is defined over the packet with
    // this field zeroed.
    return Add(kMessageAuthenticator, Bytes(16, 0));
}

Bytes TRequestBuilder::Build() const {
    Bytes packet{code_, identifier_, 0, 0};
    packet.insert(packet.end(), authenticator_.begin(), authenticator_.end());
    size_t messageAuthOffset = 0;
    for (const TAttribute& attribute : attributes_) {
        // Offset 0 can stand for "none", since the header is already in the packet; with several
        // such attributes the first is the one signed.
        if (attribute.type == kMessageAuthenticator && messageAuthOffset == 0) messageAuthOffset = packet.size();
        packet.push_back(attribute.type);
        packet.push_back(static_cast<uint8_t>(attribute.value.size() + 2));
        packet.insert(packet.end(), attribute.value.begin(), attribute.value.end());
    }
    packet[2] = static_cast<uint8_t>(packet.size() >> 8);
    packet[3] = static_cast<uint8_t>(packet.size());
    // Signing comes last because the HMAC covers the length bytes as well as every attribute.
    if (messageAuth_ && messageAuthOffset != 0) {
        const Bytes mac = HmacMd5(messageAuthSecret_, packet);
        std::memcpy(packet.data() + messageAuthOffset + 2, mac.data(), 16);
    }
    return packet;
}

std::vector<TAttribute> ReplyAttributes(const Bytes& packet) {
    std::vector<TAttribute> attributes;
    size_t pos = 20;
    while (pos + 2 <= packet.size()) {
        const uint8_t length = packet[pos + 1];
        // A length of 0 would keep the loop on the same spot, and one past the end would read
        // outside the packet; the attributes found so far are kept.
        if (length < 2 || pos + length > packet.size()) break;
        attributes.push_back({packet[pos], Bytes(packet.begin() + pos + 2, packet.begin() + pos + length)});
        pos += length;
    }
    return attributes;
}

Bytes FindAttribute(const Bytes& packet, uint8_t type) {
    for (const TAttribute& attribute : ReplyAttributes(packet)) {
        if (attribute.type == type) return attribute.value;
    }
    return {};
}

std::string FindText(const Bytes& packet, uint8_t type) {
    const Bytes value = FindAttribute(packet, type);
    return std::string(value.begin(), value.end());
}

bool ResponseAuthenticatorValid(const Bytes& reply, const Bytes& requestAuthenticator,
                                const std::string& secret) {
    if (reply.size() < 20) return false;
    // The Length field must count the bytes handed over, or a client would cut the reply.
    if (((size_t{reply[2]} << 8) | reply[3]) != reply.size()) return false;
    Bytes input(reply.begin(), reply.begin() + 4);
    input.insert(input.end(), requestAuthenticator.begin(), requestAuthenticator.end());
    input.insert(input.end(), reply.begin() + 20, reply.end());
    input.insert(input.end(), secret.begin(), secret.end());
    return Md5(input) == Bytes(reply.begin() + 4, reply.begin() + 20);
}

bool MessageAuthenticatorValid(const Bytes& reply, const Bytes& requestAuthenticator,
                               const std::string& secret) {
    // Accepts the attribute only as the first one: type at byte 20, length at 21, value in bytes
    // 22 to 37, hence at least 38 bytes. A correct signature further back gives false.
    if (reply.size() < 38 || reply[20] != kMessageAuthenticator || reply[21] != 18) return false;
    Bytes copy = reply;
    // Rebuilds what was signed: the request's authenticator, which must hold 16 bytes, goes in the
    // header and zeros go in the signature field.
    std::memcpy(copy.data() + 4, requestAuthenticator.data(), 16);
    std::memset(copy.data() + 22, 0, 16);
    return HmacMd5(secret, copy) == Bytes(reply.begin() + 22, reply.begin() + 38);
}

}  // namespace radtest
