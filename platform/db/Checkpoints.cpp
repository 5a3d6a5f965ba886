#include "platform/db/Checkpoints.h"

#include <pthread.h>

#include <deque>
#include <string>
#include <thread>
#include <utility>

namespace db {

namespace {

// Copies the log's pages into the table file, then starts the log anew by
// writing the file's header page again (its user version, as it is): the
// first write of a log begun anew waits for the disk, and would otherwise be
// the next commit of the posting thread. A checkpoint that fails, or that
// leaves pages in the log, leaves them for the next one.
void Checkpoint(sqlite3* connection) {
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

// One thread for the checkpoints of every log file, started with the first.
class CheckpointThread {
public:
    // Never joined: the thread waits for work for as long as the program
    // runs, and every loan has come back before its file closes.
    CheckpointThread() { std::thread([this] { Serve(); }).detach(); }

    void Run(CheckpointLoan& loan, sqlite3* connection) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waiting_.emplace_back(&loan, connection);
        }
        work_.notify_one();
    }

    // The list is not changed while the process forks.
    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }

private:
    void Serve() {
        for (;;) {
            std::pair<CheckpointLoan*, sqlite3*> next;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_.wait(lock, [this] { return !waiting_.empty(); });
                next = waiting_.front();
                waiting_.pop_front();
            }
            Checkpoint(next.second);
            next.first->Return();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<std::pair<CheckpointLoan*, sqlite3*>> waiting_;
};

// The checkpoints of this process; never destroyed, as its thread may still
// wait for work while the program ends.
CheckpointThread* ThisProcessCheckpoints = nullptr;

void BeforeFork() {
    if (ThisProcessCheckpoints != nullptr) ThisProcessCheckpoints->Lock();
}

void AfterForkInParent() {
    if (ThisProcessCheckpoints != nullptr) ThisProcessCheckpoints->Unlock();
}

// A child process has none of its parent's threads: it starts checkpoints of
// its own when it first needs them, and leaves its parent's behind.
void AfterForkInChild() { ThisProcessCheckpoints = nullptr; }

CheckpointThread& Checkpoints() {
    static const bool forksHandled = pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild) == 0;
    (void)forksHandled;
    if (ThisProcessCheckpoints == nullptr) ThisProcessCheckpoints = new CheckpointThread;
    return *ThisProcessCheckpoints;
}

}  // namespace

CheckpointLoan::~CheckpointLoan() {
    WaitForReturn();
    // Return may still be on its way out: it is done with the loan once the
    // lock is free.
    std::lock_guard<std::mutex> lock(mutex_);
}

void CheckpointLoan::Lend(sqlite3* connection) {
    out_.store(true, std::memory_order_release);
    Checkpoints().Run(*this, connection);
}

void CheckpointLoan::WaitForReturn() {
    if (!Out()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    returned_.wait(lock, [this] { return !Out(); });
}

void CheckpointLoan::Return() {
    std::lock_guard<std::mutex> lock(mutex_);
    out_.store(false, std::memory_order_release);
    returned_.notify_all();
}

}  // namespace db
