// Test helper: the Qt application that the windows layer runs on, and a loop
// that delivers messages until a condition holds.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>

#include "platform/win/Windows.h"

namespace wintest {

// Makes a QCoreApplication when the test binary has no Qt application yet
// (another suite may have made a QApplication, which serves as well).
inline void EnsureQtApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QCoreApplication> app = std::make_unique<QCoreApplication>(argc, argv);
}

// Delivers messages until `done` answers true or `limitMs` of real time have
// passed; answers `done()`. Sleeps a little between rounds, so it never spins.
inline bool RunUntil(const std::function<bool()>& done, int limitMs = 5000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > limitMs) return false;
        win::ProcessMessages();
        if (!done()) QThread::msleep(1);
    }
    return true;
}

}  // namespace wintest
