// Feeds arbitrary datagrams to ProcessTacacsPacket over a program folder with
// users of every kind the XTACACS road knows (static password, response-only
// token, enable users, results, SLIP addresses, logon limits), with attack
// counting on and, by the last byte, with debug lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/testing/EngineRig.h"
#include "platform/rtl/DateTime.h"

namespace {

std::unique_ptr<radtest::TEngineRig> rig;

void Prepare() {
    rtl::SetNow(rtl::EncodeDate(2027, 1, 1) + rtl::EncodeTime(12, 0, 0, 0));
    rig = std::make_unique<radtest::TEngineRig>();
    // Freed before the data layer's own statics go, which were made after `rig`.
    std::atexit([] { rig.reset(); });
    rig->AddNAS("127.0.0.1", "fuzz-secret");
    rig->AddUser("alice");
    rig->AddUserAtt("alice", 2, "0", "alice-pw", true);
    rig->AddUserAtt("alice", 73, "1609", "7", true);
    rig->AddUserAtt("alice", 78, "1609", "5", true);
    rig->AddUserAtt("alice", 79, "1609", "167772161", true);
    rig->AddUserAtt("alice", 65, "1609", "1000000", true);
    rig->AddUserAtt("alice", 66, "1609", "0", true);
    rig->AddUser("tok");
    rig->AddUserAtt("tok", 59, "1609", "0123456789ABCDEF", true);
    rig->AddUserAtt("tok", 60, "1609", "11", true);
    rig->AddUserAtt("tok", 61, "1609", "0000000000000000", true);
    rig->AddUserAtt("tok", 70, "1609", "FEDCBA9876543210", true);
    rig->AddUser("$enable$");
    rig->AddUserAtt("$enable$", 2, "0", "enable-pw", true);
    rig->AddUser("$enab5$");
    rig->AddUserAtt("$enab5$", 60, "1609", "9", true);
    rig->AddUserAtt("$enab5$", 59, "1609", "00112233", true);
    rig->AddUserAtt("$enab5$", 61, "1609", "12345678", true);
    rig->Processor->BlockedIPList.Add("127.0.0.2");
    rig->Processor->AttackThreshold = 5;
    rig->Processor->AttackCheckTime = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!rig) Prepare();
    if (size > 4096) return 0;
    // Step past the duplicate window so every input is processed in full.
    rtl::AdvanceClock(6000);
    rig->Processor->Debugging = size > 0 && (data[size - 1] & 1) != 0;
    rig->Replies.clear();
    rig->DebugLines.Clear();
    const char* source = (size > 3 && data[3] == 0xFF) ? "127.0.0.2" : "127.0.0.1";
    rig->SendTacacs(radtest::Bytes(data, data + size), source);
    return 0;
}
