// What every request needs: its source, the duplicate test, the user lookup
// and the debug lines.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/RadiusError.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateTime.h"

namespace db {
class TTable;
}

namespace engine {

// Ends a batch of debug-line updates however the batch ends, so the log
// window repaints once per batch.
class TUpdateBatch {
public:
    explicit TUpdateBatch(rtl::TStrings* lines) : lines_(lines) {
        if (lines_) lines_->BeginUpdate();
    }
    ~TUpdateBatch() {
        if (lines_) lines_->EndUpdate();
    }
    TUpdateBatch(const TUpdateBatch&) = delete;
    TUpdateBatch& operator=(const TUpdateBatch&) = delete;

private:
    rtl::TStrings* lines_;
};

class TAuthBase : public rtl::TComponent {
public:
    explicit TAuthBase(rtl::TComponent* owner) : rtl::TComponent(owner) {}

    // IPv4 source address of the current datagram, host byte order. Writing it
    // first keeps the old value in PrevIPAddress.
    int32_t RecvIPAddress() const { return recvIPAddress_; }
    void SetRecvIPAddress(int32_t address) {
        PrevIPAddress = recvIPAddress_;
        recvIPAddress_ = address;
    }

    bool Debugging = false;
    uint16_t RecvPort = 0;
    rtl::TStrings* DebugLines = nullptr;  // not owned
    db::TTable* UserDB = nullptr;      // LOGONAME.DB
    db::TTable* NASDB = nullptr;       // NAS.DB
    db::TTable* ErrorDefDB = nullptr;  // ERRDEF.DB

protected:
    int32_t PrevIPAddress = 0;
    uint16_t LastRequestID = 0;
    uint8_t PacketCode = 0;
    rtl::TDateTime LastRequestTime = 0;

    // Appends a line; when the lines ran out of resources, clears them and appends again.
    void AddDebugLine(const std::string& Line);
    // Writes the bytes as upper-case hexadecimal, 127 bytes a line.
    void DumpPacketHex(std::span<const uint8_t> Packet);
    static int32_t LongMin(int32_t A, int32_t B) { return A < B ? A : B; }
    static int32_t LongMax(int32_t A, int32_t B) { return A > B ? A : B; }
    // False for a second copy of the previous request (same source, same ID)
    // within 5 seconds of the first.
    bool IsNewRequest(uint16_t ID);
    // Keeps the ID and the source of a request that passed the duplicate test,
    // together: the next request is compared with these two.
    void RememberRequest(uint16_t id);
    // Positions UserDB on the user's row; false when there is none.
    bool FindUser(const std::string& Name);
    // Selects the primary index unless it is selected already: selecting an
    // index rebuilds the table's cursor and its details' links.
    static void SelectPrimaryIndex(db::TTable& table);

private:
    int32_t recvIPAddress_ = 0;
    int32_t lastRequestIPAddress_ = 0;  // source of the request whose ID is LastRequestID
};

}  // namespace engine
