#include "platform/db/LogWriter.h"

#include <pthread.h>

#include <deque>
#include <string>
#include <thread>
#include <utility>

namespace db {

namespace {

// One thread for every log file of the process, started with the first loan.
class LogWriterThread {
public:
    // Never joined: the thread waits for work for as long as the program
    // runs, and every loan has come back before its file closes.
    LogWriterThread() { std::thread([this] { Serve(); }).detach(); }

    void Run(ConnectionLoan& loan, std::function<void()> work) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waiting_.emplace_back(&loan, std::move(work));
        }
        work_.notify_one();
    }

    // The list is not changed while the process forks.
    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }

private:
    void Serve() {
        for (;;) {
            std::pair<ConnectionLoan*, std::function<void()>> next;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_.wait(lock, [this] { return !waiting_.empty(); });
                next = std::move(waiting_.front());
                waiting_.pop_front();
            }
            next.second();
            next.first->Return();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<std::pair<ConnectionLoan*, std::function<void()>>> waiting_;
};

// The log writer of this process; never destroyed, as its thread may still
// wait for work while the program ends.
LogWriterThread* ThisProcessLogWriter = nullptr;

void BeforeFork() {
    if (ThisProcessLogWriter != nullptr) ThisProcessLogWriter->Lock();
}

void AfterForkInParent() {
    if (ThisProcessLogWriter != nullptr) ThisProcessLogWriter->Unlock();
}

// A child process has none of its parent's threads: it starts a log writer
// of its own when it first needs one, and leaves its parent's behind.
void AfterForkInChild() { ThisProcessLogWriter = nullptr; }

LogWriterThread& LogWriter() {
    static const bool forksHandled = pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild) == 0;
    (void)forksHandled;
    if (ThisProcessLogWriter == nullptr) ThisProcessLogWriter = new LogWriterThread;
    return *ThisProcessLogWriter;
}

}  // namespace

// After the copy, the log starts anew by writing the file's header page again
// (its user version, as it is): the first write of a log begun anew waits for
// the disk, and would otherwise be the next commit of the posting thread.
void CheckpointLog(sqlite3* connection) {
    int logPages = 0, copiedPages = 0;
    int rc = sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copiedPages);
    if (rc != SQLITE_OK || logPages != copiedPages) return;
    sqlite3_stmt* read = nullptr;
    if (sqlite3_prepare_v2(connection, "PRAGMA user_version", -1, &read, nullptr) != SQLITE_OK) return;
    const bool known = sqlite3_step(read) == SQLITE_ROW;
    const std::string rewrite = "PRAGMA user_version = " + std::to_string(sqlite3_column_int(read, 0));
    sqlite3_finalize(read);
    if (known) sqlite3_exec(connection, rewrite.c_str(), nullptr, nullptr, nullptr);
}

ConnectionLoan::~ConnectionLoan() {
    WaitForReturn();
    // Return may still be on its way out: it is done with the loan once the
    // lock is free.
    std::lock_guard<std::mutex> lock(mutex_);
}

void ConnectionLoan::Lend(std::function<void()> work) {
    out_.store(true, std::memory_order_release);
    LogWriter().Run(*this, std::move(work));
}

void ConnectionLoan::WaitForReturn() {
    if (!Out()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    returned_.wait(lock, [this] { return !Out(); });
}

void ConnectionLoan::Return() {
    std::lock_guard<std::mutex> lock(mutex_);
    out_.store(false, std::memory_order_release);
    returned_.notify_all();
}

}  // namespace db
