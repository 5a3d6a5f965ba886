// The request processor: turns one received RADIUS or XTACACS datagram into
// one reply or none, handed back through its events.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/Radbase.h"
#include "engine/Vitem.h"
#include "platform/rtl/Classes.h"

class TBlowFish;

namespace engine {

constexpr size_t kReplyBufferSize = 1024;
constexpr size_t kAcceptMessageSize = 255;
constexpr size_t kRadiusHeaderLength = 20;

// Token types (low 8 bits of TOKEN-TYPE).
enum TKELVOResultType : uint8_t {
    FullHex, FullHexTele, FullDec, FullDecTele,
    ReducedHex, ReducedHexTele, ReducedDec, ReducedDecTele,
    VerimoI_CR, VerimoI_ResponseOnly, VerimoII_CR, VerimoII_ResponseOnly,
};

// XTACACS packet layouts, multi-byte fields in network byte order.
#pragma pack(push, 1)
struct TTacacsOldPacket {
    uint8_t Version;
    uint8_t Type;
    uint16_t Nonce;
    uint8_t UserLen;      // reply: Response
    uint8_t PasswordLen;  // reply: Reason
};
struct TXTacacsPacket {
    uint8_t Version;
    uint8_t Type;
    uint16_t Nonce;
    uint8_t UserLen;
    uint8_t PasswordLen;
    uint8_t Response;
    uint8_t Reason;
    uint32_t Result1;
    uint32_t DestinationHost;
    uint16_t DestinationPort;
    uint16_t Line;
    uint32_t Result2;
    uint16_t Result3;
};
#pragma pack(pop)
static_assert(sizeof(TTacacsOldPacket) == 6);
static_assert(sizeof(TXTacacsPacket) == 26);

// Reply events: the buffer belongs to the processor and is valid only during the call.
using TSendRejectEvent = std::function<void(const uint8_t* SSendBuf, int16_t BufLen)>;
using TSendChallengeEvent = std::function<void(const uint8_t* SSendBuf, int16_t BufLen)>;
using TSendAcceptEvent = std::function<void(const uint8_t* SSendBuf, int16_t BufLen)>;
using TSilentlyRejectEvent = std::function<void(int16_t ErrorCode)>;
using TAttackAlarmEvent = std::function<void()>;
using TReceivedEvent = std::function<void()>;

class TRad_AUTH_REQ : public TRadBase {
public:
    explicit TRad_AUTH_REQ(rtl::TComponent* owner);
    ~TRad_AUTH_REQ() override;

    // Tables.
    db::TTable* AttributesDB = nullptr;  // ATTUSEDB.DB
    db::TTable* GroupAttDB = nullptr;    // not read by the engine
    db::TTable* UserErrDB = nullptr;     // ERRUSE2.DB
    db::TTable* ChallengeDB = nullptr;   // CHALLOG2.DB
    db::TTable* ResponseDB = nullptr;    // not read by the engine
    db::TTable* RequestDB = nullptr;     // REQLOG.DB
    db::TTable* AcceptDB = nullptr;      // ACCLOG.DB
    db::TTable* AttackDB = nullptr;      // ATKLOG.DB
    db::TTable* AllAtkDB = nullptr;      // ALLATKLG.DB

    // Settings.
    bool LocalLogging = false;
    std::string LastUser;  // user name of the last request; read by the console
    uint16_t AttackCheckTime = 0;
    uint16_t AttackThreshold = 0;
    int32_t RequestID = 0;

    // Events.
    TSendRejectEvent OnSendReject;
    TSendChallengeEvent OnSendChallenge;
    TSendAcceptEvent OnSendAccept;
    TSilentlyRejectEvent OnSilentlyReject;
    TAttackAlarmEvent OnAttackAlarm;
    TReceivedEvent OnRecieved;

    // XTACACS request state.
    TTacacsOldPacket* TacacsOldPacket = nullptr;
    TXTacacsPacket* XTacacsPacket = nullptr;
    bool TacacsMinor = false;
    uint16_t TacacsVersion = 0;

    // Reply-Message of every Access-Accept, zero-terminated; edited in place by the console.
    std::array<char, kAcceptMessageSize> AcceptMessage{};
    std::string ServerPassword;  // key of the stored user secrets; empty: stored in the clear
    TBlowFish* BlowFish = nullptr;  // owned as a component; deciphers the stored secrets
    TMyList CheckAtts{true};
    TMyList ReplyAtts{true};
    rtl::TDateTime LastAttackCheck = 0;
    uint16_t Tries = 0;
    uint16_t MaxTries = 0;
    rtl::TStringList BlockedIPList;
    TGroups* GroupList = nullptr;  // built by the console; not owned

    // RADIUS road.
    void ProcessRadiusPacket(const uint8_t* Packet, int16_t Len);
    int16_t ReadAccessRequest(const uint8_t* Packet, int16_t Len);
    void LookupNAS();
    void CheckBlockedIP();

    // Codec.
    void ParseAttributes(const uint8_t* Data, int16_t Len, const std::string& Vendor);
    void BuildAccessAccept(uint8_t* Buf, int16_t& Len);
    void BuildAccessReject(const std::string& Msg, uint8_t* Buf, int16_t& Len);
    void BuildAccessChallenge(const std::string& Msg, uint8_t* Buf, const std::string& State,
                              int16_t& Len);
    void EncodeVendorAttribute(const TAttValueItem& Entry, uint8_t*& Pos, int16_t& Len);
    void EncodeAttribute(const TAttValueItem& Entry, uint8_t*& Pos, int16_t& Len);
    void AddProxyState(uint8_t*& Pos, int16_t& Len);
    void SetResponseAuthenticator(uint8_t* Buf, int16_t Len);

    // User authentication.
    int16_t AuthenticateUser();
    bool CheckRequiredAttribute(TMyList& List, TAttValueItem& CheckItem, TMyList& RequestList);
    void GetUserDESKey(std::string& Key);
    void DecryptStoredPassword(const TAttValueItem& Stored, char* TextBuffer /* 129 bytes */);
    void PasswordHash(uint8_t* Out /* 16 bytes */, const uint8_t* Input /* 16 bytes */);

    // Logon windows and attempt limits.
    void CheckLogonAttempts();
    void CheckLogonWindow();
    void CountFailedLogon();
    void ResetFailedLogons();

    // Token challenge and response (AuthcompToken.cpp).
    std::string MakeChallenge();
    void IssueChallenge(uint8_t* Buf, int16_t& Len);
    void PadWithZeros(std::string& Text, size_t Length);
    void TokenResponse(uint8_t TokenType, std::string& State, std::string& Expected,
                       char* KeyBuffer /* 129 bytes */);
    int16_t VerifyTokenResponse(const char* Response, const char* StoredState, uint8_t TokenType);
    void StoreTokenState(const std::string& State);

    // Attack counting (AuthcompAttack.cpp).
    bool CheckAttack(int16_t ErrorCode);

    // XTACACS (AuthcompTacacs.cpp).
    void ProcessTacacsPacket(const uint8_t* Packet, int16_t Len);
    void ReadTacacsRequest();
    std::string ReadTacacsUserName();
    std::string ReadTacacsPassword();
    void LookupTacacsNAS();
    void CheckTacacsPassword();
    void TacacsOldLogin();
    void DispatchXTacacs();
    void DispatchXTacacsMinor();
    void FillTacacsAccept();
    void XLogin();
    void XEnable();
    void XConnect();
    void XLogout();
    void XReload();
    void XSlipOn();
    void XSlipOff();
    void SendTacacsAccept(const std::string& AcceptLogText);

    // The accept message as text (up to its first zero byte).
    std::string AcceptMessageText() const;
    // Loads the blocked addresses, one a line; a missing or unreadable file
    // leaves the list empty.
    void LoadBlockedIPList(const std::string& path);
    // "blockip.txt" in the program folder.
    static std::string BlockedIPFileName();

private:
    void VerifyRequestSource(const uint8_t* Packet, int16_t Len);
    void CheckMessageAuthenticator(const uint8_t* Packet, int16_t Len);
    // The request-log row: the counter counts on, and LastUser is the name.
    void LogRequestRow(const std::string& userName);
    // The request's user name for its request row, a placeholder when it has none.
    std::string RequestLogUserName();
    // Runs a request's steps and answers their failure: one error path for
    // both roads, each with its own reject.
    void DecideRequest(const std::function<void()>& steps,
                       const std::function<void(const ERadiusError&)>& sendReject);
    void AnswerError(const ERadiusError& error, bool silent,
                     const std::function<void(const ERadiusError&)>& sendReject);
    void BeginReply(uint8_t code, uint8_t* Buf, uint8_t*& Pos, int16_t& Len);
    void FinishReply(uint8_t* Buf, int16_t Len);
    void AddReplyMessage(const std::string& text, uint8_t*& Pos, int16_t& Len);
    void DebugAttributeLines(const TAttValueItem& item, const char* dateHexLabel);
    int16_t CheckUserPassword(const TAttValueItem& stored, const TAttValueItem& received,
                              bool tokenResponse, uint8_t tokenType);
    void CheckChapPassword(const TAttValueItem& stored, const TAttValueItem& received);
    // The State of an answer to a challenge must be the one the challenge
    // stored for the user, whether the user's State row is a required row or
    // a reply row (which the required-attribute check does not see).
    void CheckChallengeState(const TAttValueItem& received);
    void DecipherHexSecret(const std::string& hexText, char* output /* 129 bytes */);
    void WritePrivateValue(uint16_t number, const std::string& value);

    // The key the cipher's schedule was last prepared with: BlowFish is used
    // for the stored secrets only, through DecipherHexSecret.
    std::string blowFishKey_;
    bool blowFishKeyReady_ = false;
    // False once the user's rows are known to hold no failure count other
    // than 0, so that an accept does not rewrite a count that is 0 already.
    bool triesNeedReset_ = true;
    // True once the current request's source passed its checks (a known,
    // unblocked NAS): only such a source is answered a failure of the tables.
    bool sourceKnown_ = false;
    bool AnyTriesCountSet();
};

// Replaces the user's stored expected token response by one no answer can
// know, once a response has been accepted: a recorded answer cannot log on again.
void RetireTokenResponse(TRad_AUTH_REQ& processor);

}  // namespace engine
