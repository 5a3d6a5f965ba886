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

}  // namespace
}  // namespace db::testing
