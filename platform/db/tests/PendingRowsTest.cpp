// The pending rows of a log table: rows posted since its last commit, kept in
// <TABLE>.DB-pending and put into the table when it is next opened.
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "platform/db/tests/Fixture.h"
#include "platform/db/testing/SmallDisk.h"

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

// A folder with the log table REQLOG.DB: a temporary folder, or `folder`.
class LogFolder : public TempFolder {
public:
    explicit LogFolder(const TTableDef& def = LogDef({"RequestID"}), std::string folder = "")
        : folder_(folder.empty() ? TempFolder::Path() : std::move(folder)) {
        CreateTableFile(Path(), def);
    }
    const std::string& Path() const { return folder_; }
    std::string TablePath() const { return Path() + "REQLOG.DB"; }
    std::string PendingPath() const { return TablePath() + "-pending"; }
    // The log's rows are posted into its two pending-rows files in turn.
    bool AnyPendingFile() const { return fs::exists(PendingPath()) || fs::exists(PendingPath() + "2"); }
    void Open(TTable& table) const {
        table.SetDatabaseName(Path());
        table.SetTableName("REQLOG.DB");
        table.Open();
    }

private:
    std::string folder_;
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

// What the data layer tells of its log tables while the test runs.
class Notices {
public:
    Notices() {
        SetLogTableNotice([this](const std::string& text) { texts_.push_back(text); });
    }
    ~Notices() { SetLogTableNotice(nullptr); }
    const std::vector<std::string>& Texts() const { return texts_; }

private:
    std::vector<std::string> texts_;
};

// The test's clock, fixed, so that the retries of rows that cannot be
// written come only when the test moves it on.
class FixedClock {
public:
    FixedClock() { rtl::SetNow(rtl::EncodeDate(2027, 1, 1) + rtl::EncodeTime(10, 0, 0, 0)); }
    ~FixedClock() { rtl::UseSystemClock(); }
};

const std::string kWideUser(kWideUserName, 'u');
// Far more rows than the two pending-rows files of the wide log hold.
constexpr int kRowsWhileFull = 20000;
// How often rows that cannot be written are tried again, at the most.
constexpr int kRetryPeriodMs = 250;

// The disk fills up while rows are posted, or is full before the first one.
// Every Post returns: the rows wait, in the pending-rows files and then in
// memory. They are tried again only when a retry is due, not at every post or
// read, and the operator is told once. When there is room again, every row
// reaches the table.
TEST_F(PendingRowsTest, RowsPostedWhileTheDiskIsFullWaitAndAllReachTheTable) {
    // More rows before the disk fills than the log writer takes at once: some
    // of them are in the table by then.
    for (const int rowsBeforeFull : {300, 0}) {
        SCOPED_TRACE(rowsBeforeFull > 0 ? "filling up while rows are posted" : "full before the first row");
        SmallDisk disk(32 << 20);
        if (!disk.Mounted()) return disk.Missing();
        LogFolder log(WideLogDef(), disk.Path());
        Notices notices;
        FixedClock clock;
        {
            TTable table(nullptr), reader(nullptr);
            log.Open(table);
            log.Open(reader);
            int request = 1;
            for (; request <= rowsBeforeFull; ++request) AddLogRow(table, request, 0, kWideUser);
            disk.Fill();
            for (; request <= kRowsWhileFull; ++request) AddLogRow(table, request, 0, kWideUser);
            ASSERT_EQ(notices.Texts().size(), 1u);
            const std::string& told = notices.Texts()[0];
            EXPECT_NE(told.find(log.TablePath()), std::string::npos) << told;
            EXPECT_NE(told.find("disk is full"), std::string::npos) << told;
            EXPECT_NE(told.find(" rows wait"), std::string::npos) << told;

            disk.Free();
            AddLogRow(table, request, 0, kWideUser);
            EXPECT_EQ(reader.FindKey({1}), rowsBeforeFull > 0);
            EXPECT_FALSE(reader.FindKey({request}));   // no retry is due yet
            rtl::AdvanceClock(kRetryPeriodMs);
            EXPECT_TRUE(reader.FindKey({request}));
            EXPECT_EQ(reader.RecordCount(), request);
        }
        EXPECT_FALSE(log.AnyPendingFile());
        EXPECT_EQ(notices.Texts().size(), 1u);
        TTable table(nullptr);
        log.Open(table);
        table.SetRange({1}, {kRowsWhileFull + 1});
        EXPECT_EQ(table.RecordCount(), kRowsWhileFull + 1);
    }
}

// Rows beyond what memory holds while the disk is full are dropped: their
// Post fails, and once the rows can be written again one line tells how many
// were dropped. Every row whose Post returned reaches the table.
TEST_F(PendingRowsTest, RowsBeyondWhatMemoryHoldsAreDroppedAndCounted) {
    SmallDisk disk(128 << 20);
    if (!disk.Mounted()) return disk.Missing();
    LogFolder log(WideLogDef(), disk.Path());
    Notices notices;
    FixedClock clock;
    std::set<int> posted;
    int failed = 0;
    {
        TTable table(nullptr);
        log.Open(table);
        int request = 1;
        auto post = [&] {
            try {
                AddLogRow(table, request, 0, kWideUser);
                posted.insert(request);
            } catch (const EDatabaseError&) {
                table.Cancel();
                ++failed;
            }
            ++request;
        };
        while (request <= 70) post();
        disk.Fill();
        while (failed < 100) post();
        EXPECT_EQ(notices.Texts().size(), 1u);   // the disk is full; nothing on the dropped rows yet
        disk.Free();
        rtl::AdvanceClock(kRetryPeriodMs);
        for (int i = 0; i < 5; ++i) post();
    }
    ASSERT_EQ(notices.Texts().size(), 2u);
    const std::string& told = notices.Texts()[1];
    EXPECT_EQ(told.rfind(std::to_string(failed) + " rows for " + log.TablePath() + " were dropped", 0), 0u) << told;
    EXPECT_FALSE(log.AnyPendingFile());
    TTable table(nullptr);
    log.Open(table);
    EXPECT_EQ(RequestsIn(table), posted);
}

// The disk is full when the table is closed, or when the program is killed:
// the rows in the pending-rows files reach the table once there is room
// again; opened again while the disk is still full, the rows stay pending
// and the opener is told.
TEST_F(PendingRowsTest, RowsPendingWhenClosedOrKilledOnAFullDiskReachTheTableOnceThereIsSpace) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed while full" : "closed while full");
        SmallDisk disk(16 << 20);
        if (!disk.Mounted()) return disk.Missing();
        LogFolder log(WideLogDef(), disk.Path());
        Child child([&](int fd) {
            {
                TTable table(nullptr);
                log.Open(table);
                for (int request = 1; request <= 370; ++request) {
                    if (request == 71) disk.Fill();
                    AddLogRow(table, request, 0, kWideUser);
                }
                if (killed) {
                    Report(fd, 1);
                    pause();
                }
            }
            Report(fd, log.AnyPendingFile() ? 1 : 0);
        });
        int reported = 0;
        ASSERT_TRUE(child.Read(reported));
        EXPECT_EQ(reported, 1);
        if (killed) {
            child.Kill();
            ASSERT_TRUE(child.Killed());
            // One warning for each of the two pending-rows files that holds rows.
            TTable table(nullptr);
            log.Open(table);
            std::vector<std::string> warnings = table.TakeWarnings();
            EXPECT_TRUE(!warnings.empty() && warnings.size() <= 2) << warnings.size();
            for (const std::string& warning : warnings) {
                EXPECT_NE(warning.find(log.PendingPath()), std::string::npos) << warning;
                EXPECT_NE(warning.find("stay pending"), std::string::npos) << warning;
            }
        } else {
            ASSERT_TRUE(child.Exited());
        }
        disk.Free();
        TTable table(nullptr);
        log.Open(table);
        table.SetRange({1}, {370});
        EXPECT_EQ(table.RecordCount(), 370);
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
