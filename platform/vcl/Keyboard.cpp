/*
 * Keeps one pressed flag per virtual key in a shared table, indexed by the code's low byte.
 */
#include "platform/vcl/Keyboard.h"

#include <array>

namespace vcl {

namespace {
std::array<bool, 256>& KeyTable() {
    static std::array<bool, 256> keys{};
    return keys;
}
}  // namespace

void SetKeyDown(uint16_t virtualKey, bool down) { KeyTable()[virtualKey & 0xFF] = down; }
bool IsKeyDown(uint16_t virtualKey) { return KeyTable()[virtualKey & 0xFF]; }

}  // namespace vcl
