#include "engine/Authcomp.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

#include "ciphers/Blowunit.h"
#include "engine/AddressText.h"
#include "engine/DecideRequest.h"
#include "engine/LogRows.h"
#include "engine/MessageAuth.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/ProgramFolder.h"

namespace engine {

std::string BlockedIPFileName() { return rtl::ProgramFolder() + "blockip.txt"; }

void LoadBlockedIPList(rtl::TStringList& list, const std::string& path) {
    try {
        list.LoadFromFile(path);
    } catch (const rtl::Exception&) {
        list.Clear();
    }
}

TRad_AUTH_REQ::TRad_AUTH_REQ(rtl::TComponent* owner) : TRadBase(owner) {
    AcceptMessage.fill('\0');
    CheckAtts.SetDisposeData(DisposeAttItem);
    CheckAtts.SetDupData(DupAttItem);
    ReplyAtts.SetDisposeData(DisposeAttItem);
    ReplyAtts.SetDupData(DupAttItem);
    BlowFish = new TBlowFish(this);  // owned and destroyed by the processor as a component
    LoadBlockedIPList(BlockedIPList, BlockedIPFileName());
}

TRad_AUTH_REQ::~TRad_AUTH_REQ() {
    std::fill(blowFishKey_.begin(), blowFishKey_.end(), '\0');
    std::fill(ServerPassword.begin(), ServerPassword.end(), '\0');
}

std::string TRad_AUTH_REQ::AcceptMessageText() const {
    const size_t length = strnlen(AcceptMessage.data(), AcceptMessage.size());
    return std::string(AcceptMessage.data(), length);
}

namespace {

bool IsSilentDrop(int16_t code) {
    return code == reUnknownNAS || code == reBlockedIP || code == reBadMessageAuthenticator;
}

// Errors of the intake raised before the source of the request is known.
bool FailedBeforeNASLookup(int16_t code) {
    return code == reNotRequest || code == reUnknownAttribute;
}

}  // namespace

void TRad_AUTH_REQ::ProcessRadiusPacket(const uint8_t* Packet, int16_t Len) {
    // Anything shorter than the header cannot be answered: dropped without a trace.
    if (Packet == nullptr || Len < static_cast<int16_t>(kRadiusHeaderLength)) return;
    const std::span<const uint8_t> packet(Packet, static_cast<size_t>(Len));

    // A request can arrive while another is still being processed: the
    // attack alarm's window runs a message loop from inside processing.
    // Whatever the interrupted request left in the lists is not this one's.
    CheckAtts.Empty();
    ReplyAtts.Empty();
    RequestAtts.Empty();
    userRows_.Forget();
    TReplyBuffer buffer{};
    TReplyWriter reply(buffer);
    struct TCleanUp {
        TRad_AUTH_REQ& processor;
        ~TCleanUp() {
            if (processor.Debugging && processor.OnRecieved) processor.OnRecieved();
            processor.CheckAtts.Empty();
            processor.ReplyAtts.Empty();
            processor.RequestAtts.Empty();
            processor.userRows_.Forget();
        }
    } cleanUp{*this};

    const TRejectWriter sendReject = [&](const ERadiusError& error) {
        BuildAccessReject(error.Message() + "\r\n", reply);
        HandOver(OnSendReject, reply);
    };
    TAuthResult result = TAuthResult::Accept;
    DecideRequest([&] {
        ReadAccessRequest(packet);
        result = AuthenticateUser();
        if (result == TAuthResult::WrongPassword || result == TAuthResult::WrongResponse) return;
        if (result == TAuthResult::Challenge) {
            IssueChallenge(reply);
            HandOver(OnSendChallenge, reply);
            return;
        }
        BuildAccessAccept(reply);
        if (OnSendAccept) {
            // The accept row is posted before the reply leaves, so that a
            // crash right after the send cannot lose the row of an answered
            // request.
            if (LocalLogging && AcceptDB) LogReply(*AcceptDB, RequestID, "Access Accept");
            HandOver(OnSendAccept, reply);
        }
        ResetFailedLogons();
    }, sendReject);
    // Answered as the error would have been from within the steps.
    if (result == TAuthResult::WrongPassword) {
        AnswerRequestError(ERadiusError(msg::BadPassword, reBadPassword), sendReject);
    } else if (result == TAuthResult::WrongResponse) {
        AnswerRequestError(ERadiusError(msg::BadResponse, reBadPassword), sendReject);
    }
}

void TRad_AUTH_REQ::AnswerRequestError(const ERadiusError& error, const TRejectWriter& sendReject) {
    AnswerError(error, IsSilentDrop(error.ErrorCode), sendReject);
}

void TRad_AUTH_REQ::AnswerTableError(const db::EDatabaseError& error, const TRejectWriter& sendReject) {
    // A failed table operation is answered as a failed table read. Before
    // the source is known there is no secret to sign a reply with, and an
    // unknown host is told nothing: the request is dropped.
    if (Debugging) AddDebugLine("Error: " + error.Message());
    AnswerError(ERadiusError(msg::DatabaseRead, reDatabaseRead), !sourceKnown_, sendReject);
}

void TRad_AUTH_REQ::AnswerError(const ERadiusError& error, bool silent, const TRejectWriter& sendReject) {
    const int16_t code = error.ErrorCode;
    if (Debugging) AddDebugLine("Error: " + error.Message());
    if (silent) {
        if (OnSilentlyReject) OnSilentlyReject(code);
        if (LocalLogging && UserErrDB) LogUserError(*UserErrDB, ErrorDefDB, RequestID, code);
        if (Debugging) AddDebugLine("Silently Rejecting!!!!!!!!!");
    } else if (code != reDuplicate) {
        // The error row is posted before the reject leaves, so that a crash
        // right after the send cannot lose the row of an answered request.
        // An error log that cannot be opened still lets the reject go first.
        std::exception_ptr logFailure;
        try {
            if (LocalLogging && UserErrDB) LogUserError(*UserErrDB, ErrorDefDB, RequestID, code);
        } catch (...) {
            logFailure = std::current_exception();
        }
        sendReject(error);
        if (logFailure) std::rethrow_exception(logFailure);
        if (code == reBadPassword) CountFailedLogon();
    }
    if (CheckAttack(code) && OnAttackAlarm) OnAttackAlarm();
}

void TRad_AUTH_REQ::ReadAccessRequest(std::span<const uint8_t> Packet) {
    ProxyState.clear();
    triesNeedReset_ = true;
    Tries = 0;
    MaxTries = 0;
    bool duplicate = false;
    try {
        if (Debugging) {
            TUpdateBatch batch(DebugLines);
            AddDebugLine("********************ACCESS REQUEST********************");
            AddDebugLine("Received Packet at: " + rtl::TimeToStr(rtl::Time()));
            AddDebugLine("TOTAL LENGTH OF RECEIVED PACKET: " + std::to_string(Packet.size()));
            AddDebugLine("Packet Contents in Hex notation:");
            DumpPacketHex(Packet);
            AddDebugLine("---Packet Info Start---");
        }
        if (!IsNewRequest(Packet[1])) {
            duplicate = true;
            throw ERadiusError(msg::Duplicate, reDuplicate);
        }
        RememberRequest(Packet[1]);
        PacketCode = Packet[0];
        // Taken before the code check, so that a reject of another code is signed
        // over its own authenticator rather than the previous request's.
        std::copy_n(Packet.begin() + 4, kAuthenticatorLength, RequestAuthenticator.begin());
        try {
            if (PacketCode != 1) throw ERadiusError(msg::NotRequest, reNotRequest);
            ParseAttributes(Packet.subspan(kRadiusHeaderLength), StandardVendorID);
        } catch (const ERadiusError& error) {
            // Answer only a known, unblocked source, and sign with its own secret.
            if (FailedBeforeNASLookup(error.ErrorCode)) VerifyRequestSource(Packet);
            throw;
        }
        if (Debugging) AddDebugLine("---Packet Info End---");
        VerifyRequestSource(Packet);
    } catch (...) {
        if (!duplicate) LogRequestRow(RequestLogUserName());
        throw;
    }
    LogRequestRow(RequestLogUserName());
}

void TRad_AUTH_REQ::VerifyRequestSource(std::span<const uint8_t> packet) {
    LookupNAS();
    CheckBlockedIP();
    CheckMessageAuthenticator(packet);
    sourceKnown_ = true;
}

std::string TRad_AUTH_REQ::RequestLogUserName() {
    try {
        return GetUserName();
    } catch (const ERadiusError& error) {
        if (error.ErrorCode != reNoUserName) throw;
        return "No User Name in Request.";
    }
}

void TRad_AUTH_REQ::LogRequestRow(const std::string& userName) {
    if (!LocalLogging || !RequestDB) return;
    // The counter goes on at 1 after the largest 32-bit value.
    RequestID = RequestID == std::numeric_limits<int32_t>::max() ? 1 : RequestID + 1;
    LogRequest(*RequestDB, RecvPort, RecvIPAddress(), userName, RequestID);
    LastUser = userName;
}

void TRad_AUTH_REQ::LookupNAS() {
    if (!NASDB->Active()) NASDB->Open();
    if (TAttValueItem* proxy = FindAttItem(RequestAtts, atProxyState, StandardVendorID)) {
        ProxyState = ItemWireBytes(*proxy);  // the bytes received, whatever the dictionary's type
        RequestAtts.Delete();  // FindAttItem left the cursor on it
    }
    NASIPText = DottedAddress(RecvIPAddress());
    SelectPrimaryIndex(*NASDB);
    NASDB->SetKey();
    NASDB->FieldByName("NASIPAddress").SetAsString(NASIPText);
    if (!NASDB->GotoKey()) throw ERadiusError(msg::UnknownNAS + NASIPText, reUnknownNAS);
    Secret = NASDB->FieldByName("Secret").AsString().substr(0, kMaxSecretLength);
    NASVendorID = NASDB->FieldByName("NASVendorID").AsString().substr(0, 8);
    if (Debugging) {
        AddDebugLine("NAS IP: " + NASDB->FieldByName("NASIPAddress").AsString());
        AddDebugLine("NAS ID: " + NASDB->FieldByName("NASName").AsString());
    }
}

void TRad_AUTH_REQ::CheckBlockedIP() {
    const std::string dotted = DottedAddress(RecvIPAddress());
    for (int i = 0; i < BlockedIPList.Count(); ++i) {
        if (BlockedIPList.Get(i) == dotted) throw ERadiusError(msg::BlockedIP, reBlockedIP);
    }
}

void TRad_AUTH_REQ::CheckMessageAuthenticator(std::span<const uint8_t> packet) {
    if (!MessageAuthenticatorVerifies(packet, Secret)) {
        throw ERadiusError(msg::BadMessageAuthenticator, reBadMessageAuthenticator);
    }
}

}  // namespace engine
