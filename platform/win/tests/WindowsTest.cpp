/*
 * Tests the window layer: messages, window lifetime, timers, message boxes, profile settings and
 * the tick count. The fixture holds the clock at a fixed moment, so timers become due only when a
 * test advances it, and ProcessMessages then delivers the ticks. A recording window logs what
 * arrives, in order, for comparison. Queue, clock, handlers and format settings are shared by the
 * process, so tests put back what they change.
 */
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/rtl/DateFormat.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/EventLoop.h"
#include "platform/win/testing/TestApplication.h"

using namespace win;

namespace {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Lets whole logs be compared in one expectation, order and parameters included.
    bool operator==(const Received&) const = default;
};

// A hidden window that records what it receives.
class RecordingWindow {
public:
    RecordingWindow() {
        // The procedure holds this object's address, so a RecordingWindow must not be moved or
        // copied while its window lives.
        handle = AllocateHWnd([this](TMessage& m) {
            // Logged before the handler runs, so a message counts as received even if its handler
            // throws or starts a nested loop.
            log.push_back({m.Msg, m.WParam, m.LParam});
            if (onMessage) onMessage(m);
        });
    }
    ~RecordingWindow() { DeallocateHWnd(handle); }
    size_t CountOf(UINT message) const {
        return std::count_if(log.begin(), log.end(), [&](const Received& r) { return r.message == message; });
    }

    HWND handle;
    std::vector<Received> log;
    std::function<void(TMessage&)> onMessage;
};

class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        wintest::EnsureQtApplication();
        // A fixed noon start keeps real time out of the timer tests; those that need real time
        // switch to the system clock themselves.
        rtl::SetNow(rtl::EncodeDate(2027, 1, 1) + rtl::EncodeTime(12, 0, 0, 0));
    }
    void TearDown() override {
        // Empties the queue before the clock changes, so nothing left over reaches the next test.
        ProcessMessages();
        rtl::UseSystemClock();
    }
};

}  // namespace

TEST_F(WindowsTest, PostedMessagesArriveInOrderAndSendMessageAnswersAtOnce) {
    RecordingWindow window;
    window.onMessage = [](TMessage& m) { m.Result = static_cast<LRESULT>(m.WParam) * 2; };
    EXPECT_TRUE(PostMessage(window.handle, WM_USER, 1, 10));
    EXPECT_TRUE(PostMessage(window.handle, WM_USER + 1, 2, 20));
    // Sending bypasses the queue: the procedure runs inside this call, doubles 21 to 42 and is
    // logged ahead of the two messages posted earlier.
    EXPECT_EQ(SendMessage(window.handle, WM_USER + 2, 21, 0), 42);
    ASSERT_EQ(window.log.size(), 1u);  // the sent one only, so far
    ProcessMessages();
    EXPECT_EQ(window.log, (std::vector<Received>{{WM_USER + 2, 21, 0}, {WM_USER, 1, 10}, {WM_USER + 1, 2, 20}}));
}

TEST_F(WindowsTest, MessagesPostedWhileDrainingArriveInTheSameRound) {
    RecordingWindow window;
    window.onMessage = [&](TMessage& m) {
        // Each message below 5 posts its successor, so the single message 0 leads to 1, 2, 3, 4
        // and 5: six entries in rising order.
        if (m.Msg == WM_USER && m.WParam < 5) PostMessage(window.handle, WM_USER, m.WParam + 1, 0);
    };
    PostMessage(window.handle, WM_USER, 0, 0);
    ASSERT_TRUE(wintest::RunUntil([&] { return window.log.size() == 6; }));
    for (WPARAM i = 0; i < 6; ++i) EXPECT_EQ(window.log[i].wParam, i);
}

TEST_F(WindowsTest, HandleOfADestroyedWindowNamesNothing) {
    std::vector<UINT> seen;
    const HWND handle = AllocateHWnd([&](TMessage& m) { seen.push_back(m.Msg); });
    PostMessage(handle, WM_USER, 0, 0);
    SetTimer(handle, 1, 10);
    // WM_DESTROY arrives during this call, while the posted message and the timer are discarded
    // with the window.
    EXPECT_TRUE(DestroyWindow(handle));
    EXPECT_EQ(seen, std::vector<UINT>{WM_DESTROY});
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(PostMessage(handle, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(handle, WM_USER, 0, 0), 0);
    EXPECT_EQ(SetTimer(handle, 1, 10), 0u);
    EXPECT_FALSE(DestroyWindow(handle));
    // Far past the 10 ms period, so a timer that had survived the window would be due now.
    rtl::AdvanceClock(100);
    ProcessMessages();
    EXPECT_EQ(seen, std::vector<UINT>{WM_DESTROY});  // no queued message, no tick
    EXPECT_EQ(QueuedMessageCount(), 0u);

    const HWND next = AllocateHWnd([](TMessage&) {});
    EXPECT_NE(next, handle);  // handles are not reused
    DeallocateHWnd(next);
}

TEST_F(WindowsTest, WindowMayDestroyItselfInsideItsOwnProcedure) {
    HWND handle = nullptr;
    int calls = 0;
    // The handle is captured by reference because it is assigned only after AllocateHWnd returns;
    // a copy would still be null when WM_CLOSE arrives.
    handle = AllocateHWnd([&](TMessage& m) {
        ++calls;
        // WM_DESTROY re-enters this procedure from within the call, so the count reaches 2 before
        // WM_CLOSE has been handled completely.
        if (m.Msg == WM_CLOSE) DestroyWindow(handle);
        else m.Result = DefWindowProc(handle, m.Msg, m.WParam, m.LParam);
    });
    PostMessage(handle, WM_CLOSE, 0, 0);
    PostMessage(handle, WM_USER, 0, 0);
    ProcessMessages();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(calls, 2);  // WM_CLOSE and the WM_DESTROY it caused; WM_USER went with the window
}

TEST_F(WindowsTest, DefaultProcedureOfAPlainWindowDestroysItOnClose) {
    // The registry takes ownership of the object, so closing the window also ends the lookup by
    // handle.
    const HWND handle = RegisterWindow(std::make_unique<Window>());
    ASSERT_TRUE(IsWindow(handle));
    EXPECT_EQ(FindWindowObject(handle)->Handle(), handle);
    SendMessage(handle, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(FindWindowObject(handle), nullptr);
}

TEST_F(WindowsTest, ProcedureOfARegisteredWindowReceivesItsHandleAndCanBeReplaced) {
    auto object = std::make_unique<Window>();
    // Kept because ownership moves away on the next line; the pointer is usable only until the
    // window is destroyed.
    Window* window = object.get();
    const HWND handle = RegisterWindow(std::move(object));
    HWND seen = nullptr;
    window->SetProcedure([&](HWND h, UINT, WPARAM w, LPARAM) -> LRESULT {
        seen = h;
        return static_cast<LRESULT>(w);
    });
    EXPECT_EQ(SendMessage(handle, WM_USER, 7, 0), 7);
    EXPECT_EQ(seen, handle);
    // The old procedure is kept as a separate value, so the replacement can call it after taking
    // its place: it answers 7 and the new one makes that 8.
    const WNDPROC previous = window->Procedure();
    window->SetProcedure([&](HWND h, UINT m, WPARAM w, LPARAM l) { return previous(h, m, w, l) + 1; });
    EXPECT_EQ(SendMessage(handle, WM_USER, 7, 0), 8);
    // The procedure refers to locals of this test, so the window has to go before they do.
    DestroyWindow(handle);
}

TEST_F(WindowsTest, TimerTicksFollowTheClock) {
    RecordingWindow window;
    EXPECT_EQ(SetTimer(window.handle, 10, 1000), 10u);
    // One millisecond short of the period; the next advance reaches exactly 1000, which already
    // counts as due.
    rtl::AdvanceClock(999);
    ProcessMessages();
    EXPECT_EQ(window.CountOf(WM_TIMER), 0u);
    rtl::AdvanceClock(1);
    ProcessMessages();
    ASSERT_EQ(window.CountOf(WM_TIMER), 1u);
    // A tick carries the timer's id as its first parameter, and 0 as the second when there is no
    // callback.
    EXPECT_EQ(window.log.back(), (Received{WM_TIMER, 10, 0}));
    rtl::AdvanceClock(1000);
    ProcessMessages();
    EXPECT_EQ(window.CountOf(WM_TIMER), 2u);
    EXPECT_TRUE(KillTimer(window.handle, 10));
    // The timer is already gone, so a second kill answers false.
    EXPECT_FALSE(KillTimer(window.handle, 10));
    rtl::AdvanceClock(5000);
    ProcessMessages();
    EXPECT_EQ(window.CountOf(WM_TIMER), 2u);
}

TEST_F(WindowsTest, TimerOfPeriodZeroTicksEvery55Ms) {
    RecordingWindow window;
    // A period of 0 is replaced by 55 ms: nothing at 54, one tick at 55.
    SetTimer(window.handle, 1, 0);
    rtl::AdvanceClock(54);
    ProcessMessages();
    EXPECT_EQ(window.CountOf(WM_TIMER), 0u);
    rtl::AdvanceClock(1);
    ProcessMessages();
    EXPECT_EQ(window.CountOf(WM_TIMER), 1u);
    KillTimer(window.handle, 1);
}

TEST_F(WindowsTest, SettingARunningTimerAgainRestartsItsPeriod) {
    RecordingWindow window;
    SetTimer(window.handle, 1, 1000);
    rtl::AdvanceClock(600);
    // The second call replaces the timer of the same id. At 1200 ms in total only 600 have passed
    // since the restart, so no tick is due; 400 more complete the new period.
    SetTimer(window.handle, 1, 1000);
    rtl::AdvanceClock(600);
    ProcessMessages();
    EXPECT_EQ(window.CountOf(WM_TIMER), 0u);
    rtl::AdvanceClock(400);
    ProcessMessages();
    EXPECT_EQ(window.CountOf(WM_TIMER), 1u);
    KillTimer(window.handle, 1);
}

TEST_F(WindowsTest, MissedTicksDoNotPileUp) {
    RecordingWindow window;
    SetTimer(window.handle, 1, 100);
    // Five whole periods of 100 ms pass unseen, yet one tick is delivered. The next is due at 650,
    // so the 99 ms added below stop at 649.
    rtl::AdvanceClock(550);
    ProcessMessages();
    EXPECT_EQ(window.CountOf(WM_TIMER), 1u);
    rtl::AdvanceClock(99);  // the period starts again from the late tick
    ProcessMessages();
    EXPECT_EQ(window.CountOf(WM_TIMER), 1u);
    KillTimer(window.handle, 1);
}

TEST_F(WindowsTest, KillTimerRemovesATickThatStillWaits) {
    RecordingWindow window;
    window.onMessage = [&](TMessage& m) {
        // The timer is already due when this message is handled; killing it must also cancel the
        // tick not yet delivered.
        if (m.Msg == WM_USER) KillTimer(window.handle, 1);
    };
    SetTimer(window.handle, 1, 100);
    rtl::AdvanceClock(100);
    PostMessage(window.handle, WM_USER, 0, 0);  // queued before the tick
    ProcessMessages();
    // Another full period shows that the timer itself is gone too, not just its waiting tick.
    rtl::AdvanceClock(100);
    ProcessMessages();
    EXPECT_EQ(window.log, (std::vector<Received>{{WM_USER, 0, 0}}));
}

TEST_F(WindowsTest, TimerWithACallbackCallsItInsteadOfTheWindow) {
    RecordingWindow window;
    std::vector<UINT> ids;
    SetTimer(window.handle, 3, 50, [&](HWND h, UINT message, UINT id, DWORD) {
        EXPECT_EQ(h, window.handle);
        EXPECT_EQ(message, WM_TIMER);
        ids.push_back(id);
    });
    // A timer without a window chooses its own id, which is the answer of the call and must be
    // used to kill it.
    const UINT threadTimer = SetTimer(nullptr, 0, 50, [&](HWND, UINT, UINT id, DWORD) { ids.push_back(id); });
    EXPECT_NE(threadTimer, 0u);
    rtl::AdvanceClock(50);
    ProcessMessages();
    // Both timers fall due at the same moment; sorting keeps the test independent of which one is
    // called first.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<UINT>{3, threadTimer}));
    EXPECT_EQ(window.CountOf(WM_TIMER), 0u);
    KillTimer(window.handle, 3);
    KillTimer(nullptr, threadTimer);
    EXPECT_EQ(SetTimer(nullptr, 0, 50), 0u);  // a thread timer needs a callback
}

TEST_F(WindowsTest, TimerRunsOnTheSystemClockWithoutHelp) {
    rtl::UseSystemClock();
    RecordingWindow window;
    SetTimer(window.handle, 1, 5);
    // Waits for two ticks to show that the timer repeats; real time moves the clock while RunUntil
    // delivers messages.
    EXPECT_TRUE(wintest::RunUntil([&] { return window.CountOf(WM_TIMER) >= 2; }));
    KillTimer(window.handle, 1);
}

TEST_F(WindowsTest, ModalLoopInsideAHandlerKeepsDeliveringQueuedMessages) {
    RecordingWindow window;
    bool modalEnded = false;
    window.onMessage = [&](TMessage& m) {
        // The handler does not return until the third message sets the flag, so the nested loop
        // has to deliver the other two while the first is still being handled.
        if (m.Msg == WM_USER) RunNestedLoop([&] { return modalEnded; });  // as a modal form does
        if (m.Msg == WM_USER + 2) modalEnded = true;
    };
    PostMessage(window.handle, WM_USER, 0, 0);
    PostMessage(window.handle, WM_USER + 1, 0, 0);
    PostMessage(window.handle, WM_USER + 2, 0, 0);
    ASSERT_TRUE(wintest::RunUntil([&] { return window.log.size() == 3; }));
    EXPECT_EQ(window.log[2].message, WM_USER + 2);
}

TEST_F(WindowsTest, ExceptionEscapingAPostedMessageGoesToTheApplicationHandler) {
    RecordingWindow window;
    window.onMessage = [](TMessage& m) {
        if (m.Msg == WM_USER) throw std::runtime_error("handler failed");
    };
    std::vector<std::string> reported;
    const ApplicationExceptionHandler previous =
        SetApplicationExceptionHandler([&](rtl::TObject*, std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                reported.push_back(e.what());
            }
        });
    PostMessage(window.handle, WM_USER, 0, 0);
    PostMessage(window.handle, WM_USER + 1, 0, 0);
    ProcessMessages();
    // Restored before the send below, whose exception is expected to reach the caller and not this
    // handler.
    SetApplicationExceptionHandler(previous);
    EXPECT_EQ(reported, std::vector<std::string>{"handler failed"});
    EXPECT_EQ(window.log.size(), 2u);  // the next message still arrived
    // A sent message runs inside the caller's own call, so its exception comes straight out of
    // SendMessage.
    EXPECT_THROW(SendMessage(window.handle, WM_USER, 0, 0), std::runtime_error);
}

TEST_F(WindowsTest, MessageBoxAnswersTheDefaultButtonUntilAHandlerIsSet) {
    struct Case {
        UINT type;
        int answer;
    };
    // The answer is the button at the default position, the first unless the type says otherwise:
    // with Yes and No, position 2 gives IDNO. An icon flag does not affect it.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageBox(nullptr, "text", "caption", c.type), c.answer) << c.type;

    std::string shown;
    const MessageBoxHandler previous = SetMessageBoxHandler(
        [&](HWND, const std::string& text, const std::string& caption, UINT) {
            shown = caption + "|" + text;
            // Differs from the default answer IDOK, so the result below proves that the handler
            // decided.
            return IDCANCEL;
        });
    EXPECT_EQ(MessageBox(nullptr, "No Port Specified", "WINSOCK ERROR", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(shown, "WINSOCK ERROR|No Port Specified");
    SetMessageBoxHandler(previous);
    EXPECT_EQ(MessageBox(nullptr, "text", "caption", MB_OKCANCEL), IDOK);
}

TEST_F(WindowsTest, IntlSettingsKeepUsDefaultsForMissingKeys) {
    SetWinIniPath("");
    LoadIntlSettings();
    const rtl::TDateTime when = rtl::EncodeDate(2027, 3, 4) + rtl::EncodeTime(14, 5, 6, 0);
    // Month and day have no leading zero and the year has two digits; hour 14 is shown on the
    // 12-hour clock as 2 PM.
    EXPECT_EQ(rtl::DateToStr(when), "3/4/27");
    EXPECT_EQ(rtl::TimeToStr(when), "2:05:06 PM");
    // A key that is not found answers the default given by the caller, for text and for numbers
    // alike.
    EXPECT_EQ(GetProfileString("intl", "sShortDate", "none"), "none");
    EXPECT_EQ(GetProfileInt("intl", "iTime", 7), 7);
}

TEST_F(WindowsTest, IntlSettingsAreReadFromWinIni) {
    const std::string path = ::testing::TempDir() + "/WIN.INI";
    {
        std::ofstream ini(path);
        // The keys of interest follow another section, so the reader must tell sections apart, and
        // the lines end in CR LF as in a Windows file.
        ini << "[windows]\r\nBeep=yes\r\n[intl]\r\nsShortDate=dd.MM.yyyy\r\nsDate=.\r\n"
               "iTime=1\r\niTLZero=1\r\nsTime=.\r\n";
    }
    SetWinIniPath(path);
    LoadIntlSettings();
    const rtl::TDateTime when = rtl::EncodeDate(2027, 3, 4) + rtl::EncodeTime(9, 5, 6, 0);
    EXPECT_EQ(rtl::DateToStr(when), "04.03.2027");
    // Hour 9 gets its leading zero from iTLZero, the dots come from sTime, and iTime=1 drops the
    // AM marker.
    EXPECT_EQ(rtl::TimeToStr(when), "09.05.06");
    EXPECT_EQ(rtl::FormatSettings().TimeAMString, "AM");  // missing key keeps its default
    EXPECT_EQ(GetProfileString("windows", "Beep", ""), "yes");
    SetWinIniPath("");
    // The loaded formats would otherwise stay in force for later tests that format dates.
    rtl::ResetFormatSettings();
    std::remove(path.c_str());
}

TEST_F(WindowsTest, TickCountComesFromTheRunTimeClock) {
    const DWORD before = GetTickCount();
    rtl::AdvanceClock(12345);
    // Only the difference is checked, since the starting count is arbitrary; unsigned subtraction
    // stays right even if the count wraps in between.
    EXPECT_EQ(GetTickCount() - before, 12345u);
    // The two readings can be compared exactly because the fixture's clock stands still between
    // them.
    EXPECT_EQ(GetTickCount(), rtl::GetTickCount());
}
