// XTACACS requests (RFC 1492, the old form and the extended forms 0x80 and
// 0x81): the reply is the request changed in place, handed back through the
// processor's send events.
//
// The datagram is copied into a zero-filled working copy of 1024 bytes, which
// holds the longest request (26 header bytes, 255 name bytes, 255 password
// bytes) and the 34-byte SLIP-on reply. A datagram whose length fields claim
// more bytes than it carries is dropped, texts are read only up to their
// length fields or a zero byte, and the bytes behind the datagram are the
// copy's own zeros, so nothing beyond the datagram is ever read and no reply
// carries bytes of an earlier request.
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>

#include "engine/AddressText.h"
#include "engine/Authcomp.h"
#include "engine/DecideRequest.h"
#include "engine/LogRows.h"
#include "engine/UserAtts.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/winsock/conv/AddrConv.h"

namespace engine {
namespace {

constexpr size_t kTacacsBufferSize = 1024;
constexpr size_t kOldHeaderLength = sizeof(TTacacsOldPacket);
constexpr size_t kExtendedHeaderLength = sizeof(TXTacacsPacket);
constexpr size_t kSlipOnAddressReplyLength = kExtendedHeaderLength + 8;
constexpr size_t kMaxTacacsText = 127;

using TTacacsBuffer = std::array<uint8_t, kTacacsBufferSize>;

// The version byte.
constexpr uint8_t kOldVersion = 0x00;
constexpr uint8_t kExtendedVersion = 0x80;
constexpr uint8_t kMinorVersion = 0x81;

constexpr uint8_t kReplyType = 2;
constexpr uint8_t kAccepted = 1;
constexpr uint8_t kRejected = 2;
constexpr uint8_t kReasonNone = 0;
constexpr uint8_t kReasonDenied = 3;
constexpr uint8_t kReasonSlipRefused = 9;
constexpr uint8_t kRoutingFlag = 0x40;  // in the first byte of Result2 of a slipaddr request

enum : uint8_t {
    ttLogin = 1,
    ttConnect = 5,
    ttEnable = 6,
    ttLogout = 7,
    ttReload = 8,
    ttSlipOn = 9,
    ttSlipOff = 10,
    ttSlipAddr = 11,
};

const char* const kNoTacacsPassword = "No password setup for Tacacs User.  Rejecting.";
const char* const kNotResponseOnly = "Invalid Verimo Type.  Must be Response ONLY mode.";

// The debug lines read the 16-bit fields with the first byte as the low byte.
int FirstByteLow(const uint16_t& field) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&field);
    return bytes[0] | (bytes[1] << 8);
}

// At most `length` bytes from `from`, ending early at a zero byte, cut to 127.
std::string ReadText(const uint8_t* from, size_t length) {
    size_t count = 0;
    const size_t limit = std::min(length, kMaxTacacsText);
    while (count < limit && from[count] != 0) ++count;
    return std::string(reinterpret_cast<const char*>(from), count);
}

std::string NotInDatabase(const char* what, const std::string& name) {
    return std::string(what) + "\"" + name + "\" not in database";
}

// The value of the A attribute, else of the B attribute, else 0.
int32_t ResultValue(TMyList& checkAtts, uint16_t numberA, uint16_t numberB) {
    TAttValueItem* item = FindAttItem(checkAtts, numberA, PrivateVendorID);
    if (item == nullptr) item = FindAttItem(checkAtts, numberB, PrivateVendorID);
    return item ? GetItemValue(*item) : 0;
}

// A SLIP address attribute in network byte order, with whether it is there.
bool SlipAddress(TMyList& checkAtts, uint16_t number, uint32_t& address) {
    TAttValueItem* item = FindAttItem(checkAtts, number, PrivateVendorID);
    address = item ? winsock::htonl(static_cast<uint32_t>(GetItemValue(*item))) : 0;
    return item != nullptr;
}

size_t HeaderLength(uint8_t version) {
    return version != kOldVersion ? kExtendedHeaderLength : kOldHeaderLength;
}

// A datagram shorter than its header, longer than the working copy, or whose
// name and password lengths claim more bytes than it carries.
bool IsMalformedTacacs(const uint8_t* packet, int16_t len) {
    if (packet == nullptr || len < static_cast<int16_t>(kOldHeaderLength) ||
        static_cast<size_t>(len) > kTacacsBufferSize)
        return true;
    const size_t userLen = packet[offsetof(TTacacsOldPacket, UserLen)];
    const size_t passwordLen = packet[offsetof(TTacacsOldPacket, PasswordLen)];
    return static_cast<size_t>(len) < HeaderLength(packet[0]) + userLen + passwordLen;
}

}  // namespace

// Connect, logout, reload and SLIP-off: a debug line and an accept, no
// password checked. They differ only in these.
struct TTacacsSessionRequest {
    const char* debugFormat;
    bool showsDestinationHost;  // the line's address: DestinationHost, else the source address
    const char* acceptLogText;
};

namespace {

const TTacacsSessionRequest kConnect{"xconnect user %s port: %d, line: %d, address: %s", true,
                                              "Accept Connect"};
const TTacacsSessionRequest kLogout{"xlogoff user %s port: %d, line: %d, address: %s", false,
                                             "Accept Logout"};
const TTacacsSessionRequest kReload{"xreload user %s port: %d, line: %d, address: %s", false,
                                             "Accept Reload"};
const TTacacsSessionRequest kSlipOff{"xslipoff user %s port: %d, line: %d, address: %s", false,
                                              "Accept SlipOff"};

}  // namespace

void TRad_AUTH_REQ::ProcessTacacsPacket(const uint8_t* Packet, int16_t Len) {
    if (IsMalformedTacacs(Packet, Len)) return;  // dropped: no reply, no row
    userRows_.Forget();  // the rows of an interrupted RADIUS request's user

    auto working = std::make_unique<TTacacsBuffer>();  // zero-filled
    std::memcpy(working->data(), Packet, static_cast<size_t>(Len));
    TacacsOldPacket = reinterpret_cast<TTacacsOldPacket*>(working->data());
    XTacacsPacket = reinterpret_cast<TXTacacsPacket*>(working->data());
    struct TCleanUp {
        TRad_AUTH_REQ& processor;
        ~TCleanUp() {
            processor.CheckAtts.Empty();
            processor.TacacsOldPacket = nullptr;
            processor.XTacacsPacket = nullptr;
        }
    } cleanUp{*this};

    DecideRequest([&] {
        ReadTacacsRequest();
        if (Debugging) AddDebugLine("TACACS Reply Sent");
    }, [&](const ERadiusError&) {
        size_t replyLength = kExtendedHeaderLength;
        if (TacacsVersion == kOldVersion) {
            TacacsOldPacket->UserLen = kRejected;
            TacacsOldPacket->PasswordLen = kReasonDenied;
            replyLength = kOldHeaderLength;
        } else {
            XTacacsPacket->Response = kRejected;
            XTacacsPacket->Reason = kReasonDenied;
            XTacacsPacket->Type = kReplyType;
        }
        if (OnSendReject) OnSendReject(working->data(), static_cast<int16_t>(replyLength));
    });
}

void TRad_AUTH_REQ::ReadTacacsRequest() {
    TacacsVersion = XTacacsPacket->Version;
    std::string userName;
    bool duplicate = false;
    // The request row is written before the request is dispatched, so that
    // the reply's log row carries the same request number.
    auto logRequest = [&] {
        if (!duplicate) LogRequestRow(userName);
    };

    try {
        userName = ReadTacacsUserName();
        if (Debugging) {
            AddDebugLine("");
            AddDebugLine("TACACS Request Received...");
            AddDebugLine("TACACS Request: User Name: " + userName);
        }
        // Source checks first, so that unknown or blocked hosts learn nothing
        // about which user names exist.
        LookupTacacsNAS();
        CheckBlockedIP();
        sourceKnown_ = true;
        if (!FindUser(userName)) throw ERadiusError(NotInDatabase("User ", userName), reUnknownUser);
        if (!IsNewRequest(XTacacsPacket->Nonce)) {
            duplicate = true;
            throw ERadiusError(msg::Duplicate, reDuplicate);
        }
        RememberRequest(XTacacsPacket->Nonce);
        if (!BuildRequestAttLists(CheckAtts, nullptr, *AttributesDB, GroupList, AttDefList))
            throw ERadiusError(msg::DatabaseRead, reDatabaseRead);
    } catch (...) {
        logRequest();
        throw;
    }
    logRequest();

    switch (XTacacsPacket->Version) {
    case kOldVersion: TacacsOldLogin(); break;
    case kExtendedVersion: DispatchXTacacs(); break;
    case kMinorVersion: DispatchXTacacsMinor(); break;
    default: throw ERadiusError(msg::TacacsVersion, reTacacsVersion);
    }
}

std::string TRad_AUTH_REQ::ReadTacacsUserName() {
    const size_t offset = HeaderLength(static_cast<uint8_t>(TacacsVersion));
    return ReadText(reinterpret_cast<const uint8_t*>(XTacacsPacket) + offset, XTacacsPacket->UserLen);
}

std::string TRad_AUTH_REQ::ReadTacacsPassword() {
    const size_t offset = HeaderLength(static_cast<uint8_t>(TacacsVersion)) + XTacacsPacket->UserLen;
    return ReadText(reinterpret_cast<const uint8_t*>(XTacacsPacket) + offset, XTacacsPacket->PasswordLen);
}

void TRad_AUTH_REQ::LookupTacacsNAS() {
    const std::string address = DottedAddress(RecvIPAddress());
    if (!NASDB->Active()) NASDB->Open();
    // Keyed by the dotted address; the primary index of NAS.DB is that key.
    NASDB->SetIndexName("");
    NASDB->SetKey();
    NASDB->FieldByName("NASIPAddress").SetAsString(address);
    if (!NASDB->GotoKey()) throw ERadiusError(msg::UnknownNAS + address, reUnknownNAS);
}

void TRad_AUTH_REQ::CheckTacacsPassword() {
    CheckLogonAttempts();
    const std::string password = ReadTacacsPassword();
    if (Debugging) AddDebugLine("TACACS Request: User Password: ");

    TAttValueItem* stored = FindAttItem(CheckAtts, atUserPassword, StandardVendorID);
    if (stored != nullptr) {
        TTextBuffer clear{};
        DecryptStoredPassword(*stored, clear);
        const bool equal = password == clear.data();
        clear.fill('\0');
        if (!equal) throw ERadiusError(msg::BadPassword, reBadPassword);
    } else {
        TAttValueItem* typeItem = FindAttItem(CheckAtts, pvTokenType, PrivateVendorID);
        if (typeItem == nullptr) throw ERadiusError(kNoTacacsPassword, reNoPassword);
        const uint8_t tokenType = static_cast<uint8_t>(GetItemValue(*typeItem) & 0xFF);
        if (tokenType != VerimoI_ResponseOnly && tokenType != VerimoII_ResponseOnly)
            throw ERadiusError(kNotResponseOnly, reNoPassword);
        TAttValueItem* stateItem = FindAttItem(CheckAtts, pvTokenResponse, PrivateVendorID);
        if (stateItem == nullptr) throw ERadiusError(kNoTacacsPassword, reNoPassword);
        // No challenge is sent over XTACACS: no match is a wrong password.
        if (VerifyTokenResponse(password, ItemText(*stateItem), tokenType) != TAuthResult::Accept)
            throw ERadiusError(msg::BadPassword, reBadPassword);
    }
    CheckLogonWindow();
}

void TRad_AUTH_REQ::SendTacacsReply(size_t length, const std::string& acceptLogText) {
    const auto* reply = reinterpret_cast<const uint8_t*>(XTacacsPacket);
    // Posted before the reply leaves, as on the RADIUS road.
    if (LocalLogging && AcceptDB) LogReply(*AcceptDB, RequestID, acceptLogText);
    if (OnSendAccept) OnSendAccept(reply, static_cast<int16_t>(length));
}

void TRad_AUTH_REQ::TacacsOldLogin() {
    if (Debugging) AddDebugLine("TACACS Request(Old Version)");
    CheckTacacsPassword();
    TacacsOldPacket->UserLen = kAccepted;
    TacacsOldPacket->PasswordLen = kReasonNone;
    SendTacacsReply(kOldHeaderLength, "Access Accept");
}

void TRad_AUTH_REQ::DispatchXTacacs() {
    TacacsVersion = kExtendedVersion;
    if (Debugging) AddDebugLine("TACACS Request(Extended)");
    switch (XTacacsPacket->Type) {
    case ttLogin:
    case ttSlipAddr: XLogin(); break;
    case ttConnect: XConnect(); break;
    case ttEnable:
        TacacsMinor = false;
        XEnable();
        break;
    case ttLogout: XLogout(); break;
    case ttReload: XReload(); break;
    case ttSlipOn:
        TacacsMinor = false;
        XSlipOn();
        break;
    case ttSlipOff: XSlipOff(); break;
    default: throw ERadiusError(msg::TacacsVersion, reTacacsVersion);
    }
}

void TRad_AUTH_REQ::DispatchXTacacsMinor() {
    TacacsVersion = kExtendedVersion;
    if (Debugging) AddDebugLine("TACACS Request(Extended, with Minor)");
    switch (XTacacsPacket->Type) {
    case ttEnable:
        TacacsMinor = true;
        XEnable();
        break;
    case ttSlipOn:
        TacacsMinor = true;
        XSlipOn();
        break;
    default: DispatchXTacacs(); break;
    }
}

void TRad_AUTH_REQ::FillTacacsAccept() {
    CheckTacacsPassword();
    XTacacsPacket->Response = kAccepted;
    XTacacsPacket->Reason = kReasonNone;
    XTacacsPacket->Result1 =
        winsock::htonl(static_cast<uint32_t>(ResultValue(CheckAtts, pvResult1A, pvResult1B)));
    XTacacsPacket->Result2 =
        winsock::htonl(static_cast<uint32_t>(ResultValue(CheckAtts, pvResult2A, pvResult2B)));
    XTacacsPacket->Result3 =
        winsock::htons(static_cast<uint16_t>(ResultValue(CheckAtts, pvResult3A, pvResult3B)));
}

void TRad_AUTH_REQ::XLogin() {
    if (Debugging) {
        if (XTacacsPacket->Type == ttSlipAddr) {
            const auto* result2 = reinterpret_cast<const uint8_t*>(&XTacacsPacket->Result2);
            AddDebugLine((result2[0] & kRoutingFlag) ? "xlogin: Slip address request, routing."
                                                     : "xlogin: Slip address request, not routing.");
        }
        AddDebugLine(rtl::Format("xlogin port: %d, line: %d, address: %s",
                                 FirstByteLow(XTacacsPacket->Line),
                                 FirstByteLow(XTacacsPacket->DestinationPort),
                                 DottedAddress(RecvIPAddress()).c_str()));
    }
    FillTacacsAccept();
    XTacacsPacket->Type = kReplyType;
    SendTacacsReply(kExtendedHeaderLength, "Tacacs Accept");
}

void TRad_AUTH_REQ::XEnable() {
    if (Debugging) AddDebugLine(TacacsMinor ? "Tacacs xenable-new request" : "Tacacs xenable request");
    // The enable level of a 0x81 request: Result3 with its first byte as the low byte.
    const int level = FirstByteLow(XTacacsPacket->Result3);
    const std::string enableName =
        (TacacsMinor && level >= 1 && level <= 14) ? rtl::Format("$enab%d$", level) : "$enable$";
    if (!FindUser(enableName))
        throw ERadiusError(NotInDatabase("Enable Name ", enableName), reUnknownUser);
    CheckAtts.Empty();
    if (!BuildRequestAttLists(CheckAtts, nullptr, *AttributesDB, GroupList, AttDefList))
        throw ERadiusError(msg::DatabaseRead, reDatabaseRead);
    if (Debugging)
        AddDebugLine(rtl::Format("xenable user %s port: %d, line: %d, address: %s", enableName.c_str(),
                                 FirstByteLow(XTacacsPacket->Line),
                                 FirstByteLow(XTacacsPacket->DestinationPort),
                                 DottedAddress(RecvIPAddress()).c_str()));
    FillTacacsAccept();
    XTacacsPacket->Type = kReplyType;
    SendTacacsReply(kExtendedHeaderLength, "Tacacs Enable");
}

void TRad_AUTH_REQ::SendTacacsAccept(const std::string& acceptLogText) {
    XTacacsPacket->Response = kAccepted;
    XTacacsPacket->Reason = kReasonNone;
    XTacacsPacket->Type = kReplyType;
    SendTacacsReply(kExtendedHeaderLength, acceptLogText);
}

void TRad_AUTH_REQ::DebugSessionLine(const char* format, const std::string& user,
                                     const std::string& address) {
    if (!Debugging) return;
    AddDebugLine(rtl::Format(format, user.c_str(), FirstByteLow(XTacacsPacket->Line),
                             FirstByteLow(XTacacsPacket->DestinationPort), address.c_str()));
}

void TRad_AUTH_REQ::AnswerSessionRequest(const TTacacsSessionRequest& request) {
    const std::string address = request.showsDestinationHost
                                    ? DottedWireAddress(XTacacsPacket->DestinationHost)
                                    : DottedAddress(RecvIPAddress());
    DebugSessionLine(request.debugFormat, ReadTacacsUserName(), address);
    SendTacacsAccept(request.acceptLogText);
}

void TRad_AUTH_REQ::XConnect() { AnswerSessionRequest(kConnect); }
void TRad_AUTH_REQ::XLogout() { AnswerSessionRequest(kLogout); }
void TRad_AUTH_REQ::XReload() { AnswerSessionRequest(kReload); }
void TRad_AUTH_REQ::XSlipOff() { AnswerSessionRequest(kSlipOff); }

void TRad_AUTH_REQ::XSlipOn() {
    DebugSessionLine("xslipon user %s port: %d, line: %d, address: %s", ReadTacacsUserName(),
                     DottedAddress(RecvIPAddress()));
    XTacacsPacket->Response = kAccepted;
    XTacacsPacket->Reason = kReasonNone;
    XTacacsPacket->Type = kReplyType;
    size_t replyLength = kExtendedHeaderLength;
    if (TacacsMinor) {
        uint32_t address1 = 0;
        uint32_t address2 = 0;
        const bool have1 = SlipAddress(CheckAtts, pvSlipAddress1, address1);
        const bool have2 = SlipAddress(CheckAtts, pvSlipAddress2, address2);
        if (have1 || have2) {
            XTacacsPacket->UserLen = 0;
            XTacacsPacket->PasswordLen = 8;
            uint8_t* data = reinterpret_cast<uint8_t*>(XTacacsPacket) + kExtendedHeaderLength;
            std::memcpy(data, &address1, 4);
            std::memcpy(data + 4, &address2, 4);
            replyLength = kSlipOnAddressReplyLength;
        }
    } else if (XTacacsPacket->UserLen != 0) {
        XTacacsPacket->Response = kRejected;
        XTacacsPacket->Reason = kReasonSlipRefused;
    }
    SendTacacsReply(replyLength, "Tacacs slipon");
}

}  // namespace engine
