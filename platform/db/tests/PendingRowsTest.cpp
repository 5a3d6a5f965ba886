// The pending rows of a log table: rows posted since its last commit, kept in
// <TABLE>.DB-pending and put into the table when it is next opened.
#include <sqlite3.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "platform/db/tests/Fixture.h"

namespace db::testing {
namespace {

namespace fs = std::filesystem;

// The width of the user names in the log with wide names: a few thousand of
// its rows fill the room for pending rows.
constexpr int kWideUserName = 250;

TTableDef WideLogDef() {
    TTableDef def = LogDef({"RequestID"});
    def.Columns[1].Type = "VARCHAR(" + std::to_string(kWideUserName) + ")";
    return def;
}

// Posts row `request` and reports it: its number when the Post returned, the
// number negated when it failed.
bool PostAndReport(TTable& table, int request, int fd) {
    try {
        AddLogRow(table, request, 0, std::string(kWideUserName, 'u'));
        Report(fd, request);
        return true;
    } catch (const EDatabaseError&) {
        table.Cancel();
        Report(fd, -request);
        return false;
    }
}

// Writes past `bytes` in any file fail from now on, as on a full disk;
// returns the limit there was.
rlim_t LimitFileSize(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(6);
    return before;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Opens `fileName` in `folder`, posts `count` rows through `post` and is
// killed before they are committed: they are left in its pending-rows file.
void LeavePendingRows(const std::string& folder, const std::string& fileName, int count,
                      const std::function<void(TTable&, int)>& post) {
    Child child([&](int fd) {
        TTable table(nullptr);
        table.SetDatabaseName(folder);
        table.SetTableName(fileName);
        table.Open();
        for (int request = 1; request <= count; ++request) post(table, request);
        Report(fd, count);
        pause();
    });
    int reported = 0;
    ASSERT_TRUE(child.Read(reported));
    child.Kill();
    ASSERT_TRUE(child.Killed());
    ASSERT_TRUE(fs::exists(folder + fileName + "-pending"));
}

void PostLogRow(TTable& table, int request) { AddLogRow(table, request, 0, "pending"); }

std::set<int> RequestsIn(TTable& table) {
    std::set<int> requests;
    for (table.First(); !table.Eof(); table.Next()) requests.insert(table.FieldByName("RequestID").AsInteger());
    return requests;
}

// A folder with the log table REQLOG.DB.
class LogFolder : public TempFolder {
public:
    explicit LogFolder(const TTableDef& def = LogDef({"RequestID"})) { CreateTableFile(Path(), def); }
    std::string TablePath() const { return Path() + "REQLOG.DB"; }
    std::string PendingPath() const { return TablePath() + "-pending"; }
    // The log's rows are posted into its two pending-rows files in turn.
    bool AnyPendingFile() const { return fs::exists(PendingPath()) || fs::exists(PendingPath() + "2"); }
    void Open(TTable& table) const {
        table.SetDatabaseName(Path());
        table.SetTableName("REQLOG.DB");
        table.Open();
    }
};

using PendingRowsTest = DbTest;

// A child posts rows and reports each Post that returned; it is killed at a
// random moment. Every reported row must be in the file, which must be whole.
// The rows go to a log file and to a file of the kind that holds users and
// counters, each with the locking and journaling that its kind gets.
TEST_F(PendingRowsTest, RowsPostedBeforeACrashSurviveIt) {
    TTableDef counters = LogDef({"RequestID"});
    counters.FileName = "COUNTERS.DB";
    counters.Durability = durFull;
    const std::vector<TTableDef> defs = {LogDef({"RequestID"}), counters};
    for (const TTableDef& def : defs) CreateTableFile(folder.Path(), def);
    Child child([&](int fd) {
        TTable log(nullptr), full(nullptr);
        Use(log, "REQLOG.DB");
        Use(full, "COUNTERS.DB");
        for (int request = 1; request < 1000000; ++request) {
            AddLogRow(log, request, request % 60, "crash");
            AddLogRow(full, request, request % 60, "crash");
            Report(fd, request);
        }
    });
    int lastPosted = 0, request = 0;
    while (lastPosted < 500 && child.Read(request)) lastPosted = request;
    child.Kill();
    while (child.Read(request)) lastPosted = request;
    ASSERT_TRUE(child.Killed());

    for (const TTableDef& def : defs) {
        SCOPED_TRACE(def.FileName);
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((folder.Path() + def.FileName).c_str(), &raw), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &statement, nullptr);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "ok");
        sqlite3_finalize(statement);
        sqlite3_close(raw);

        TTable table(nullptr);
        Use(table, def.FileName);
        EXPECT_GE(table.RecordCount(), lastPosted);
        for (int posted : {1, lastPosted / 2, lastPosted}) EXPECT_TRUE(table.FindKey({posted})) << posted;
        table.SetRange({1}, {lastPosted});  // every one of them, numbered 1 on
        EXPECT_EQ(table.RecordCount(), lastPosted);
    }
}

// Rows that were deleted or changed after they were posted stay so after a
// crash: putting back the rows posted before it brings none of them back.
TEST_F(PendingRowsTest, RowsChangedBeforeACrashStayChanged) {
    struct Case {
        const char* name;
        void (*change)(TTable& table, const std::string& folder);
        std::vector<int> rows;
        const char* thirdUser;
    };
    const Case cases[] = {
        {"emptied", [](TTable& table, const std::string&) { table.EmptyTable(); }, {11}, ""},
        {"deleted by a query",
         [](TTable&, const std::string& folder) {
             TQuery query(nullptr);
             query.SetDatabaseName(folder);
             query.SQL().Add("Delete From ReqLog Where RequestID < 6");
             query.ExecSQL();
         },
         {6, 7, 8, 9, 10, 11}, ""},
        {"edited",
         [](TTable& table, const std::string&) {
             ASSERT_TRUE(table.FindKey({3}));
             table.Edit();
             table.FieldByName("UserName").SetAsString("changed");
             table.Post();
         },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder caseFolder;
        CreateTableFile(caseFolder.Path(), LogDef({"RequestID"}));
        Child child([&](int fd) {
            TTable table(nullptr);
            table.SetDatabaseName(caseFolder.Path());
            table.SetTableName("REQLOG.DB");
            table.Open();
            for (int request = 1; request <= 10; ++request) AddLogRow(table, request, 0, "crash");
            c.change(table, caseFolder.Path());
            AddLogRow(table, 11, 0, "crash");
            Report(fd, 1);
            pause();
        });
        int done = 0;
        ASSERT_TRUE(child.Read(done));
        child.Kill();
        ASSERT_TRUE(child.Killed());

        TTable table(nullptr);
        table.SetDatabaseName(caseFolder.Path());
        table.SetTableName("REQLOG.DB");
        table.Open();
        std::vector<int> rows;
        for (table.First(); !table.Eof(); table.Next()) rows.push_back(table.FieldByName("RequestID").AsInteger());
        EXPECT_EQ(rows, c.rows);
        if (*c.thirdUser) {
            ASSERT_TRUE(table.FindKey({3}));
            EXPECT_EQ(table.FieldByName("UserName").AsString(), c.thirdUser);
        }
    }
}

// The disk fills up while rows are posted (the log file cannot grow). Every
// row whose Post returned reaches the table, whether space comes back before
// the table is closed, the table is closed while the disk is still full, or
// the program is killed then; no row whose Post failed appears.
TEST_F(PendingRowsTest, RowsPostedWhileTheDiskIsFullReachTheTableOnceThereIsSpace) {
    enum Ending { kSpaceComesBack, kClosedWhileFull, kKilledWhileFull };
    struct Case {
        const char* name;
        Ending ending;
        int postsWhileFull;   // at most; posting stops at the third failure
    };
    const Case cases[] = {
        // Enough posts to fill the room for pending rows, so that some fail.
        {"space comes back", kSpaceComesBack, 20000},
        {"closed while full", kClosedWhileFull, 300},
        {"killed while full", kKilledWhileFull, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogFolder log(WideLogDef());
        Child child([&](int fd) {
            {
                TTable table(nullptr);
                log.Open(table);
                int request = 1;
                for (; request <= 70; ++request) PostAndReport(table, request, fd);
                const rlim_t roomy = LimitFileSize(fs::file_size(log.TablePath() + "-wal"));
                int failures = 0;
                for (int i = 0; i < c.postsWhileFull && failures < 3; ++i, ++request)
                    if (!PostAndReport(table, request, fd)) ++failures;
                if (c.ending == kKilledWhileFull) {
                    Report(fd, 0);
                    pause();
                }
                if (c.ending == kSpaceComesBack) {
                    LimitFileSize(roomy);
                    for (int i = 0; i < 5; ++i, ++request) PostAndReport(table, request, fd);
                }
            }
            if (c.ending == kSpaceComesBack && log.AnyPendingFile()) _exit(4);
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
        if (c.ending == kKilledWhileFull) {
            // Opened again while the disk is still full: the rows stay pending
            // until the table is closed with room again, and the opener is told.
            Child reopen([&](int fd) {
                const rlim_t roomy = LimitFileSize(fs::file_size(log.TablePath() + "-wal"));
                TTable table(nullptr);
                log.Open(table);
                // One warning for each of the two pending-rows files that holds rows.
                std::vector<std::string> warnings = table.TakeWarnings();
                bool told = !warnings.empty() && warnings.size() <= 2;
                for (const std::string& warning : warnings)
                    told = told && warning.find(log.PendingPath()) != std::string::npos &&
                           warning.find("stay pending") != std::string::npos;
                Report(fd, told ? 1 : 0);
                LimitFileSize(roomy);
            });
            int told = 0;
            ASSERT_TRUE(reopen.Read(told));
            EXPECT_EQ(told, 1);
            ASSERT_TRUE(reopen.Exited());
        }

        TTable table(nullptr);
        log.Open(table);
        std::set<int> kept = RequestsIn(table);
        EXPECT_EQ(kept, posted) << posted.size() << " posted, " << failed.size() << " failed, " << kept.size()
                                << " in the table";
    }
}

// A pending-rows file copied in from another table with as many columns:
// its rows stay out of the table, the file stays as it is, the opener is told
// of both files, and the table takes new rows as ever.
TEST_F(PendingRowsTest, APendingFileOfAnotherTableIsLeftAsItIs) {
    LogFolder log;
    CreateTableFile(log.Path(), {"CHALLOG2.DB",
                                 {{"TimeSent", "TIMESTAMP"}, {"Challenge", "VARCHAR(32)"}, {"RequestID", "INTEGER"}},
                                 {},
                                 {},
                                 durLog});
    LeavePendingRows(log.Path(), "CHALLOG2.DB", 10, [](TTable& table, int request) {
        table.Insert();
        table.FieldByName("Challenge").SetAsString("challenge");
        table.FieldByName("RequestID").SetAsInteger(request);
        table.Post();
    });
    const std::string foreign = FileBytes(log.Path() + "CHALLOG2.DB-pending");
    WriteFileBytes(log.PendingPath(), foreign);
    {
        TTable table(nullptr);
        log.Open(table);
        EXPECT_EQ(table.RecordCount(), 0);
        std::vector<std::string> warnings = table.TakeWarnings();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(log.PendingPath()), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(log.TablePath() + " "), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("CHALLOG2"), std::string::npos) << warnings[0];
        EXPECT_TRUE(table.TakeWarnings().empty());   // told once
        PostLogRow(table, 1);
    }
    EXPECT_EQ(FileBytes(log.PendingPath()), foreign);
    TTable table(nullptr);
    log.Open(table);
    EXPECT_EQ(RequestsIn(table), (std::set<int>{1}));
}

// A damaged pending-rows file: the rows that can be read go into the table,
// the file is kept aside as it is (never over one kept before), and the
// opener is told which rows came back and where the file is.
TEST_F(PendingRowsTest, ADamagedPendingFileIsReportedAndKeptAside) {
    // The rows take the file's bytes up to `end`.
    struct Case {
        const char* name;
        std::string (*damage)(std::string bytes, size_t end);
        bool someRowsKept;
        const char* told;
        bool earlierDamage;   // a file kept aside before is there already
    };
    const Case cases[] = {
        {"cut in the middle of its rows", [](std::string bytes, size_t end) { return bytes.substr(0, end / 2); },
         true, "cut short", false},
        {"a row overwritten",
         [](std::string bytes, size_t end) {
             for (size_t i = end / 2; i < end / 2 + 8; ++i) bytes[i] = '\x55';
             return bytes;
         },
         true, "overwritten", true},
        {"random bytes",
         [](std::string, size_t) {
             std::mt19937 random(7);
             std::string bytes(4096, '\0');
             for (char& byte : bytes) byte = static_cast<char>(random());
             return bytes;
         },
         false, "no row of it could be read", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogFolder log;
        LeavePendingRows(log.Path(), "REQLOG.DB", 36, PostLogRow);
        std::string bytes = FileBytes(log.PendingPath());
        const size_t end = bytes.find_last_not_of('\0') + 1;
        const std::string damaged = c.damage(bytes, end);
        WriteFileBytes(log.PendingPath(), damaged);
        const std::string aside = log.PendingPath() + (c.earlierDamage ? ".damaged-2" : ".damaged");
        if (c.earlierDamage) WriteFileBytes(log.PendingPath() + ".damaged", "earlier");
        {
            TTable table(nullptr);
            log.Open(table);
            std::set<int> kept = RequestsIn(table);
            std::vector<std::string> warnings = table.TakeWarnings();
            ASSERT_EQ(warnings.size(), 1u);
            const std::string& told = warnings[0];
            EXPECT_NE(told.find(log.PendingPath() + " "), std::string::npos) << told;
            EXPECT_NE(told.find(aside), std::string::npos) << told;
            EXPECT_NE(told.find(c.told), std::string::npos) << told;
            if (c.someRowsKept) {
                // The rows before the damage, from the first on.
                ASSERT_FALSE(kept.empty());
                EXPECT_LT(kept.size(), 36u);
                EXPECT_EQ(*kept.begin(), 1);
                EXPECT_EQ(*kept.rbegin(), static_cast<int>(kept.size()));
                EXPECT_NE(told.find(rtl::Format("the first %d of its 36 rows", static_cast<int>(kept.size()))),
                          std::string::npos)
                    << told;
            } else {
                EXPECT_TRUE(kept.empty());
            }
            PostLogRow(table, 100);
        }
        EXPECT_EQ(FileBytes(aside), damaged);
        if (c.earlierDamage) {
            EXPECT_EQ(FileBytes(log.PendingPath() + ".damaged"), "earlier");
        }
        EXPECT_FALSE(log.AnyPendingFile());
        TTable table(nullptr);
        log.Open(table);
        EXPECT_TRUE(table.TakeWarnings().empty());
        EXPECT_EQ(RequestsIn(table).count(100), 1u);
    }
}

}  // namespace
}  // namespace db::testing
