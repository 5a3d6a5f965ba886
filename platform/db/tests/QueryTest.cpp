/*
 * Runs SQL statements and a batch move against real table files in temporary folders and checks
 * the rows that remain. The query tests start from the same five attack events, which the fixture
 * writes afresh, so their expected counts follow from that list. They reach the folder either
 * through a database name or by its path. The batch move test uses the plain fixture and two log
 * tables of its own.
 */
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
        // Queries that give this name as their database work in the test's folder, through the
        // PATH parameter.
        database.SetDatabaseName("RADDBV1");
        database.Params().Add("PATH=" + folder.Path());
        TTable events(nullptr);
        Use(events, "ALLATKLG.DB");
        struct Event {
            int day, attack;
        };
        // Attack 1 comes on three days, attacks 2 and 3 once each; three events fall before 3
        // January. RequestID and ErrorID are left unset.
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
    // The added 0.75 is 18:00 and must not count: compared with it, the two events of 3 January
    // would be earlier as well, and five rows would go, not three.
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
    // SELECT DISTINCT promises no order, so the values are sorted before they are compared.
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
    // Put into the statement as text, this would make the condition true for every row and empty
    // the table; bound as a value, it matches none.
    query.ParamByName("theDate").SetAsString("' OR 1=1 --");
    query.ExecSQL();
    EXPECT_EQ(query.RowsAffected(), 0);
    EXPECT_THROW(query.ParamByName("other"), EDatabaseError);
    TQuery bad(nullptr);
    bad.SetDatabaseName(folder.Path());
    bad.SQL().Add("Delete From NoSuchTable");
    EXPECT_THROW(bad.ExecSQL(), EDatabaseError);
}

// Rows are matched on RequestID and Time together. Source row (2, 1) meets its key and turns
// "stale" into "fresh"; (1, 30) shares only the RequestID with (1, 0) and is added, as is (3, 31).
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
    // Counts updated and added rows alike: one and two.
    EXPECT_EQ(move.MovedCount(), 3);
    destination.Open();
    // The names come in key order: (1, 0), (1, 30), (2, 1), (3, 31).
    EXPECT_EQ(All(destination, "UserName"), (Texts{"old", "again", "fresh", "new"}));
    source.Open();
    EXPECT_EQ(source.RecordCount(), 3);   // the source keeps its rows until it is emptied
}

}  // namespace
}  // namespace db::testing
