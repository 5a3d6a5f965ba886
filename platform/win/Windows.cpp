// The message queue and the window timers. The Qt side of the loop is in
// EventLoop.cpp; this file asks it for wake-ups and for its clock.
#include "platform/win/Windows.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <unordered_map>

#include "platform/rtl/DateFormat.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/EventLoop.h"
#include "platform/win/LoopImplementation.h"

namespace win {

namespace {

// Most messages one wake-up delivers before it lets the loop's other events
// (watched descriptors, timers, painting) have their turn.
constexpr size_t kMessagesPerWakeUp = 1024;

struct QueuedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct TimerKey {
    HWND window;
    UINT id;
    bool operator<(const TimerKey& other) const {
        return window != other.window ? std::less<HWND>()(window, other.window) : id < other.id;
    }
};

struct WindowTimer {
    UINT period = 0;
    DWORD due = 0;
    TIMERPROC callback;
    bool tickWaiting = false;  // a WM_TIMER of this timer is in the queue
};

// Ticks from `from` to `to`, allowing for the counter's wrap at 2^32.
int32_t TicksUntil(DWORD from, DWORD to) { return static_cast<int32_t>(to - from); }

// The windows, their message queue and their timers.
class MessagePump {
public:
    // Windows.
    HWND Register(std::shared_ptr<Window> window, HWND handle) {
        windows_[handle] = std::move(window);
        return handle;
    }
    HWND NewHandle() { return reinterpret_cast<HWND>(++lastHandle_); }
    bool Has(HWND handle) const { return windows_.find(handle) != windows_.end(); }
    std::shared_ptr<Window> Find(HWND handle) const {
        const auto found = windows_.find(handle);
        return found == windows_.end() ? nullptr : found->second;
    }
    bool Release(HWND handle) {
        const auto found = windows_.find(handle);
        if (found == windows_.end()) return false;
        // Keep the object alive until its own message handling (which may
        // have asked for the release) has returned.
        std::shared_ptr<Window> keep = found->second;
        windows_.erase(found);
        ForgetMessagesOf(handle);
        ForgetTimersOf(handle);
        return true;
    }

    // Messages.
    void Post(const QueuedMessage& message) {
        queue_.push_back(message);
        // A drain running in this very loop delivers it without another
        // wake-up; a modal loop opened inside a handler needs one.
        if (draining_ && LoopLevel() == drainLoopLevel_) return;
        ScheduleWakeUp();
    }
    size_t QueueLength() const { return queue_.size(); }

    void Drain(size_t limit) {
        const bool outerDraining = draining_;
        const int outerLoopLevel = drainLoopLevel_;
        draining_ = true;
        drainLoopLevel_ = LoopLevel();
        for (size_t delivered = 0; delivered < limit && !queue_.empty() && !quitReached_; ++delivered) {
            const QueuedMessage message = queue_.front();
            queue_.pop_front();
            // A modal loop opened by the handler must still see the rest.
            if (!queue_.empty()) ScheduleWakeUp();
            Deliver(message);
        }
        draining_ = outerDraining;
        drainLoopLevel_ = outerLoopLevel;
        // WM_QUIT stops every drain under way, as it stops the loops; the
        // messages behind it wait for the next loop.
        if (!draining_) quitReached_ = false;
        if (!queue_.empty()) ScheduleWakeUp();
    }

    // Timers.
    UINT StartTimer(HWND window, UINT id, UINT elapse, TIMERPROC callback) {
        if (window == nullptr) id = ++lastThreadTimerId_;
        WindowTimer& timer = timers_[TimerKey{window, id}];
        timer.period = elapse == 0 ? kShortestTimerPeriod : elapse;
        timer.due = GetTickCount() + timer.period;
        timer.callback = std::move(callback);
        ArmClockTimer();
        return id;
    }
    bool StopTimer(HWND window, UINT id) {
        if (timers_.erase(TimerKey{window, id}) == 0) return false;
        std::erase_if(queue_, [&](const QueuedMessage& m) {
            return m.window == window && m.message == WM_TIMER && m.wParam == id;
        });
        ArmClockTimer();
        return true;
    }

    void CheckTimers() {
        const DWORD now = GetTickCount();
        for (auto& [key, timer] : timers_) {
            if (TicksUntil(now, timer.due) > 0) continue;
            timer.due = now + timer.period;
            if (timer.tickWaiting) continue;  // merged into the waiting tick
            timer.tickWaiting = true;
            Post(QueuedMessage{key.window, WM_TIMER, key.id, 0});
        }
        ArmClockTimer();
    }

private:
    static int LoopLevel() { return detail::LoopLevel(); }
    static void ScheduleWakeUp() { detail::RequestDelivery(); }

    void Deliver(const QueuedMessage& message) {
        try {
            if (message.message == WM_QUIT && message.window == nullptr) {
                quitReached_ = true;
                detail::QuitReached(static_cast<int>(message.wParam));
                return;
            }
            if (message.message == WM_TIMER && DeliverTimerTick(message)) return;
            if (const std::shared_ptr<Window> window = Find(message.window))
                window->HandleMessage(message.message, message.wParam, message.lParam);
        } catch (...) {
            HandleApplicationException(nullptr, std::current_exception());
        }
    }

    // Clears the waiting mark of the timer; a timer with a callback gets its
    // tick there instead of in the window procedure. Answers whether the tick
    // has been handled.
    bool DeliverTimerTick(const QueuedMessage& message) {
        const auto found = timers_.find(TimerKey{message.window, static_cast<UINT>(message.wParam)});
        if (found == timers_.end()) return false;
        found->second.tickWaiting = false;
        if (!found->second.callback) return false;
        const TIMERPROC callback = found->second.callback;
        callback(message.window, WM_TIMER, static_cast<UINT>(message.wParam), GetTickCount());
        return true;
    }

    void ForgetMessagesOf(HWND handle) {
        std::erase_if(queue_, [&](const QueuedMessage& m) { return m.window == handle; });
    }
    void ForgetTimersOf(HWND handle) {
        std::erase_if(timers_, [&](const auto& entry) { return entry.first.window == handle; });
        ArmClockTimer();
    }

    // The loop's one clock, set for the timer that is due first. While the
    // clock is fixed by a test it only re-checks at that pace; the test moves
    // the clock and calls ProcessMessages.
    void ArmClockTimer() {
        if (timers_.empty()) {
            detail::StopClock();
            return;
        }
        const DWORD now = GetTickCount();
        int32_t wait = INT32_MAX;
        for (const auto& [key, timer] : timers_) wait = std::min(wait, TicksUntil(now, timer.due));
        detail::StartClock(wait);
    }

    std::unordered_map<HWND, std::shared_ptr<Window>> windows_;
    uintptr_t lastHandle_ = 0;
    std::deque<QueuedMessage> queue_;
    bool draining_ = false;
    bool quitReached_ = false;
    int drainLoopLevel_ = 0;
    std::map<TimerKey, WindowTimer> timers_;
    UINT lastThreadTimerId_ = 0x7FFF0000;
};

MessagePump& Pump() {
    static MessagePump pump;
    return pump;
}

// Hidden utility window: hands every message to a method as a TMessage.
class UtilityWindow : public Window {
public:
    explicit UtilityWindow(TWndMethod method) : method_(std::move(method)) {}
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        TMessage record{message, wParam, lParam, 0};
        method_(record);
        return record.Result;
    }

private:
    TWndMethod method_;
};

int StandardErrorMessageBox(HWND, const std::string& text, const std::string& caption, UINT type) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return DefaultMessageBoxAnswer(type);
}

MessageBoxHandler& CurrentMessageBox() {
    static MessageBoxHandler handler = StandardErrorMessageBox;
    return handler;
}

void StandardErrorExceptionHandler(rtl::TObject*, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Exception: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Exception of unknown type\n");
    }
}

ApplicationExceptionHandler& CurrentExceptionHandler() {
    static ApplicationExceptionHandler handler = StandardErrorExceptionHandler;
    return handler;
}

std::string& WinIni() {
    static std::string path;
    return path;
}

}  // namespace

Window::~Window() = default;

LRESULT Window::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (procedure_) return procedure_(handle_, message, wParam, lParam);
    return DefaultProcedure(message, wParam, lParam);
}

LRESULT Window::DefaultProcedure(UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) DestroyWindow(handle_);
    return 0;
}

HWND RegisterWindow(std::unique_ptr<Window> window) {
    const HWND handle = Pump().NewHandle();
    window->handle_ = handle;
    return Pump().Register(std::shared_ptr<Window>(std::move(window)), handle);
}

HWND AllocateHWnd(TWndMethod method) {
    return RegisterWindow(std::make_unique<UtilityWindow>(std::move(method)));
}

void DeallocateHWnd(HWND window) { Pump().Release(window); }

bool DestroyWindow(HWND window) {
    if (!IsWindow(window)) return false;
    SendMessage(window, WM_DESTROY, 0, 0);
    return Pump().Release(window);
}

bool IsWindow(HWND window) { return Pump().Has(window); }

Window* FindWindowObject(HWND window) { return Pump().Find(window).get(); }

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window)) return false;
    Pump().Post(QueuedMessage{window, message, wParam, lParam});
    return true;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const std::shared_ptr<Window> target = Pump().Find(window);
    return target ? target->HandleMessage(message, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const std::shared_ptr<Window> target = Pump().Find(window);
    return target ? target->DefaultProcedure(message, wParam, lParam) : 0;
}

size_t QueuedMessageCount() { return Pump().QueueLength(); }

void PostQuitMessage(int exitCode) {
    Pump().Post(QueuedMessage{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
}

void ProcessMessages() {
    Pump().CheckTimers();
    detail::HandleWaitingEvents();
    Pump().Drain(Pump().QueueLength());
}

namespace detail {

void DeliverQueuedMessages() { Pump().Drain(kMessagesPerWakeUp); }
void CheckWindowTimers() { Pump().CheckTimers(); }

}  // namespace detail

UINT SetTimer(HWND window, UINT timerId, UINT elapseMs, TIMERPROC callback) {
    if (window != nullptr && !IsWindow(window)) return 0;
    if (window == nullptr && !callback) return 0;
    return Pump().StartTimer(window, timerId, elapseMs, std::move(callback));
}

bool KillTimer(HWND window, UINT timerId) { return Pump().StopTimer(window, timerId); }

DWORD GetTickCount() { return rtl::GetTickCount(); }

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    const MessageBoxHandler handler = CurrentMessageBox();
    return handler(owner, text, caption, type);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    MessageBoxHandler previous = std::move(CurrentMessageBox());
    CurrentMessageBox() = handler ? std::move(handler) : MessageBoxHandler(StandardErrorMessageBox);
    return previous;
}

int DefaultMessageBoxAnswer(UINT type) {
    struct Buttons {
        int first, second, third;
    };
    static const Buttons byType[] = {
        {IDOK, IDOK, IDOK},             // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},     // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},   // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},        // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},            // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL},  // MB_RETRYCANCEL
    };
    const UINT kind = type & MB_TYPEMASK;
    if (kind >= std::size(byType)) return IDOK;
    const Buttons& buttons = byType[kind];
    switch (type & MB_DEFMASK) {
        case MB_DEFBUTTON2: return buttons.second;
        case MB_DEFBUTTON3: return buttons.third;
        default: return buttons.first;
    }
}

ApplicationExceptionHandler SetApplicationExceptionHandler(ApplicationExceptionHandler handler) {
    ApplicationExceptionHandler previous = std::move(CurrentExceptionHandler());
    CurrentExceptionHandler() =
        handler ? std::move(handler) : ApplicationExceptionHandler(StandardErrorExceptionHandler);
    return previous;
}

void HandleApplicationException(rtl::TObject* sender, std::exception_ptr error) {
    const ApplicationExceptionHandler handler = CurrentExceptionHandler();
    handler(sender, error);
}

void SetWinIniPath(const std::string& path) { WinIni() = path; }
std::string WinIniPath() { return WinIni(); }

std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& fallback) {
    if (WinIni().empty()) return fallback;
    return rtl::TIniFile(WinIni()).ReadString(section, key, fallback);
}

int GetProfileInt(const std::string& section, const std::string& key, int fallback) {
    if (WinIni().empty()) return fallback;
    return rtl::TIniFile(WinIni()).ReadInteger(section, key, fallback);
}

namespace {

char FirstCharOr(const std::string& text, char fallback) { return text.empty() ? fallback : text[0]; }

}  // namespace

void LoadIntlSettings() {
    rtl::TFormatSettings& settings = rtl::FormatSettings();
    const rtl::TFormatSettings defaults;
    settings.ShortDateFormat = GetProfileString("intl", "sShortDate", defaults.ShortDateFormat);
    settings.LongDateFormat = GetProfileString("intl", "sLongDate", defaults.LongDateFormat);
    settings.DateSeparator = FirstCharOr(GetProfileString("intl", "sDate", ""), defaults.DateSeparator);
    settings.TimeSeparator = FirstCharOr(GetProfileString("intl", "sTime", ""), defaults.TimeSeparator);
    settings.TimeAMString = GetProfileString("intl", "s1159", defaults.TimeAMString);
    settings.TimePMString = GetProfileString("intl", "s2359", defaults.TimePMString);

    const bool twentyFourHours = GetProfileInt("intl", "iTime", 0) == 1;
    const std::string hours = GetProfileInt("intl", "iTLZero", 0) == 1 ? "hh" : "h";
    const std::string marker = twentyFourHours ? "" : " tt";
    settings.ShortTimeFormat = hours + ":mm" + marker;
    settings.LongTimeFormat = hours + ":mm:ss" + marker;
}

}  // namespace win
