#include <sqlite3.h>

#include "platform/db/tests/Fixture.h"

namespace db::testing {
namespace {

class LinkTest : public DbTest {
protected:
    void SetUp() override {
        MakePeople({{1, "Ann", "Oslo", 30}, {2, "Bob", "Bern", 40}, {3, "Cid", "Oslo", 25}});
        MakePets({{3, "cat"}, {1, "dog"}, {3, "owl"}, {1, "eel"}, {9, "rat"}});
        Use(people, "PEOPLE.DB");
        source.SetDataSet(&people);
        pets.SetDatabaseName(folder.Path());
        pets.SetTableName("PETS.DB");
        pets.SetIndexFieldNames("Owner");
        pets.SetMasterSource(&source);
        pets.SetMasterFields("Id");
        pets.Open();
    }

    // A pet row written through a table object of its own.
    void AddPet(int64_t owner, const std::string& pet) {
        TTable writer(nullptr);
        Use(writer, "PETS.DB");
        writer.Insert();
        writer.FieldByName("Owner").SetAsInteger(owner);
        writer.FieldByName("Pet").SetAsString(pet);
        writer.Post();
    }

    TTable people{nullptr};
    TDataSource source{nullptr};
    TTable pets{nullptr};
};

TEST_F(LinkTest, DetailFollowsTheMasterRowAndCountsOnlyItsRows) {
    EXPECT_EQ(Rest(pets, "Pet"), (Texts{"dog", "eel"}));   // in the order they were written
    EXPECT_EQ(pets.RecordCount(), 2);
    people.Next();   // Bob has no pets
    EXPECT_TRUE(pets.Eof() && pets.Bof());
    EXPECT_EQ(pets.RecordCount(), 0);
    people.Next();
    EXPECT_EQ(Rest(pets, "Pet"), (Texts{"cat", "owl"}));
    ASSERT_TRUE(people.FindKey({1}));
    EXPECT_EQ(pets.FieldByName("Pet").AsString(), "dog");
}

// A detail reads its row once it is used after its master moved, however
// often the master moved: what it then shows, edits and deletes is the last
// master row's first detail row.
TEST_F(LinkTest, DetailUsedAfterManyMasterMovesActsOnTheLastMasterRowsRows) {
    for (int round = 0; round < 3; ++round) {
        people.First();
        people.Next();
        people.Next();   // Cid
    }
    pets.Edit();
    pets.FieldByName("Pet").SetAsString("cow");
    pets.Post();
    people.Prior();
    people.Prior();   // Ann
    people.Next();    // Bob: no pets
    EXPECT_TRUE(pets.IsEmpty());
    people.Prior();   // Ann
    pets.Delete();
    EXPECT_EQ(pets.FieldByName("Pet").AsString(), "eel");
    pets.SetMasterSource(nullptr);
    EXPECT_EQ(All(pets, "Pet"), (Texts{"eel", "cow", "owl", "rat"}));
}

// A master row visited again finds its detail rows as they are now: the
// rows read at the last visit serve only while nothing changed in the file,
// through this table object or another.
TEST_F(LinkTest, DetailRowsOfAMasterVisitedAgainShowChangesMadeMeanwhile) {
    const auto petsOf = [this](int64_t id) {
        EXPECT_TRUE(people.FindKey({id}));
        return Rest(pets, "Pet");
    };
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(petsOf(1), (Texts{"dog", "eel"}));
        EXPECT_EQ(petsOf(2), Texts{});
        EXPECT_EQ(petsOf(3), (Texts{"cat", "owl"}));
    }
    AddPet(2, "yak");
    EXPECT_EQ(petsOf(2), Texts{"yak"});
    EXPECT_EQ(petsOf(1), (Texts{"dog", "eel"}));
    petsOf(3);
    pets.First();
    pets.Edit();
    pets.FieldByName("Pet").SetAsString("cow");
    pets.Post();
    EXPECT_EQ(petsOf(1), (Texts{"dog", "eel"}));
    EXPECT_EQ(petsOf(3), (Texts{"cow", "owl"}));
    TTable emptier(nullptr);
    Use(emptier, "PETS.DB");
    emptier.EmptyTable();
    EXPECT_EQ(petsOf(1), Texts{});
}

TEST_F(LinkTest, MasterWithoutRowLeavesTheDetailEmpty) {
    people.SetRange({5}, {6});
    EXPECT_TRUE(people.IsEmpty());
    EXPECT_TRUE(pets.IsEmpty());
    people.CancelRange();
    people.Close();
    EXPECT_EQ(pets.RecordCount(), 0);
    people.Open();
    EXPECT_EQ(pets.RecordCount(), 2);
    pets.SetMasterSource(nullptr);
    EXPECT_EQ(pets.RecordCount(), 5);
}

TEST_F(LinkTest, DetailInsertTakesTheMasterValues) {
    people.Last();   // Cid
    pets.Insert();
    pets.FieldByName("Pet").SetAsString("bat");
    pets.Post();
    EXPECT_EQ(pets.FieldByName("Owner").AsInteger(), 3);
    EXPECT_EQ(All(pets, "Pet"), (Texts{"cat", "owl", "bat"}));
}

TEST_F(LinkTest, DetailOfADetailFollowsThroughBothLinks) {
    // Pets of each pet's owner again, linked from a field of another name.
    TDataSource petSource(nullptr);
    petSource.SetDataSet(&pets);
    TTable owners(nullptr);
    owners.SetDatabaseName(folder.Path());
    owners.SetTableName("PEOPLE.DB");
    owners.SetMasterSource(&petSource);
    owners.SetMasterFields("Owner");
    owners.Open();
    EXPECT_EQ(owners.FieldByName("Name").AsString(), "Ann");
    people.Last();
    EXPECT_EQ(pets.FieldByName("Pet").AsString(), "cat");
    EXPECT_EQ(owners.FieldByName("Name").AsString(), "Cid");
    people.Prior();
    EXPECT_TRUE(owners.IsEmpty());
}

// A master row with the same link values as the one before leaves the same
// rows: the detail stands on the first of them again, also after it stepped
// past its end, and rows added meanwhile are there.
TEST_F(LinkTest, MasterMovingToTheSameLinkValuesPutsTheDetailOnItsFirstRow) {
    TTable neighbours(nullptr);
    neighbours.SetDatabaseName(folder.Path());
    neighbours.SetTableName("PEOPLE.DB");
    neighbours.SetIndexName("CityIndex");
    neighbours.SetMasterSource(&source);
    neighbours.SetMasterFields("City");
    neighbours.Open();
    EXPECT_EQ(Rest(neighbours, "Name"), (Texts{"Ann", "Cid"}));   // Ann's city
    ASSERT_TRUE(people.FindKey({3}));                              // Cid, of the same city
    EXPECT_EQ(Rest(neighbours, "Name"), (Texts{"Ann", "Cid"}));
    ASSERT_TRUE(people.FindKey({2}));                              // Bob, alone in his city
    EXPECT_EQ(Rest(neighbours, "Name"), (Texts{"Bob"}));
    ASSERT_TRUE(people.FindKey({2}));
    EXPECT_EQ(Rest(neighbours, "Name"), (Texts{"Bob"}));
    neighbours.First();
    EXPECT_EQ(Rest(neighbours, "Name"), (Texts{"Bob"}));

    EXPECT_TRUE(pets.IsEmpty());   // Bob has no pets
    AddPet(2, "emu");
    ASSERT_TRUE(people.FindKey({2}));
    EXPECT_EQ(Rest(pets, "Pet"), (Texts{"emu"}));
}

TEST_F(LinkTest, DestroyingTheSourceFirstUnlinksTheDetail) {
    auto master = std::make_unique<TDataSource>(nullptr);
    master->SetDataSet(&people);
    TTable detail(nullptr);
    detail.SetDatabaseName(folder.Path());
    detail.SetTableName("PETS.DB");
    detail.SetIndexName("OwnerIndex");
    detail.SetMasterSource(master.get());
    detail.SetMasterFields("Id");
    detail.Open();
    EXPECT_EQ(detail.RecordCount(), 2);
    master.reset();
    EXPECT_EQ(detail.MasterSource(), nullptr);
    EXPECT_EQ(detail.RecordCount(), 5);
}

// Steps over an index whose keys repeat and hold NULLs must visit every row
// once, in the order the storage engine gives for the same index.
TEST_F(DbTest, StepsOnRepeatingAndNullKeysVisitEveryRowInOrder) {
    std::vector<Person> people;
    const char* cities[] = {"B", nullptr, "A", "B", nullptr, "C", "A", "B"};
    for (int i = 0; i < 8; ++i) people.push_back({i + 1, "p", cities[i], i});
    MakePeople(people);
    TTable table(nullptr);
    Use(table, "PEOPLE.DB", "CityIndex");
    Texts forward = All(table, "Id");
    EXPECT_EQ(forward, (Texts{"2", "5", "3", "7", "1", "4", "8", "6"}));
    Texts backward;
    table.Last();
    while (!table.Bof()) {
        backward.push_back(table.FieldByName("Id").AsString());
        table.Prior();
    }
    EXPECT_EQ(backward, Texts(forward.rbegin(), forward.rend()));
    EXPECT_TRUE(table.FindKey({TValue{}}));   // NULL key
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 2);
}

TEST_F(DbTest, TextsAreStoredAndFoundUnchanged) {
    CreateTableFile(folder.Path(), {"WORDS.DB", {{"Word", "VARCHAR(20)", true}, {"N", "INTEGER"}}, {"Word"}, {}});
    const std::string texts[] = {"0123", "1e5", "00", "O'Brien", "a;b", "x\" OR 1=1 --", "DROP TABLE WORDS;",
                                 "Select * From", " lead", "trail "};
    TTable table(nullptr);
    Use(table, "WORDS.DB");
    for (const std::string& text : texts) {
        table.Append();
        table.FieldByName("Word").SetAsString(text);
        table.Post();
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(table.FindKey({text}));
        EXPECT_EQ(table.FieldByName("Word").AsString(), text);
    }
    EXPECT_EQ(table.RecordCount(), 10);
    // The process holds a file it uses exclusively: the table lets it go first.
    table.Close();
    table.SetTableName("");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((folder.Path() + "WORDS.DB").c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(raw, "SELECT count(*) FROM WORDS WHERE typeof(Word) = 'text'", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 10);
    sqlite3_finalize(statement);
    sqlite3_close(raw);
}

TEST_F(DbTest, TextsAreCutToTheirWidthButSearchKeysAreNot) {
    CreateTableFile(folder.Path(), {"WORDS.DB", {{"Word", "VARCHAR(5)", true}}, {"Word"}, {}});
    TTable table(nullptr);
    Use(table, "WORDS.DB");
    table.Append();
    table.FieldByName("Word").SetAsString("abcdefgh");
    table.Post();
    EXPECT_EQ(table.FieldByName("Word").AsString(), "abcde");
    EXPECT_TRUE(table.FindKey({"abcde"}));
    EXPECT_FALSE(table.FindKey({"abcdefgh"}));   // a longer name is another name
}

TEST_F(DbTest, FieldsConvertBetweenTypes) {
    CreateTableFile(folder.Path(), {"VALS.DB",
                                    {{"Id", "INTEGER", true},
                                     {"Small", "SMALLINT"},
                                     {"Real", "NUMERIC"},
                                     {"Flag", "BOOLEAN"},
                                     {"Day", "DATE"},
                                     {"At", "TIME"},
                                     {"Stamp", "TIMESTAMP"},
                                     {"Text", "VARCHAR(20)"}},
                                    {"Id"},
                                    {}});
    TTable table(nullptr);
    Use(table, "VALS.DB");
    rtl::TDateTime moment = rtl::EncodeDate(2027, 1, 1) + rtl::EncodeTime(14, 10, 5, 250);
    table.Append();
    table.FieldByName("Id").SetAsString("7");
    table.FieldByName("Small").SetAsInteger(-1645);
    table.FieldByName("Real").SetAsFloat(2.5);
    table.FieldByName("Flag").SetAsBoolean(true);
    table.FieldByName("Day").SetAsDateTime(moment);
    table.FieldByName("At").SetAsDateTime(moment);
    table.FieldByName("Stamp").SetAsDateTime(moment);
    table.FieldByName("Text").SetAsString("4294967295");
    EXPECT_THROW(table.FieldByName("Small").SetAsInteger(40000), EDatabaseError);
    EXPECT_THROW(table.FieldByName("Small").SetAsString("12x"), rtl::EConvertError);
    table.Post();
    table.First();
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 7);
    EXPECT_EQ(table.FieldByName("Small").AsString(), "-1645");
    EXPECT_DOUBLE_EQ(table.FieldByName("Real").AsFloat(), 2.5);
    EXPECT_TRUE(table.FieldByName("Flag").AsBoolean());
    EXPECT_EQ(table.FieldByName("Flag").AsString(), "True");
    EXPECT_DOUBLE_EQ(table.FieldByName("Day").AsDateTime(), rtl::EncodeDate(2027, 1, 1));
    EXPECT_NEAR(table.FieldByName("At").AsDateTime(), rtl::EncodeTime(14, 10, 5, 250), 1e-9);
    EXPECT_NEAR(table.FieldByName("Stamp").AsDateTime(), moment, 1e-9);
    EXPECT_EQ(table.FieldByName("Day").AsString(), "1/1/27");   // the system's short date format
    EXPECT_EQ(table.FieldByName("Text").AsInteger(), -1);       // an unsigned 32-bit text keeps its bits
    table.Edit();
    table.FieldByName("Text").SetAsString("twelve");
    EXPECT_THROW(table.FieldByName("Text").AsInteger(), rtl::EConvertError);
    table.FieldByName("Text").SetAsString("");
    EXPECT_TRUE(table.FieldByName("Text").IsNull());
    table.FieldByName("Real").Clear();
    EXPECT_TRUE(table.FieldByName("Real").IsNull());
    EXPECT_EQ(table.FieldByName("Real").AsInteger(), 0);
    table.Cancel();
}

}  // namespace
}  // namespace db::testing
