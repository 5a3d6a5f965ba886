// The program entry: runs the main window until it closes.
#pragma once

namespace console {

// Creates the main window, runs the message loop until the window closes and
// answers the exit code, 0.
int ProgramMain();

}  // namespace console
