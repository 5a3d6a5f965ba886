// Reading a request's attributes and writing the three replies.
#include <cstring>

#include "engine/AddressText.h"
#include "engine/Authcomp.h"
#include "engine/MessageAuth.h"
#include "platform/md5/Md5.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/SysUtils.h"

namespace engine {

namespace {

constexpr uint8_t kAccessAccept = 2;
constexpr uint8_t kAccessReject = 3;
constexpr uint8_t kAccessChallenge = 11;
constexpr size_t kMaxAttributeValue = 253;
constexpr size_t kVendorHeaderLength = 6;  // type, length, 4-byte vendor number

uint32_t ReadBigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void WriteBigEndian32(uint8_t* p, uint32_t value) {
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

bool IsNumericType(int type) { return type == attInteger || type == attIPAddr || type == attDate; }

// A reply that would not fit the buffer is refused as a whole rather than cut.
void RequireRoom(int16_t len, size_t more) {
    if (static_cast<size_t>(len) + more > kReplyBufferSize) {
        throw ERadiusError("Reply attributes do not fit in one RADIUS packet of 1024 bytes",
                           reUndefinedError);
    }
}

// An attribute's length is one byte: a longer value is refused, never wrapped.
void PutAttribute(uint8_t type, const void* value, size_t length, uint8_t*& pos, int16_t& len) {
    if (length > kMaxAttributeValue) {
        throw ERadiusError("Attribute " + std::to_string(type) + " has more than 253 value bytes",
                           reUndefinedError);
    }
    RequireRoom(len, length + 2);
    pos[0] = type;
    pos[1] = static_cast<uint8_t>(length + 2);
    if (length > 0) std::memcpy(pos + 2, value, length);
    pos += length + 2;
    len = static_cast<int16_t>(len + length + 2);
}

}  // namespace

void TRad_AUTH_REQ::DebugAttributeLines(const TAttValueItem& item, const char* dateHexLabel) {
    try {
        switch (item.AttType) {
            case attString:
                AddDebugLine("Attribute Type: String");
                AddDebugLine("Attribute Value: " + ItemText(item));
                break;
            case attInteger:
                AddDebugLine("Attribute Type: Integer");
                AddDebugLine("Attribute Value: " + rtl::IntToStr(item.Value));
                AddDebugLine(std::string("Attbibute Value(in Hex): ") +
                             rtl::IntToHex(static_cast<uint32_t>(item.Value), 8));
                break;
            case attIPAddr:
                AddDebugLine("Attribute Type: IP Address");
                AddDebugLine("Attribute Value: " + DottedWireAddress(static_cast<uint32_t>(item.Value)));
                break;
            case attDate: {
                AddDebugLine("Attribute Type: Time Date");
                const rtl::TDateTime when = UnixTimeToDateTime(item.Value);
                AddDebugLine("Attribute Value: " + rtl::DateToStr(when) + " " + rtl::TimeToStr(when));
                AddDebugLine(dateHexLabel + rtl::IntToHex(static_cast<uint32_t>(item.Value), 8));
                break;
            }
            default:
                break;
        }
    } catch (const std::exception&) {
        AddDebugLine("DEBUG ERROR: Unable to Convert Value!!!");
    }
}

void TRad_AUTH_REQ::ParseAttributes(const uint8_t* Data, int16_t Len, const std::string& Vendor) {
    const uint8_t* p = Data;
    int remaining = Len;
    int counter = 0;
    while (remaining >= 2) {
        const uint8_t type = p[0];
        const uint8_t length = p[1];
        // A Length below 2, or one that runs past the data, ends the parse.
        if (length < 2 || length > remaining) break;
        const uint8_t* value = p + 2;
        const int valueLength = length - 2;
        p += length;
        remaining -= length;

        if (type == atVendorSpecific && Vendor == StandardVendorID && valueLength >= 4) {
            const uint32_t vendorNumber = ReadBigEndian32(value);
            ParseAttributes(value + 4, static_cast<int16_t>(valueLength - 4),
                            std::to_string(vendorNumber));
            continue;
        }

        PAttDef def = FindAttDefByNumber(AttDefList, type, Vendor);
        const int defType = GetAttDefType(def);
        const bool malformed = (type == atVendorSpecific && Vendor == StandardVendorID) ||
                               (IsNumericType(defType) && valueLength != 4);
        if (AttDefIsNil(def) || valueLength > static_cast<int>(kMaxAttTextLength) || malformed) {
            if (Debugging) {
                AddDebugLine("Received unknown Attribute, or String Too Long. Attribute:" +
                             std::to_string(type) + " Length " + std::to_string(valueLength));
            }
            continue;
        }

        auto item = std::make_unique<TAttValueItem>();
        item->Vendor = Vendor.substr(0, kVendorTextLength);
        GetAttDefName(def, item->Name, kAttNameLength);
        item->Number = static_cast<uint16_t>(GetAttDefNumber(def));
        item->AttType = static_cast<int16_t>(defType);
        switch (defType) {
            case attString:
                SetItemText(*item, value, static_cast<size_t>(valueLength));
                break;
            case attInteger:
            case attDate:
                item->Value = static_cast<int32_t>(ReadBigEndian32(value));
                break;
            case attIPAddr:
                std::memcpy(&item->Value, value, 4);
                break;
            default:
                throw ERadiusError(msg::UnknownAttribute, reUnknownAttribute);
        }
        const TAttValueItem& added = *item;
        RequestAtts.Append(std::move(item));

        if (Debugging) {
            TUpdateBatch batch(DebugLines);
            AddDebugLine("Attribute: " + std::to_string(counter++));
            AddDebugLine("Attribute Encoding: " + std::to_string(added.Number));
            AddDebugLine("Attribute Name: " + added.Name);
            AddDebugLine("Attribute Vendor: " + added.Vendor);
            DebugAttributeLines(added, "Attbibute Value(in Hex): ");
        }
    }
}

void TRad_AUTH_REQ::BeginReply(uint8_t code, uint8_t* Buf, uint8_t*& Pos, int16_t& Len) {
    Buf[0] = code;
    Buf[1] = static_cast<uint8_t>(LastRequestID & 0xFF);
    std::memcpy(Buf + 4, RequestAuthenticator, kAuthenticatorLength);
    Pos = Buf + kRadiusHeaderLength;
    Len = static_cast<int16_t>(kRadiusHeaderLength);
    // Message-Authenticator first; its value is filled in when the reply is complete.
    static const uint8_t zeros[kAuthenticatorLength] = {};
    PutAttribute(atMessageAuthenticator, zeros, sizeof zeros, Pos, Len);
}

void TRad_AUTH_REQ::FinishReply(uint8_t* Buf, int16_t Len) {
    Buf[2] = static_cast<uint8_t>(Len >> 8);
    Buf[3] = static_cast<uint8_t>(Len & 0xFF);
    SignMessageAuthenticator(Buf, static_cast<size_t>(Len), kRadiusHeaderLength, Secret);
    SetResponseAuthenticator(Buf, Len);
}

void TRad_AUTH_REQ::AddReplyMessage(const std::string& text, uint8_t*& Pos, int16_t& Len) {
    const size_t length = text.size() < kMaxAttributeValue ? text.size() : kMaxAttributeValue;
    PutAttribute(atReplyMessage, text.data(), length, Pos, Len);
}

void TRad_AUTH_REQ::BuildAccessAccept(uint8_t* Buf, int16_t& Len) {
    if (Debugging) AddDebugLine("********************SENDING ACCESS ACCEPT********************");
    uint8_t* pos = nullptr;
    BeginReply(kAccessAccept, Buf, pos, Len);
    KeepVendorItems(ReplyAtts, NASVendorID);
    try {
        ReplyAtts.SetBeforeFirst();
        for (ReplyAtts.Next(); !ReplyAtts.IsAfterLast(); ReplyAtts.Next()) {
            EncodeVendorAttribute(*ReplyAtts.Examine(), pos, Len);
        }
        const std::string acceptMessage = AcceptMessageText();
        if (!acceptMessage.empty()) AddReplyMessage(acceptMessage, pos, Len);
        if (!ProxyState.empty()) AddProxyState(pos, Len);
    } catch (const ERadiusError& error) {
        // Not sent with part of its attributes: the operator learns why it was refused.
        AddDebugLine("Access-Accept for " + LastUser + " not sent: " + error.Message());
        throw;
    }
    FinishReply(Buf, Len);
    if (Debugging) {
        DumpPacketHex(Buf, static_cast<uint16_t>(Len));
        AddDebugLine("TOTAL LENGTH OF SENT PACKET: " + std::to_string(Len));
        AddDebugLine("********************END OF ACCESS ACCEPT********************");
    }
}

void TRad_AUTH_REQ::BuildAccessReject(const std::string& Msg, uint8_t* Buf, int16_t& Len) {
    uint8_t* pos = nullptr;
    BeginReply(kAccessReject, Buf, pos, Len);
    if (!Msg.empty()) AddReplyMessage(Msg, pos, Len);
    if (!ProxyState.empty()) AddProxyState(pos, Len);
    FinishReply(Buf, Len);
    if (Debugging) AddDebugLine("Sending Reject...");
}

void TRad_AUTH_REQ::BuildAccessChallenge(const std::string& Msg, uint8_t* Buf,
                                         const std::string& State, int16_t& Len) {
    uint8_t* pos = nullptr;
    BeginReply(kAccessChallenge, Buf, pos, Len);
    if (!Msg.empty()) AddReplyMessage(Msg, pos, Len);
    if (!ProxyState.empty()) AddProxyState(pos, Len);
    const size_t stateLength = State.size() < kMaxAttributeValue ? State.size() : kMaxAttributeValue;
    PutAttribute(atState, State.data(), stateLength, pos, Len);
    FinishReply(Buf, Len);
}

void TRad_AUTH_REQ::AddProxyState(uint8_t*& Pos, int16_t& Len) {
    PutAttribute(atProxyState, ProxyState.data(), ProxyState.size(), Pos, Len);
}

void TRad_AUTH_REQ::EncodeVendorAttribute(const TAttValueItem& Entry, uint8_t*& Pos, int16_t& Len) {
    if (Entry.Vendor == StandardVendorID) {
        EncodeAttribute(Entry, Pos, Len);
        return;
    }
    if (Entry.Vendor != NASVendorID) return;
    if (Debugging) AddDebugLine("Vendor Specific Attribute, VendorID: " + NASVendorID);
    const uint32_t vendorNumber = static_cast<uint32_t>(rtl::StrToInt(Entry.Vendor));
    RequireRoom(Len, kVendorHeaderLength);
    uint8_t* header = Pos;
    header[0] = atVendorSpecific;
    WriteBigEndian32(header + 2, vendorNumber);
    Pos += kVendorHeaderLength;
    Len = static_cast<int16_t>(Len + kVendorHeaderLength);
    const int16_t before = Len;
    EncodeAttribute(Entry, Pos, Len);
    header[1] = static_cast<uint8_t>(kVendorHeaderLength + (Len - before));
}

void TRad_AUTH_REQ::EncodeAttribute(const TAttValueItem& Entry, uint8_t*& Pos, int16_t& Len) {
    const uint8_t type = static_cast<uint8_t>(Entry.Number);
    uint8_t number[4];
    switch (Entry.AttType) {
        case attString: {
            const std::string text = ItemText(Entry);
            PutAttribute(type, text.data(), text.size(), Pos, Len);
            break;
        }
        case attInteger:
        case attDate:
            WriteBigEndian32(number, static_cast<uint32_t>(Entry.Value));
            PutAttribute(type, number, 4, Pos, Len);
            break;
        case attIPAddr:
            std::memcpy(number, &Entry.Value, 4);
            PutAttribute(type, number, 4, Pos, Len);
            break;
        default:
            return;  // no wire form: nothing is written
    }
    if (Debugging) {
        TUpdateBatch batch(DebugLines);
        AddDebugLine("Attribute Encoding: " + std::to_string(Entry.Number));
        DebugAttributeLines(Entry, "Attribute Value(in Hex): ");
    }
}

void TRad_AUTH_REQ::SetResponseAuthenticator(uint8_t* Buf, int16_t Len) {
    // MD5 over the reply and then the secret, in a work buffer of its own.
    uint8_t input[kReplyBufferSize + kMaxSecretLength];
    const size_t replyLength = static_cast<size_t>(Len);
    const size_t secretLength = Secret.size() < kMaxSecretLength ? Secret.size() : kMaxSecretLength;
    std::memcpy(input, Buf, replyLength);
    std::memcpy(input + replyLength, Secret.data(), secretLength);
    MD5_CALC(Buf + 4, input, replyLength + secretLength);
    std::memset(input + replyLength, 0, secretLength);
}

}  // namespace engine
