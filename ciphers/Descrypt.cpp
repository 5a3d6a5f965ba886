#include "ciphers/Descrypt.h"

#include <array>

#include "ciphers/DesCore.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Key byte i from the characters 2i and 2i+1 of the key text; a missing
// character makes the pair shorter (or empty, which the conversion rejects).
std::array<uint8_t, 8> KeyBytes(const std::string& keyText) {
    std::array<uint8_t, 8> key{};
    for (size_t i = 0; i < key.size(); ++i) {
        std::string pair = "$";
        if (2 * i < keyText.size()) pair.append(keyText, 2 * i, 2);
        key[i] = static_cast<uint8_t>(rtl::StrToInt(pair) & 0xFF);
    }
    return key;
}

std::array<uint8_t, 8> ChallengeBlock(const std::string& challenge) {
    std::array<uint8_t, 8> block{};
    for (size_t i = 0; i < block.size() && i < challenge.size(); ++i) block[i] = static_cast<uint8_t>(challenge[i]);
    return block;
}

// Each byte's low four bits, taken modulo 10, as a decimal digit.
std::string NextChallengeDigits(const std::array<uint8_t, 8>& cipherBlock) {
    std::string digits;
    for (uint8_t byte : cipherBlock) {
        uint8_t v = byte & 0x0F;
        if (v >= 10) v -= 10;
        digits += static_cast<char>('0' + v);
    }
    return digits;
}

bool ShowsDecimal(TKELVOResultType type) {
    return type == FullDec || type == FullDecTele || type == ReducedDec || type == ReducedDecTele;
}

bool ShowsDash(TKELVOResultType type) {
    return type == FullHexTele || type == FullDecTele || type == ReducedHexTele || type == ReducedDecTele;
}

}  // namespace

void TDescrypt::SetDESKey(const std::string& key) { FDESKey = key.substr(0, kMaxTextLength); }

void TDescrypt::SetChallenge(const std::string& challenge) { FChallenge = challenge.substr(0, kMaxTextLength); }

char TDescrypt::NibbleToHexChar(uint8_t value) { return "0123456789ABCDEF"[value & 0x0F]; }

void TDescrypt::HexToDecDigits(std::string& response) {
    for (char& c : response)
        if (c >= 'A' && c <= 'F') c = static_cast<char>('0' + (c - 'A'));
}

void TDescrypt::CalcResponse() {
    const std::array<uint8_t, 8> key = KeyBytes(FDESKey);
    const std::array<uint8_t, 8> input = ChallengeBlock(FChallenge);
    std::array<uint8_t, 8> output{};
    DesCryptBlock(input.data(), output.data(), key.data(), true);

    std::string response;
    for (size_t i = 0; i < 4; ++i) {
        response += NibbleToHexChar(output[i] >> 4);
        response += NibbleToHexChar(output[i] & 0x0F);
    }
    if (ShowsDecimal(FResultType)) HexToDecDigits(response);
    if (ShowsDash(FResultType)) response[3] = '-';

    FNextChallenge = NextChallengeDigits(output);
    FResult = response;
}
