// Feeds arbitrary datagrams to ProcessRadiusPacket over a program folder with
// users of every kind the road knows (PAP, CHAP, required attributes, groups,
// limits, vendor attributes), with and without debug lines.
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
    rig->AddNAS("127.0.0.1", "fuzz-secret", "9");
    rig->AddAttDef(3001, "Vendor9-Text", 1, "9", "string");
    rig->AddAttDef(3002, "Vendor9-Number", 2, "9", "integer");
    rig->AddAttDef(3010, "Odd-Type", 190, "0", "octets");
    rig->AddUser("alice");
    rig->AddUserAtt("alice", 2, "0", "alice-pw", true);
    rig->AddUserAtt("alice", 27, "0", "3600", false);
    rig->AddUserRow("alice", 3001, "vendor text", false);
    rig->AddUserAtt("alice", 66, "1609", "0", true);
    rig->AddUserAtt("alice", 65, "1609", "1000000", true);
    rig->AddUser("bob");
    rig->AddUserAtt("bob", 3, "0", "bob-chap", true);
    rig->AddUserAtt("bob", 30, "0", "station", true);
    rig->AddUserAtt("bob", 4, "0", "127.0.0.1", true);
    rig->AddUserAtt("bob", 63, "1609", "1:00", true);
    rig->AddUserAtt("bob", 64, "1609", "2:00", true);
    engine::TGroupAttList& group = rig->AddGroup(700);
    rig->AddGroupItem(group, 11, "0", "group filter", 0, false);
    rig->AddGroupItem(group, 5, "0", "", 3, true);
    rig->AddUser("carol");
    rig->AddUserRow("carol", 700, "", false);
    rig->AddUserAtt("carol", 2, "0", "carol-pw", true);
    rig->Processor->BlockedIPList.Add("127.0.0.2");
    const char message[] = "Welcome";
    std::copy(message, message + sizeof message, rig->Processor->AcceptMessage.begin());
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
    rig->Send(radtest::Bytes(data, data + size), (size > 2 && data[2] == 0xFF) ? "127.0.0.2" : "127.0.0.1");
    return 0;
}
