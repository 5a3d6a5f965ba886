// Inside the windows layer: what the message queue (Windows.cpp) and the
// loop implementation on Qt (EventLoop.cpp) ask of each other. Nothing
// outside platform/win includes this.
#pragma once

#include <cstdint>

namespace win::detail {

// ---- offered by the loop implementation

// Asks for one call of DeliverQueuedMessages from the loop. Requests made
// before it comes are merged. A request made while the loop is calling one
// of its own callbacks (a watched descriptor, the clock) is served right
// after that callback returns, without another wake-up.
void RequestDelivery();
// Calls CheckWindowTimers once, after `waitMs` milliseconds of real time; a
// new call replaces the one set before. StopClock cancels it.
void StartClock(int32_t waitMs);
void StopClock();
// How deeply running loops are nested (Qt's own modal loops included).
int LoopLevel();
// Handles the events that are waiting, then returns.
void HandleWaitingEvents();
// WM_QUIT has been reached in the queue.
void QuitReached(int exitCode);

// ---- offered by the message queue

// Delivers the messages that wait (up to a bound that keeps the loop's other
// events flowing).
void DeliverQueuedMessages();
// Posts WM_TIMER for every window timer that is due.
void CheckWindowTimers();

}  // namespace win::detail
