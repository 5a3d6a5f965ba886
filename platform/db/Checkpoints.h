// The checkpoints of the log files, run on a thread of the data layer.
//
// A checkpoint copies the pages that a file's write-ahead log holds into the
// table file, and waits for the disk twice on the way: the thread that posts
// the rows must not wait for it. A log file lends its connection to the
// checkpoint thread right after a batch has committed, and takes it back
// before its next use of it; rows posted meanwhile wait in its pending-rows
// file (TableFile.h).
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace db {

class CheckpointLoan {
public:
    CheckpointLoan() = default;
    // Waits for the connection to come back.
    ~CheckpointLoan();
    CheckpointLoan(const CheckpointLoan&) = delete;
    CheckpointLoan& operator=(const CheckpointLoan&) = delete;

    // Hands `connection` to the checkpoint thread, which checkpoints it and
    // gives it back. The lender does not touch it while Out() is true.
    void Lend(sqlite3* connection);
    bool Out() const { return out_.load(std::memory_order_acquire); }
    void WaitForReturn();

    // Called by the checkpoint thread when it is done with the connection.
    void Return();

private:
    std::atomic<bool> out_{false};
    std::mutex mutex_;
    std::condition_variable returned_;
};

}  // namespace db
