// Component library: the window messages that controls handle, and the
// record a message travels in.
#pragma once

#include <cstdint>

#include "platform/win/Windows.h"

namespace vcl {

using win::LPARAM;
using win::LRESULT;
using win::TMessage;
using win::UINT;
using win::WPARAM;
using win::HWND;

using win::WM_CHAR;
using win::WM_ERASEBKGND;
using win::WM_KEYDOWN;
using win::WM_KEYUP;
using win::WM_KILLFOCUS;
using win::WM_LBUTTONDOWN;
using win::WM_LBUTTONUP;
using win::WM_MOUSEMOVE;
using win::WM_PAINT;
using win::WM_RBUTTONDOWN;
using win::WM_RBUTTONUP;
using win::WM_SETFOCUS;
using win::WM_SIZE;
using win::WM_TIMER;
using win::WM_USER;

inline LPARAM MakeLParam(int low, int high) {
    return static_cast<LPARAM>((static_cast<uint32_t>(high & 0xFFFF) << 16) | (static_cast<uint32_t>(low) & 0xFFFF));
}
inline int LoWord(uint32_t value) { return static_cast<int>(value & 0xFFFF); }
inline int HiWord(uint32_t value) { return static_cast<int>((value >> 16) & 0xFFFF); }
// The signed client coordinates packed into a mouse message's lParam.
inline int MouseX(LPARAM lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
inline int MouseY(LPARAM lParam) { return static_cast<int16_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF); }

// The edit control's selection messages (WM_USER and WM_USER + 1).
using win::EM_GETSEL;
using win::EM_SETSEL;

using win::MK_CONTROL;
using win::MK_LBUTTON;
using win::MK_MBUTTON;
using win::MK_RBUTTON;
using win::MK_SHIFT;

// Control messages of the component library itself.
constexpr UINT CM_BASE = 0x0F00;
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_ENTER = CM_BASE + 27;
constexpr UINT CM_EXIT = CM_BASE + 28;

// Notifications the widget set sends a control before the native widget
// sees a key: a control (or its form) that takes the key answers non-zero.
// CN_KEYDOWN: wParam the virtual key, lParam the shift state; CN_CHAR: wParam
// the character, lParam the shift state (with ssAlt for Alt+key).
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_KEYDOWN = CN_BASE + win::WM_KEYDOWN;
constexpr UINT CN_CHAR = CN_BASE + win::WM_CHAR;

// What a control wants of the keys the form would otherwise take
// (WM_GETDLGCODE answers a set of these).
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// Window styles read by CreateParams.
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;

// Virtual key codes.
constexpr uint16_t VK_BACK = 0x08;
constexpr uint16_t VK_TAB = 0x09;
constexpr uint16_t VK_RETURN = 0x0D;
constexpr uint16_t VK_SHIFT = 0x10;
constexpr uint16_t VK_CONTROL = 0x11;
constexpr uint16_t VK_MENU = 0x12;
constexpr uint16_t VK_ESCAPE = 0x1B;
constexpr uint16_t VK_SPACE = 0x20;
constexpr uint16_t VK_PRIOR = 0x21;
constexpr uint16_t VK_NEXT = 0x22;
constexpr uint16_t VK_END = 0x23;
constexpr uint16_t VK_HOME = 0x24;
constexpr uint16_t VK_LEFT = 0x25;
constexpr uint16_t VK_UP = 0x26;
constexpr uint16_t VK_RIGHT = 0x27;
constexpr uint16_t VK_DOWN = 0x28;
constexpr uint16_t VK_INSERT = 0x2D;
constexpr uint16_t VK_DELETE = 0x2E;
constexpr uint16_t VK_F1 = 0x70;

}  // namespace vcl
