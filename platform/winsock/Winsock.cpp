#include "platform/winsock/Winsock.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/EventLoop.h"
#include "platform/winsock/PosixNet.h"
#include "platform/winsock/SendingThread.h"

namespace winsock {

namespace {

// A watch of the event loop, ended when this goes.
class ScopedWatch {
public:
    ScopedWatch() = default;
    explicit ScopedWatch(win::SocketWatch watch) : watch_(watch) {}
    ~ScopedWatch() { win::UnwatchSocket(watch_); }
    ScopedWatch(const ScopedWatch&) = delete;
    ScopedWatch& operator=(const ScopedWatch&) = delete;
    ScopedWatch& operator=(ScopedWatch&& other) noexcept {
        std::swap(watch_, other.watch_);
        std::swap(enabled_, other.enabled_);
        return *this;
    }

    bool Active() const { return watch_ != win::kNoSocketWatch; }
    void SetEnabled(bool enabled) {
        if (enabled == enabled_) return;
        enabled_ = enabled;
        win::SetSocketWatchEnabled(watch_, enabled);
    }

private:
    win::SocketWatch watch_ = win::kNoSocketWatch;
    bool enabled_ = true;  // as a new watch starts
};

// Large enough for any UDP datagram over IPv4.
constexpr int kLargestDatagram = 65536;
// The longest datagram the system sends over IPv4.
constexpr int kLargestSendable = 65507;
// A finished datagram up to this long is copied on the stack.
constexpr int kShortDatagram = 4096;
// Most datagrams held back on one socket before they go. A batch is large
// while many datagrams wait to be answered; with fewer waiting it is small,
// so that a client with only some requests outstanding gets its first
// replies while the rest of its burst is worked on.
constexpr int kMostQueuedDatagrams = 16;
constexpr int kMostQueuedDatagramsInAShortBurst = 8;

// Datagrams read ahead from a socket, in the order they came, handed out by
// the receives that follow. They are read in batches, with one call for all
// that wait (up to kMostHeldDatagrams, which also tells how long the burst
// is); a receive error met while reading ahead is held in a datagram's place
// and handed out instead.
constexpr int kMostHeldDatagrams = 64;

class HeldDatagrams {
public:
    struct Datagram {
        int error = 0;
        int length = 0;
        uint32_t address = 0;
        uint16_t port = 0;
        const char* bytes = nullptr;
    };

    bool Empty() const { return next_ == count_; }
    const Datagram& Front() const { return datagrams_[next_]; }
    void PopFront() { ++next_; }
    int Count() const { return count_ - next_; }

    // Reads what waits on descriptor `fd`, once every datagram held has been
    // handed out. Answers false when nothing waits.
    bool ReadFrom(int fd) {
        if (!Empty()) return true;
        if (slots_ == nullptr) slots_ = std::make_unique<posixnet::ReceiveSlots>(kMostHeldDatagrams, kLargestDatagram);
        int error = 0;
        const int came = slots_->Receive(fd, error);
        next_ = 0;
        if (came < 0) {
            count_ = 0;
            if (error == WSAEWOULDBLOCK) return false;
            datagrams_[0] = Datagram{error, 0, 0, 0, nullptr};
            count_ = 1;
            return true;
        }
        for (int i = 0; i < came; ++i) {
            const posixnet::IncomingDatagram incoming = slots_->Received(i);
            datagrams_[i] = Datagram{0, incoming.length, incoming.address, incoming.port, incoming.bytes};
        }
        count_ = came;
        return true;
    }

private:
    // A slot of kLargestDatagram bytes for each datagram of a batch, made
    // when first needed.
    std::unique_ptr<posixnet::ReceiveSlots> slots_;
    Datagram datagrams_[kMostHeldDatagrams];
    int next_ = 0;
    int count_ = 0;
};

struct SocketEntry {
    int fd = -1;
    bool datagram = true;
    bool blocking = true;  // a new socket blocks, as the platform's did
    bool listening = false;
    // Notifications.
    win::HWND window = nullptr;
    win::UINT message = 0;
    long events = 0;
    ScopedWatch readWatch;
    bool readNotificationPosted = false;  // no further one until recvfrom
    // The datagrams read ahead to learn whether another one waits; the
    // recvfroms that follow hand them out.
    HeldDatagrams held;
    QueuedDatagrams queued;
    // The batches handed to the sending thread, and the error a queued
    // datagram met when it went, answered by the next recvfrom or
    // closesocket (the first one met is kept).
    SendState sending;
};

// The one blocking call that may be waiting.
struct BlockingCall {
    bool active = false;
    bool cancelled = false;
    SOCKET socket = 0;
};

class SocketLayer {
public:
    int startups = 0;
    int lastError = 0;
    BlockingCall blocking;
    int socketsWithQueuedDatagrams = 0;
    // Sends every socket's queued datagrams before the loop sleeps.
    win::WaitHook sendBeforeWaiting = win::kNoWaitHook;
    SendingThread sender;

    // What is still handed over goes before the sockets' entries do.
    ~SocketLayer() { sender.Stop(); }

    SocketEntry* Find(SOCKET s) {
        const auto found = table_.find(s);
        return found == table_.end() ? nullptr : found->second.get();
    }

    SOCKET Add(int fd, bool datagram) {
        const SOCKET handle = FreeHandle();
        if (handle == INVALID_SOCKET) return INVALID_SOCKET;
        auto entry = std::make_unique<SocketEntry>();
        entry->fd = fd;
        entry->datagram = datagram;
        table_[handle] = std::move(entry);
        return handle;
    }

    // Removes the socket from the table; answers its descriptor.
    int Remove(SOCKET s) {
        const auto found = table_.find(s);
        const int fd = found->second->fd;
        table_.erase(found);
        return fd;
    }

    template <typename Action>
    void ForEachSocket(Action action) {
        for (auto& [handle, entry] : table_) action(*entry);
    }

    void CloseAll() {
        while (!table_.empty()) {
            int ignored = 0;
            posixnet::Close(Remove(table_.begin()->first), ignored);
        }
    }

private:
    // The next unused number after the last one handed out, never 0 or
    // INVALID_SOCKET.
    SOCKET FreeHandle() {
        for (int tries = 0; tries < 0xFFFF; ++tries) {
            lastHandle_ = static_cast<SOCKET>(lastHandle_ + 1);
            if (lastHandle_ == 0 || lastHandle_ == INVALID_SOCKET) continue;
            if (table_.find(lastHandle_) == table_.end()) return lastHandle_;
        }
        return INVALID_SOCKET;
    }

    std::unordered_map<SOCKET, std::unique_ptr<SocketEntry>> table_;
    SOCKET lastHandle_ = 0;
};

SocketLayer& Layer() {
    static SocketLayer layer;
    return layer;
}

int Fail(int error) {
    Layer().lastError = error;
    return SOCKET_ERROR;
}

// Sends the datagrams queued on the socket, in order. While more datagrams
// wait to be answered, or earlier ones are still going, or the batch holds
// more than one, they are handed to the sending thread, which sends them
// after those handed over before, and the window thread goes on with its
// work. A lone reply with nothing more to answer, the rule when requests come
// one at a time, the window thread sends itself: it would only wait
// otherwise, and the reply then leaves without the sending thread's wake-up.
void SendQueued(SocketEntry& entry) {
    if (entry.queued.Empty()) return;
    if (!entry.held.Empty() || entry.queued.Count() > 1 || !SendingThread::AllSent(entry.sending)) {
        Layer().sender.HandOver(entry.fd, entry.sending, entry.queued);
    } else {
        SendInOrder(entry.fd, entry.queued, entry.sending);
        entry.queued.Clear();
    }
    --Layer().socketsWithQueuedDatagrams;
}

// Sends what the socket has queued and waits until all of it has gone: a
// call that sends at once or ends the sending must come after it.
void SendQueuedNow(SocketEntry& entry) {
    SendQueued(entry);
    Layer().sender.WaitUntilSent(entry.sending);
}

void SendAllQueued() {
    if (Layer().socketsWithQueuedDatagrams == 0) return;
    Layer().ForEachSocket([](SocketEntry& entry) { SendQueued(entry); });
}

// A datagram may wait for the ones sent after it while the socket does not
// block and another datagram waits to be received (the program is about to
// answer that one too), or while datagrams sent before it are still going
// (it must go after them, and waiting for them here would hold the program
// up; it is handed over behind them at once), so long as the system will not
// refuse it outright: that error belongs to this call.
bool MayQueue(const SocketEntry& entry, int flags, int length, uint16_t port) {
    return !entry.blocking && entry.datagram &&
           (!entry.held.Empty() || entry.sending.unsent.load(std::memory_order_relaxed) > 0) && flags == 0 &&
           length <= kLargestSendable && port != 0;
}

size_t MostQueuedDatagrams(const SocketEntry& entry) {
    return entry.held.Count() >= kMostQueuedDatagrams ? kMostQueuedDatagrams : kMostQueuedDatagramsInAShortBurst;
}

void Queue(SocketEntry& entry, const char* buffer, int length, uint32_t address, uint16_t port,
           FinishDatagram finish, const std::string& key) {
    SocketLayer& layer = Layer();
    if (layer.sendBeforeWaiting == win::kNoWaitHook) layer.sendBeforeWaiting = win::AddWaitHook(SendAllQueued);
    if (entry.queued.Empty()) ++layer.socketsWithQueuedDatagrams;
    entry.queued.Add(buffer, length, address, port, finish, key);
    // Queued only behind datagrams still going, it goes after them at once.
    if (entry.queued.Count() >= MostQueuedDatagrams(entry) || entry.held.Empty()) SendQueued(entry);
}

// The socket of a call, or nullptr with the error set.
SocketEntry* Usable(SOCKET s) {
    if (Layer().startups == 0) {
        Fail(WSANOTINITIALISED);
        return nullptr;
    }
    SocketEntry* entry = Layer().Find(s);
    if (entry == nullptr) Fail(WSAENOTSOCK);
    return entry;
}

void PostNotification(SOCKET s, SocketEntry& entry, long event) {
    win::PostMessage(entry.window, entry.message, s, win::MAKELPARAM(static_cast<win::WORD>(event), 0));
}

// The descriptor became readable: one notification, then silence until the
// program reads. The watch stays on, since the program reads at once as a
// rule and leaves the socket empty; only when the descriptor is still
// readable with the notification unread does the watch rest (until recvfrom),
// so that the loop does not spin.
void OnReadable(SOCKET s) {
    SocketEntry* entry = Layer().Find(s);
    if (entry == nullptr || !entry->readWatch.Active()) return;
    if (entry->readNotificationPosted) {
        entry->readWatch.SetEnabled(false);
        return;
    }
    entry->readNotificationPosted = true;
    const long event = entry->listening && !entry->datagram ? FD_ACCEPT : FD_READ;
    // The loop delivers it as soon as this callback returns.
    if ((entry->events & event) != 0) PostNotification(s, *entry, event);
}

// After recvfrom: when another datagram waits, the next notification goes
// straight into the message queue; otherwise the descriptor is watched
// again. Whether one waits is learnt by reading it ahead, which costs no
// more than the check would: the next recvfrom then needs no call of its own.
void ReEnableReadNotification(SOCKET s, SocketEntry& entry) {
    if (!entry.readNotificationPosted || !entry.readWatch.Active()) return;
    if ((entry.events & FD_READ) != 0 && entry.datagram && entry.held.ReadFrom(entry.fd)) {
        PostNotification(s, entry, FD_READ);
        return;
    }
    // Nothing more to answer before the next datagram comes.
    SendQueued(entry);
    entry.readNotificationPosted = false;
    entry.readWatch.SetEnabled(true);
}

// Hands out the first datagram read ahead, as a receive would have.
int TakeHeldDatagram(SocketEntry& entry, char* buffer, int length, bool peek, int& fullLength, uint32_t& address,
                     uint16_t& port) {
    const HeldDatagrams::Datagram held = entry.held.Front();
    if (!peek) entry.held.PopFront();
    if (held.error != 0) return Fail(held.error);
    const int copied = std::min(length, held.length);
    if (copied > 0) std::memcpy(buffer, held.bytes, static_cast<size_t>(copied));
    fullLength = held.length;
    address = held.address;
    port = held.port;
    return copied;
}

// Runs the message loop until the socket is ready for `activity` or the
// call is cancelled. Answers false (with WSAEINTR) when cancelled, or when
// the program ends its loops meanwhile.
bool WaitForSocket(SOCKET s, int fd, win::SocketActivity activity) {
    BlockingCall& call = Layer().blocking;
    bool ready = false;
    const ScopedWatch watch(win::WatchSocket(fd, [&ready](int) { ready = true; }, activity));
    call = BlockingCall{true, false, s};
    win::RunNestedLoop([&] { return ready || call.cancelled; });
    const bool interrupted = call.cancelled || !ready;
    call = BlockingCall{};
    if (interrupted) Fail(WSAEINTR);
    return !interrupted;
}

// Repeats `attempt` while it would block on a blocking socket, waiting in
// the message loop between tries.
template <typename Attempt>
int RunBlockable(SOCKET s, SocketEntry& entry, win::SocketActivity activity, Attempt attempt) {
    if (entry.blocking && Layer().blocking.active) return Fail(WSAEINPROGRESS);
    for (;;) {
        int error = 0;
        const int result = attempt(error);
        if (result >= 0) return result;
        if (error != WSAEWOULDBLOCK || !entry.blocking) return Fail(error);
        if (!WaitForSocket(s, entry.fd, activity)) return SOCKET_ERROR;
        if (Layer().Find(s) != &entry) return Fail(WSAENOTSOCK);  // closed while waiting
    }
}

bool ReadInternetAddress(const sockaddr* name, int length, uint32_t& address, uint16_t& port) {
    if (name == nullptr || length < static_cast<int>(sizeof(sockaddr_in))) {
        Fail(WSAEFAULT);
        return false;
    }
    sockaddr_in in{};
    std::memcpy(&in, name, sizeof in);
    if (in.sin_family != AF_INET) {
        Fail(WSAEAFNOSUPPORT);
        return false;
    }
    address = in.sin_addr.s_addr;
    port = in.sin_port;
    return true;
}

}  // namespace

int WSAStartup(uint16_t versionRequested, WSADATA* data) {
    const int major = versionRequested & 0xFF;
    const int minor = versionRequested >> 8;
    if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
    if (data == nullptr) return WSAEFAULT;
    std::memset(data, 0, sizeof *data);
    data->wVersion = MAKEWORD(1, 1);
    data->wHighVersion = MAKEWORD(1, 1);
    std::strcpy(data->szDescription, "Sockets layer on POSIX sockets");
    std::strcpy(data->szSystemStatus, "Running");
    data->iMaxSockets = 0xFFFE;
    data->iMaxUdpDg = 65507;
    ++Layer().startups;
    return 0;
}

int WSACleanup() {
    if (Layer().startups == 0) return Fail(WSANOTINITIALISED);
    if (--Layer().startups == 0) {
        WSACancelBlockingCall();
        SendAllQueued();
        Layer().sender.Stop();
        Layer().CloseAll();
        win::RemoveWaitHook(Layer().sendBeforeWaiting);
        Layer().sendBeforeWaiting = win::kNoWaitHook;
    }
    return 0;
}

int WSAGetLastError() { return Layer().lastError; }
void WSASetLastError(int error) { Layer().lastError = error; }

SOCKET socket(int family, int type, int protocol) {
    if (Layer().startups == 0) return static_cast<SOCKET>(Fail(WSANOTINITIALISED) & INVALID_SOCKET);
    if (family != AF_INET) return static_cast<SOCKET>(Fail(WSAEAFNOSUPPORT) & INVALID_SOCKET);
    if (type != SOCK_STREAM && type != SOCK_DGRAM)
        return static_cast<SOCKET>(Fail(WSAESOCKTNOSUPPORT) & INVALID_SOCKET);
    const bool datagram = type == SOCK_DGRAM;
    if (protocol != 0 && protocol != (datagram ? IPPROTO_UDP : IPPROTO_TCP))
        return static_cast<SOCKET>(Fail(WSAEPROTONOSUPPORT) & INVALID_SOCKET);
    int error = 0;
    const int fd = posixnet::Open(datagram, error);
    if (fd < 0) return static_cast<SOCKET>(Fail(error) & INVALID_SOCKET);
    const SOCKET handle = Layer().Add(fd, datagram);
    if (handle == INVALID_SOCKET) {
        posixnet::Close(fd, error);
        Fail(WSAEMFILE);
    }
    return handle;
}

int bind(SOCKET s, const sockaddr* name, int nameLength) {
    SocketEntry* entry = Usable(s);
    if (entry == nullptr) return SOCKET_ERROR;
    uint32_t address = 0;
    uint16_t port = 0;
    if (!ReadInternetAddress(name, nameLength, address, port)) return SOCKET_ERROR;
    int error = 0;
    return posixnet::Bind(entry->fd, address, port, error) < 0 ? Fail(error) : 0;
}

int listen(SOCKET s, int backlog) {
    SocketEntry* entry = Usable(s);
    if (entry == nullptr) return SOCKET_ERROR;
    if (entry->datagram) return Fail(WSAEOPNOTSUPP);
    int error = 0;
    if (posixnet::Listen(entry->fd, backlog, error) < 0) return Fail(error);
    entry->listening = true;
    return 0;
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
    SocketEntry* entry = Usable(s);
    if (entry == nullptr) return SOCKET_ERROR;
    if (length < 0 || (length > 0 && buffer == nullptr)) return Fail(WSAEFAULT);
    if (from != nullptr && (fromLength == nullptr || *fromLength < static_cast<int>(sizeof(sockaddr_in))))
        return Fail(WSAEFAULT);

    if (const int deferred = entry->sending.TakeDeferredError(); deferred != 0) {
        ReEnableReadNotification(s, *entry);  // the datagrams that wait are still told of
        return Fail(deferred);
    }

    int fullLength = 0;
    uint32_t address = 0;
    uint16_t port = 0;
    const bool peek = (flags & MSG_PEEK) != 0;
    const int result =
        !entry->held.Empty()
            ? TakeHeldDatagram(*entry, buffer, length, peek, fullLength, address, port)
            : RunBlockable(s, *entry, win::SocketActivity::Readable, [&](int& error) {
                  return posixnet::ReceiveFrom(entry->fd, buffer, length, peek, (flags & MSG_OOB) != 0, fullLength,
                                               address, port, error);
              });
    if (Layer().Find(s) != entry) return SOCKET_ERROR;  // closed while the call waited
    ReEnableReadNotification(s, *entry);
    if (result < 0) return SOCKET_ERROR;

    if (from != nullptr) {
        sockaddr_in in{};
        in.sin_family = AF_INET;
        in.sin_port = port;
        in.sin_addr.s_addr = address;
        std::memcpy(from, &in, sizeof in);
        *fromLength = sizeof in;
    }
    if (entry->datagram && fullLength > length) return Fail(WSAEMSGSIZE);
    return result;
}

int send(SOCKET s, const char* buffer, int length, int flags) {
    SocketEntry* entry = Usable(s);
    if (entry == nullptr) return SOCKET_ERROR;
    if (length < 0 || (length > 0 && buffer == nullptr)) return Fail(WSAEFAULT);
    SendQueuedNow(*entry);
    return RunBlockable(s, *entry, win::SocketActivity::Writable, [&](int& error) {
        return posixnet::Send(entry->fd, buffer, length, (flags & MSG_OOB) != 0, error);
    });
}

int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength) {
    return sendto(s, buffer, length, flags, to, toLength, nullptr, std::string());
}

int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength,
           FinishDatagram finish, const std::string& key) {
    SocketEntry* entry = Usable(s);
    if (entry == nullptr) return SOCKET_ERROR;
    if (length < 0 || (length > 0 && buffer == nullptr)) return Fail(WSAEFAULT);
    uint32_t address = 0;
    uint16_t port = 0;
    if (!ReadInternetAddress(to, toLength, address, port)) return SOCKET_ERROR;
    if (MayQueue(*entry, flags, length, port)) {
        Queue(*entry, buffer, length, address, port, finish, key);
        return length;
    }
    SendQueuedNow(*entry);
    // The copy is the call's own: a blocking send runs the loop, and other
    // sends may come meanwhile.
    char shortCopy[kShortDatagram];
    std::vector<char> longCopy;
    if (finish != nullptr) {
        char* copy = shortCopy;
        if (length > kShortDatagram) {
            longCopy.resize(static_cast<size_t>(length));
            copy = longCopy.data();
        }
        if (length > 0) std::memcpy(copy, buffer, static_cast<size_t>(length));
        finish(std::span<uint8_t>(reinterpret_cast<uint8_t*>(copy), static_cast<size_t>(length)), key);
        buffer = copy;
    }
    return RunBlockable(s, *entry, win::SocketActivity::Writable, [&](int& error) {
        return posixnet::SendTo(entry->fd, buffer, length, (flags & MSG_OOB) != 0, address, port, error);
    });
}

int shutdown(SOCKET s, int how) {
    SocketEntry* entry = Usable(s);
    if (entry == nullptr) return SOCKET_ERROR;
    if (how < SD_RECEIVE || how > SD_BOTH) return Fail(WSAEINVAL);
    SendQueuedNow(*entry);
    int error = 0;
    if (posixnet::Shutdown(entry->fd, how, error) == 0) return 0;
    // The system shuts an unconnected datagram socket down all the same but
    // answers "not connected"; the platform answered success.
    return entry->datagram && error == WSAENOTCONN ? 0 : Fail(error);
}

int closesocket(SOCKET s) {
    SocketEntry* entry = Usable(s);
    if (entry == nullptr) return SOCKET_ERROR;
    BlockingCall& call = Layer().blocking;
    if (call.active && call.socket == s) WSACancelBlockingCall();
    SendQueuedNow(*entry);
    const int deferred = entry->sending.TakeDeferredError();
    int error = 0;
    if (posixnet::Close(Layer().Remove(s), error) < 0) return Fail(error);
    return deferred != 0 ? Fail(deferred) : 0;
}

int ioctlsocket(SOCKET s, uint32_t command, uint32_t* argument) {
    SocketEntry* entry = Usable(s);
    if (entry == nullptr) return SOCKET_ERROR;
    if (argument == nullptr) return Fail(WSAEFAULT);
    if (command != FIONBIO) return Fail(WSAEINVAL);
    const bool blocking = *argument == 0;
    if (blocking && entry->events != 0) return Fail(WSAEINVAL);
    if (blocking) SendQueuedNow(*entry);  // a blocking socket holds nothing back
    entry->blocking = blocking;
    return 0;
}

int WSAAsyncSelect(SOCKET s, win::HWND window, win::UINT message, long events) {
    SocketEntry* entry = Usable(s);
    if (entry == nullptr) return SOCKET_ERROR;
    if (events != 0 && !win::IsWindow(window)) return Fail(WSAEINVAL);
    entry->blocking = false;
    entry->window = window;
    entry->message = message;
    entry->events = events;
    entry->readNotificationPosted = false;
    entry->readWatch = ScopedWatch();
    if ((events & (FD_READ | FD_ACCEPT | FD_CLOSE)) != 0)
        entry->readWatch = ScopedWatch(win::WatchSocket(entry->fd, [s](int) { OnReadable(s); }));
    // A datagram read ahead waits in the layer, where the descriptor's
    // watch cannot see it: tell of it at once.
    if ((events & FD_READ) != 0 && !entry->held.Empty()) {
        entry->readWatch.SetEnabled(false);
        entry->readNotificationPosted = true;
        PostNotification(s, *entry, FD_READ);
    }
    return 0;
}

const protoent* getprotobynumber(int number) {
    struct StoredEntry {
        std::string name;
        const char* aliases[1] = {nullptr};
        protoent entry{};
    };
    static std::map<int, std::unique_ptr<StoredEntry>> known;
    if (Layer().startups == 0) {
        Fail(WSANOTINITIALISED);
        return nullptr;
    }
    if (const auto found = known.find(number); found != known.end()) return &found->second->entry;

    std::string name = number == IPPROTO_TCP ? "tcp" : number == IPPROTO_UDP ? "udp" : "";
    if (name.empty() && number >= 0 && number <= 255) name = posixnet::ProtocolName(number);
    if (name.empty()) {
        Fail(WSANO_DATA);
        return nullptr;
    }
    auto stored = std::make_unique<StoredEntry>();
    stored->name = name;
    stored->entry = protoent{stored->name.c_str(), stored->aliases, static_cast<int16_t>(number)};
    return &(known[number] = std::move(stored))->entry;
}

bool WSAIsBlocking() { return Layer().blocking.active; }

int WSACancelBlockingCall() {
    BlockingCall& call = Layer().blocking;
    if (!call.active) return Fail(WSAEINVAL);
    call.cancelled = true;  // the waiting call's loop sees it and ends
    return 0;
}

}  // namespace winsock
