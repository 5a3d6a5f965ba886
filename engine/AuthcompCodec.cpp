// Reading a request's attributes and writing the three replies.
#include <algorithm>
#include <cstring>

#include "engine/AddressText.h"
#include "engine/Authcomp.h"
#include "engine/MessageAuth.h"
#include "platform/md5/Md5.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/SysUtils.h"

namespace engine {

namespace {

// Turns received bytes into RequestAtts items, and builds accept, reject and challenge replies in
// a TReplyWriter. Each reply goes through BeginReply, then its attributes, then FinishReply, and
// HandOver passes the result on. The order matters because both signatures cover the finished
// length and attributes and need the Request Authenticator that BeginReply puts in the header.
// Signing happens either in FinishReply or, when SignaturesLater is set, at or after the
// hand-over.
constexpr uint8_t kAccessAccept = 2;
constexpr uint8_t kAccessReject = 3;
constexpr uint8_t kAccessChallenge = 11;
// The header is code, identifier, a two-byte length and the 16-byte authenticator, which gives the
// offsets 2 and 4.
constexpr size_t kLengthOffset = 2;
constexpr size_t kAuthenticatorOffset = 4;

uint32_t ReadBigEndian32(const uint8_t* p) {
    // The bytes 00 00 02 01 give 2 * 256 + 1 = 513. The casts come first so that a high byte is
    // shifted as unsigned.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

bool IsNumericType(int type) { return type == attInteger || type == attIPAddr || type == attDate; }

// At most the 253 bytes an attribute can carry.
std::span<const uint8_t> CutToAttribute(const std::string& text) {
    // The length byte also counts the type and itself, hence 255 - 2 = 253. A text of 300 bytes is
    // cut to 253. The span points into `text`, which must outlive its use.
    return AsBytes(text).first(std::min(text.size(), kMaxAttributeValue));
}

}  // namespace

void TRad_AUTH_REQ::DebugAttributeLines(const TAttValueItem& item, const char* dateHexLabel) {
    // Debug output must not disturb the request: a value that cannot be converted gives a line in
    // the log instead of an exception.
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
                // An address is kept in wire byte order, unlike integers and dates, so it needs
                // its own conversion.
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

// Appends one item to RequestAtts for each attribute it can use and skips unknown or malformed
// ones. Vendor attributes are read by a recursive call with the vendor number as the vendor text.
void TRad_AUTH_REQ::ParseAttributes(std::span<const uint8_t> Data, const std::string& Vendor) {
    const uint8_t* p = Data.data();
    int remaining = static_cast<int>(Data.size());
    // Counts within one call, so the numbering in the debug lines starts again at 0 inside a
    // vendor attribute.
    int counter = 0;
    while (remaining >= 2) {
        const uint8_t type = p[0];
        const uint8_t length = p[1];
        // A Length below 2, or one that runs past the data, ends the parse.
        if (length < 2 || length > remaining) break;
        const uint8_t* value = p + 2;
        const int valueLength = length - 2;
        // Advanced before the value is interpreted, so that each `continue` below goes on with the
        // next attribute.
        p += length;
        remaining -= length;

        // The value is a four-byte vendor number followed by attributes in the same type, length,
        // value form. A Length of 12 leaves 10 value bytes: 4 for the number and 6 for one integer
        // attribute. Each level has at least six bytes less to read, so the recursion ends.
        if (type == atVendorSpecific && Vendor == StandardVendorID && valueLength >= 4) {
            const uint32_t vendorNumber = ReadBigEndian32(value);
            ParseAttributes(std::span<const uint8_t>(value + 4, static_cast<size_t>(valueLength - 4)),
                            std::to_string(vendorNumber));
            continue;
        }

        PAttDef def = FindAttDefByNumber(AttDefList, type, Vendor);
        // Proxy-State goes back as the bytes received, whatever type the
        // dictionary gives it: its entry holds them as a string's do.
        const bool proxyState = type == atProxyState && Vendor == StandardVendorID;
        const int defType = proxyState && !AttDefIsNil(def) ? attString : GetAttDefType(def);
        // A standard Vendor-Specific attribute gets this far only when it is too short for a
        // vendor number. Numbers, addresses and dates must have exactly four bytes, as the reads
        // below take four without checking again.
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
                // Copied without conversion, so Value holds the address in wire byte order.
                // Integers and dates are converted to the host's order.
                std::memcpy(&item->Value, value, 4);
                break;
            default:
                // Reached when the dictionary knows the attribute but gives it a type that has no
                // decoding here. This ends the parse, while an attribute missing from the
                // dictionary is just skipped.
                throw ERadiusError(msg::UnknownAttribute, reUnknownAttribute);
        }
        // Taken before the move, which empties `item`. The object itself stays where it is, now
        // owned by the list.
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

// Writes the 20-byte header and an empty Message-Authenticator. Clear allows one writer to be used
// for several replies.
void TRad_AUTH_REQ::BeginReply(uint8_t code, TReplyWriter& reply) {
    static const uint8_t kLengthLater[2] = {};
    reply.Clear();
    reply.PutByte(code);
    reply.PutByte(static_cast<uint8_t>(LastRequestID & 0xFF));
    reply.PutBytes(kLengthLater);
    // The Request Authenticator stands in the header until signing, since the digests of a reply
    // are computed over it. SignReply then overwrites it.
    reply.PutBytes(RequestAuthenticator);
    // Message-Authenticator first; its value is filled in when the reply is complete.
    static const TAuthenticator kZeros{};
    // Must stay the first attribute, because SignReply expects it directly after the header.
    reply.PutAttribute(atMessageAuthenticator, kZeros);
}

void TRad_AUTH_REQ::FinishReply(TReplyWriter& reply) {
    // Set before signing, as both signatures cover the length field. An attribute added after this
    // point would make them invalid.
    reply.SetBigEndian16(kLengthOffset, static_cast<uint16_t>(reply.Length()));
    // Signing is left to OnSendUnsigned only outside debugging, so that the packet dumped by
    // BuildAccessAccept is the signed one.
    reply.SignaturesLater = OnSendUnsigned && !Debugging;
    if (!reply.SignaturesLater) SignReply(reply.Written(), Secret);
}

void TRad_AUTH_REQ::HandOver(const TSendAcceptEvent& event, TReplyWriter& reply) {
    if (!event) return;
    if (reply.SignaturesLater && OnSendUnsigned) {
        OnSendUnsigned(reply.Written(), Secret);
        return;
    }
    // OnSendUnsigned was set when the reply was finished but is gone now, so the reply is signed
    // here. Clearing the flag prevents a second signing, which would hash the Response
    // Authenticator in place of the Request Authenticator.
    if (reply.SignaturesLater) {
        SignReply(reply.Written(), Secret);
        reply.SignaturesLater = false;
    }
    event(reply.Written().data(), static_cast<int16_t>(reply.Length()));
}

void TRad_AUTH_REQ::AddReplyMessage(const std::string& text, TReplyWriter& reply) {
    reply.PutAttribute(atReplyMessage, CutToAttribute(text));
}

void TRad_AUTH_REQ::BuildAccessAccept(TReplyWriter& reply) {
    if (Debugging) AddDebugLine("********************SENDING ACCESS ACCEPT********************");
    BeginReply(kAccessAccept, reply);
    KeepVendorItems(ReplyAtts, NASVendorID);
    try {
        ReplyAtts.SetBeforeFirst();
        for (ReplyAtts.Next(); !ReplyAtts.IsAfterLast(); ReplyAtts.Next()) {
            EncodeVendorAttribute(*ReplyAtts.Examine(), reply);
        }
        const std::string acceptMessage = AcceptMessageText();
        if (!acceptMessage.empty()) AddReplyMessage(acceptMessage, reply);
        if (!ProxyState.empty()) AddProxyState(reply);
    } catch (const ERadiusError& error) {
        // Not sent with part of its attributes: the operator learns why it was refused.
        AddDebugLine("Access-Accept for " + LastUser + " not sent: " + error.Message());
        // Passed on before FinishReply is reached, so the partly filled reply has neither a length
        // nor signatures.
        throw;
    }
    FinishReply(reply);
    // Dumped after FinishReply, when the length and signatures are in place.
    if (Debugging) {
        DumpPacketHex(reply.Written());
        AddDebugLine("TOTAL LENGTH OF SENT PACKET: " + std::to_string(reply.Length()));
        AddDebugLine("********************END OF ACCESS ACCEPT********************");
    }
}

void TRad_AUTH_REQ::BuildAccessReject(const std::string& Msg, TReplyWriter& reply) {
    BeginReply(kAccessReject, reply);
    if (!Msg.empty()) AddReplyMessage(Msg, reply);
    if (!ProxyState.empty()) AddProxyState(reply);
    FinishReply(reply);
    if (Debugging) AddDebugLine("Sending Reject...");
}

void TRad_AUTH_REQ::BuildAccessChallenge(const std::string& Msg, TReplyWriter& reply,
                                         const std::string& State) {
    BeginReply(kAccessChallenge, reply);
    if (!Msg.empty()) AddReplyMessage(Msg, reply);
    if (!ProxyState.empty()) AddProxyState(reply);
    // The client returns this State with its next request, where AuthenticateUser looks for it and
    // CheckChallengeState compares it with the stored one.
    reply.PutAttribute(atState, CutToAttribute(State));
    FinishReply(reply);
}

void TRad_AUTH_REQ::AddProxyState(TReplyWriter& reply) {
    // Not cut to size as a message is, since the proxy has to get back exactly the bytes it sent.
    reply.PutAttribute(atProxyState, AsBytes(ProxyState));
}

void TRad_AUTH_REQ::EncodeVendorAttribute(const TAttValueItem& Entry, TReplyWriter& reply) {
    if (Entry.Vendor == StandardVendorID) {
        EncodeAttribute(Entry, reply);
        return;
    }
    // Only standard attributes and those of the NAS's own vendor are sent. Items of any other
    // vendor, the server's private ones included, must not reach the client.
    if (Entry.Vendor != NASVendorID) return;
    if (Debugging) AddDebugLine("Vendor Specific Attribute, VendorID: " + NASVendorID);
    const uint32_t vendorNumber = static_cast<uint32_t>(rtl::StrToInt(Entry.Vendor));
    // The container's length is known only at CloseAttribute. An integer takes 2 + 4 + 6 = 12
    // bytes: the outer header, the vendor number and the inner attribute.
    const size_t container = reply.OpenAttribute(atVendorSpecific);
    reply.PutBigEndian32(vendorNumber);
    EncodeAttribute(Entry, reply);
    reply.CloseAttribute(container);
}

void TRad_AUTH_REQ::EncodeAttribute(const TAttValueItem& Entry, TReplyWriter& reply) {
    const uint8_t type = static_cast<uint8_t>(Entry.Number);
    switch (Entry.AttType) {
        case attString:
            // ItemText and ItemWireBytes may return temporaries, so the view of their bytes is
            // used within the same statement and not stored.
            reply.PutAttribute(type, AsBytes(ItemText(Entry)));
            break;
        case attInteger:
        case attDate:
        case attIPAddr:
            reply.PutAttribute(type, AsBytes(ItemWireBytes(Entry)));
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

// Expects a complete reply with its length set and the Request Authenticator still in the header.
// It must run once per reply, since it replaces that authenticator.
void SignReply(std::span<uint8_t> reply, const std::string& secret) {
    // Comes first because the Response Authenticator also covers the Message-Authenticator. In
    // reverse order this step would change bytes already hashed.
    SignMessageAuthenticator(reply, kRadiusHeaderLength, secret);
    // The Response Authenticator: MD5 over the reply and then the secret; the
    // digest replaces the Request Authenticator only once it is complete.
    const size_t secretLength = std::min(secret.size(), kMaxSecretLength);
    uint8_t digest[MD5_DIGEST_SIZE];
    Md5OfParts(digest, {reply, AsBytes(secret).first(secretLength)});
    std::copy_n(digest, MD5_DIGEST_SIZE, reply.begin() + kAuthenticatorOffset);
}

}  // namespace engine
