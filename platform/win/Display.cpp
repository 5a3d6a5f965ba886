#include "platform/win/Display.h"

#include <array>
#include <set>

namespace win {

struct HDC__ {
    DisplaySurface* surface = nullptr;
};

namespace {

struct DisplayState {
    DisplaySurfaceFactory factory;
    std::unique_ptr<DisplaySurface> surface;
    std::set<HDC> contexts;
    std::array<uint8_t, 256> keys{};
};

DisplayState& State() {
    static DisplayState state;
    return state;
}

}  // namespace

// A new factory (or none) also ends the surface made by the previous one;
// contexts on it then draw nowhere.
void SetDisplaySurfaceFactory(DisplaySurfaceFactory factory) {
    DisplayState& state = State();
    for (HDC dc : state.contexts) dc->surface = nullptr;
    state.surface.reset();
    state.factory = std::move(factory);
}

HDC CreateDC(const std::string& driver) {
    DisplayState& state = State();
    if (driver != "DISPLAY" || !state.factory) return nullptr;
    if (!state.surface) state.surface = state.factory();
    if (!state.surface) return nullptr;
    HDC dc = new HDC__{state.surface.get()};
    state.contexts.insert(dc);
    return dc;
}

bool DeleteDC(HDC dc) {
    DisplayState& state = State();
    if (state.contexts.erase(dc) == 0) return false;
    delete dc;
    // With its last context the surface goes too, while the toolkit is still
    // there (not at the program's exit, when its windows can no longer be
    // destroyed safely).
    if (state.contexts.empty()) state.surface.reset();
    return true;
}

DisplaySurface* DisplaySurfaceOf(HDC dc) {
    DisplayState& state = State();
    return state.contexts.count(dc) ? dc->surface : nullptr;
}

bool InvalidateRect(HWND window, const void* /*rect*/, bool /*erase*/) {
    if (window != nullptr) return IsWindow(window);
    DisplayState& state = State();
    if (state.surface) state.surface->Remove();
    return true;
}

void GetKeyboardState(uint8_t state[256]) {
    const auto& keys = State().keys;
    for (size_t i = 0; i < keys.size(); ++i) state[i] = keys[i];
}

void SetKeyDown(uint16_t virtualKey, bool down) { State().keys[virtualKey & 0xFF] = down ? 0x80 : 0; }

}  // namespace win
