// Per-user logon windows and failed-logon limits, kept in the user's own
// vendor attributes.
#include <cmath>

#include "engine/Authcomp.h"
#include "platform/rtl/DateParse.h"
#include "engine/UserAtts.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/SysUtils.h"

namespace engine {

namespace {

// The time of day of a stored text, or ERadiusError 1035 with `message`.
rtl::TDateTime StoredTimeOfDay(const TAttValueItem& item, const char* message) {
    try {
        return rtl::StrToTime(ItemText(item));
    } catch (const rtl::EConvertError&) {
        throw ERadiusError(message, reBadAttributeValue);
    }
}

// Times compared in whole milliseconds, so that a time read from a text and
// the clock at that same time compare equal.
int64_t Msec(rtl::TDateTime value) { return std::llround(value * rtl::MSecsPerDay); }

// Whether a block whose end is stored as `text` still runs. The server writes
// the end with its date, so a block lasts its minutes also across midnight; a
// time of day alone (as an administrator may write it) ends at that time of day.
bool BlockStillRuns(const TAttValueItem& blocking) {
    const std::string text = ItemText(blocking);
    try {
        return Msec(rtl::Now()) < Msec(rtl::StrToDateTime(text));
    } catch (const rtl::EConvertError&) {
        return Msec(rtl::Time()) < Msec(StoredTimeOfDay(blocking, msg::BadBlockingUntil));
    }
}

}  // namespace

// Writes a value into the current user's row of one of the server's own attributes.
void TRad_AUTH_REQ::WritePrivateValue(uint16_t number, const std::string& value) {
    PAttDef def = FindAttDefByNumber(AttDefList, static_cast<int16_t>(number), PrivateVendorID);
    if (AttDefIsNil(def)) return;
    const std::string user = UserDB->FieldByName("LOGONNAME").AsString();
    WriteUserAttValue(*AttributesDB, user, GetAttDefID(def), value, &userRows_);  // a missing row is not reported
}

void TRad_AUTH_REQ::CheckLogonAttempts() {
    Tries = 0;
    MaxTries = 0;
    if (!FindAttItem(CheckAtts, pvMaxTries, PrivateVendorID)) return;
    MaxTries = static_cast<uint16_t>(CheckAtts.Examine()->Value & 0xFFFF);
    CheckAtts.Delete();

    if (!FindAttItem(CheckAtts, pvTries, PrivateVendorID)) {
        throw ERadiusError(msg::TriesMissing, reTriesMissing);
    }
    Tries = static_cast<uint16_t>(CheckAtts.Examine()->Value & 0xFFFF);
    const uint16_t triesAttID = CheckAtts.Examine()->AttID;
    CheckAtts.Delete();
    if (Tries < MaxTries) return;

    if (!FindAttItem(CheckAtts, pvBlockingUserUntil, PrivateVendorID)) {
        throw ERadiusError(msg::TooManyAttemptsForGood, reTooManyAttempts);
    }
    const std::unique_ptr<TAttValueItem> blocking = DupAttItem(*CheckAtts.Examine());
    CheckAtts.Delete();
    if (BlockStillRuns(*blocking)) {
        throw ERadiusError(msg::TooManyAttemptsUntil + ItemText(*blocking), reTooManyAttempts);
    }
    // The block is over.
    WriteUserAttValue(*AttributesDB, UserDB->FieldByName("LOGONNAME").AsString(), triesAttID, "0");
    Tries = 0;
}

void TRad_AUTH_REQ::CheckLogonWindow() {
    const TAttValueItem* fromItem = FindAttItem(CheckAtts, pvInvalidFrom, PrivateVendorID);
    if (!fromItem) return;
    const int64_t from = Msec(StoredTimeOfDay(*fromItem, msg::BadInvalidFrom));
    CheckAtts.Delete();

    const TAttValueItem* untilItem = FindAttItem(CheckAtts, pvInvalidUntil, PrivateVendorID);
    if (!untilItem) throw ERadiusError(msg::MissingInvalidUntil, reBadAttributeValue);
    const int64_t until = Msec(StoredTimeOfDay(*untilItem, msg::BadInvalidUntil));

    const int64_t now = Msec(rtl::Time());
    const bool refused = until > from ? (from < now && now < until) : (now > from || now < until);
    if (refused) throw ERadiusError(msg::LogonTime, reLogonTime);
}

void TRad_AUTH_REQ::CountFailedLogon() {
    Tries = static_cast<uint16_t>(Tries + 1);
    WritePrivateValue(pvTries, std::to_string(Tries));
    if (Tries < MaxTries) return;
    const TAttValueItem* minutes = FindAttItem(CheckAtts, pvBlockMinutes, PrivateVendorID);
    if (!minutes) return;
    const int32_t blockMsec = rtl::CheckedMul(minutes->Value, 60000);
    const rtl::TDateTime blockEnd = rtl::Now() + blockMsec / rtl::MSecsPerDay;
    WritePrivateValue(pvBlockingUserUntil, rtl::DateToStr(blockEnd) + " " + rtl::TimeToStr(blockEnd));
}

void TRad_AUTH_REQ::ResetFailedLogons() {
    if (triesNeedReset_) WritePrivateValue(pvTries, "0");
}

}  // namespace engine
