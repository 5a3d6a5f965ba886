#include "engine/LogRows.h"

#include "engine/AddressText.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/DateTime.h"

namespace engine {

namespace {

constexpr int16_t kUndefinedErrorCode = 1024;
const char* const kUndefinedErrorText = "An undefined Error occured during authentication";

// A failed post (a key violation, a locked file) cancels the pending row, so
// that the table is ready for the next one, and is then swallowed.
template <class FillRow>
void InsertRow(db::TTable& table, FillRow fillRow) {
    try {
        table.Insert();
        fillRow();
        table.Post();
    } catch (const db::EDatabaseError&) {
        try {
            table.Cancel();
        } catch (const db::EDatabaseError&) {
        }
    }
}

}  // namespace

void LogUserError(db::TTable& errorLog, db::TTable* errorTexts, int32_t requestID, int16_t errorCode) {
    if (!errorLog.Active()) errorLog.Open();
    try {
        int16_t code = errorCode;
        bool found = false;
        if (errorTexts) {
            if (!errorTexts->Active()) errorTexts->Open();
            errorTexts->SetKey();
            errorTexts->FieldByName("ErrorID").SetAsInteger(errorCode);
            found = errorTexts->GotoKey();
        }
        std::string text;
        if (found) {
            text = errorTexts->FieldByName("ErrorStr").AsString();
        } else {
            code = kUndefinedErrorCode;
            text = kUndefinedErrorText;
        }
        InsertRow(errorLog, [&] {
            errorLog.FieldByName("ErrorID").SetAsInteger(code);
            errorLog.FieldByName("ErrorStr").SetAsString(text);
            errorLog.FieldByName("RequestID").SetAsInteger(requestID);
            errorLog.FieldByName("Time").SetAsDateTime(rtl::Now());
        });
    } catch (const db::EDatabaseError&) {
    }
}

void LogChallenge(db::TTable& challengeLog, int32_t requestID, const std::string& challenge,
                  const std::string& state) {
    try {
        if (!challengeLog.Active()) challengeLog.Open();
        InsertRow(challengeLog, [&] {
            challengeLog.FieldByName("TimeSent").SetAsDateTime(rtl::Now());
            challengeLog.FieldByName("Challenge").SetAsString(challenge);
            challengeLog.FieldByName("ExpResponse").SetAsString("");
            challengeLog.FieldByName("State").SetAsString(state);
            challengeLog.FieldByName("RequestID").SetAsInteger(requestID);
        });
    } catch (const db::EDatabaseError&) {
    }
}

void LogRequest(db::TTable& requestLog, uint16_t port, int32_t address, const std::string& userName,
                int32_t requestID) {
    try {
        if (!requestLog.Active()) requestLog.Open();
        InsertRow(requestLog, [&] {
            requestLog.FieldByName("Time").SetAsDateTime(rtl::Now());
            requestLog.FieldByName("Port").SetAsInteger(static_cast<int16_t>(port));
            requestLog.FieldByName("IPAddr").SetAsString(DottedAddress(address));
            requestLog.FieldByName("UserName").SetAsString(userName);
            requestLog.FieldByName("RequestID").SetAsInteger(requestID);
        });
    } catch (const db::EDatabaseError&) {
    }
}

void LogReply(db::TTable& acceptLog, int32_t requestID, const std::string& kind) {
    try {
        if (!acceptLog.Active()) acceptLog.Open();
        InsertRow(acceptLog, [&] {
            acceptLog.FieldByName("TimeSent").SetAsDateTime(rtl::Now());
            acceptLog.FieldByName("RequestID").SetAsInteger(requestID);
            acceptLog.FieldByName("Type").SetAsString(kind);
        });
    } catch (const db::EDatabaseError&) {
    }
}

}  // namespace engine
