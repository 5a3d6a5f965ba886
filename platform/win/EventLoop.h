// Windows layer: the event loop every other layer runs on.
//
// One loop implementation (on Qt's event dispatcher) serves the whole
// program: the message queue and the window timers of Windows.h, the
// descriptors watched here, and the loops nested in it. There is no loop
// object to create or to find: the application runs RunMessageLoop once,
// and whatever has to wait (a modal form, a blocking socket call) runs
// RunNestedLoop with the condition it waits for. Nested loops stack: the
// innermost one ends first, and an outer one whose condition came true
// while an inner one ran ends as soon as the inner one has returned.
//
// Everything runs on one thread; every callback below is called from the
// loop, never from inside the call that registers it. A QCoreApplication (or
// QApplication) must exist first: the GUI layer's Application() makes one,
// tests get one from platform/win/testing.
//
// What a program needs, in short:
//   SetTimer / KillTimer        (Windows.h) periodic ticks
//   PostMessage / SendMessage   (Windows.h) queued and direct messages
//   WatchSocket / UnwatchSocket a call each time a descriptor is ready
//   AddWaitHook / RemoveWaitHook a call each time the loop is about to sleep
//   RunNestedLoop               wait for a condition, handling events meanwhile
//   RunMessageLoop / PostQuitMessage  run the application, and end it
#pragma once

#include <cstdint>
#include <functional>

namespace win {

// ---------------------------------------------------------------- descriptors

// What a watched descriptor is watched for.
enum class SocketActivity {
    Readable,  // data, a connection to accept, or the peer's close
    Writable,  // room to send, or a connection completed
};

// Names one watch; kNoSocketWatch names none.
using SocketWatch = uint32_t;
constexpr SocketWatch kNoSocketWatch = 0;

// Called with the descriptor each time it is ready for what it is watched
// for, while the watch is enabled. The callback may unwatch or disable its
// own watch (or any other). Messages it posts are delivered as soon as it
// returns, in the same wake-up of the loop. An exception that escapes it goes
// to the application's exception handling (Windows.h).
using SocketCallback = std::function<void(int fd)>;

// Starts watching `fd` (a descriptor of the system, not a SOCKET of the
// sockets layer); the watch starts enabled. A descriptor may have one watch
// for each activity: a library that asks for both (a transfer library's
// multi interface, say) makes two. Answers the watch.
SocketWatch WatchSocket(int fd, SocketCallback callback, SocketActivity activity = SocketActivity::Readable);
// Ends the watch: its callback is not called again. An unknown watch (or
// kNoSocketWatch) is ignored. Unwatch before closing the descriptor.
void UnwatchSocket(SocketWatch watch);
// Pauses (false) or resumes (true) the watch without ending it: a level
// that is still ready when it resumes calls the callback again.
void SetSocketWatchEnabled(SocketWatch watch, bool enabled);

// ---------------------------------------------------------------- waiting

// Names one wait hook; kNoWaitHook names none.
using WaitHook = uint32_t;
constexpr WaitHook kNoWaitHook = 0;

// Called each time the loop (or a loop nested in it, a blocking call's or a
// modal form's) has handled every event that waits and is about to sleep
// until the next one: the last moment for work held back while more events
// were on their way. A hook must not add or remove hooks; messages it posts
// wake the loop again at once. An exception that escapes it goes to the
// application's exception handling.
WaitHook AddWaitHook(std::function<void()> callback);
// Ends the hook; an unknown hook (or kNoWaitHook) is ignored.
void RemoveWaitHook(WaitHook hook);

// ---------------------------------------------------------------- loops

// Handles events (messages, timers, watched descriptors, the widgets' own
// events) until `done` answers true, then returns true. `done` is asked
// before the loop starts and again after every event the loop handles, so it
// must come true through something the loop runs; it must be quick and must
// not throw. When the application is told to end (PostQuitMessage reached)
// while the loop runs, the loop ends early and answers false.
bool RunNestedLoop(const std::function<bool()>& done);

// Runs the application: handles events until the WM_QUIT that
// PostQuitMessage queued is reached, and answers its exit code. The
// outermost loop; once per program.
int RunMessageLoop();

// Queues WM_QUIT behind the messages already waiting. When the queue reaches
// it while RunMessageLoop runs, every running loop ends (nested loops answer
// false) and RunMessageLoop answers `exitCode`. When it is reached while no
// application loop runs, the next RunMessageLoop answers it at once.
void PostQuitMessage(int exitCode);

}  // namespace win
