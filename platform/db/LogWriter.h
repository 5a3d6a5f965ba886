// The log writer: a thread of the data layer that puts the rows posted to
// the log files into their tables, and checkpoints them.
//
// A commit writes pages and a checkpoint waits for the disk twice: the thread
// that posts the rows must wait for neither. A log file lends its connection
// to the log writer with the work to do on it, and takes it back before its
// next use of it; rows posted meanwhile wait in its pending-rows file
// (TableFile.h).
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace db {

class ConnectionLoan {
public:
    ConnectionLoan() = default;
    // Waits for the connection to come back.
    ~ConnectionLoan();
    ConnectionLoan(const ConnectionLoan&) = delete;
    ConnectionLoan& operator=(const ConnectionLoan&) = delete;

    // Hands the connection to the log writer, which runs `work` on it and
    // gives it back. The lender does not touch the connection, nor what
    // `work` uses, while Out() is true.
    void Lend(std::function<void()> work);
    bool Out() const { return out_.load(std::memory_order_acquire); }
    void WaitForReturn();

    // Called by the log writer when it is done with the connection.
    void Return();

private:
    std::atomic<bool> out_{false};
    std::mutex mutex_;
    std::condition_variable returned_;
};

// Copies the log's pages into the table file and starts the log anew; a
// checkpoint that fails, or that leaves pages in the log, leaves them for the
// next one.
void CheckpointLog(sqlite3* connection);

}  // namespace db
