// Message-Authenticator (HMAC-MD5 keyed with the NAS's secret over the whole
// packet, the attribute's own value taken as zeros), so that a forged or
// altered request is refused and every reply can be checked by the client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace engine {

constexpr size_t kMessageAuthenticatorLength = 18;  // type, length, 16 value bytes

// HMAC-MD5 (RFC 2104) of `length` bytes with `key`.
void HmacMd5(uint8_t* digest, const std::string& key, const uint8_t* data, size_t length);

// True when the request carries no Message-Authenticator, or one that is 18
// bytes long and verifies under `secret`.
bool MessageAuthenticatorVerifies(std::span<const uint8_t> packet, const std::string& secret);

// Writes the Message-Authenticator value of a finished reply whose attribute
// stands at `attributeOffset` and whose authenticator field still holds the
// Request Authenticator.
void SignMessageAuthenticator(std::span<uint8_t> reply, size_t attributeOffset, const std::string& secret);

}  // namespace engine
