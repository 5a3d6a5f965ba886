// The pending rows of a log table: rows posted since its last commit, kept in
// <TABLE>.DB-pending and put into the table when it is next opened.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "platform/db/tests/Fixture.h"

namespace db::testing {
namespace {

namespace fs = std::filesystem;

// A child process that runs `body` with the write end of a pipe, then exits.
class Child {
public:
    explicit Child(const std::function<void(int reportFd)>& body) {
        int ends[2];
        if (pipe(ends) != 0) throw std::runtime_error("no pipe");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("no fork");
        if (pid_ == 0) {
            close(ends[0]);
            body(ends[1]);
            _exit(0);
        }
        close(ends[1]);
        readFd_ = ends[0];
    }
    ~Child() {
        if (readFd_ >= 0) close(readFd_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // The next number the child reported; false at the end of its reports.
    bool Read(int& number) { return read(readFd_, &number, sizeof number) == static_cast<ssize_t>(sizeof number); }
    // Waits for the child's end; true when it exited normally with status 0.
    bool Exited() { return WaitForEnd() == 0; }
    void Kill() { kill(pid_, SIGKILL); }
    bool Killed() { return WaitForEnd() == -SIGKILL; }

private:
    int WaitForEnd() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        if (WIFSIGNALED(status)) return -WTERMSIG(status);
        return WEXITSTATUS(status);
    }

    pid_t pid_ = -1;
    int readFd_ = -1;
};

void Report(int fd, int number) {
    if (write(fd, &number, sizeof number) != static_cast<ssize_t>(sizeof number)) _exit(3);
}

// Posts row `request` and reports it: its number when the Post returned, the
// number negated when it failed.
bool PostAndReport(TTable& table, int request, int fd) {
    try {
        AddLogRow(table, request, 0, std::string(64, 'u'));
        Report(fd, request);
        return true;
    } catch (const EDatabaseError&) {
        table.Cancel();
        Report(fd, -request);
        return false;
    }
}

// Writes past `bytes` in any file fail from now on, as on a full disk.
void LimitFileSize(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

std::set<int> RequestsIn(TTable& table) {
    std::set<int> requests;
    for (table.First(); !table.Eof(); table.Next()) requests.insert(table.FieldByName("RequestID").AsInteger());
    return requests;
}

// A folder with the log table REQLOG.DB.
class LogFolder : public TempFolder {
public:
    LogFolder() { CreateTableFile(Path(), LogDef({"RequestID"})); }
    std::string TablePath() const { return Path() + "REQLOG.DB"; }
    std::string PendingPath() const { return TablePath() + "-pending"; }
    void Open(TTable& table) const {
        table.SetDatabaseName(Path());
        table.SetTableName("REQLOG.DB");
        table.Open();
    }
};

// The disk fills up while rows are posted (the log file cannot grow). Every
// row whose Post returned reaches the table, whether space comes back before
// the table is closed, the table is closed while the disk is still full, or
// the program is killed then; no row whose Post failed appears.
TEST(PendingRowsTest, RowsPostedWhileTheDiskIsFullReachTheTableOnceThereIsSpace) {
    enum Ending { kSpaceComesBack, kClosedWhileFull, kKilledWhileFull };
    struct Case {
        const char* name;
        Ending ending;
        int postsWhileFull;   // at most; posting stops at the third failure
    };
    const Case cases[] = {
        // Enough posts to fill the room for pending rows, so that some fail.
        {"space comes back", kSpaceComesBack, 40000},
        {"closed while full", kClosedWhileFull, 300},
        {"killed while full", kKilledWhileFull, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogFolder log;
        Child child([&](int fd) {
            {
                TTable table(nullptr);
                log.Open(table);
                int request = 1;
                for (; request <= 70; ++request) PostAndReport(table, request, fd);
                LimitFileSize(fs::file_size(log.TablePath() + "-wal"));
                int failures = 0;
                for (int i = 0; i < c.postsWhileFull && failures < 3; ++i, ++request)
                    if (!PostAndReport(table, request, fd)) ++failures;
                if (c.ending == kKilledWhileFull) {
                    Report(fd, 0);
                    pause();
                }
                if (c.ending == kSpaceComesBack) {
                    LimitFileSize(RLIM_INFINITY);
                    for (int i = 0; i < 5; ++i, ++request) PostAndReport(table, request, fd);
                }
            }
            if (c.ending == kSpaceComesBack && fs::exists(log.PendingPath())) _exit(4);
        });
        std::set<int> posted, failed;
        int number = 0;
        while (child.Read(number) && number != 0) {
            if (number > 0) posted.insert(number);
            else failed.insert(-number);
        }
        if (c.ending == kKilledWhileFull) {
            child.Kill();
            ASSERT_TRUE(child.Killed());
        } else {
            ASSERT_TRUE(child.Exited());
        }
        if (c.ending == kSpaceComesBack) {
            EXPECT_FALSE(failed.empty());
        }

        TTable table(nullptr);
        log.Open(table);
        std::set<int> kept = RequestsIn(table);
        EXPECT_EQ(kept, posted) << posted.size() << " posted, " << failed.size() << " failed, " << kept.size()
                                << " in the table";
    }
}

}  // namespace
}  // namespace db::testing
