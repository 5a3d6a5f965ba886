// Windows layer: calling the operator's attention with a sound or a
// flashing caption. The GUI layer puts the desktop's own ways in the seam;
// until it does (and in tests that record the calls), nothing sounds.
#pragma once

#include <functional>

#include "platform/win/Windows.h"

namespace win {

// Plays the sound of a message box type (MB_ICONEXCLAMATION, ...; 0 and
// 0xFFFFFFFF the standard beep). Answers true.
bool MessageBeep(UINT type);

// Flashes the window's caption once: with invert its look turns from active
// to inactive or back, without it returns to its own look. Answers whether
// the caption showed flashed before the call.
bool FlashWindow(HWND window, bool invert);

struct AttentionHandlers {
    std::function<void(UINT type)> Beep;
    // `flashed`: the caption now shows in the flashed look.
    std::function<void(HWND window, bool flashed)> Flash;
};
// Puts `handlers` in place and answers the ones they replace.
AttentionHandlers SetAttentionHandlers(AttentionHandlers handlers);

}  // namespace win
