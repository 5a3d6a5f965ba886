/*
 * Lets one process per folder hold an abstract Unix socket whose name is derived from that
 * folder's path. A later start connects to it and sends a short request; the holder's notifier
 * then fires on the event loop and runs the stored callback. Both sides build the address with the
 * same helper, so they meet only if they resolve the folder alike. Separately, the open file limit
 * can be raised.
 */
#include "platform/win/Instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace win {

namespace {

constexpr char kShowRequest[] = "show\n";

struct Listener {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> showMainWindow;
    ~Listener() {
        // The notifier must go before the descriptor it watches is closed.
        notifier.reset();
        if (fd >= 0) close(fd);
    }
};

std::unique_ptr<Listener>& CurrentListener() {
    static std::unique_ptr<Listener> listener;
    return listener;
}

// The abstract address: a leading zero byte, then the name.
socklen_t AddressOf(const std::string& folder, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::string name = InstanceSocketName(folder);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // An abstract name is compared over its full given length, so the length stops at the last
    // character and leaves out the zero padding.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// A later start's request: whatever it sent, the main window shows.
void AnswerRequest(Listener& listener) {
    int client = accept(listener.fd, nullptr, nullptr);
    if (client < 0) return;
    char request[16];
    // An accepted socket doesn't inherit the listener's non-blocking mode; without this flag a
    // silent client would stall the event loop.
    ssize_t length = recv(client, request, sizeof request, MSG_DONTWAIT);
    close(client);
    if (length > 0 && listener.showMainWindow) listener.showMainWindow();
}

}  // namespace

std::string InstanceSocketName(const std::string& folder) {
    QString canonical = QFileInfo(QString::fromStdString(folder)).canonicalFilePath();
    // The canonical path is empty for a folder that doesn't exist; the cleaned absolute path then
    // stands in, with symbolic links unresolved.
    if (canonical.isEmpty()) canonical = QDir::cleanPath(QDir(QString::fromStdString(folder)).absolutePath());
    QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return "radius-instance-" + digest.toStdString();
}

bool ActivatePreviousInstance(const std::string& folder) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    socklen_t length = AddressOf(folder, address);
    bool running = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    if (running) (void)send(fd, kShowRequest, sizeof kShowRequest - 1, MSG_NOSIGNAL);
    close(fd);
    return running;
}

bool ListenForLaterInstances(const std::string& folder, std::function<void()> showMainWindow) {
    auto listener = std::make_unique<Listener>();
    listener->fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener->fd < 0) return false;
    sockaddr_un address{};
    socklen_t length = AddressOf(folder, address);
    // Bind fails while any process, this one included, still holds the name; the early return
    // closes the new descriptor through the destructor.
    if (bind(listener->fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener->fd, 4) != 0)
        return false;
    listener->showMainWindow = std::move(showMainWindow);
    listener->notifier = std::make_unique<QSocketNotifier>(listener->fd, QSocketNotifier::Read);
    // Moving the unique_ptr below leaves the object where it is, so this pointer stays valid for
    // as long as the notifier lives.
    Listener* raw = listener.get();
    QObject::connect(listener->notifier.get(), &QSocketNotifier::activated, [raw] { AnswerRequest(*raw); });
    CurrentListener() = std::move(listener);
    return true;
}

void StopListeningForLaterInstances() { CurrentListener().reset(); }

unsigned SetHandleCount(unsigned count) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    // With a soft limit of 1024 and a count of 500, a hard limit of 4096 gives 1524, one of 1200
    // gives 1200.
    rlim_t wanted = limit.rlim_cur + count;
    if (limit.rlim_max != RLIM_INFINITY) wanted = std::min(wanted, limit.rlim_max);
    if (wanted > limit.rlim_cur) {
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return static_cast<unsigned>(std::min<rlim_t>(limit.rlim_cur, 0xFFFFFFFFu));
}

}  // namespace win
