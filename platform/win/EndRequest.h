// The system's requests to end the program - SIGTERM, and SIGINT from a
// terminal - turned into a call on the loop's thread, so that the program can
// shut down as its own Exit command does (saving what it keeps between runs).
// A second request while the first is being handled ends the program at once,
// as the system would.
#pragma once

#include <functional>

namespace win {

// Calls `handler` from the event loop when the program is asked to end; an
// empty handler puts the system's own handling back.
void OnEndRequested(std::function<void()> handler);

}  // namespace win
