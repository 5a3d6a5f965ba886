#include "platform/winsock/SendingThread.h"

#include <utility>

namespace winsock {

void QueuedDatagrams::Add(const char* buffer, int length, uint32_t address, uint16_t port, FinishDatagram finish,
                          const std::string& key) {
    if (finish != nullptr) finishes.push_back(Finish{datagrams.size(), finish, key});
    datagrams.push_back(posixnet::OutgoingDatagram{bytes.size(), length, address, port});
    bytes.insert(bytes.end(), buffer, buffer + length);
}

void QueuedDatagrams::FinishAll() {
    for (const Finish& finish : finishes) {
        const posixnet::OutgoingDatagram& datagram = datagrams[finish.datagram];
        finish.write(std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data() + datagram.offset),
                                        static_cast<size_t>(datagram.length)),
                     finish.key);
    }
    finishes.clear();
}

void SendingThread::HandOver(int fd, SendState& state, QueuedDatagrams& queued) {
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable()) {
            stopping_ = false;
            thread_ = std::thread([this] { Run(); });
        }
        state.unsent.fetch_add(1, std::memory_order_relaxed);
        handedOver_.push_back(Batch{fd, &state, std::move(queued)});
        queued = QueuedDatagrams{};
        if (!spare_.empty()) {
            queued = std::move(spare_.back());
            spare_.pop_back();
        }
        wake = idle_;
    }
    if (wake) work_.notify_one();
}

void SendingThread::WaitUntilSent(SendState& state) {
    if (AllSent(state)) return;
    std::unique_lock<std::mutex> lock(mutex_);
    sent_.wait(lock, [&state] { return state.unsent.load(std::memory_order_relaxed) == 0; });
}

void SendingThread::Stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable()) return;
        stopping_ = true;
    }
    work_.notify_one();
    thread_.join();
}

void SendingThread::Run() {
    std::vector<Batch> sending;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        idle_ = true;
        work_.wait(lock, [this] { return !handedOver_.empty() || stopping_; });
        idle_ = false;
        if (handedOver_.empty()) return;  // stopping, with everything sent
        std::swap(sending, handedOver_);
        lock.unlock();
        for (Batch& batch : sending) SendInOrder(batch.fd, batch.datagrams, *batch.state);
        lock.lock();
        for (Batch& batch : sending) {
            // The waiter may free the state once it reads 0: this is the
            // state's last use here, under the lock the waiter takes.
            batch.state->unsent.fetch_sub(1, std::memory_order_release);
            batch.datagrams.Clear();
            spare_.push_back(std::move(batch.datagrams));
        }
        sending.clear();
        sent_.notify_all();
    }
}

void SendInOrder(int fd, QueuedDatagrams& queued, SendState& state) {
    queued.FinishAll();
    const int count = static_cast<int>(queued.Count());
    int next = 0;
    while (next < count) {
        int error = 0;
        next += posixnet::SendEach(fd, queued.bytes.data(), queued.datagrams.data() + next, count - next, error);
        if (next == count) break;
        int none = 0;
        state.deferredError.compare_exchange_strong(none, error);
        ++next;  // the datagram that failed
    }
}

}  // namespace winsock
