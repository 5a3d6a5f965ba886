/*
 * Tests the event loop: descriptor watches, wait hooks, nested loops, timers and quitting. Pipes
 * supply descriptor activity and a recording window shows which messages were delivered and when.
 * Most tests post or write first and then run a nested loop until a condition on captured locals
 * holds. Watches, hooks, timers and handlers outlive a statement but refer to those locals, so
 * tests remove them before returning.
 */
#include "platform/win/EventLoop.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/win/Windows.h"
#include "platform/win/testing/TestApplication.h"

using namespace win;

namespace {

// Both ends of a pipe, non-blocking, closed at the end.
struct Pipe {
    Pipe() {
        // Non-blocking, so reading an empty pipe fails at once instead of hanging the test.
        EXPECT_EQ(::pipe2(fds, O_NONBLOCK), 0);
    }
    ~Pipe() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int ReadEnd() const { return fds[0]; }
    int WriteEnd() const { return fds[1]; }
    void Write() const { EXPECT_EQ(::write(fds[1], "x", 1), 1); }
    bool Read() const {
        char byte = 0;
        return ::read(fds[0], &byte, 1) == 1;
    }
    int fds[2] = {-1, -1};
};

// A hidden window that records the messages it receives.
struct Recorder {
    Recorder() {
        // The window's procedure keeps this object's address, so a Recorder must stay where it was
        // constructed.
        handle = AllocateHWnd([this](TMessage& m) {
            // Recorded before the handler runs: a handler that starts a nested loop still leaves
            // its own message ahead of those the loop delivers.
            messages.push_back(m.Msg);
            if (onMessage) onMessage(m);
        });
    }
    ~Recorder() { DeallocateHWnd(handle); }
    HWND handle;
    std::vector<UINT> messages;
    std::function<void(TMessage&)> onMessage;
};

class EventLoopTest : public ::testing::Test {
protected:
    void SetUp() override { wintest::EnsureQtApplication(); }
    // Messages and clock are shared by the whole process. Draining the queue and returning to the
    // system clock keeps one test from affecting the next.
    void TearDown() override {
        ProcessMessages();
        rtl::UseSystemClock();
    }
};

}  // namespace

TEST_F(EventLoopTest, WatchedDescriptorCallsBackAndItsMessagesArriveBeforeTheLoopGoesOn) {
    Pipe pipe;
    Recorder recorder;
    int calls = 0;
    const SocketWatch watch = WatchSocket(pipe.ReadEnd(), [&](int fd) {
        EXPECT_EQ(fd, pipe.ReadEnd());
        // Taking the byte makes the descriptor unreadable again, so one write leads to one call.
        EXPECT_TRUE(pipe.Read());
        ++calls;
        PostMessage(recorder.handle, WM_USER, 0, 0);
    });
    ProcessMessages();
    EXPECT_EQ(calls, 0);  // nothing to read yet
    pipe.Write();
    EXPECT_TRUE(RunNestedLoop([&] { return calls == 1; }));
    // Delivered as the callback returned, before the loop looked at its
    // condition again.
    EXPECT_EQ(recorder.messages, std::vector<UINT>{WM_USER});
    UnwatchSocket(watch);
    // This byte stays unread, so a watch that was still active would raise the count to 2.
    pipe.Write();
    ProcessMessages();
    EXPECT_EQ(calls, 1);
}

TEST_F(EventLoopTest, DisabledWatchWaitsAndCallsAgainWhenEnabledWhileDataRemains) {
    Pipe pipe;
    int calls = 0;
    // Declared ahead of the call because the callback captures it by reference; the callback first
    // runs inside the loop, when the handle has been assigned.
    SocketWatch watch = kNoSocketWatch;
    watch = WatchSocket(pipe.ReadEnd(), [&](int) {
        ++calls;
        SetSocketWatchEnabled(watch, false);  // the byte stays unread
    });
    pipe.Write();
    ASSERT_TRUE(RunNestedLoop([&] { return calls == 1; }));
    // The descriptor is still readable, so five rounds give a watch that was not really disabled
    // ample chance to call again.
    for (int round = 0; round < 5; ++round) ProcessMessages();
    EXPECT_EQ(calls, 1);
    // No second write is needed: the watch reports that data is there, not that it has just
    // arrived, so the old byte triggers call 2.
    SetSocketWatchEnabled(watch, true);
    EXPECT_TRUE(RunNestedLoop([&] { return calls == 2; }));
    UnwatchSocket(watch);
    UnwatchSocket(watch);           // a second time is ignored
    UnwatchSocket(kNoSocketWatch);   // as is no watch at all
}

TEST_F(EventLoopTest, WatchEndedInsideItsOwnCallbackIsNotCalledAgain) {
    Pipe pipe;
    int calls = 0;
    SocketWatch watch = kNoSocketWatch;
    watch = WatchSocket(pipe.ReadEnd(), [&](int) {
        ++calls;
        // The callback ends the watch that is calling it, so its captures must stay valid until it
        // returns.
        UnwatchSocket(watch);  // data still waits
    });
    pipe.Write();
    ASSERT_TRUE(RunNestedLoop([&] { return calls == 1; }));
    for (int round = 0; round < 5; ++round) ProcessMessages();
    EXPECT_EQ(calls, 1);
}

TEST_F(EventLoopTest, WritableWatchCallsWhileThereIsRoom) {
    Pipe pipe;
    bool writable = false;
    // An empty pipe has room from the start, so the first rounds of the loop already call back.
    const SocketWatch watch =
        WatchSocket(pipe.WriteEnd(), [&](int) { writable = true; }, SocketActivity::Writable);
    EXPECT_TRUE(RunNestedLoop([&] { return writable; }));
    UnwatchSocket(watch);
}

TEST_F(EventLoopTest, ExceptionEscapingAWatchGoesToTheApplicationHandler) {
    Pipe pipe;
    std::vector<std::string> caught;
    // The handler is process-wide and captures a local list, so the previous one is restored at
    // the end of the test.
    const ApplicationExceptionHandler previous = SetApplicationExceptionHandler([&](rtl::TObject*, std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& error) {
            caught.push_back(error.what());
        }
    });
    const SocketWatch watch = WatchSocket(pipe.ReadEnd(), [&](int) {
        // The byte is read before throwing; left in the pipe, it would trigger the callback again
        // and could report the failure twice.
        pipe.Read();
        throw std::runtime_error("watch failed");
    });
    pipe.Write();
    EXPECT_TRUE(RunNestedLoop([&] { return !caught.empty(); }));
    EXPECT_EQ(caught, std::vector<std::string>{"watch failed"});
    UnwatchSocket(watch);
    SetApplicationExceptionHandler(previous);
}

TEST_F(EventLoopTest, WaitHookRunsOnlyWhenEverythingWaitingIsHandledAndEndsWhenRemoved) {
    Recorder recorder;
    std::vector<size_t> deliveredAtEachCall;
    const WaitHook hook = AddWaitHook([&] {
        deliveredAtEachCall.push_back(recorder.messages.size());
        // Only the first call posts. That seventh message satisfies the loop's condition below;
        // without it nothing would be left to end the loop.
        if (deliveredAtEachCall.size() == 1) PostMessage(recorder.handle, WM_USER + 1, 0, 0);  // wakes the loop
    });
    for (int i = 0; i < 3; ++i) PostMessage(recorder.handle, WM_USER, 0, 0);
    ProcessMessages();  // handles what waits without sleeping
    EXPECT_TRUE(deliveredAtEachCall.empty());
    for (int i = 0; i < 3; ++i) PostMessage(recorder.handle, WM_USER, 0, 0);
    ASSERT_TRUE(RunNestedLoop([&] { return recorder.messages.size() == 7; }));
    // Three messages came from ProcessMessages and three from the nested loop, so the hook first
    // runs at 6. Its own message makes 7 and ends the loop before a second call.
    EXPECT_EQ(deliveredAtEachCall, std::vector<size_t>{6});
    RemoveWaitHook(hook);
    RemoveWaitHook(hook);  // a second time is ignored
    // Lets the loop go idle for a while, which is when a hook that was still registered would add
    // a second entry.
    wintest::CountWakeUps(20);
    EXPECT_EQ(deliveredAtEachCall.size(), 1u);
}

TEST_F(EventLoopTest, NestedLoopThatIsAlreadyDoneDoesNotRun) {
    Recorder recorder;
    PostMessage(recorder.handle, WM_USER, 0, 0);
    // The condition is tested before anything is delivered, so the posted message stays in the
    // queue.
    EXPECT_TRUE(RunNestedLoop([] { return true; }));
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(EventLoopTest, OuterLoopDoneWhileAnInnerOneRunsEndsAfterTheInnerOne) {
    Recorder recorder;
    std::vector<std::string> order;
    bool outerDone = false, innerDone = false;
    recorder.onMessage = [&](TMessage& m) {
        if (m.Msg == WM_USER) {
            // The outer loop delivers WM_USER and is suspended here. The inner loop then delivers
            // the next two messages: the first makes the outer condition true, but the outer loop
            // can only look at it once this call returns.
            RunNestedLoop([&] { return innerDone; });
            order.push_back("inner ended");
        }
        if (m.Msg == WM_USER + 1) outerDone = true;
        if (m.Msg == WM_USER + 2) innerDone = true;
    };
    PostMessage(recorder.handle, WM_USER, 0, 0);
    PostMessage(recorder.handle, WM_USER + 1, 0, 0);
    PostMessage(recorder.handle, WM_USER + 2, 0, 0);
    EXPECT_TRUE(RunNestedLoop([&] { return outerDone; }));
    order.push_back("outer ended");
    EXPECT_EQ(order, (std::vector<std::string>{"inner ended", "outer ended"}));
}

TEST_F(EventLoopTest, NestedLoopEndsOnATimerTick) {
    // The ticks must come from real time, as nothing in this test moves the clock.
    rtl::UseSystemClock();
    int ticks = 0;
    // With no window and id 0 the timer gets an id of its own, which is the one to pass to
    // KillTimer.
    const UINT timer = SetTimer(nullptr, 0, 5, [&](HWND, UINT, UINT, DWORD) { ++ticks; });
    EXPECT_TRUE(RunNestedLoop([&] { return ticks == 2; }));
    KillTimer(nullptr, timer);
}

TEST_F(EventLoopTest, QuitEndsTheApplicationLoopAfterTheMessagesBeforeItAndEndsNestedLoops) {
    rtl::UseSystemClock();
    Recorder recorder;
    // Starts as true, so the false expected below can only come from the nested loop.
    bool nestedAnswer = true;
    recorder.onMessage = [&](TMessage& m) {
        if (m.Msg == WM_USER) nestedAnswer = RunNestedLoop([] { return false; });
    };
    // Ends a loop that would otherwise never end.
    const UINT guard = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT, DWORD) { PostQuitMessage(-1); });
    PostMessage(recorder.handle, WM_USER, 0, 0);
    PostMessage(recorder.handle, WM_USER + 1, 0, 0);
    // The quit sits between two messages. WM_USER enters a nested loop that never finishes by
    // itself; it delivers WM_USER + 1, reaches the quit and answers false, and the application
    // loop then answers 3. WM_USER + 2 comes after the quit and is not delivered by then.
    PostQuitMessage(3);
    PostMessage(recorder.handle, WM_USER + 2, 0, 0);
    EXPECT_EQ(RunMessageLoop(), 3);
    KillTimer(nullptr, guard);
    EXPECT_FALSE(nestedAnswer);
    EXPECT_EQ(recorder.messages, (std::vector<UINT>{WM_USER, WM_USER + 1}));
    // Loops run again once the application loop has returned.
    bool done = false;
    PostMessage(recorder.handle, WM_USER + 3, 0, 0);
    // Replacing the handler after posting is fine, because delivery waits for the loop below.
    recorder.onMessage = [&](TMessage&) { done = true; };
    EXPECT_TRUE(RunNestedLoop([&] { return done; }));
}

TEST_F(EventLoopTest, QuitReachedBeforeTheApplicationLoopEndsItAtOnce) {
    PostQuitMessage(7);
    // The quit is taken from the queue here, before the application loop exists, so its code 7
    // must be kept for the loop that starts next.
    ProcessMessages();
    EXPECT_EQ(RunMessageLoop(), 7);
}
