// Making table files: a new table starts empty whatever an earlier table of
// its name left beside it.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/db/tests/Fixture.h"

namespace db::testing {
namespace {

namespace fs = std::filesystem;

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The pending rows of a log table as a crash leaves them, in either of its
// two pending-rows files: a table made anew under the same name takes none of
// them.
TEST_F(DbTest, ATableMadeAnewTakesNoPendingRowsOfTheOldOne) {
    const std::string path = folder.Path() + "REQLOG.DB";
    std::string pending;
    {
        CreateTableFile(folder.Path(), LogDef({"RequestID"}));
        TTable table(nullptr);
        Use(table, "REQLOG.DB");
        for (int request = 1; request <= 5; ++request) AddLogRow(table, request, 0, "old");
        pending = FileBytes(path + "-pending");
        table.ReleaseFile();
    }
    ASSERT_FALSE(pending.empty());
    for (const char* side : {"-pending", "-pending2"}) {
        SCOPED_TRACE(side);
        fs::remove(path);
        std::ofstream(path + side, std::ios::binary) << pending;
        CreateTableFile(folder.Path(), LogDef({"RequestID"}));
        TTable table(nullptr);
        Use(table, "REQLOG.DB");
        EXPECT_EQ(table.RecordCount(), 0);
        table.ReleaseFile();
    }
}

}  // namespace
}  // namespace db::testing
