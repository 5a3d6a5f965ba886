// Token challenge and response: issues the challenge of a token user, computes
// the response the server expects for each token type, keeps the token state
// in the user's attribute rows, and checks the responses of the response-only
// types against the next token steps.
//
// Types 0 to 7 are computed by TDescrypt; types 8 to 11 by the token-response
// library, whose steps advance a counter (see platform/tokenlib).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>

#include "ciphers/Descrypt.h"
#include "ciphers/HexText.h"
#include "engine/Authcomp.h"
#include "engine/LogRows.h"
#include "engine/UserAtts.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/Random.h"
#include "platform/tokenlib/Voxra16.h"

namespace engine {
namespace {

constexpr size_t kChallengeLength = 8;
constexpr size_t kTokenStateLength = 16;
constexpr size_t kResponseLength = 8;
constexpr size_t kKeyBufferSize = kTokenKeyBufferSize;
static_assert(kTokenKeyBufferSize == tokenlib::KeyBufferSize);
constexpr size_t kWorkBufferSize = tokenlib::ResponseBlockSize;
constexpr uint8_t kHighestTokenType = VerimoII_ResponseOnly;
constexpr int kResponseOnlySteps = 15;

// Conversion errors of the token code carry fixed texts: the default text of
// a failed hexadecimal conversion quotes the digits, which would put key
// characters into the log window and the exception log.
const char* const kKeyNotHex = "Token key is not hexadecimal";
const char* const kKey2NotHex = "Second token key is not hexadecimal";
const char* const kStateNotHex = "Token state is not hexadecimal";

// Clears a buffer that held key material; volatile so that the stores stay.
void WipeBuffer(void* buffer, size_t size) {
    volatile uint8_t* bytes = static_cast<volatile uint8_t*>(buffer);
    for (size_t i = 0; i < size; ++i) bytes[i] = 0;
}

bool IsHexText(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

void RequireHex(const std::string& text, const char* failureText) {
    if (!IsHexText(text.data(), text.size())) throw rtl::EConvertError(failureText);
}

// 16 hexadecimal digits into 8 bytes, with the fixed failure text.
void HexPairsToBytes(const std::string& text, uint8_t* bytes, const char* failureText) {
    RequireHex(text, failureText);
    HexToBytes(text, bytes, 8);
}

void CopyKeyText(const std::string& key, TTokenKeyBuffer& keyBuffer) {
    keyBuffer.fill('\0');
    std::memcpy(keyBuffer.data(), key.data(), std::min(key.size(), kKeyBufferSize - 1));
}

void WipeText(std::string& text) {
    WipeBuffer(text.data(), text.size());
    text.clear();
}

// Buffers that hold key material are cleared however the routine ends.
struct TKeyBuffer {
    TTokenKeyBuffer bytes{};
    ~TKeyBuffer() { WipeBuffer(bytes.data(), bytes.size()); }
};
struct TWipedText {
    std::string text;
    ~TWipedText() { WipeText(text); }
};

std::string ChallengePrompt(const std::string& challenge) {
    return "Challenge:" + challenge + "\r\nEnter Response:";
}

std::string CurrentUserName(db::TTable* users) { return users->FieldByName("LOGONNAME").AsString(); }

// Types 0 to 7: TDescrypt's response to the challenge.
void CalcDescryptResponse(TDescrypt& descrypt, const std::string& challenge, std::string& expected) {
    descrypt.SetChallenge(challenge);
    try {
        descrypt.CalcResponse();
    } catch (const rtl::EConvertError&) {
        throw rtl::EConvertError(kKeyNotHex);
    }
    expected = descrypt.Result();
}

// A stand-in for a used expected response: 32 hexadecimal digits drawn from
// the system's random source behind a "-", so no response can be expected
// to match it, and it is never empty.
std::string UnusableResponse() {
    std::random_device source;
    std::string text = "-";
    for (int i = 0; i < 4; ++i) text += rtl::IntToHex(source(), 8);
    return text;
}

}  // namespace

std::string TRad_AUTH_REQ::MakeChallenge() {
    rtl::Randomize();
    std::string challenge;
    for (size_t i = 0; i < kChallengeLength; ++i)
        challenge += static_cast<char>('0' + rtl::Random(9));
    return challenge;
}

void TRad_AUTH_REQ::PadWithZeros(std::string& text, size_t length) { text.resize(length, '0'); }

// A stored key that is not hexadecimal while a server password is set fails
// in its conversion, whose default text would quote two of the key's characters.
void TRad_AUTH_REQ::ReadUserTokenKey(std::string& key) {
    try {
        GetUserDESKey(key);
    } catch (const rtl::EConvertError&) {
        throw rtl::EConvertError(kKeyNotHex);
    }
}

void TRad_AUTH_REQ::IssueChallenge(TReplyWriter& reply) {
    TDescrypt descrypt(nullptr);
    TWipedText keyText;
    ReadUserTokenKey(keyText.text);
    const std::string& key = keyText.text;

    TAttValueItem* typeItem = FindAttItem(CheckAtts, pvTokenType, PrivateVendorID);
    if (typeItem == nullptr) throw ERadiusError(msg::UnknownTokenType, reUnknownTokenType);
    const uint8_t tokenType = static_cast<uint8_t>(GetItemValue(*typeItem) & 0xFF);
    // No response can be computed for an unknown type: refuse it before any
    // row is written, so no empty expected response is ever stored.
    if (tokenType > kHighestTokenType) throw ERadiusError(msg::UnknownTokenType, reUnknownTokenType);
    descrypt.SetDESKey(key);
    descrypt.SetResultType(static_cast<::TKELVOResultType>(tokenType));

    std::string challenge;
    std::string expected;
    if (tokenType <= FullDecTele) {
        challenge = MakeChallenge();
        CalcDescryptResponse(descrypt, challenge, expected);
    } else if (tokenType <= ReducedDecTele) {
        TAttValueItem* next = FindAttItem(CheckAtts, pvNextChallenge, PrivateVendorID);
        if (next == nullptr) throw ERadiusError(msg::NoNextChallenge, reNoNextChallenge);
        challenge = ItemText(*next);
        CalcDescryptResponse(descrypt, challenge, expected);
        WriteUserAttValue(*AttributesDB, CurrentUserName(UserDB), next->AttID, descrypt.NextChallenge());
    } else {
        TKeyBuffer keyBuffer;
        CopyKeyText(key, keyBuffer.bytes);
        challenge = MakeChallenge();
        std::string tokenState = challenge + "00000000";
        const std::string startState = tokenState;
        TokenResponse(tokenType, tokenState, expected, keyBuffer.bytes);
        // The response-only types store the token's new starting state.
        if (tokenType == VerimoI_ResponseOnly || tokenType == VerimoII_ResponseOnly)
            expected = startState;
    }
    StoreTokenState(expected);  // the expected response, or a new starting state

    rtl::Randomize();
    const std::string state = std::to_string(rtl::Random(254));
    PAttDef stateDef = FindAttDefByNumber(AttDefList, atState, StandardVendorID);
    if (stateDef == nullptr) throw ERadiusError(msg::DatabaseWrite, reDatabaseWrite);
    WriteUserAttValue(*AttributesDB, CurrentUserName(UserDB), GetAttDefID(stateDef), state);

    if (LocalLogging && ChallengeDB) LogChallenge(*ChallengeDB, RequestID, challenge, state);
    const std::string prompt = ChallengePrompt(challenge);
    if (Debugging) {
        // A debug line is one line of the log window: the prompt's line break
        // begins a second one.
        const std::string line = "Sending Challenge: " + prompt + ", Expected Response: ";
        const size_t lineBreak = line.find("\r\n");
        TUpdateBatch batch(DebugLines);
        AddDebugLine(line.substr(0, lineBreak));
        AddDebugLine(line.substr(lineBreak + 2));
    }
    BuildAccessChallenge(prompt, reply, state);
}

void TRad_AUTH_REQ::TokenResponse(uint8_t tokenType, std::string& state, std::string& expected,
                                  TTokenKeyBuffer& keyBuffer) {
    char* const key = keyBuffer.data();
    uint8_t stateBytes[kWorkBufferSize] = {};
    uint8_t key2Work[kWorkBufferSize] = {};
    uint8_t output[kWorkBufferSize] = {};
    struct TWipe {
        uint8_t* buffers[3];
        ~TWipe() {
            for (uint8_t* buffer : buffers) WipeBuffer(buffer, kWorkBufferSize);
        }
    } wipe{{stateBytes, key2Work, output}};

    TAttValueItem* displayItem = FindAttItem(CheckAtts, pvDisplayCode, PrivateVendorID);
    const uint8_t displayCode =
        displayItem ? static_cast<uint8_t>(GetItemValue(*displayItem) & 0xFF) : 0;
    PadWithZeros(state, kTokenStateLength);

    if (tokenType == VerimoI_CR || tokenType == VerimoI_ResponseOnly) {
        RequireHex(state, kStateNotHex);
        if (!IsHexText(key, strnlen(key, kKeyBufferSize - 1)))
            throw rtl::EConvertError(kKeyNotHex);
        char stateText[tokenlib::StateTextSize] = {};
        std::memcpy(stateText, state.data(), kTokenStateLength);
        tokenlib::GET_RESP(stateText, key);
        LowNibblesToHex(state, kMaxHexTextLength, key, kTokenStateLength);
        tokenlib::DISPLAYCONVERT(key, displayCode);
        key[kResponseLength] = '\0';
        expected = key;
    } else if (tokenType == VerimoII_CR || tokenType == VerimoII_ResponseOnly) {
        const uint8_t zeros[8] = {};
        HexPairsToBytes(state, stateBytes, kStateNotHex);

        TWipedText keyText{std::string(key, strnlen(key, kKeyBufferSize - 1))};
        PadWithZeros(keyText.text, kTokenStateLength);
        std::memset(key, 0, 17);
        HexPairsToBytes(keyText.text, reinterpret_cast<uint8_t*>(key), kKeyNotHex);

        TAttValueItem* key2Item = FindAttItem(CheckAtts, pvTokenKey2, PrivateVendorID);
        if (key2Item == nullptr) throw ERadiusError(msg::BadDESKey, reBadDESKey);
        TWipedText key2{ItemText(*key2Item)};
        if (key2.text.size() < 8) throw ERadiusError(msg::BadDESKey, reBadDESKey);
        PadWithZeros(key2.text, kTokenStateLength);
        HexPairsToBytes(key2.text, key2Work, kKey2NotHex);

        tokenlib::VR2(output, stateBytes, stateBytes, key2Work, reinterpret_cast<uint8_t*>(key),
                      zeros);
        tokenlib::DECOMPRESS(output, key2Work);
        BytesToHex(state, kMaxHexTextLength, stateBytes, 8);
        tokenlib::DISPLAYCONVERT(reinterpret_cast<char*>(key2Work), displayCode);
        key2Work[kResponseLength] = '\0';
        expected = reinterpret_cast<const char*>(key2Work);
    }
}

TAuthResult TRad_AUTH_REQ::VerifyTokenResponse(const std::string& response, const std::string& storedState,
                                               uint8_t tokenType) {
    TWipedText key;
    ReadUserTokenKey(key.text);
    std::string state = storedState;

    TKeyBuffer keyBuffer;
    for (int step = 1; step <= kResponseOnlySteps; ++step) {
        CopyKeyText(key.text, keyBuffer.bytes);
        std::string expected;
        TokenResponse(tokenType, state, expected, keyBuffer.bytes);
        // A type without token steps computes nothing, and nothing matches it.
        if (!expected.empty() && rtl::SameText(response, expected)) {
            StoreTokenState(state);
            return TAuthResult::Accept;
        }
    }
    return TAuthResult::Challenge;
}

void TRad_AUTH_REQ::StoreTokenState(const std::string& state) {
    PAttDef def = FindAttDefByNumber(AttDefList, pvTokenResponse, PrivateVendorID);
    if (def == nullptr) throw ERadiusError(msg::DatabaseWrite, reDatabaseWrite);
    if (!WriteUserAttValue(*AttributesDB, CurrentUserName(UserDB), GetAttDefID(def), state))
        throw ERadiusError(msg::DatabaseWrite, reDatabaseWrite);
}

// Makes a token response good for one logon: the user authentication calls
// it after a successful check of the token types 0 to 8 and 10, so the stored
// expected response can not be used again with a recorded answer.
void TRad_AUTH_REQ::RetireTokenResponse() { StoreTokenState(UnusableResponse()); }

}  // namespace engine
