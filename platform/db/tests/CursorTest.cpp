/*
 * Drives table cursors through TTable: row order, key searches, ranges, posting and deleting rows,
 * and the errors raised. Most tests open the five-row PEOPLE.DB that the fixture writes anew, so
 * expected names and counts follow from those rows. Where freshness is tested, two TTable objects
 * stand on the same file: one changes rows while the other reads, and the reader must not answer
 * from rows it read before the change. RowsKeptTest checks the store behind repeated key searches
 * by itself, with bare change counts in place of a file.
 */
#include "platform/db/Cursor.h"
#include "platform/db/tests/Fixture.h"

namespace db::testing {
namespace {

class CursorTest : public DbTest {
protected:
    void SetUp() override {
        // The expectations below rest on these rows. Bern and Oslo each occur twice, so the City
        // order also shows how equal keys are ordered, by Id: Agra (Dan), Bern (Bob 2, Eve 5),
        // Oslo (Ann 1, Cid 3).
        MakePeople({{1, "Ann", "Oslo", 30},
                    {2, "Bob", "Bern", 40},
                    {3, "Cid", "Oslo", 25},
                    {4, "Dan", "Agra", 50},
                    {5, "Eve", "Bern", 35}});
    }
};

TEST_F(CursorTest, PrimaryAndSecondaryIndexesGiveTheirOrder) {
    TTable table(nullptr);
    Use(table, "PEOPLE.DB");
    EXPECT_EQ(All(table, "Name"), (Texts{"Ann", "Bob", "Cid", "Dan", "Eve"}));
    table.SetIndexName("CityIndex");
    EXPECT_EQ(All(table, "Name"), (Texts{"Dan", "Bob", "Eve", "Ann", "Cid"}));
    table.Last();
    std::vector<std::string> backwards;
    // Bof turns true when Prior finds no row before the first one, not on reaching the first row,
    // so the loop takes Dan too before it ends.
    while (!table.Bof()) {
        backwards.push_back(table.FieldByName("Name").AsString());
        table.Prior();
    }
    EXPECT_EQ(backwards, (Texts{"Cid", "Ann", "Eve", "Bob", "Dan"}));
}

TEST_F(CursorTest, SwitchingTheIndexKeepsTheCurrentRow) {
    TTable table(nullptr);
    Use(table, "PEOPLE.DB");
    ASSERT_TRUE(table.FindKey({3}));
    table.SetIndexName("CityIndex");
    EXPECT_EQ(table.FieldByName("Name").AsString(), "Cid");
    // Cid and Ann share Oslo, and Ann has the lower Id. In Id order the step would have led to
    // Bob.
    table.Prior();   // now moves in City order
    EXPECT_EQ(table.FieldByName("Name").AsString(), "Ann");
    // Naming the key's field picks the primary index, whose name is the empty string.
    table.SetIndexFieldNames("Id");
    EXPECT_EQ(table.FieldByName("Name").AsString(), "Ann");
    EXPECT_EQ(table.IndexName(), "");
    // Changed meanwhile through another table object: the switch shows it as it is now.
    TTable writer(nullptr);
    // The first table still stands on Ann as read with City Oslo, so a switch that reused that row
    // would show the old city.
    Use(writer, "PEOPLE.DB");
    ASSERT_TRUE(writer.FindKey({1}));
    writer.Edit();
    writer.FieldByName("City").SetAsString("Rome");
    writer.Post();
    table.SetIndexName("CityIndex");
    EXPECT_EQ(table.FieldByName("City").AsString(), "Rome");
    table.Next();
    EXPECT_TRUE(table.Eof());   // Rome comes last
}

TEST_F(CursorTest, KeySearchExactAndNearest) {
    // One search and its outcome. With exact set the key must match; otherwise the search goes to
    // the first key not below it.
    struct Case {
        const char* index;
        TValue key;
        bool exact;
        bool found;
        const char* name;   // the row the cursor stands on afterwards
    };
    const Case cases[] = {
        {"", 4, true, true, "Dan"},
        {"", 9, true, false, "Ann"},         // not found: the cursor stays put
        {"", 0, false, true, "Ann"},
        {"", 9, false, true, "Eve"},         // nothing larger: the last row
        {"CityIndex", "Bern", true, true, "Bob"},
        {"CityIndex", "Bz", true, false, "Dan"},
        {"CityIndex", "Bz", false, true, "Ann"},  // next key is Oslo, first is Ann (Id 1)
        {"CityIndex", "B", false, true, "Bob"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(number++));
        // A new table for each case puts the cursor on the first row of its index. The failed
        // searches rely on this: the cursor that stays put is on Ann by Id and on Dan by City.
        TTable table(nullptr);
        Use(table, "PEOPLE.DB", c.index);
        // FindNearest gives no result to check, so its cases keep this true and list found as
        // true.
        bool found = true;
        if (c.exact) found = table.FindKey({c.key});
        else table.FindNearest({c.key});
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(table.FieldByName("Name").AsString(), c.name);
    }
}

TEST_F(CursorTest, KeyFieldsAssignedInKeyModeFindTheRow) {
    TTable table(nullptr);
    Use(table, "PEOPLE.DB", "CityIndex");
    // In key mode an assignment to a field fills in the key to seek and leaves the current row
    // alone. GotoKey then searches with it and returns the table to browsing.
    table.SetKey();
    table.FieldByName("City").SetAsString("Agra");
    EXPECT_EQ(table.State(), dsSetKey);
    EXPECT_TRUE(table.GotoKey());
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.FieldByName("Name").AsString(), "Dan");
}

TEST_F(CursorTest, RangeIncludesBothEndsAndCountsOnlyItsRows) {
    TTable table(nullptr);
    Use(table, "PEOPLE.DB");
    table.SetRangeStart();
    table.FieldByName("Id").SetAsInteger(2);
    table.SetRangeEnd();
    table.FieldByName("Id").SetAsInteger(4);
    table.ApplyRange();
    EXPECT_EQ(All(table, "Id"), (Texts{"2", "3", "4"}));
    EXPECT_EQ(table.RecordCount(), 3);
    // Row 5 is in the table but outside 2..4, so a key search respects the range as well.
    EXPECT_FALSE(table.FindKey({5}));
    table.CancelRange();
    EXPECT_EQ(table.RecordCount(), 5);

    table.SetIndexName("CityIndex");
    // Equal bounds select every row with that key.
    table.SetRange({"Bern"}, {"Bern"});
    EXPECT_EQ(All(table, "Name"), (Texts{"Bob", "Eve"}));
    // The bounds need not be keys in the table: Agra and Bern sort before C, and Oslo lies between
    // C and Z.
    table.SetRange({"C"}, {"Z"});
    EXPECT_EQ(All(table, "Name"), (Texts{"Ann", "Cid"}));
}

// A range on times of day whose end was reckoned back past midnight (the
// time of day less a period, just after midnight) holds no row of the day.
TEST_F(DbTest, TimeRangeEndingBeforeMidnightIsEmpty) {
    CreateTableFile(folder.Path(),
                    {"EVENTS.DB", {{"Minute", "INTEGER"}, {"LogTime", "TIME"}}, {}, {{"TimeIndex", {"LogTime"}}}});
    TTable table(nullptr);
    Use(table, "EVENTS.DB", "TimeIndex");
    // A time is a fraction of a day of 1440 minutes: 600 gives 0.4167, which is 10:00, and -20
    // gives about -0.0139, which is before midnight.
    auto atMinute = [](int minute) { return minute / 1440.0; };
    for (int minute : {5, 20, 600}) {
        table.Insert();
        table.FieldByName("Minute").SetAsInteger(minute);
        table.FieldByName("LogTime").SetAsDateTime(atMinute(minute));
        table.Post();
    }
    struct Case {
        int startMinute, endMinute;
        Texts minutes;
    };
    // The minutes expected are those of the rows at 00:05, 00:20 and 10:00. If the sign of a
    // negative end were lost, -20 would read as 00:20 and the first range would wrongly hold rows
    // 5 and 20; -840 would read as 14:00 and the second would hold all three.
    const Case cases[] = {
        {0, 10 - 30, {}},            // 00:10 less 30 minutes
        {0, 600 - 1440, {}},         // 10:00 of the day before
        {0, 5, {"5"}},               // both ends included
        {0, 600, {"5", "20", "600"}},
        {-20, 20, {"5", "20"}},      // a start before midnight takes the day from its start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.startMinute) + ".." + std::to_string(c.endMinute));
        table.SetRangeStart();
        table.FieldByName("LogTime").SetAsDateTime(atMinute(c.startMinute));
        table.SetRangeEnd();
        table.FieldByName("LogTime").SetAsDateTime(atMinute(c.endMinute));
        table.ApplyRange();
        EXPECT_EQ(All(table, "Minute"), c.minutes);
        // The count must agree with the rows walked, for an empty range too.
        EXPECT_EQ(table.RecordCount(), static_cast<int>(c.minutes.size()));
        table.CancelRange();
    }
}

TEST_F(CursorTest, DeleteLeavesTheCursorOnTheNextRow) {
    TTable table(nullptr);
    Use(table, "PEOPLE.DB");
    ASSERT_TRUE(table.FindKey({2}));
    table.Delete();
    // Id 2 is gone and the cursor has moved to 3 without a call to Next.
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 3);
    table.Last();
    table.Delete();   // the last row: the one before takes its place
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 4);
    EXPECT_EQ(All(table, "Id"), (Texts{"1", "3", "4"}));
    // Deleting every row of a range leaves the range empty and the rest alone.
    table.SetRange({3}, {4});
    while (table.RecordCount() > 0) table.Delete();
    // With no row left in the range, the cursor is at both ends at once, although row 1 is still
    // in the table.
    EXPECT_TRUE(table.Eof() && table.Bof());
    table.CancelRange();
    EXPECT_EQ(All(table, "Id"), (Texts{"1"}));
    table.First();
    table.Delete();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_THROW(table.Delete(), EDatabaseError);
}

TEST_F(CursorTest, InsertAndAppendPostIntoIndexOrderAndStandOnTheNewRow) {
    TTable table(nullptr);
    Use(table, "PEOPLE.DB");
    // The cursor stands on Eve when the insert starts, yet the row with Id 0 comes first: its key
    // decides its place, not the position at Insert.
    table.Last();
    table.Insert();
    EXPECT_EQ(table.State(), dsInsert);
    EXPECT_TRUE(table.FieldByName("Name").IsNull());
    table.FieldByName("Id").SetAsInteger(0);
    table.FieldByName("Name").SetAsString("Zed");
    table.Post();
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.FieldByName("Name").AsString(), "Zed");
    // Stepping from Zed to Ann shows that the cursor stands on the new row at its place in the
    // index, not where the insert began.
    table.Next();
    EXPECT_EQ(table.FieldByName("Name").AsString(), "Ann");
    table.Append();
    table.FieldByName("Id").SetAsInteger(9);
    table.FieldByName("Name").SetAsString("Ida");
    table.Post();
    EXPECT_EQ(All(table, "Name"), (Texts{"Zed", "Ann", "Bob", "Cid", "Dan", "Eve", "Ida"}));
}

TEST_F(CursorTest, EditPostAndCancel) {
    TTable table(nullptr);
    Use(table, "PEOPLE.DB");
    ASSERT_TRUE(table.FindKey({2}));
    EXPECT_THROW(table.FieldByName("Name").SetAsString("X"), EDatabaseError);   // not in edit mode
    table.Edit();
    table.FieldByName("Name").SetAsString("Bert");
    table.Post();
    table.Edit();
    table.FieldByName("Name").SetAsString("Lost");
    table.Cancel();
    EXPECT_EQ(table.FieldByName("Name").AsString(), "Bert");
    table.Insert();
    table.FieldByName("Id").SetAsInteger(7);
    // Cancelling an insert drops the row and returns to the one the cursor was on before, so the
    // count stays at 5.
    table.Cancel();
    EXPECT_EQ(table.FieldByName("Name").AsString(), "Bert");
    EXPECT_EQ(table.RecordCount(), 5);

    // A second table object shows what reached the file, apart from anything the first one holds
    // for itself: the posted name and not the cancelled one.
    TTable other(nullptr);
    Use(other, "PEOPLE.DB");
    ASSERT_TRUE(other.FindKey({2}));
    EXPECT_EQ(other.FieldByName("Name").AsString(), "Bert");
}

TEST_F(CursorTest, EditingTheKeyMovesTheRowInIndexOrder) {
    TTable table(nullptr);
    Use(table, "PEOPLE.DB");
    ASSERT_TRUE(table.FindKey({1}));
    table.Edit();
    table.FieldByName("Id").SetAsInteger(8);
    table.Post();
    // Id 1 has become 8, past the largest key 5. The cursor followed the row there, so the next
    // step runs off the end.
    table.Next();
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(All(table, "Id"), (Texts{"2", "3", "4", "5", "8"}));
}

TEST_F(CursorTest, MovingOnPostsAPendingRow) {
    TTable table(nullptr);
    Use(table, "PEOPLE.DB");
    table.Append();
    table.FieldByName("Id").SetAsInteger(6);
    // There is no Post here: moving away from the unfinished row posts it. Only the key has been
    // given a value, and that is enough for this table.
    table.First();
    EXPECT_EQ(table.RecordCount(), 6);
}

TEST_F(CursorTest, RefreshSeesRowsWrittenThroughAnotherTableObject) {
    TTable reader(nullptr), writer(nullptr);
    Use(reader, "PEOPLE.DB");
    Use(writer, "PEOPLE.DB");
    ASSERT_TRUE(reader.FindKey({3}));
    ASSERT_TRUE(writer.FindKey({3}));
    writer.Edit();
    writer.FieldByName("City").SetAsString("Rome");
    writer.Post();
    writer.Append();
    writer.FieldByName("Id").SetAsInteger(10);
    writer.Post();
    // Refresh reads the current row again in place; the count of 6 includes the row appended
    // through the other object.
    reader.Refresh();
    EXPECT_EQ(reader.FieldByName("City").AsString(), "Rome");
    EXPECT_EQ(reader.RecordCount(), 6);
    // A row deleted elsewhere: refresh moves on to the next one.
    writer.FindKey({3});
    writer.Delete();
    reader.Refresh();
    EXPECT_EQ(reader.FieldByName("Id").AsInteger(), 4);
}

// The same key sought again and again finds the row as it stands now: after
// an edit, a delete and an insert through another table object.
TEST_F(CursorTest, RepeatedKeySearchSeesChangesMadeMeanwhile) {
    TTable reader(nullptr), writer(nullptr);
    Use(reader, "PEOPLE.DB");
    Use(writer, "PEOPLE.DB");
    ASSERT_TRUE(reader.FindKey({3}));
    // Sought twice on purpose: rows are kept from the second lookup on an unchanged file (see
    // RowsKeptTest), so a single search might leave nothing that could go stale.
    ASSERT_TRUE(reader.FindKey({3}));
    EXPECT_EQ(reader.FieldByName("City").AsString(), "Oslo");
    ASSERT_TRUE(writer.FindKey({3}));
    writer.Edit();
    writer.FieldByName("City").SetAsString("Rome");
    writer.Post();
    ASSERT_TRUE(reader.FindKey({3}));
    EXPECT_EQ(reader.FieldByName("City").AsString(), "Rome");
    writer.Delete();
    EXPECT_FALSE(reader.FindKey({3}));
    // The miss is repeated for the same reason: a remembered "not found" must not outlive the
    // append that follows.
    EXPECT_FALSE(reader.FindKey({3}));
    writer.Append();
    writer.FieldByName("Id").SetAsInteger(3);
    writer.FieldByName("Name").SetAsString("Cyd");
    writer.Post();
    ASSERT_TRUE(reader.FindKey({3}));
    EXPECT_EQ(reader.FieldByName("Name").AsString(), "Cyd");
}

// Seeks of many keys are answered from what was read while the file stays
// as it was; any change to it, a rolled-back one included, is seen at the
// next seek of every key.
TEST_F(CursorTest, KeysSoughtInTurnSeeChangesToAnyOfThem) {
    TTable reader(nullptr), writer(nullptr);
    Use(reader, "PEOPLE.DB");
    Use(writer, "PEOPLE.DB");
    // Gives "none" for a missing key, a text that no row has as its city.
    const auto cityOf = [&reader](int64_t id) {
        return reader.FindKey({id}) ? reader.FieldByName("City").AsString() : std::string("none");
    };
    // The first round meets the file as new and the second can keep what it reads, so the changes
    // below are made against kept rows.
    for (int round = 0; round < 2; ++round)
        for (int64_t id : {1, 3, 5}) EXPECT_NE(cityOf(id), "none") << id;
    ASSERT_TRUE(writer.FindKey({1}));
    writer.Edit();
    writer.FieldByName("City").SetAsString("Rome");
    writer.Post();
    ASSERT_TRUE(writer.FindKey({5}));
    writer.Delete();
    // Row 3 was not touched, but it must still come out right after changes to its neighbours.
    EXPECT_EQ(cityOf(3), "Oslo");
    EXPECT_EQ(cityOf(1), "Rome");
    EXPECT_EQ(cityOf(5), "none");

    {
        // Never committed, so leaving the block undoes the edit.
        TTableTransaction transaction(writer);
        ASSERT_TRUE(writer.FindKey({3}));
        writer.Edit();
        writer.FieldByName("City").SetAsString("Lima");
        writer.Post();
        // Both objects share the file's one connection, so the reader sees the edit before any
        // commit.
        EXPECT_EQ(cityOf(3), "Lima");
    }  // rolled back
    // Lima was read inside the transaction and must not survive it. A rollback adds nothing to the
    // count of changed rows, which is why TableFile::Changes reckons rollbacks in as well.
    EXPECT_EQ(cityOf(3), "Oslo");
}

// What a cursor keeps: nothing at the first lookup after a change of the
// file, everything gone at the next change, and no more rows than the bound
// (once full, what it has stays and nothing more is taken).
TEST(RowsKeptTest, KeepsFromTheSecondLookupOnForgetsAtAChangeAndStaysBounded) {
    using Key = std::vector<TValue>;
    // The number passed to Find and Keeps stands for the file's change count. Keep takes the key,
    // the value and how many rows the entry counts for against the bound.
    RowsKept<int> kept;
    EXPECT_EQ(kept.Find(Key{int64_t{1}}, 7), nullptr);
    EXPECT_FALSE(kept.Keeps(7)) << "the file has just changed";
    // The second lookup at count 7 opens the store for keeping; the first one merely noted the new
    // count.
    EXPECT_EQ(kept.Find(Key{int64_t{1}}, 7), nullptr);
    ASSERT_TRUE(kept.Keeps(7));
    EXPECT_FALSE(kept.Keeps(8)) << "read after another change";
    kept.Keep(Key{int64_t{1}}, 10, 1);
    ASSERT_NE(kept.Find(Key{int64_t{1}}, 7), nullptr);
    EXPECT_EQ(*kept.Find(Key{int64_t{1}}, 7), 10);
    EXPECT_EQ(kept.Find(Key{std::string("1")}, 7), nullptr) << "a text is not the number";
    // A lookup at count 8 drops what was kept at 7 and counts as the first lookup there.
    EXPECT_EQ(kept.Find(Key{int64_t{1}}, 8), nullptr);

    const size_t half = RowsKept<int>::kMostRows / 2;
    // Two lookups at the new count 9, since the first alone would not let anything be kept.
    kept.Find(Key{int64_t{0}}, 9);
    kept.Find(Key{int64_t{0}}, 9);
    // Two entries of half the bound each fill it exactly, and both are accepted.
    kept.Keep(Key{int64_t{1}}, 1, half);
    kept.Keep(Key{int64_t{2}}, 2, half);
    EXPECT_NE(kept.Find(Key{int64_t{1}}, 9), nullptr);
    // The change count is still 9, so being full is the reason here and not a change of the file.
    EXPECT_FALSE(kept.Keeps(9)) << "full";
    kept.Keep(Key{int64_t{3}}, 3, 0);   // one row more than the bound: not taken
    EXPECT_EQ(kept.Find(Key{int64_t{3}}, 9), nullptr);
    ASSERT_NE(kept.Find(Key{int64_t{1}}, 9), nullptr);
    ASSERT_NE(kept.Find(Key{int64_t{2}}, 9), nullptr);
    EXPECT_EQ(kept.Find(Key{int64_t{2}}, 10), nullptr) << "a change empties it";
    // The lookup just above was the first at count 10 and emptied the store; this second one lets
    // it keep rows again.
    kept.Find(Key{int64_t{3}}, 10);
    EXPECT_TRUE(kept.Keeps(10));
    kept.Keep(Key{int64_t{3}}, 3, 1);
    ASSERT_NE(kept.Find(Key{int64_t{3}}, 10), nullptr);
    // Forget empties the store even though the change count is still 10.
    kept.Forget();
    EXPECT_EQ(kept.Find(Key{int64_t{3}}, 10), nullptr);
}

TEST_F(CursorTest, StepsSeeRowsChangedAheadOfTheCursor) {
    TTable reader(nullptr), writer(nullptr);
    Use(reader, "PEOPLE.DB");
    Use(writer, "PEOPLE.DB");
    reader.First();
    reader.Next();   // on 2, with the rows after it read ahead
    ASSERT_TRUE(writer.FindKey({3}));
    writer.Delete();
    writer.Edit();   // now on 4
    writer.FieldByName("Name").SetAsString("Dora");
    writer.Post();
    // Rows 3 and 4 may have been read ahead before they changed: the deleted Cid must not appear,
    // and Dan must come under the new name.
    EXPECT_EQ(Rest(reader, "Name"), (Texts{"Bob", "Dora", "Eve"}));
    reader.First();
    writer.Append();
    writer.FieldByName("Id").SetAsInteger(0);
    writer.Post();
    // The reader is already on what was the first row, Ann, and must still look again to find the
    // row with Id 0.
    reader.First();   // a new first row
    EXPECT_EQ(reader.FieldByName("Id").AsInteger(), 0);
}

TEST_F(CursorTest, EmptyTableRemovesEveryRow) {
    TTable table(nullptr);
    table.SetDatabaseName(folder.Path());
    table.SetTableName("PEOPLE.DB");
    table.EmptyTable();   // closed, as the maintenance empties its logs
    table.Open();
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_TRUE(table.Eof() && table.Bof());
    table.Append();
    table.FieldByName("Id").SetAsInteger(1);
    table.Post();
    // This time the table is open: it stays open and shows itself empty without a Refresh.
    table.EmptyTable();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(table.RecordCount(), 0);
}

TEST_F(CursorTest, KeyViolationRaisesEngineErrorAndLeavesNoRow) {
    TTable table(nullptr);
    Use(table, "PEOPLE.DB");
    table.Insert();
    table.FieldByName("Id").SetAsInteger(2);
    table.FieldByName("Name").SetAsString("Dup");
    try {
        table.Post();
        FAIL() << "no key violation";
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.ErrorCode, DBIERR_KEYVIOL);
        EXPECT_NE(e.Message().find("PEOPLE.DB"), std::string::npos) << e.Message();
    }
    // The failed Post leaves the table in insert mode, so a caller can correct the row and post
    // again, or cancel it.
    EXPECT_EQ(table.State(), dsInsert);
    // The failed row is dropped, not posted again, when the next row starts.
    table.Insert();
    table.FieldByName("Id").SetAsInteger(6);
    table.Post();
    // Five rows and the new 6. The refused duplicate has not slipped in.
    EXPECT_EQ(table.RecordCount(), 6);
    ASSERT_TRUE(table.FindKey({2}));
    EXPECT_EQ(table.FieldByName("Name").AsString(), "Bob");
    // A key field left empty is refused as well.
    table.Insert();
    // Id was never assigned, so the key is null.
    EXPECT_THROW(table.Post(), EDBEngineError);
    table.Cancel();
    EXPECT_EQ(table.RecordCount(), 6);
}

TEST_F(CursorTest, MissingTableFieldOrIndexRaisesDatabaseErrorNamingIt) {
    TTable table(nullptr);
    table.SetDatabaseName(folder.Path());
    table.SetTableName("NOSUCH.DB");
    try {
        table.Open();
        FAIL() << "opened a missing table";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("NOSUCH.DB"), std::string::npos) << e.Message();
    }
    // A failed Open leaves the table closed, so the same object can be given another name and
    // opened.
    EXPECT_FALSE(table.Active());
    table.SetTableName("people.db");   // found whatever the letter case
    table.Open();
    try {
        table.FieldByName("Salary");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("Salary"), std::string::npos);
        // The table was opened as people.db, but the message gives the name as it stands in the
        // folder.
        EXPECT_NE(e.Message().find("PEOPLE.DB"), std::string::npos);
    }
    EXPECT_THROW(table.SetIndexName("NoIndex"), EDatabaseError);
    // The refused switch leaves the primary index in use.
    EXPECT_EQ(table.IndexName(), "");
}

TEST_F(CursorTest, DatabaseComponentNamesTheFolder) {
    TDatabase database(nullptr);
    database.SetDatabaseName("TESTDB");
    // The PATH parameter ties the name TESTDB to the folder. The table below then gives that name
    // where the other tests give the folder itself.
    database.Params().Add("PATH=" + folder.Path());
    database.Open();
    TTable table(nullptr);
    table.SetDatabaseName("TESTDB");
    table.SetTableName("PEOPLE.DB");
    table.Open();
    EXPECT_EQ(table.RecordCount(), 5);
}

}  // namespace
}  // namespace db::testing
