// Windows layer: the device context on the whole display, invalidating the
// whole screen, and the keyboard state.
//
// Drawing on the display goes to one screen surface: a frameless, always-on-
// top, transparent window that covers the screen. This layer is QtCore only,
// so the surface itself comes from the GUI layer through a factory it sets
// (as it fills the message-box seam); invalidating the whole screen clears and
// removes the surface, so that what was drawn on it disappears.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/win/Windows.h"

namespace win {

class DisplaySurface {
public:
    virtual ~DisplaySurface() = default;
    // Takes what was drawn off the screen.
    virtual void Remove() = 0;
};

using DisplaySurfaceFactory = std::function<std::unique_ptr<DisplaySurface>()>;
// Setting a factory ends the surface of the previous one.
void SetDisplaySurfaceFactory(DisplaySurfaceFactory factory);

struct HDC__;
using HDC = HDC__*;

// CreateDC("DISPLAY") answers a device context on the screen surface (made on
// first use, shared by every such context); any other device, or no GUI
// layer, answers nullptr. DeleteDC releases a context.
HDC CreateDC(const std::string& driver);
bool DeleteDC(HDC dc);
// The screen surface a display context draws on; nullptr for another handle.
DisplaySurface* DisplaySurfaceOf(HDC dc);

// With a null window: the whole screen repaints itself (the screen surface is
// removed). With a window of this layer: nothing is drawn by this layer.
bool InvalidateRect(HWND window, const void* rect, bool erase);

// The keyboard: 256 bytes, one per virtual key, bit 7 set while it is down.
// The GUI layer reports presses and releases as its widgets receive them.
void GetKeyboardState(uint8_t state[256]);
void SetKeyDown(uint16_t virtualKey, bool down);

}  // namespace win
