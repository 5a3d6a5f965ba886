// Test rig of the windows layer: the Qt application the layers run on, and
// ways to let the event loop run inside a test. The header needs no Qt, so
// the tests of the layers above stay free of it.
#pragma once

#include <functional>

namespace wintest {

// Makes a QCoreApplication when the test binary has no Qt application yet
// (another suite may have made a QApplication, which serves as well). Asks
// for Qt's plain UNIX event dispatcher, as the program runs.
void EnsureQtApplication();

// Delivers messages until `done` answers true or `limitMs` of real time have
// passed; answers `done()`. Each round also fires the window timers that the
// clock (moved by a test, say) has made due. Sleeps a little between rounds,
// so it never spins.
bool RunUntil(const std::function<bool()>& done, int limitMs = 5000);

// Calls `action` once from the event loop, behind the messages already
// queued: the loop that runs next (a blocking call's, say) does it.
void RunSoon(std::function<void()> action);

// Lets the event loop run for `ms` milliseconds of real time and answers how
// often it woke up meanwhile (the wake-up that ends the wait included).
int CountWakeUps(int ms);

}  // namespace wintest
