/*
 * Keeps which windows show a flashed caption and hands sounds and flashes to replaceable handlers;
 * without a handler the flash state still changes and is still answered.
 */
#include "platform/win/Attention.h"

#include <set>

namespace win {

namespace {

AttentionHandlers& CurrentHandlers() {
    static AttentionHandlers handlers;
    return handlers;
}

// The windows whose caption shows flashed.
std::set<HWND>& FlashedWindows() {
    static std::set<HWND> windows;
    return windows;
}

}  // namespace

bool MessageBeep(UINT type) {
    const auto beep = CurrentHandlers().Beep;
    if (beep) beep(type);
    return true;
}

bool FlashWindow(HWND window, bool invert) {
    std::set<HWND>& flashed = FlashedWindows();
    if (!IsWindow(window)) {
        flashed.erase(window);
        return false;
    }
    bool wasFlashed = flashed.count(window) > 0;
    // Two calls in a row with invert true: the first inserts the window and answers false, the
    // second erases it and answers true.
    bool nowFlashed = invert && !wasFlashed;
    if (nowFlashed) flashed.insert(window);
    else flashed.erase(window);
    const auto flash = CurrentHandlers().Flash;
    if (flash) flash(window, nowFlashed);
    return wasFlashed;
}

AttentionHandlers SetAttentionHandlers(AttentionHandlers handlers) {
    AttentionHandlers previous = std::move(CurrentHandlers());
    CurrentHandlers() = std::move(handlers);
    return previous;
}

}  // namespace win
