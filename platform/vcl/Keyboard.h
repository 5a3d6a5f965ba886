// Component library: the state of the keys, as the controls' key events saw it.
#pragma once

#include <cstdint>

namespace vcl {

void SetKeyDown(uint16_t virtualKey, bool down);
bool IsKeyDown(uint16_t virtualKey);

}  // namespace vcl
