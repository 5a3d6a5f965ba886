// Windows layer: window handles with window procedures, the message queue,
// window timers, message boxes, the tick counter and the international
// settings of WIN.INI, on the event loop of EventLoop.h.
//
// Everything runs on the one thread of the event loop. A QCoreApplication
// (or QApplication) must exist before messages are posted or timers set.
//
// Registering a window procedure
// ------------------------------
// - A hidden utility window (the socket component's, the alarm's) is made with
//   AllocateHWnd(method): every message sent or posted to the handle is handed
//   to `method` as a TMessage, whose Result becomes the message's result.
//   DeallocateHWnd releases it.
// - A window of the GUI layer derives from Window, is handed over with
//   RegisterWindow(std::make_unique<MyWindow>(...)) and gets its handle back.
//   Its procedure is set with SetProcedure (and may be replaced later, to
//   subclass it). The GUI layer keeps its widget in AttachWidget, routes the
//   widget's Qt events to the window with SendMessage(handle, WM_..., ...)
//   from its event filter, and overrides DefaultProcedure to give the
//   messages their default handling (DefWindowProc calls it). When the window
//   is destroyed (DestroyWindow), the window object is deleted; queued
//   messages and timers of the handle go with it.
//
// Messages posted with PostMessage are delivered in the order posted, from
// the event loop (and from any loop nested in it). One wake-up of the loop
// delivers every message that is waiting, also those posted while the queue
// is being drained, up to a bound that keeps the loop's other events flowing.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

class QObject;

namespace rtl {
class TObject;
}

namespace win {

using UINT = uint32_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// A window handle names a window object of this layer. Handles are never
// reused while the program runs; a handle of a destroyed window names nothing.
struct HWND__;
using HWND = HWND__*;

inline WORD LOWORD(DWORD value) { return static_cast<WORD>(value & 0xFFFF); }
inline WORD HIWORD(DWORD value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
inline DWORD MAKELONG(WORD low, WORD high) { return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16); }
inline LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(MAKELONG(low, high)); }

// Window messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_USER = 0x0400;

// Edit-control selection, with the numbers of the 16-bit platform: the same
// as WM_USER and WM_USER + 1. A message is routed by its target, so they never
// meet a window's own WM_USER messages. EM_GETSEL answers MAKELONG(start, end);
// EM_SETSEL takes start and end in the low and high words of lParam.
constexpr UINT EM_GETSEL = WM_USER + 0;
constexpr UINT EM_SETSEL = WM_USER + 1;

// Mouse-message key state (wParam) and WM_SIZE kinds (wParam).
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// A message as a window method receives it; the method sets Result.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

using WNDPROC = std::function<LRESULT(HWND window, UINT message, WPARAM wParam, LPARAM lParam)>;
using TWndMethod = std::function<void(TMessage& message)>;

// The object behind a window handle.
class Window {
public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Handle() const { return handle_; }

    // The window procedure; without one, messages get DefaultProcedure.
    const WNDPROC& Procedure() const { return procedure_; }
    void SetProcedure(WNDPROC procedure) { procedure_ = std::move(procedure); }

    // Delivers one message: the procedure when there is one, otherwise
    // DefaultProcedure.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // What DefWindowProc does for this window. Here: WM_CLOSE destroys the
    // window; every message answers 0. The GUI layer overrides it.
    virtual LRESULT DefaultProcedure(UINT message, WPARAM wParam, LPARAM lParam);

    // The GUI layer's widget for this window (none for hidden windows). This
    // layer only keeps the pointer; the GUI layer owns the widget.
    QObject* Widget() const { return widget_; }
    void AttachWidget(QObject* widget) { widget_ = widget; }

private:
    friend HWND RegisterWindow(std::unique_ptr<Window> window);
    HWND handle_ = nullptr;
    WNDPROC procedure_;
    QObject* widget_ = nullptr;
};

// Windows.
HWND RegisterWindow(std::unique_ptr<Window> window);
HWND AllocateHWnd(TWndMethod method);
void DeallocateHWnd(HWND window);     // releases without WM_DESTROY
bool DestroyWindow(HWND window);      // sends WM_DESTROY, then releases
bool IsWindow(HWND window);
Window* FindWindowObject(HWND window);  // nullptr for a handle that names nothing

// Messages. PostMessage queues and answers false for a handle that names no
// window; SendMessage delivers at once and answers 0 for such a handle.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Messages waiting in the queue (all windows).
size_t QueuedMessageCount();

// Handles the events that wait (the widgets', watched descriptors'), fires
// the window timers that are due by the clock and delivers every queued
// message, then returns. Tests that move the clock call it to let the timers
// see the new time. To wait for something, use RunNestedLoop (EventLoop.h).
void ProcessMessages();

// Window timers. Each tick posts WM_TIMER (wParam = the timer id) to the
// window, or calls `callback` when one is given; a tick that comes while the
// previous WM_TIMER of the same timer still waits is merged into it. The
// period is in milliseconds of the run-time layer's clock; 0 means the
// shortest period, 55 ms. Setting a timer that runs restarts it with the new
// period. With a null window a new id is made and returned. SetTimer answers
// the id, or 0 for a handle that names no window. KillTimer also removes a
// WM_TIMER of that timer that still waits in the queue.
using TIMERPROC = std::function<void(HWND window, UINT message, UINT timerId, DWORD time)>;
constexpr UINT kShortestTimerPeriod = 55;
UINT SetTimer(HWND window, UINT timerId, UINT elapseMs, TIMERPROC callback = nullptr);
bool KillTimer(HWND window, UINT timerId);

// Milliseconds since the clock started (the run-time layer's tick counter).
DWORD GetTickCount();

// Message boxes.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = 0x0010;
constexpr UINT MB_ICONERROR = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONWARNING = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONMASK = 0x00F0;
constexpr UINT MB_DEFMASK = 0x0F00;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a message box and answers the button chosen. Until a GUI layer fills
// the seam, the text goes to standard error and the answer is that of the
// default button.
int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);

using MessageBoxHandler =
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT type)>;
// Puts `handler` in place of the message box (the GUI layer's dialog, or a
// test's recorder) and answers the one it replaces. An empty handler brings
// back the standard-error box.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
// The button a box of `type` answers by default (its default button).
int DefaultMessageBoxAnswer(UINT type);

// Exceptions that escape a window procedure while the queue delivers a
// message (and those a component hands over, with itself as sender) go to
// the application's exception handling: the handler set here (the GUI
// layer's application object sets its own), by default a line on standard
// error. The program goes on. SendMessage does not catch: an exception
// passes to its caller.
using ApplicationExceptionHandler = std::function<void(rtl::TObject* sender, std::exception_ptr error)>;
ApplicationExceptionHandler SetApplicationExceptionHandler(ApplicationExceptionHandler handler);
void HandleApplicationException(rtl::TObject* sender, std::exception_ptr error);

// WIN.INI. The layer reads the file named by SetWinIniPath; with no path, or
// no such file, every key reads as missing.
void SetWinIniPath(const std::string& path);
std::string WinIniPath();
std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& fallback);
int GetProfileInt(const std::string& section, const std::string& key, int fallback);

// Loads the "intl" section into the run-time layer's date and time settings
// (rtl::FormatSettings). A missing key keeps the US default: sShortDate
// "M/d/yy", sLongDate "dddd, MMMM d, yyyy", sDate "/", sTime ":", iTime 0
// (12-hour clock), iTLZero 0 (no leading zero on hours), s1159 "AM",
// s2359 "PM". The time formats are built from iTime and iTLZero: "h:mm:ss tt"
// and "h:mm tt" for the 12-hour clock, "h:mm:ss" and "h:mm" for the 24-hour
// clock, with "hh" in place of "h" when iTLZero is 1.
void LoadIntlSettings();

}  // namespace win
