// The program entry: runs the main window until it closes.
#pragma once

#include <string>

namespace console {

// Creates the main window, runs the message loop until the window closes and
// answers the exit code, 0. When the program already runs from the same
// program folder, that instance shows its window and nothing else is done.
int ProgramMain();

// Makes this process the instance of `programFolder`, so that a later start
// shows this one's main window. False when another instance runs from the
// folder; it has then been asked to show its window.
bool ClaimProgramFolder(const std::string& programFolder);

}  // namespace console
