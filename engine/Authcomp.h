// The request processor: turns one received RADIUS or XTACACS datagram into
// one reply or none, handed back through its events.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "engine/Radbase.h"
#include "engine/RadiusError.h"
#include "engine/ReplyWriter.h"
#include "engine/UserAtts.h"
#include "engine/Vitem.h"
#include "platform/rtl/Classes.h"

class TBlowFish;

namespace db {
class EDatabaseError;
}

namespace engine {

constexpr size_t kAcceptMessageSize = 255;
constexpr size_t kRadiusHeaderLength = 20;
constexpr size_t kTextBufferSize = kMaxAttTextLength + 1;  // a text of 128 bytes and its zero
constexpr size_t kTokenKeyBufferSize = 129;

// A zero-terminated text buffer of 129 bytes (a stored secret in clear).
using TTextBuffer = std::array<char, kTextBufferSize>;
// The key buffer handed to the token library.
using TTokenKeyBuffer = std::array<char, kTokenKeyBufferSize>;

// Token types (low 8 bits of TOKEN-TYPE).
enum TKELVOResultType : uint8_t {
    FullHex, FullHexTele, FullDec, FullDecTele,
    ReducedHex, ReducedHexTele, ReducedDec, ReducedDecTele,
    VerimoI_CR, VerimoI_ResponseOnly, VerimoII_CR, VerimoII_ResponseOnly,
};

// What the user authentication decided: accept the user, or first send a
// challenge (a token user without State, or a response-only token whose
// response matched none of its next steps).
// A wrong password or token response is a verdict too: the RADIUS road
// answers it as the error 1001 it stands for, without raising it, since
// unwinding costs a refused request more than the rest of its refusal.
enum class TAuthResult : int16_t { Accept = 1, Challenge = 3, WrongPassword, WrongResponse };

// What the check of a request's password (or token response) against the
// stored one found.
enum class TPasswordCheck { Matched, Challenge, WrongPassword, WrongResponse };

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
// A RADIUS reply handed over without its signatures, and the secret that
// SignReply writes them with before the reply leaves.
using TSendUnsignedEvent = std::function<void(std::span<const uint8_t> reply, const std::string& secret)>;
using TSilentlyRejectEvent = std::function<void(int16_t ErrorCode)>;
using TAttackAlarmEvent = std::function<void()>;
using TReceivedEvent = std::function<void()>;

// Writes the signatures of a finished RADIUS reply whose authenticator field
// still holds the Request Authenticator: its Message-Authenticator (the first
// attribute) and then its Response Authenticator. It uses nothing but its
// arguments, so a reply may be signed on the thread that sends it.
void SignReply(std::span<uint8_t> reply, const std::string& secret);

// What tells the XTACACS connect, logout, reload and SLIP-off requests apart.
struct TTacacsSessionRequest;

// Loads blocked addresses, one a line; a missing or unreadable file leaves
// the list empty.
void LoadBlockedIPList(rtl::TStringList& list, const std::string& path);
// "blockip.txt" in the program folder.
std::string BlockedIPFileName();

// The request processor as the console sees it: the tables, the settings and
// the events it sets, and the two entry points it hands each datagram to.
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
    // When assigned, a RADIUS reply that one of the three events above would
    // take goes here instead, unsigned, so that signing it need not hold up
    // the requests behind it. Not while debugging: the debug lines show the
    // reply as it leaves.
    TSendUnsignedEvent OnSendUnsigned;
    TSilentlyRejectEvent OnSilentlyReject;
    TAttackAlarmEvent OnAttackAlarm;
    TReceivedEvent OnRecieved;

    // Reply-Message of every Access-Accept, zero-terminated; edited in place by the console.
    std::array<char, kAcceptMessageSize> AcceptMessage{};
    // The accept message as text (up to its first zero byte).
    std::string AcceptMessageText() const;
    std::string ServerPassword;  // key of the stored user secrets; empty: stored in the clear
    rtl::TStringList BlockedIPList;
    TGroups* GroupList = nullptr;  // built by the console; not owned

    // The entry points: one datagram of the RADIUS or of the XTACACS listener,
    // answered through the events before they return.
    void ProcessRadiusPacket(const uint8_t* Packet, int16_t Len);
    void ProcessTacacsPacket(const uint8_t* Packet, int16_t Len);

protected:
    // The state of the current request and the steps of the two roads, named
    // as the rest of the engine knows them.
    TTacacsOldPacket* TacacsOldPacket = nullptr;
    TXTacacsPacket* XTacacsPacket = nullptr;
    bool TacacsMinor = false;
    uint16_t TacacsVersion = 0;
    TBlowFish* BlowFish = nullptr;  // owned as a component; deciphers the stored secrets
    TMyList CheckAtts{true};
    TMyList ReplyAtts{true};
    rtl::TDateTime LastAttackCheck = 0;
    uint16_t Tries = 0;
    uint16_t MaxTries = 0;

    // RADIUS road. The intake raises for every request it stops.
    void ReadAccessRequest(std::span<const uint8_t> Packet);
    void LookupNAS();
    void CheckBlockedIP();

    // Codec.
    void ParseAttributes(std::span<const uint8_t> Data, const std::string& Vendor);
    void BuildAccessAccept(TReplyWriter& reply);
    void BuildAccessReject(const std::string& Msg, TReplyWriter& reply);
    void BuildAccessChallenge(const std::string& Msg, TReplyWriter& reply, const std::string& State);
    void EncodeVendorAttribute(const TAttValueItem& Entry, TReplyWriter& reply);
    void EncodeAttribute(const TAttValueItem& Entry, TReplyWriter& reply);
    void AddProxyState(TReplyWriter& reply);

    // User authentication.
    TAuthResult AuthenticateUser();
    bool CheckRequiredAttribute(TMyList& list, TAttValueItem& checkItem, TMyList& requestList);
    void GetUserDESKey(std::string& key);
    void DecryptStoredPassword(const TAttValueItem& stored, TTextBuffer& textBuffer);
    void PasswordHash(TAuthenticator& out, std::span<const uint8_t, kAuthenticatorLength> input);

    // Logon windows and attempt limits.
    void CheckLogonAttempts();
    void CheckLogonWindow();
    void CountFailedLogon();
    void ResetFailedLogons();

    // Token challenge and response (AuthcompToken.cpp).
    std::string MakeChallenge();
    void IssueChallenge(TReplyWriter& reply);
    void PadWithZeros(std::string& text, size_t length);
    void TokenResponse(uint8_t tokenType, std::string& state, std::string& expected,
                       TTokenKeyBuffer& keyBuffer);
    TAuthResult VerifyTokenResponse(const std::string& response, const std::string& storedState,
                                    uint8_t tokenType);
    void StoreTokenState(const std::string& state);

    // Attack counting (AuthcompAttack.cpp).
    bool CheckAttack(int16_t ErrorCode);

    // XTACACS (AuthcompTacacs.cpp).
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
    void SendTacacsAccept(const std::string& acceptLogText);

private:
    using TRejectWriter = std::function<void(const ERadiusError& error)>;

    // Runs a request's steps and answers their failure: one error path for
    // both roads, each with its own reject (engine/DecideRequest.h).
    template <class TSteps>
    void DecideRequest(const TSteps& steps, const TRejectWriter& sendReject);
    void AnswerRequestError(const ERadiusError& error, const TRejectWriter& sendReject);
    void AnswerTableError(const db::EDatabaseError& error, const TRejectWriter& sendReject);
    void AnswerError(const ERadiusError& error, bool silent, const TRejectWriter& sendReject);
    // The request-log row: the counter counts on, and LastUser is the name.
    void LogRequestRow(const std::string& userName);
    // The request's user name for its request row, a placeholder when it has none.
    std::string RequestLogUserName();

    void VerifyRequestSource(std::span<const uint8_t> packet);
    void CheckMessageAuthenticator(std::span<const uint8_t> packet);
    void BeginReply(uint8_t code, TReplyWriter& reply);
    void FinishReply(TReplyWriter& reply);
    // Hands a finished reply to `event`, or, when it is still unsigned, to
    // OnSendUnsigned in its place.
    void HandOver(const TSendAcceptEvent& event, TReplyWriter& reply);
    void AddReplyMessage(const std::string& text, TReplyWriter& reply);
    void DebugAttributeLines(const TAttValueItem& item, const char* dateHexLabel);

    // The user's name, row and attribute lists; raises when there is none of them.
    void ReadUserRows();
    // The stored secret against the request's password attribute; raises
    // when either is missing or the secret cannot be read.
    TPasswordCheck CheckPassword(uint8_t tokenType);
    TPasswordCheck CheckUserPassword(const TAttValueItem& stored, const TAttValueItem& received,
                                     bool tokenResponse, uint8_t tokenType);
    TPasswordCheck CheckChapPassword(const TAttValueItem& stored, const TAttValueItem& received);
    // The State of an answer to a challenge must be the one the challenge
    // stored for the user, whether the user's State row is a required row or
    // a reply row (which the required-attribute check does not see).
    void CheckChallengeState(const TAttValueItem& received);
    void DecipherHexSecret(const std::string& hexText, TTextBuffer& output);
    void WritePrivateValue(uint16_t number, const std::string& value);
    bool AnyTriesCountSet();
    // The user's token key in clear, with a conversion failure that quotes no key character.
    void ReadUserTokenKey(std::string& key);
    // Replaces the user's stored expected token response by one no answer can
    // know, once a response has been accepted: a recorded answer cannot log on again.
    void RetireTokenResponse();

    void AnswerSessionRequest(const TTacacsSessionRequest& request);
    void DebugSessionLine(const char* format, const std::string& user, const std::string& address);
    // Hands the working copy's first `length` bytes to OnSendAccept, and logs the accept.
    void SendTacacsReply(size_t length, const std::string& acceptLogText);

    // The key the cipher's schedule was last prepared with: BlowFish is used
    // for the stored secrets only, through DecipherHexSecret.
    std::string blowFishKey_;
    bool blowFishKeyReady_ = false;
    // False once the user's rows are known to hold no failure count other
    // than 0, so that an accept does not rewrite a count that is 0 already.
    bool triesNeedReset_ = true;
    // The keys of the rows that the current RADIUS request read for its user;
    // forgotten when a request starts and when it ends.
    TUserRowKeys userRows_;
    // True once the current request's source passed its checks (a known,
    // unblocked NAS): only such a source is answered a failure of the tables.
    bool sourceKnown_ = false;
};

}  // namespace engine
