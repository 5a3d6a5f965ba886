// Windows layer: the previous instance of the program and the number of
// file handles.
//
// One instance of the program runs per program folder. The running instance
// listens on a local socket named after its folder (in the abstract socket
// namespace, so the name goes with the process and is never left behind); a
// later start finds it there, asks it to show its main window and ends.
#pragma once

#include <functional>
#include <string>

namespace win {

// The local socket's name for a program folder: the same for every spelling
// of the same folder.
std::string InstanceSocketName(const std::string& folder);

// True when an instance of the program runs from `folder`; it has then been
// asked to show itself.
bool ActivatePreviousInstance(const std::string& folder);

// Makes this process the folder's instance: each later start's request
// calls `showMainWindow` from the event loop. False when another process
// holds the name or the socket cannot be made.
bool ListenForLaterInstances(const std::string& folder, std::function<void()> showMainWindow);
// Stops listening (the program ends).
void StopListeningForLaterInstances();

// The platform's handle count: raises this process's soft limit of open
// files by `count` (up to the hard limit) and answers the soft limit the
// system then grants.
unsigned SetHandleCount(unsigned count);

}  // namespace win
