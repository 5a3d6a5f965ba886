/*
 * Supplies steps that request processing shares: debug lines, the duplicate test and the user
 * lookup. The test spans two calls: IsNewRequest compares and keeps the time, and RememberRequest
 * must then store the ID and source, or the next datagram is compared with an older request.
 */
#include "engine/Authbase.h"

#include "engine/LineText.h"
#include "platform/db/DBTables.h"

namespace engine {

std::string UnknownUserMessage(const std::string& name) {
    return "User \"" + name + "\" not in database";
}

// Debug lines carry user names and attribute texts of the request: each is
// written as one harmless line.
void TAuthBase::AddDebugLine(const std::string& Line) {
    if (!DebugLines) return;
    const std::string text = HarmlessLine(Line);
    try {
        DebugLines->Add(text);
    } catch (const rtl::EOutOfResources&) {
        // The earlier lines are given up for the new one; a second failure goes to the caller.
        DebugLines->Clear();
        DebugLines->Add(text);
    }
}

namespace {

constexpr size_t kMaxDumpCharacters = 20000;
constexpr size_t kDumpLineLength = 254;

}  // namespace

void TAuthBase::DumpPacketHex(std::span<const uint8_t> Packet) {
    TUpdateBatch batch(DebugLines);
    // Two digits a byte: 10000 bytes are still dumped, 10001 are not.
    if (2 * Packet.size() > kMaxDumpCharacters) {
        AddDebugLine("Packet Too Long to Debug");
        return;
    }
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * Packet.size());
    for (uint8_t byte : Packet) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    // 300 bytes make 600 digits, in lines of 254, 254 and 92; the even length never splits a byte.
    for (size_t start = 0; start < text.size(); start += kDumpLineLength) {
        AddDebugLine(text.substr(start, kDumpLineLength));
    }
}

bool TAuthBase::IsNewRequest(uint16_t ID) {
    const rtl::TDateTime now = rtl::Now();
    if (lastRequestIPAddress_ == recvIPAddress_ && LastRequestID == ID) {
        const rtl::TDateTime fiveSeconds = 5.0 / rtl::SecsPerDay;
        // A duplicate leaves the time alone, so copies at 0, 3 and 6 seconds are new, duplicate
        // and new.
        if (now - fiveSeconds > LastRequestTime) {
            LastRequestTime = now;
            return true;
        }
        return false;
    }
    LastRequestTime = now;
    return true;
}

void TAuthBase::RememberRequest(uint16_t id) {
    LastRequestID = id;
    lastRequestIPAddress_ = recvIPAddress_;
}

void TAuthBase::SelectPrimaryIndex(db::TTable& table) {
    if (!table.IndexName().empty() || !table.IndexFieldNames().empty()) table.SetIndexName("");
}

bool TAuthBase::FindUser(const std::string& Name) {
    if (!UserDB->Active()) UserDB->Open();
    SelectPrimaryIndex(*UserDB);
    // From here field assignments fill the search key, not the current row.
    UserDB->SetKey();
    UserDB->FieldByName("LOGONNAME").SetAsString(Name);
    return UserDB->GotoKey();
}

}  // namespace engine
