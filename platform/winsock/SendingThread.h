// The thread of the sockets layer that sends held-back datagrams. The window
// thread hands a socket's queued replies over and goes on; the sending
// thread sends them with as few system calls as it can, batch after batch in
// the order handed over, so the replies of a socket leave in the order they
// were sent. The kernel's work for a reply (loopback delivery, waking the
// receiver) is then done beside the window thread instead of on it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/winsock/PosixNet.h"
#include "platform/winsock/Winsock.h"

namespace winsock {

// Datagrams sent while another one waited to be received, held back to go
// together with those that follow.
struct QueuedDatagrams {
    // The step that writes a datagram's last bytes before it leaves.
    struct Finish {
        size_t datagram;  // its place among the datagrams
        FinishDatagram write;
        std::string key;
    };

    std::vector<char> bytes;
    std::vector<posixnet::OutgoingDatagram> datagrams;
    std::vector<Finish> finishes;  // in the datagrams' order; most have none

    bool Empty() const { return datagrams.empty(); }
    size_t Count() const { return datagrams.size(); }
    // `finish`, when given, writes the datagram's last bytes with `key` before it leaves.
    void Add(const char* buffer, int length, uint32_t address, uint16_t port, FinishDatagram finish,
             const std::string& key);
    // Writes the last bytes of every datagram that has a finishing step.
    void FinishAll();
    void Clear() {
        bytes.clear();
        datagrams.clear();
        finishes.clear();
    }
};

// What the sending thread keeps of one socket: the batches handed over and
// not yet sent, and the first error a datagram of them met, which the
// socket's next receive or its close answers.
struct SendState {
    std::atomic<int> unsent{0};
    std::atomic<int> deferredError{0};

    // Answers the error deferred, if any, and clears it.
    int TakeDeferredError() { return deferredError.exchange(0); }
};

// Finishes the datagrams and sends them in order on descriptor `fd`. One
// that the system refuses is dropped, as a sendto of it would have been, and
// its error is deferred in `state` (the first one met is kept).
void SendInOrder(int fd, QueuedDatagrams& queued, SendState& state);

class SendingThread {
public:
    SendingThread() = default;
    ~SendingThread() { Stop(); }
    SendingThread(const SendingThread&) = delete;
    SendingThread& operator=(const SendingThread&) = delete;

    // Hands the datagrams queued for descriptor `fd` over, leaving `queued`
    // empty (with the buffers of an earlier batch, so nothing is allocated
    // once batches have gone round). Starts the thread the first time.
    void HandOver(int fd, SendState& state, QueuedDatagrams& queued);
    // Waits until every batch handed over for `state`'s socket has gone.
    void WaitUntilSent(SendState& state);
    static bool AllSent(const SendState& state) { return state.unsent.load(std::memory_order_acquire) == 0; }
    // Sends what is handed over, then ends the thread.
    void Stop();

private:
    struct Batch {
        int fd;
        SendState* state;
        QueuedDatagrams datagrams;
    };

    void Run();

    std::mutex mutex_;
    std::condition_variable work_;  // a batch was handed over, or the thread is to stop
    std::condition_variable sent_;  // batches went
    std::vector<Batch> handedOver_;
    std::vector<QueuedDatagrams> spare_;  // buffers of batches that went, for reuse
    bool idle_ = false;                   // the thread waits for work
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace winsock
