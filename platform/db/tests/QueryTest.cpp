#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/db/tests/Fixture.h"

namespace db::testing {
namespace {

TTableDef AttackEventsDef() {
    return {"ALLATKLG.DB",
            {{"RequestID", "INTEGER"}, {"ErrorID", "INTEGER"}, {"LogDate", "DATE"}, {"LogTime", "TIME"},
             {"AttackID", "INTEGER"}},
            {},
            {{"TimeIndex", {"LogTime"}}},
            durLog};
}

class QueryTest : public DbTest {
protected:
    void SetUp() override {
        CreateTableFile(folder.Path(), AttackEventsDef());
        database.SetDatabaseName("RADDBV1");
        database.Params().Add("PATH=" + folder.Path());
        TTable events(nullptr);
        Use(events, "ALLATKLG.DB");
        struct Event {
            int day, attack;
        };
        for (Event e : {Event{1, 1}, Event{2, 2}, Event{2, 1}, Event{3, 3}, Event{3, 1}}) {
            events.Insert();
            events.FieldByName("LogDate").SetAsDateTime(rtl::EncodeDate(2027, 1, e.day));
            events.FieldByName("LogTime").SetAsDateTime(rtl::EncodeTime(10, 0, 0, 0));
            events.FieldByName("AttackID").SetAsInteger(e.attack);
            events.Post();
        }
    }

    TDatabase database{nullptr};
};

TEST_F(QueryTest, DeleteWithADateParameterRemovesEarlierDays) {
    TQuery query(nullptr);
    query.SetDatabaseName("RADDBV1");
    query.SetRequestLive(true);
    query.SQL().Add("Delete From AllAtkLG Where LogDate < :theDate");
    query.ParamByName("theDate").SetAsDate(rtl::EncodeDate(2027, 1, 3) + 0.75);
    query.ExecSQL();
    EXPECT_EQ(query.RowsAffected(), 3);
    query.Close();
    TTable events(nullptr);
    Use(events, "ALLATKLG.DB");
    EXPECT_EQ(All(events, "AttackID"), (Texts{"3", "1"}));
}

TEST_F(QueryTest, SelectDistinctGivesEachValueOnce) {
    TQuery query(nullptr);
    query.SetDatabaseName("RADDBV1");
    query.SQL().Add("Select Distinct AttackID From AllAtkLG");
    query.Open();
    Texts ids;
    while (!query.Eof()) {
        ids.push_back(query.FieldByName("AttackID").AsString());
        query.Next();
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (Texts{"1", "2", "3"}));
    EXPECT_EQ(query.RecordCount(), 3);
    query.Close();
    // A new statement replaces the old one and its parameters.
    query.SQL().Clear();
    query.SQL().Add("Select Count(*) As N From AllAtkLG Where AttackID = :id");
    query.ParamByName("id").SetAsInteger(1);
    query.Open();
    EXPECT_EQ(query.FieldByName("N").AsInteger(), 3);
}

TEST_F(QueryTest, ParameterTextsAreValuesNeverStatement) {
    TQuery query(nullptr);
    query.SetDatabaseName(folder.Path());
    query.SQL().Add("Delete From AllAtkLG Where LogDate < :theDate");
    query.ParamByName("theDate").SetAsString("' OR 1=1 --");
    query.ExecSQL();
    EXPECT_EQ(query.RowsAffected(), 0);
    EXPECT_THROW(query.ParamByName("other"), EDatabaseError);
    TQuery bad(nullptr);
    bad.SetDatabaseName(folder.Path());
    bad.SQL().Add("Delete From NoSuchTable");
    EXPECT_THROW(bad.ExecSQL(), EDatabaseError);
}

TEST_F(DbTest, BatchMoveAppendUpdateAddsNewRowsAndUpdatesSameKeys) {
    TempFolder longTerm;
    CreateTableFile(folder.Path(), LogDef({"RequestID", "Time"}));
    CreateTableFile(longTerm.Path(), LogDef({"RequestID", "Time"}));
    TTable source(nullptr), destination(nullptr);
    Use(source, "REQLOG.DB");
    destination.SetDatabaseName(longTerm.Path());
    destination.SetTableName("REQLOG.DB");
    destination.Open();
    AddLogRow(destination, 1, 0, "old");
    AddLogRow(destination, 2, 1, "stale");
    AddLogRow(source, 2, 1, "fresh");   // the same row again, moved twice
    AddLogRow(source, 1, 30, "again");  // a counter that started over: a new row
    AddLogRow(source, 3, 31, "new");
    destination.Close();
    source.Close();

    TBatchMove move(nullptr);
    move.SetMode(batAppendUpdate);
    move.SetSource(&source);
    move.SetDestination(&destination);
    move.Execute();
    EXPECT_EQ(move.MovedCount(), 3);
    destination.Open();
    EXPECT_EQ(All(destination, "UserName"), (Texts{"old", "again", "fresh", "new"}));
    source.Open();
    EXPECT_EQ(source.RecordCount(), 3);   // the source keeps its rows until it is emptied
}

// A child posts rows and reports each Post that returned; it is killed at a
// random moment. Every reported row must be in the file, which must be whole.
// The rows go to a log file and to a file of the kind that holds users and
// counters, each with the locking and journaling that its kind gets.
TEST_F(DbTest, RowsPostedBeforeACrashSurviveIt) {
    TTableDef counters = LogDef({"RequestID"});
    counters.FileName = "COUNTERS.DB";
    counters.Durability = durFull;
    const std::vector<TTableDef> defs = {LogDef({"RequestID"}), counters};
    for (const TTableDef& def : defs) CreateTableFile(folder.Path(), def);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        TTable log(nullptr), full(nullptr);
        Use(log, "REQLOG.DB");
        Use(full, "COUNTERS.DB");
        for (int request = 1; request < 1000000; ++request) {
            AddLogRow(log, request, request % 60, "crash");
            AddLogRow(full, request, request % 60, "crash");
            if (write(pipeEnds[1], &request, sizeof request) != sizeof request) _exit(1);
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    int lastPosted = 0, request = 0;
    while (lastPosted < 500 && read(pipeEnds[0], &request, sizeof request) == sizeof request) lastPosted = request;
    kill(child, SIGKILL);
    while (read(pipeEnds[0], &request, sizeof request) == sizeof request) lastPosted = request;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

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
TEST_F(DbTest, RowsChangedBeforeACrashStayChanged) {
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
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            TTable table(nullptr);
            table.SetDatabaseName(caseFolder.Path());
            table.SetTableName("REQLOG.DB");
            table.Open();
            for (int request = 1; request <= 10; ++request) AddLogRow(table, request, 0, "crash");
            c.change(table, caseFolder.Path());
            AddLogRow(table, 11, 0, "crash");
            int done = 1;
            if (write(pipeEnds[1], &done, sizeof done) != sizeof done) _exit(1);
            pause();
            _exit(0);
        }
        close(pipeEnds[1]);
        int done = 0;
        ASSERT_EQ(read(pipeEnds[0], &done, sizeof done), static_cast<ssize_t>(sizeof done));
        close(pipeEnds[0]);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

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

}  // namespace
}  // namespace db::testing
