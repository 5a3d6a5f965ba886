// The log writer: the rows posted to a log table are put into it, and the
// table checkpointed, on a thread of the data layer while rows go on being posted.
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include "platform/db/tests/Fixture.h"

namespace db::testing {
namespace {

namespace fs = std::filesystem;

// Enough rows for many checkpoints: a checkpoint starts at every 1000 pages of log.
constexpr int kManyRows = 150000;
// The log holds a checkpoint's worth of pages, and the rows posted while one
// runs: far less than the rows of the whole run would fill.
constexpr uintmax_t kLogBound = 16u << 20;

const std::string kUser(60, 'u');

uintmax_t SizeOrZero(const std::string& path) {
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

bool IntegrityHolds(const std::string& path) {
    sqlite3* raw = nullptr;
    if (sqlite3_open(path.c_str(), &raw) != SQLITE_OK) return false;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &statement, nullptr);
    const bool ok = sqlite3_step(statement) == SQLITE_ROW &&
                    std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) == "ok";
    sqlite3_finalize(statement);
    sqlite3_close(raw);
    return ok;
}

// Opens REQLOG.DB of `caseFolder` on `table`.
void OpenRequestLog(TTable& table, const TempFolder& caseFolder) {
    table.SetDatabaseName(caseFolder.Path());
    table.SetTableName("REQLOG.DB");
    table.Open();
}

using LogWriterTest = DbTest;

// Keyed on the request number (the rowid itself) and on more columns (an
// index of its own beside the rowid): every posted row is found by a read at
// any moment, is in the table after the close, and the log stays small.
TEST_F(LogWriterTest, ALongRunOfPostsKeepsTheLogSmallAndEveryRowFound) {
    const std::vector<std::vector<std::string>> keys = {{"RequestID"}, {"RequestID", "Time"}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.size() == 1 ? "keyed on the rowid" : "keyed on two columns");
        TempFolder caseFolder;
        CreateTableFile(caseFolder.Path(), LogDef(key));
        const std::string path = caseFolder.Path() + "REQLOG.DB";
        uintmax_t largestLog = 0;
        {
            TTable table(nullptr), reader(nullptr);
            for (TTable* t : {&table, &reader}) OpenRequestLog(*t, caseFolder);
            for (int request = 1; request <= kManyRows; ++request) {
                AddLogRow(table, request, request % 60, kUser);
                if (request % 1009 == 0) {
                    ASSERT_TRUE(reader.FindKey({request - 3})) << request - 3;
                    ASSERT_TRUE(reader.FindKey({request})) << request;
                    largestLog = std::max(largestLog, SizeOrZero(path + "-wal"));
                }
            }
            reader.Last();
            EXPECT_EQ(reader.FieldByName("RequestID").AsInteger(), kManyRows);
        }
        EXPECT_LT(largestLog, kLogBound);
        EXPECT_FALSE(fs::exists(path + "-pending") || fs::exists(path + "-pending2"));
        EXPECT_TRUE(IntegrityHolds(path));
        TTable table(nullptr);
        OpenRequestLog(table, caseFolder);
        EXPECT_EQ(table.RecordCount(), kManyRows);
        table.SetRange({1}, {kManyRows});
        EXPECT_EQ(table.RecordCount(), kManyRows);
    }
}

// A log keeps the first row of a key: a later row with the same key, kept
// pending and written by the log writer, is not put in, on either kind of key,
// whether the first row is still pending or in the table already.
TEST_F(LogWriterTest, ALogRowWhoseKeyIsThereAlreadyLeavesTheFirstOne) {
    const std::vector<std::vector<std::string>> keys = {{"RequestID"}, {"RequestID", "Time"}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.size() == 1 ? "keyed on the rowid" : "keyed on two columns");
        TempFolder caseFolder;
        CreateTableFile(caseFolder.Path(), LogDef(key));
        TTable table(nullptr);
        OpenRequestLog(table, caseFolder);
        AddLogRow(table, 1, 0, "first");
        AddLogRow(table, 1, 0, "again while pending");
        for (int request = 2; request <= 200; ++request) AddLogRow(table, request, 0, "other");
        AddLogRow(table, 1, 0, "again once in the table");
        table.Refresh();
        EXPECT_EQ(table.RecordCount(), 200);
        std::vector<std::string> firstRows;
        for (table.First(); !table.Eof(); table.Next())
            if (table.FieldByName("RequestID").AsInteger() == 1) firstRows.push_back(table.FieldByName("UserName").AsString());
        EXPECT_EQ(firstRows, std::vector<std::string>{"first"});
    }
}

// Killed at a random moment of a long run, checkpoints included: every row
// whose Post returned is in the table after the next open, and the file is whole.
// Posting only, the rows go through the log writer; read after each post,
// they go in batches of the posting thread.
TEST_F(LogWriterTest, RowsPostedAroundCheckpointsSurviveACrash) {
    for (const bool readEachRow : {false, true}) {
        SCOPED_TRACE(readEachRow ? "read after each post" : "posting only");
        TempFolder caseFolder;
        CreateTableFile(caseFolder.Path(), LogDef({"RequestID"}));
        Child child([&](int fd) {
            TTable log(nullptr), reader(nullptr);
            for (TTable* t : {&log, &reader}) OpenRequestLog(*t, caseFolder);
            for (int request = 1; request < 10000000; ++request) {
                AddLogRow(log, request, request % 60, kUser);
                if (readEachRow && !reader.FindKey({request})) _exit(5);
                Report(fd, request);
            }
        });
        int lastPosted = 0, request = 0;
        while (lastPosted < 80000 && child.Read(request)) lastPosted = request;
        child.Kill();
        while (child.Read(request)) lastPosted = request;
        ASSERT_TRUE(child.Killed());

        EXPECT_TRUE(IntegrityHolds(caseFolder.Path() + "REQLOG.DB"));
        TTable table(nullptr);
        OpenRequestLog(table, caseFolder);
        table.SetRange({1}, {lastPosted});
        EXPECT_EQ(table.RecordCount(), lastPosted);
    }
}

}  // namespace
}  // namespace db::testing
