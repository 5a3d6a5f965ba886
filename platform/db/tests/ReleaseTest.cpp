#include <sqlite3.h>

#include "platform/db/tests/Fixture.h"

namespace db::testing {
namespace {

// Whether another connection can write to the file, which the program's
// exclusive hold forbids while it holds it.
bool OthersCanWrite(const std::string& path) {
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    sqlite3_busy_timeout(raw, 0);
    bool written = sqlite3_exec(raw, "UPDATE PETS SET Pet = Pet", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(raw);
    return written;
}

TEST_F(DbTest, AReleasedFileIsHeldUntilTheLastTableOnItLetsGoAndOpensAgainAfterwards) {
    MakePets({{1, "cat"}});
    TTable first(nullptr), second(nullptr);
    Use(first, "PETS.DB");
    Use(second, "PETS.DB");
    first.Append();
    first.FieldByName("Owner").SetAsInteger(2);
    first.FieldByName("Pet").SetAsString("dog");
    first.Post();
    const std::string path = folder.Path() + "PETS.DB";
    first.ReleaseFile();
    EXPECT_FALSE(first.Active());
    EXPECT_FALSE(OthersCanWrite(path));
    second.ReleaseFile();
    EXPECT_TRUE(OthersCanWrite(path));
    EXPECT_FALSE(std::filesystem::exists(path + "-pending") || std::filesystem::exists(path + "-pending2"));
    first.Open();
    EXPECT_EQ(All(first, "Pet"), (std::vector<std::string>{"cat", "dog"}));
}

// The file's holders let go of it while it is worked on as a file, by
// another connection here: they come back on their place and see what was
// done. Those that were closed, the working one, and the holders of other
// files are left as they are.
TEST_F(DbTest, EveryHolderOfAFileLetsGoOfItWhileItIsWorkedOnAndComesBackOnItsPlace) {
    MakePeople({{1, "Ann", "Oslo", 30}, {2, "Bob", "Rome", 40}, {3, "Cid", "Oslo", 50}, {4, "Dan", "Bonn", 60}});
    MakePets({{1, "cat"}});
    const std::string people = folder.Path() + "PEOPLE.DB";
    TTable ranged(nullptr), closed(nullptr), working(nullptr), pets(nullptr);
    auto gone = std::make_unique<TTable>(nullptr);
    Use(ranged, "PEOPLE.DB");
    ranged.SetRange({int64_t{2}}, {int64_t{3}});
    ranged.Last();
    Use(closed, "PEOPLE.DB");
    closed.Close();
    Use(*gone, "PEOPLE.DB");
    Use(pets, "PETS.DB");
    TQuery query(nullptr);
    query.SetDatabaseName(folder.Path());
    query.SQL().SetText("SELECT Name FROM PEOPLE WHERE Age > 35");
    query.Open();
    {
        TFileHoldersClosed holdersClosed({people});
        EXPECT_FALSE(ranged.Active() || gone->Active() || query.Active());
        EXPECT_TRUE(pets.Active());
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(people.c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, "UPDATE PEOPLE SET Name = 'Cy' WHERE Id = 3", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
        gone.reset();
    }
    ASSERT_TRUE(ranged.Active());
    EXPECT_EQ(ranged.FieldByName("Name").AsString(), "Cy");
    EXPECT_EQ(All(ranged, "Name"), (Texts{"Bob", "Cy"}));
    EXPECT_FALSE(closed.Active());
    ASSERT_TRUE(query.Active());
    Texts names;
    for (query.First(); !query.Eof(); query.Next()) names.push_back(query.FieldByName("Name").AsString());
    EXPECT_EQ(names, (Texts{"Bob", "Cy", "Dan"}));
    // The one that does the work keeps the file, shared with those it works for.
    Use(working, "PEOPLE.DB");
    {
        TFileHoldersClosed holdersClosed({people}, {&working});
        EXPECT_TRUE(working.Active());
        EXPECT_FALSE(ranged.Active());
    }
    EXPECT_TRUE(ranged.Active());
}

}  // namespace
}  // namespace db::testing
