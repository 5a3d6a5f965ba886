#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "install/DbTree.h"
#include "install/Tables.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/DateTime.h"

namespace install {
namespace {

namespace fs = std::filesystem;

class DbTreeTest : public ::testing::Test {
protected:
    DbTreeTest() {
        std::string pattern = (fs::temp_directory_path() / "dbtree-XXXXXX").string();
        program_ = mkdtemp(pattern.data());
        program_ += "/";
    }
    ~DbTreeTest() override { fs::remove_all(program_); }

    void Open(db::TTable& table, const std::string& folder, const std::string& name) {
        table.SetDatabaseName(program_ + folder);
        table.SetTableName(name);
        table.Open();
    }

    // Posts request `id` to the request log of db/ through `table`, left open
    // (the row still pending).
    void PostRequest(db::TTable& table, int id) {
        Open(table, "db/", "REQLOG.DB");
        table.Append();
        table.FieldByName("RequestID").SetAsInteger(id);
        table.FieldByName("Time").SetAsDateTime(rtl::Now());
        table.Post();
    }

    std::string program_;
};

TEST_F(DbTreeTest, MakesEveryTableOfTheTreeEmptyButForItsFirstRows) {
    std::vector<std::string> made = MakeDbTree(program_);
    EXPECT_EQ(made.size(), 2 * WorkingTables().size() + LongTermLogTables().size());
    EXPECT_TRUE(fs::is_directory(program_ + "db/errordb"));
    const char* names[] = {"LOGONAME.DB", "NAS.DB",     "ATTDB.DB",   "ATTUSEDB.DB", "ATTGRP.DB",
                           "ATTGRPDT.DB", "ERRDEF.DB",  "userdtl.db", "ERRUSE2.DB",  "CHALLOG2.DB",
                           "RESPLOG.DB",  "REQLOG.DB",  "ACCLOG.DB",  "ATKLOG.DB",   "ALLATKLG.DB"};
    for (const char* name : names) {
        for (const char* folder : {"db/", "db/emptydb/"}) {
            SCOPED_TRACE(std::string(folder) + name);
            db::TTable table(nullptr);
            Open(table, folder, name);
            bool seeded = std::string(folder) == "db/" &&
                          (std::string(name) == "ERRDEF.DB" || std::string(name) == "ATTDB.DB");
            EXPECT_EQ(table.RecordCount() > 0, seeded);
        }
    }
    for (const db::TTableDef& def : LongTermLogTables()) {
        db::TTable table(nullptr);
        Open(table, "db/logdb/", def.FileName);
        EXPECT_EQ(table.RecordCount(), 0);
    }
}

TEST_F(DbTreeTest, NeverOverwritesAFileThatIsThere) {
    fs::create_directories(program_ + "db");
    db::CreateTableFile(program_ + "db", {"nas.db", {{"Mine", "VARCHAR(5)"}}, {}, {}});
    MakeDbTree(program_);
    {
        db::TTable nas(nullptr);
        Open(nas, "db/", "NAS.DB");
        EXPECT_NE(nas.FindField("Mine"), nullptr);   // the operator's own file, found case-blind
        db::TTable users(nullptr);
        Open(users, "db/", "LOGONAME.DB");
        users.Append();
        users.FieldByName("LOGONNAME").SetAsString("alice");
        users.Post();
    }
    fs::remove(program_ + "db/emptydb/NAS.DB");
    std::vector<std::string> made = MakeDbTree(program_);
    EXPECT_EQ(made, std::vector<std::string>{program_ + "db/emptydb/NAS.DB"});
    db::TTable users(nullptr);
    Open(users, "db/", "LOGONAME.DB");
    EXPECT_TRUE(users.FindKey({"alice"}));
    EXPECT_TRUE(MakeDbTree(program_).empty());
}

// The entries of the db/ tree whose mode is not 0700 for a folder, 0600 for a file.
std::vector<std::string> NotPrivate(const std::string& dbFolder) {
    std::vector<std::string> found;
    auto check = [&found](const fs::path& path, fs::perms perms) {
        if ((fs::symlink_status(path).permissions() & fs::perms::mask) != perms) found.push_back(path.string());
    };
    check(dbFolder, fs::perms::owner_all);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dbFolder)) {
        if (entry.is_symlink()) continue;
        check(entry.path(), entry.is_directory() ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    }
    return found;
}

// The tables hold secrets: a new tree, the files a log table keeps beside it
// while open, and a tree made before with the modes of everyone's files.
TEST_F(DbTreeTest, TheTreeIsReadableByItsOwnerOnlyAlsoATreeMadeBefore) {
    MakeDbTree(program_);
    const std::string dbFolder = program_ + "db";
    {
        db::TTable requests(nullptr);
        PostRequest(requests, 1);
        db::TTable users(nullptr);
        Open(users, "db/", "LOGONAME.DB");
        users.Append();
        users.FieldByName("LOGONNAME").SetAsString("alice");
        users.Post();
        ASSERT_TRUE(fs::exists(dbFolder + "/REQLOG.DB-pending"));
        ASSERT_TRUE(fs::exists(dbFolder + "/LOGONAME.DB-wal"));
        EXPECT_EQ(NotPrivate(dbFolder), std::vector<std::string>{});
    }
    const std::string outside = program_ + "outside.txt";
    std::ofstream(outside) << "not the tree's";
    const auto everyonesFolder = static_cast<fs::perms>(0755), everyonesFile = static_cast<fs::perms>(0644);
    fs::permissions(outside, everyonesFile);
    fs::create_symlink(outside, dbFolder + "/errordb/link.txt");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dbFolder))
        if (!entry.is_symlink()) fs::permissions(entry.path(), entry.is_directory() ? everyonesFolder : everyonesFile);
    fs::permissions(dbFolder, everyonesFolder);
    ASSERT_FALSE(NotPrivate(dbFolder).empty());
    EXPECT_TRUE(KeepDbTreePrivate(program_).empty());
    EXPECT_EQ(NotPrivate(dbFolder), std::vector<std::string>{});
    EXPECT_EQ(fs::status(outside).permissions() & fs::perms::others_read, fs::perms::others_read);
}

// A working table made anew in place of one that is gone starts empty: the
// rows the old one left pending, in either pending-rows file, are not its own.
TEST_F(DbTreeTest, ATableMadeAnewTakesNoPendingRowsTheOldOneLeft) {
    MakeDbTree(program_);
    const std::string requests = program_ + "db/REQLOG.DB";
    std::string pending;
    {
        db::TTable table(nullptr);
        PostRequest(table, 7);
        std::ifstream in(requests + "-pending", std::ios::binary);
        pending.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(pending.empty());
    for (const char* side : {"-pending", "-pending2"}) {
        SCOPED_TRACE(side);
        fs::remove(requests);
        std::ofstream(requests + side, std::ios::binary) << pending;
        MakeDbTree(program_);
        db::TTable table(nullptr);
        Open(table, "db/", "REQLOG.DB");
        EXPECT_EQ(table.RecordCount(), 0);
    }
}

TEST_F(DbTreeTest, AMissingProgramFolderIsNamed) {
    const std::string missing = program_ + "missing/";
    try {
        MakeDbTree(missing);
        FAIL() << "made a tree in a missing folder";
    } catch (const rtl::EInOutError& error) {
        EXPECT_EQ(error.Message(), "Cannot make folder " + missing + "db/: Path not found");
    }
}

TEST_F(DbTreeTest, ErrorTextsCoverEveryEngineCode) {
    MakeDbTree(program_);
    db::TTable texts(nullptr);
    Open(texts, "db/", "ERRDEF.DB");
    for (int code : {1001, 1004, 1005, 1006, 1007, 1008, 1011, 1012, 1013, 1018, 1020, 1021, 1032, 1034, 1035,
                     1036, 1038, 1039, 1040, 1041, 2001, 2002}) {
        SCOPED_TRACE(code);
        texts.SetKey();
        texts.FieldByName("ErrorID").SetAsInteger(code);
        ASSERT_TRUE(texts.GotoKey());
        EXPECT_FALSE(texts.FieldByName("ErrorStr").IsNull());
    }
    // 1024 stands for a code without a text, so it has none of its own.
    EXPECT_FALSE(texts.FindKey({1024}));
}

TEST_F(DbTreeTest, DictionaryTypesAttributesAsTheEngineReadsThem) {
    MakeDbTree(program_);
    db::TTable dictionary(nullptr);
    Open(dictionary, "db/", "ATTDB.DB");
    std::map<std::pair<std::string, int>, std::string> types;
    std::set<int> keys;
    for (dictionary.First(); !dictionary.Eof(); dictionary.Next()) {
        auto entry = std::make_pair(dictionary.FieldByName("ATTVendor").AsString(),
                                    dictionary.FieldByName("ATTEncoding").AsInteger());
        EXPECT_TRUE(types.emplace(entry, dictionary.FieldByName("ATTType").AsString()).second)
            << "two entries for " << entry.first << "/" << entry.second;
        EXPECT_TRUE(keys.insert(dictionary.FieldByName("ATTID").AsInteger()).second);
    }
    struct Case {
        const char* vendor;
        int number;
        const char* type;
    };
    for (Case c : {Case{"0", 1, "string"}, Case{"0", 2, "string"}, Case{"0", 4, "ipaddr"}, Case{"0", 6, "integer"},
                   Case{"0", 8, "ipaddr"}, Case{"0", 33, "string"}, Case{"0", 40, "integer"},
                   Case{"0", 55, "date"}, Case{"0", 79, "string"}, Case{"1609", 59, "string"},
                   Case{"1609", 60, "integer"}, Case{"1609", 63, "string"}, Case{"1609", 66, "integer"},
                   Case{"1609", 68, "string"}, Case{"1609", 79, "integer"}, Case{"1609", 81, "integer"}}) {
        SCOPED_TRACE(std::string(c.vendor) + "/" + std::to_string(c.number));
        auto found = types.find({c.vendor, c.number});
        ASSERT_NE(found, types.end());
        EXPECT_EQ(found->second, c.type);
    }
    for (int number : {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 70, 71, 73, 74, 75, 76, 77, 78, 79, 81})
        EXPECT_TRUE(types.count({"1609", number})) << number;
    for (int key : keys) EXPECT_LE(key, 65535);
}

TEST_F(DbTreeTest, NamedIndexesAndLinksOfTheWorkingTables) {
    MakeDbTree(program_);
    struct Case {
        const char* table;
        const char* indexName;
        const char* indexFields;
    };
    for (Case c : {Case{"NAS.DB", "IPNumIndex", ""}, Case{"ATKLOG.DB", "AttackIndex", ""},
                   Case{"ALLATKLG.DB", "TimeIndex", ""},
                   Case{"ALLATKLG.DB", "", "AttackID"}, Case{"ATTUSEDB.DB", "AttIndex", ""},
                   Case{"ATTUSEDB.DB", "OrderIndex", ""}, Case{"ATTUSEDB.DB", "", "LOGONNAME"},
                   Case{"ATTGRPDT.DB", "", "GroupID"}, Case{"userdtl.db", "GroupIndex", ""}}) {
        SCOPED_TRACE(std::string(c.table) + " " + c.indexName + c.indexFields);
        db::TTable table(nullptr);
        table.SetDatabaseName(program_ + "db/");
        table.SetTableName(c.table);
        if (*c.indexName) table.SetIndexName(c.indexName);
        else table.SetIndexFieldNames(c.indexFields);
        EXPECT_NO_THROW(table.Open());
    }
}

// Attack counting finds a source again by the last user name, the port and
// the address; the longest user name must come back unchanged.
TEST_F(DbTreeTest, AttackSourceIsFoundAgainByItsLongestUserName) {
    MakeDbTree(program_);
    db::TTable sources(nullptr);
    sources.SetDatabaseName(program_ + "db/");
    sources.SetTableName("ATKLOG.DB");
    sources.SetIndexName("AttackIndex");
    sources.Open();
    for (size_t length : {size_t{1}, size_t{64}, size_t{128}, size_t{255}}) {
        SCOPED_TRACE(length);
        std::string user(length, 'u');
        sources.Insert();
        sources.FieldByName("AttackID").SetAsInteger(static_cast<int>(length));
        sources.FieldByName("UserName").SetAsString(user);
        sources.FieldByName("Port").SetAsInteger(-1);
        sources.FieldByName("IPAddr").SetAsString("10.1.2.3");
        sources.Post();
        sources.SetKey();
        sources.FieldByName("UserName").SetAsString(user);
        sources.FieldByName("Port").SetAsInteger(-1);
        sources.FieldByName("IPAddr").SetAsString("10.1.2.3");
        ASSERT_TRUE(sources.GotoKey());
        EXPECT_EQ(sources.FieldByName("AttackID").AsInteger(), static_cast<int>(length));
    }
}

// The daily move of the short-term logs into the long-term ones must keep
// older long-term rows even when the request counter started over.
TEST_F(DbTreeTest, MovingTheLogsKeepsOlderLongTermRows) {
    MakeDbTree(program_);
    auto addRequest = [](db::TTable& log, int request, rtl::TDateTime when, const char* user) {
        log.Insert();
        log.FieldByName("Time").SetAsDateTime(when);
        log.FieldByName("Port").SetAsInteger(-1);
        log.FieldByName("IPAddr").SetAsString("10.1.2.3");
        log.FieldByName("UserName").SetAsString(user);
        log.FieldByName("RequestID").SetAsInteger(request);
        log.Post();
    };
    db::TTable shortTerm(nullptr), longTerm(nullptr);
    shortTerm.SetDatabaseName(program_ + "db");
    shortTerm.SetTableName("REQLOG.DB");
    longTerm.SetDatabaseName(program_ + "db/logdb");
    longTerm.SetTableName("REQLOG.DB");
    db::TBatchMove move(nullptr);
    move.SetMode(db::batAppendUpdate);
    move.SetSource(&shortTerm);
    move.SetDestination(&longTerm);

    shortTerm.Open();
    addRequest(shortTerm, 1, rtl::EncodeDate(2027, 1, 1), "monday");
    shortTerm.Close();
    move.Execute();
    shortTerm.EmptyTable();
    shortTerm.Open();
    addRequest(shortTerm, 1, rtl::EncodeDate(2027, 1, 2), "tuesday");
    shortTerm.Close();
    move.Execute();
    move.Execute();   // a repeated move changes nothing
    longTerm.Open();
    EXPECT_EQ(longTerm.RecordCount(), 2);
    std::set<std::string> users;
    for (longTerm.First(); !longTerm.Eof(); longTerm.Next()) users.insert(longTerm.FieldByName("UserName").AsString());
    EXPECT_EQ(users, (std::set<std::string>{"monday", "tuesday"}));
}

}  // namespace
}  // namespace install
