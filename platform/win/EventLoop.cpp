// The loop implementation on Qt: one object that owns every Qt piece the
// loop needs - the wake-up that delivers the message queue, the one clock
// timer of the window timers, a socket notifier per watched descriptor - and
// the stack of nested loops.
#include "platform/win/EventLoop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/win/LoopImplementation.h"
#include "platform/win/Windows.h"

namespace win {

namespace {

void CallSocketWatch(SocketWatch watch);

// A notifier that hands its activation straight to the loop, without a
// signal connection in between.
class WatchNotifier : public QSocketNotifier {
public:
    WatchNotifier(int fd, Type type, SocketWatch watch) : QSocketNotifier(fd, type), watch_(watch) {}

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::SockAct) return QSocketNotifier::event(event);
        CallSocketWatch(watch_);
        return true;
    }

private:
    SocketWatch watch_;
};

struct WatchEntry {
    int fd = -1;
    SocketCallback callback;
    std::unique_ptr<WatchNotifier> notifier;
};

// A loop nested in the loop, and the condition that ends it.
struct NestedLoop {
    explicit NestedLoop(const std::function<bool()>& condition) : done(condition) {}
    const std::function<bool()>& done;
    QEventLoop loop;
    bool ending = false;
};

// The callback of the loop's own that is running (a watched descriptor, the
// clock), and whether it asked for a delivery of the message queue.
struct OwnCallback {
    bool running = false;
    int loopLevel = 0;
    bool deliveryAsked = false;
};

class LoopImplementation : public QObject {
public:
    LoopImplementation() {
        clock_.setSingleShot(true);
        QObject::connect(&clock_, &QTimer::timeout, [this] { RunOwnCallback([] { detail::CheckWindowTimers(); }); });
    }

    // ---- the message queue's wake-up

    void RequestDelivery() {
        if (ownCallback_.running && ownCallback_.loopLevel == LoopLevel()) {
            ownCallback_.deliveryAsked = true;
            return;
        }
        if (deliveryPosted_) return;
        deliveryPosted_ = true;
        QCoreApplication::postEvent(this, new QEvent(DeliveryEvent()));
    }

    // ---- the clock of the window timers

    void StartClock(int32_t waitMs) { clock_.start(std::max<int32_t>(waitMs, 0)); }
    void StopClock() { clock_.stop(); }

    // ---- watched descriptors

    SocketWatch Watch(int fd, SocketCallback callback, SocketActivity activity) {
        const SocketWatch watch = ++lastWatch_;
        auto entry = std::make_unique<WatchEntry>();
        entry->fd = fd;
        entry->callback = std::move(callback);
        const QSocketNotifier::Type type =
            activity == SocketActivity::Readable ? QSocketNotifier::Read : QSocketNotifier::Write;
        entry->notifier = std::make_unique<WatchNotifier>(fd, type, watch);
        watches_[watch] = std::move(entry);
        return watch;
    }

    void Unwatch(SocketWatch watch) {
        const auto found = watches_.find(watch);
        if (found == watches_.end()) return;
        std::unique_ptr<WatchEntry> entry = std::move(found->second);
        watches_.erase(found);
        if (runningWatchCallbacks_ == 0) return;  // no notifier is inside its activation
        // The watch may be ending inside its own callback, which is still
        // running: the notifier goes from the loop, the callback when the
        // outermost callback of a watch has returned.
        entry->notifier->setEnabled(false);
        entry->notifier.release()->deleteLater();
        retired_.push_back(std::move(entry));
    }

    void SetEnabled(SocketWatch watch, bool enabled) {
        const auto found = watches_.find(watch);
        if (found != watches_.end()) found->second->notifier->setEnabled(enabled);
    }

    void CallWatch(SocketWatch watch) {
        const auto found = watches_.find(watch);
        if (found == watches_.end()) return;
        WatchEntry& entry = *found->second;
        ++runningWatchCallbacks_;
        RunOwnCallback([&entry] { entry.callback(entry.fd); });
        if (--runningWatchCallbacks_ == 0) retired_.clear();
    }

    // ---- wait hooks

    WaitHook AddWaitHook(std::function<void()> callback) {
        if (waitHooks_.empty()) {
            waitHooksConnection_ = QObject::connect(QAbstractEventDispatcher::instance(),
                                                    &QAbstractEventDispatcher::aboutToBlock, this,
                                                    [this] { RunWaitHooks(); });
        }
        const WaitHook hook = ++lastWaitHook_;
        waitHooks_.emplace_back(hook, std::move(callback));
        return hook;
    }

    void RemoveWaitHook(WaitHook hook) {
        const auto removed = std::erase_if(waitHooks_, [hook](const auto& entry) { return entry.first == hook; });
        if (removed > 0 && waitHooks_.empty()) QObject::disconnect(waitHooksConnection_);
    }

    // ---- loops

    bool RunNested(const std::function<bool()>& done) {
        if (done()) return true;
        NestedLoop nested(done);
        if (nested_.empty()) {
            // Conditions that come true through Qt's own events (a widget's
            // click) are seen before the loop goes to sleep.
            aboutToBlock_ = QObject::connect(QAbstractEventDispatcher::instance(),
                                             &QAbstractEventDispatcher::aboutToBlock, this,
                                             [this] { EndInnermostLoopWhenDone(); });
        }
        nested_.push_back(&nested);
        nested.loop.exec();
        nested_.pop_back();
        if (nested_.empty()) QObject::disconnect(aboutToBlock_);
        return done();
    }

    int RunApplication() {
        if (quitPending_) {
            quitPending_ = false;
            return quitCode_;
        }
        applicationRunning_ = true;
        const int exitCode = QCoreApplication::exec();
        applicationRunning_ = false;
        return exitCode;
    }

    void QuitReached(int exitCode) {
        if (applicationRunning_) {
            QCoreApplication::exit(exitCode);
            return;
        }
        quitPending_ = true;
        quitCode_ = exitCode;
    }

    static int LoopLevel() { return QThread::currentThread()->loopLevel(); }

protected:
    bool event(QEvent* event) override {
        if (event->type() != DeliveryEvent()) return QObject::event(event);
        deliveryPosted_ = false;
        detail::DeliverQueuedMessages();
        EndInnermostLoopWhenDone();
        return true;
    }

private:
    static QEvent::Type DeliveryEvent() {
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    // Runs one callback of the loop's own. The messages it posts are
    // delivered as soon as it returns, which saves a wake-up per event.
    template <typename Callback>
    void RunOwnCallback(Callback callback) {
        const OwnCallback outer = ownCallback_;
        ownCallback_ = OwnCallback{true, LoopLevel(), false};
        try {
            callback();
        } catch (...) {
            HandleApplicationException(nullptr, std::current_exception());
        }
        const bool deliver = ownCallback_.deliveryAsked;
        ownCallback_ = outer;
        if (deliver) detail::DeliverQueuedMessages();
        EndInnermostLoopWhenDone();
    }

    void RunWaitHooks() {
        for (const auto& [hook, callback] : waitHooks_) {
            try {
                callback();
            } catch (...) {
                HandleApplicationException(nullptr, std::current_exception());
            }
        }
    }

    // Only the innermost loop is asked: an outer one cannot end before the
    // inner ones have returned, and asking it would wake the loop for nothing.
    void EndInnermostLoopWhenDone() {
        if (nested_.empty()) return;
        NestedLoop& innermost = *nested_.back();
        if (innermost.ending || !innermost.done()) return;
        innermost.ending = true;
        innermost.loop.quit();
    }

    bool deliveryPosted_ = false;
    OwnCallback ownCallback_;
    QTimer clock_;
    std::unordered_map<SocketWatch, std::unique_ptr<WatchEntry>> watches_;
    SocketWatch lastWatch_ = kNoSocketWatch;
    int runningWatchCallbacks_ = 0;  // more than one when a callback runs a loop
    std::vector<std::unique_ptr<WatchEntry>> retired_;
    std::vector<std::pair<WaitHook, std::function<void()>>> waitHooks_;
    WaitHook lastWaitHook_ = kNoWaitHook;
    QMetaObject::Connection waitHooksConnection_;
    std::vector<NestedLoop*> nested_;
    QMetaObject::Connection aboutToBlock_;
    bool applicationRunning_ = false;
    bool quitPending_ = false;
    int quitCode_ = 0;
};

LoopImplementation& Loop() {
    static LoopImplementation loop;
    return loop;
}

void CallSocketWatch(SocketWatch watch) { Loop().CallWatch(watch); }

}  // namespace

SocketWatch WatchSocket(int fd, SocketCallback callback, SocketActivity activity) {
    return Loop().Watch(fd, std::move(callback), activity);
}

void UnwatchSocket(SocketWatch watch) { Loop().Unwatch(watch); }

void SetSocketWatchEnabled(SocketWatch watch, bool enabled) { Loop().SetEnabled(watch, enabled); }

WaitHook AddWaitHook(std::function<void()> callback) { return Loop().AddWaitHook(std::move(callback)); }

void RemoveWaitHook(WaitHook hook) { Loop().RemoveWaitHook(hook); }

bool RunNestedLoop(const std::function<bool()>& done) { return Loop().RunNested(done); }

int RunMessageLoop() { return Loop().RunApplication(); }

namespace detail {

void RequestDelivery() { Loop().RequestDelivery(); }
void StartClock(int32_t waitMs) { Loop().StartClock(waitMs); }
void StopClock() { Loop().StopClock(); }
int LoopLevel() { return LoopImplementation::LoopLevel(); }
void QuitReached(int exitCode) { Loop().QuitReached(exitCode); }

void HandleWaitingEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace detail

}  // namespace win
