// The table checker on table files damaged on purpose: pages of an index or
// of the rows overwritten, a file cut short, a file that is no table.
#include "platform/tutility/TUtility.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/db/DBTables.h"
#include "platform/db/TableDef.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/tutility/UtilityDialog.h"
#include "platform/tutility/testing/Damage.h"
#include "platform/vcl/Forms.h"

namespace {

namespace fs = std::filesystem;
using tutility::TTUtility;

constexpr int kRows = 3000;
using tutilitytest::kPageSize;

// A log table of the server's kind: a key of two columns and a second index.
db::TTableDef LogTable(std::vector<std::string> key = {"RequestID", "Time"}) {
    return {"REQLOG.DB",
            {{"RequestID", "INTEGER", true}, {"Time", "TIMESTAMP", true}, {"UserName", "VARCHAR(64)"}},
            key,
            {{"TimeIndex", {"Time"}}},
            db::durLog};
}

std::string UserOf(int request) { return "user-" + std::to_string(request) + "-of-the-request-log"; }
rtl::TDateTime TimeOf(int request) { return rtl::EncodeDate(2027, 1, 1) + rtl::EncodeTime(0, request % 60, 0, 0); }

class TUtilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::Application();
        std::string pattern = (fs::temp_directory_path() / "tutility-XXXXXX").string();
        folder = std::string(mkdtemp(pattern.data())) + "/";
        fs::create_directories(folder + "emptydb");
        fs::create_directories(folder + "errordb");
        table = folder + "REQLOG.DB";
        reference = folder + "emptydb/REQLOG.DB";
        db::CreateTableFile(folder, LogTable());
        db::CreateTableFile(folder + "emptydb", LogTable());
        Post(1, kRows);
        utility.SettErrTableName(folder + "errordb/ErrInfo.DB");
        utility.SettKeyVTableName(folder + "errordb/KyVInfo.db");
        utility.SettProbTableName(folder + "errordb/ProbInfo.DB");
        utility.SettBkUpTableName(folder + "errordb/REQLOG.DB");
    }
    void TearDown() override { fs::remove_all(folder); }

    // Posts requests first..last through the data layer; `keepOpen` leaves
    // the table object open (its last rows still pending).
    void Post(int first, int last, db::TTable* keepOpen = nullptr) {
        db::TTable own(nullptr);
        db::TTable& t = keepOpen ? *keepOpen : own;
        t.SetDatabaseName(folder);
        t.SetTableName("REQLOG.DB");
        t.Open();
        for (int request = first; request <= last; ++request) {
            t.Append();
            t.FieldByName("RequestID").SetAsInteger(request);
            t.FieldByName("Time").SetAsDateTime(TimeOf(request));
            t.FieldByName("UserName").SetAsString(UserOf(request));
            t.Post();
        }
        if (!keepOpen) t.ReleaseFile();
    }

    // The rows as the data layer reads them, by request number; every row
    // read must be one that was posted.
    std::vector<int> Requests(const std::string& file = "REQLOG.DB") {
        db::TTable t(nullptr);
        t.SetDatabaseName(folder);
        t.SetTableName(file);
        t.Open();
        std::vector<int> requests;
        for (t.First(); !t.Eof(); t.Next()) {
            int request = t.FieldByName("RequestID").AsInteger();
            EXPECT_EQ(t.FieldByName("UserName").AsString(), UserOf(request));
            requests.push_back(request);
        }
        t.ReleaseFile();
        return requests;
    }

    // Rows of a result table of errordb/.
    int ResultRows(const std::string& file) {
        if (!db::TableFileExists(folder + "errordb", file)) return 0;
        db::TTable t(nullptr);
        t.SetDatabaseName(folder + "errordb");
        t.SetTableName(file);
        t.Open();
        int rows = t.RecordCount();
        t.ReleaseFile();
        return rows;
    }
    uint16_t VerifyTable() {
        utility.SetTableName(table);
        return utility.Verify();
    }

    std::string folder, table, reference;
    TTUtility utility{nullptr};
};

TEST_F(TUtilityTest, TheTableInformationDescribesTheFile) {
    utility.SetTableName(table);
    const tutility::TTableInfo& info = utility.TableInfo();
    EXPECT_EQ(info.NumFields, 3);
    EXPECT_EQ(info.RecordSize, 4 + 8 + 64);
    EXPECT_EQ(info.NumRecords, kRows);
    EXPECT_FALSE(info.Password);
    EXPECT_EQ(info.NumAuxPasswords, 0);
    EXPECT_TRUE(info.Valid);
    EXPECT_EQ(utility.Verify(), tutility::kLevelNoDamage);
    EXPECT_EQ(ResultRows("ErrInfo.DB"), 0);
}

// Each damage and the level it is found at; the reasons are in TUtility.h.
TEST_F(TUtilityTest, EachDamageIsFoundAtItsLevel) {
    struct Case {
        const char* damage;
        std::function<void()> make;
        uint16_t level;
    };
    const std::string sound = tutilitytest::FileBytes(table);
    const Case cases[] = {
        {"an index entry changed in place",
         [&] {
             // One key byte of a TimeIndex entry: the page stays whole, the entry no longer matches its row.
             std::string bytes = tutilitytest::FileBytes(table);
             int page = tutilitytest::TreePages(table, "TimeIndex", "leaf").front();
             size_t at = bytes.find("2027-01-01 00:", static_cast<size_t>(page - 1) * kPageSize);
             bytes[at + 3] = '8';
             tutilitytest::WriteFileBytes(table, bytes);
         },
         tutility::kLevelIndexContents},
        {"a page of the second index overwritten", [&] { tutilitytest::OverwritePage(table, tutilitytest::TreePages(table, "TimeIndex", "leaf")[1]); },
         tutility::kLevelIndexPages},
        {"a page of the key's index overwritten",
         [&] { tutilitytest::OverwritePage(table, tutilitytest::TreePages(table, "sqlite_autoindex_REQLOG_1", "leaf")[2]); }, tutility::kLevelIndexPages},
        {"a page of rows overwritten", [&] { tutilitytest::OverwritePage(table, tutilitytest::TreePages(table, "REQLOG", "leaf")[3]); },
         tutility::kLevelRowPages},
        {"the file cut in the middle of the rows",
         [&] { fs::resize_file(table, static_cast<uintmax_t>(tutilitytest::TreePages(table, "REQLOG", "leaf")[5]) * kPageSize); },
         tutility::kLevelRowPages},
        {"the file cut after its schema page", [&] { fs::resize_file(table, kPageSize); }, tutility::kLevelNotATable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        tutilitytest::WriteFileBytes(table, sound);
        c.make();
        EXPECT_EQ(VerifyTable(), c.level);
    }
    EXPECT_GE(ResultRows("ErrInfo.DB"), 6);
}

// A table that another program holds is in use, not damaged: naming it or
// verifying it raises the error and finds no level; a reference held so is
// said to be in use rather than corrupt.
TEST_F(TUtilityTest, ATableHeldElsewhereIsInUseAndNeverFoundDamaged) {
    for (const std::string& held : {table, reference}) {
        SCOPED_TRACE(held);
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open(held.c_str(), &holder), SQLITE_OK);
        sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE; COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        if (held == table) {
            EXPECT_THROW(utility.SetTableName(table), tutility::ETableInUse);
            EXPECT_THROW(utility.Verify(), tutility::ETableInUse);
        } else {
            try {
                utility.SetAltStructName(reference);
                ADD_FAILURE() << "the reference was read";
            } catch (const tutility::ETUtilityError& error) {
                EXPECT_NE(error.Message().find(reference + " is in use"), std::string::npos) << error.Message();
            }
        }
        sqlite3_close(holder);
    }
    EXPECT_EQ(ResultRows("ErrInfo.DB"), 0);
}

TEST_F(TUtilityTest, AFileThatIsNoTableCannotBeNamed) {
    tutilitytest::WriteFileBytes(table, std::string(3 * kPageSize, 'x'));
    try {
        utility.SetTableName(table);
        FAIL() << "named";
    } catch (const tutility::ETUtilityError& error) {
        EXPECT_EQ(error.Message(), "File is not a table (file is not a database): ");
    }
    EXPECT_THROW(utility.SetTableName(folder + "MISSING.DB"), tutility::ETUtilityError);
    // As a reference it reports the worst level, not an error.
    utility.SetAltStructName(table);
    EXPECT_EQ(utility.AltStructLevel(), tutility::kLevelNotATable);
    EXPECT_FALSE(utility.AltStructInfo().Valid);
}

TEST_F(TUtilityTest, ARebuildWithItsOwnStructureRepairsADamagedIndexAndKeepsEveryRow) {
    tutilitytest::OverwritePage(table, tutilitytest::TreePages(table, "TimeIndex", "leaf")[1]);
    const std::string damaged = tutilitytest::FileBytes(table);
    ASSERT_EQ(VerifyTable(), tutility::kLevelIndexPages);
    utility.Rebuild();
    EXPECT_EQ(utility.Verify(), tutility::kLevelNoDamage);
    std::vector<int> requests = Requests();
    ASSERT_EQ(requests.size(), static_cast<size_t>(kRows));
    for (int i = 0; i < kRows; ++i) EXPECT_EQ(requests[static_cast<size_t>(i)], i + 1);
    EXPECT_EQ(tutilitytest::FileBytes(folder + "errordb/REQLOG.DB"), damaged);
    EXPECT_FALSE(fs::exists(table + ".rebuild"));
    // The rebuilt file is a log table still, and its index is whole.
    db::TTable t(nullptr);
    t.SetDatabaseName(folder);
    t.SetTableName("REQLOG.DB");
    t.SetIndexName("TimeIndex");
    t.Open();
    t.First();
    EXPECT_EQ(t.FieldByName("Time").AsDateTime(), TimeOf(60));
    t.ReleaseFile();
}

TEST_F(TUtilityTest, ARebuildWithTheReferenceStructureSalvagesTheRowsOffTheDamagedPages) {
    tutilitytest::OverwritePage(table, tutilitytest::TreePages(table, "REQLOG", "leaf")[3]);
    ASSERT_EQ(VerifyTable(), tutility::kLevelRowPages);
    utility.SetAltStructName(reference);
    ASSERT_EQ(utility.AltStructLevel(), tutility::kLevelNoDamage);
    ASSERT_TRUE(utility.AltStructInfo().Valid);
    utility.RebuildWithAltStruct();
    EXPECT_EQ(utility.Verify(), tutility::kLevelNoDamage);
    std::vector<int> requests = Requests();
    // One page of rows is lost; the rows before and after it are all there.
    EXPECT_LT(requests.size(), static_cast<size_t>(kRows));
    EXPECT_GT(requests.size(), static_cast<size_t>(kRows) - 200);
    EXPECT_EQ(requests.front(), 1);
    EXPECT_EQ(requests.back(), kRows);
    size_t gaps = 0;
    for (size_t i = 1; i < requests.size(); ++i)
        if (requests[i] != requests[i - 1] + 1) ++gaps;
    EXPECT_EQ(gaps, 1u);
    EXPECT_GT(ResultRows("ErrInfo.DB"), 0);
}

// One page of rows overwritten, the first, one in the middle or the last (in
// rowid order): every row on the other pages comes back, and the table is at
// level 3 while any row can be read, at 4 when none can.
TEST_F(TUtilityTest, ARebuildSalvagesEveryRowOffTheSoundPagesWhicheverPageIsDamaged) {
    enum class Page { kFirst, kMiddle, kLast };
    struct Case {
        int rows;
        Page page;
    };
    const Case cases[] = {{1, Page::kFirst},   {100, Page::kFirst},  {100, Page::kMiddle}, {100, Page::kLast},
                          {3000, Page::kFirst}, {3000, Page::kMiddle}, {3000, Page::kLast}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, page " + std::to_string(static_cast<int>(c.page)));
        fs::remove(table);
        db::CreateTableFile(folder, LogTable());
        Post(1, c.rows);
        std::vector<std::vector<int64_t>> pages;   // the rowids of each leaf page, in rowid order
        for (int page : tutilitytest::TreePages(table, "REQLOG", "leaf"))
            pages.push_back(tutilitytest::RowIdsOnPage(table, page));
        std::sort(pages.begin(), pages.end());
        const size_t damaged = c.page == Page::kFirst ? 0 : c.page == Page::kLast ? pages.size() - 1 : pages.size() / 2;
        std::vector<int> readable;
        for (size_t i = 0; i < pages.size(); ++i)
            if (i != damaged)
                for (int64_t rowId : pages[i]) readable.push_back(static_cast<int>(rowId));   // rowid = request here
        std::sort(readable.begin(), readable.end());
        ASSERT_EQ(pages.size() > 1, c.rows > 1);
        for (int page : tutilitytest::TreePages(table, "REQLOG", "leaf"))
            if (tutilitytest::RowIdsOnPage(table, page) == pages[damaged]) tutilitytest::OverwritePage(table, page);

        EXPECT_EQ(VerifyTable(), readable.empty() ? tutility::kLevelNotATable : tutility::kLevelRowPages);
        utility.SetAltStructName(reference);
        utility.RebuildWithAltStruct();
        EXPECT_EQ(Requests(), readable);
    }
}

// The rebuilt table, the copy of the damaged one and the check's results hold
// the table's secrets: readable by their owner only, also over an earlier copy.
TEST_F(TUtilityTest, TheRebuiltTableAndWhatTheCheckKeepsAreReadableByTheirOwnerOnly) {
    const std::string backup = folder + "errordb/REQLOG.DB";
    std::ofstream(backup) << "an earlier copy";
    fs::permissions(backup, static_cast<fs::perms>(0644));
    tutilitytest::OverwritePage(table, tutilitytest::TreePages(table, "REQLOG", "leaf")[3]);
    ASSERT_EQ(VerifyTable(), tutility::kLevelRowPages);
    utility.SetAltStructName(reference);
    utility.RebuildWithAltStruct();
    for (const std::string& path : {table, backup, folder + "errordb/ErrInfo.DB"}) {
        ASSERT_TRUE(fs::exists(path)) << path;
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write)
            << path;
    }
}

TEST_F(TUtilityTest, RowsTheReferenceStructureRefusesAreListedAsKeyViolations) {
    // A reference keyed on the time alone: requests of the same minute collide.
    fs::remove(reference);
    db::CreateTableFile(folder + "emptydb", LogTable({"Time"}));
    tutilitytest::OverwritePage(table, tutilitytest::TreePages(table, "REQLOG", "leaf")[3]);
    utility.SetTableName(table);
    utility.SetAltStructName(reference);
    utility.RebuildWithAltStruct();
    const size_t kept = Requests().size();
    EXPECT_EQ(kept, 60u);
    EXPECT_GT(ResultRows("KyVInfo.db"), 2000);
}

TEST_F(TUtilityTest, PendingRowsOfTheDamagedTableGoIntoTheRebuiltOneOnce) {
    // A crash before the last batch committed: the file without the rows,
    // the rows in the pending-rows file.
    const std::string committed = tutilitytest::FileBytes(table);
    std::string pending;
    {
        db::TTable open(nullptr);
        Post(kRows + 1, kRows + 5, &open);
        pending = tutilitytest::FileBytes(table + "-pending");
        open.ReleaseFile();
    }
    ASSERT_FALSE(pending.empty());
    tutilitytest::WriteFileBytes(table, committed);
    tutilitytest::WriteFileBytes(table + "-pending", pending);
    tutilitytest::OverwritePage(table, tutilitytest::TreePages(table, "TimeIndex", "leaf")[1]);

    ASSERT_EQ(VerifyTable(), tutility::kLevelIndexPages);
    utility.Rebuild();
    EXPECT_FALSE(fs::exists(table + "-pending"));
    EXPECT_EQ(tutilitytest::FileBytes(folder + "errordb/REQLOG.DB-pending"), pending);
    std::vector<int> requests = Requests();
    ASSERT_EQ(requests.size(), static_cast<size_t>(kRows + 5));
    EXPECT_EQ(requests.back(), kRows + 5);
}

TEST_F(TUtilityTest, TheProgressWindowsShowWhileTheCheckerWorks) {
    tutility::TUtilityDialog verify(nullptr, "TUtility Verify");
    tutility::TUtilityDialog rebuild(nullptr, "TUtility Rebuild");
    utility.SetCBVerifyDialog(&verify);
    utility.SetCBRebuildDialog(&rebuild);
    std::vector<std::string> shown;
    verify.OnShow = [&](rtl::TObject*) { shown.push_back(verify.Caption() + " " + verify.TableLabel->Caption()); };
    rebuild.OnShow = [&](rtl::TObject*) { shown.push_back(rebuild.Caption() + " " + rebuild.TableLabel->Caption()); };
    tutilitytest::OverwritePage(table, tutilitytest::TreePages(table, "TimeIndex", "leaf")[1]);
    VerifyTable();
    EXPECT_FALSE(verify.Visible());
    EXPECT_EQ(verify.Percent(), 80);
    utility.Rebuild();
    EXPECT_FALSE(rebuild.Visible());
    EXPECT_EQ(shown, std::vector<std::string>({"TUtility Verify " + table, "TUtility Rebuild " + table}));
    // Without CBActive they stay hidden.
    shown.clear();
    utility.SetCBActive(false);
    VerifyTable();
    EXPECT_TRUE(shown.empty());
}

}  // namespace
