// TDescrypt: what a DES-based hardware token displays for a challenge, and
// the challenge that follows it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/Classes.h"

// The token types; the type selects how the response is written.
enum TKELVOResultType : uint8_t {
    FullHex = 0,          // eight hexadecimal digits
    FullHexTele = 1,      // eight hexadecimal digits, the fourth replaced by "-"
    FullDec = 2,          // eight digits, A to F shown as 0 to 5
    FullDecTele = 3,      // as FullDec, the fourth replaced by "-"
    ReducedHex = 4,       // as FullHex
    ReducedHexTele = 5,   // as FullHexTele
    ReducedDec = 6,       // as FullDec
    ReducedDecTele = 7,   // as FullDecTele
    VerimoI_CR = 8,       // as FullHex
    VerimoI_ResponseOnly = 9,
    VerimoII_CR = 10,
    VerimoII_ResponseOnly = 11,
};

class TDescrypt : public rtl::TComponent {
public:
    static constexpr size_t kMaxTextLength = 255;

    explicit TDescrypt(rtl::TComponent* owner) : rtl::TComponent(owner) {}

    TKELVOResultType ResultType() const { return FResultType; }
    void SetResultType(TKELVOResultType resultType) { FResultType = resultType; }
    // The token's DES key as 16 hexadecimal digits; characters after the
    // sixteenth are ignored.
    const std::string& DESKey() const { return FDESKey; }
    void SetDESKey(const std::string& key);
    // The character codes of its first 8 characters form the cipher input; a
    // shorter challenge is completed with zero bytes.
    const std::string& Challenge() const { return FChallenge; }
    void SetChallenge(const std::string& challenge);
    const std::string& Result() const { return FResult; }
    const std::string& NextChallenge() const { return FNextChallenge; }

    // Enciphers the challenge with the key and sets Result and NextChallenge.
    // A key pair that is not a hexadecimal number (a key shorter than 15
    // characters has an empty pair) raises rtl::EConvertError and leaves both
    // texts as they were.
    void CalcResponse();

private:
    static char NibbleToHexChar(uint8_t value);
    static void HexToDecDigits(std::string& response);

    TKELVOResultType FResultType = FullHex;
    std::string FDESKey;
    std::string FChallenge;
    std::string FResult;
    std::string FNextChallenge;
};
