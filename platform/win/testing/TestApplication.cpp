/*
 * Gives tests a Qt application and ways to run its event loop for a limited time. Queued actions
 * sit in one shared list, and one posted message per action makes a hidden window run the front
 * one, so list and messages must stay in step.
 */
#include "platform/win/testing/TestApplication.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <memory>
#include <thread>

#include "platform/win/Windows.h"

namespace wintest {

namespace {

// The actions RunSoon queued, done in order by a hidden window of the rig.
std::deque<std::function<void()>>& WaitingActions() {
    static std::deque<std::function<void()>> actions;
    return actions;
}

win::HWND ActionWindow() {
    static const win::HWND window = win::AllocateHWnd([](win::TMessage&) {
        // The action leaves the list before it runs: it may start a nested loop, whose next
        // message must find the next action in front.
        std::function<void()> action = std::move(WaitingActions().front());
        WaitingActions().pop_front();
        action();
    });
    return window;
}

}  // namespace

void EnsureQtApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    // Qt picks its dispatcher while the application is constructed, so this must come first; the
    // final 0 keeps a value already set.
    setenv("QT_NO_GLIB", "1", 0);
    // Qt refers to argc and argv for as long as the application lives, hence static.
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QCoreApplication> app = std::make_unique<QCoreApplication>(argc, argv);
}

bool RunUntil(const std::function<bool()>& done, int limitMs) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        // Measured on the steady clock, so a test that moves the run-time clock does not change
        // the limit.
        if (std::chrono::steady_clock::now() > limit) return false;
        win::ProcessMessages();
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void RunSoon(std::function<void()> action) {
    // Queued before posting, so the message never finds the list without its action.
    WaitingActions().push_back(std::move(action));
    win::PostMessage(ActionWindow(), win::WM_USER, 0, 0);
}

int CountWakeUps(int ms) {
    int wakeUps = 0;
    // Needs an existing application, since the dispatcher belongs to it. The lambda refers to a
    // local, so it is disconnected before returning.
    const QMetaObject::Connection counting = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&wakeUps] { ++wakeUps; });
    QEventLoop idle;
    QTimer::singleShot(ms, &idle, &QEventLoop::quit);
    idle.exec();
    QObject::disconnect(counting);
    return wakeUps;
}

}  // namespace wintest
