#include "install/DbTree.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "install/Tables.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/Files.h"

namespace install {

namespace {

void MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return;
    try {
        rtl::RaiseOpenError(errno, path);
    } catch (rtl::EInOutError& error) {
        error.SetMessage("Cannot make folder " + path + ": " + error.Message());
        throw;
    }
}

// Writes the first rows of a table that was just made.
void Seed(const std::string& folder, const std::string& fileName, const db::TTableDef& def) {
    db::TTable table(nullptr);
    table.SetDatabaseName(folder);
    table.SetTableName(fileName);
    if (rtl::SameText(def.FileName, "ERRDEF.DB")) {
        table.Open();
        for (const TErrorText& text : ErrorTexts()) {
            table.Append();
            table.FieldByName("ErrorID").SetAsInteger(text.ErrorID);
            table.FieldByName("ErrorStr").SetAsString(text.ErrorStr);
            table.Post();
        }
    } else if (rtl::SameText(def.FileName, "ATTDB.DB")) {
        table.Open();
        for (const TAttributeRow& row : AttributeDictionary()) {
            table.Append();
            table.FieldByName("ATTID").SetAsInteger(row.ATTID);
            table.FieldByName("ATTName").SetAsString(row.ATTName);
            table.FieldByName("ATTEncoding").SetAsInteger(row.ATTEncoding);
            table.FieldByName("ATTVendor").SetAsString(row.ATTVendor);
            table.FieldByName("ATTType").SetAsString(row.ATTType);
            table.Post();
        }
    }
}

// Makes and fills the table under a passing name, then gives it its own name
// only if that is still free: a half-filled table never takes a table's place.
void MakeSeededTable(const std::string& folder, const db::TTableDef& def) {
    std::string passingName = def.FileName + ".new";
    std::string passingPath = folder + passingName;
    std::string path = folder + def.FileName;
    unlink(passingPath.c_str());
    db::CreateTableFileAt(passingPath, def);
    try {
        Seed(folder, passingName, def);
    } catch (...) {
        unlink(passingPath.c_str());
        throw;
    }
    int linked = link(passingPath.c_str(), path.c_str());
    int error = errno;
    unlink(passingPath.c_str());
    if (linked != 0) throw db::EDatabaseError("Cannot create table " + path + ": " + std::strerror(error));
}

// Makes the tables of `defs` that `folder` lacks; `seed` writes first rows.
void MakeTables(const std::string& folder, const std::vector<db::TTableDef>& defs, bool seed,
                std::vector<std::string>& made) {
    for (const db::TTableDef& def : defs) {
        if (db::TableFileExists(folder, def.FileName)) continue;
        if (seed) MakeSeededTable(folder, def);
        else db::CreateTableFile(folder, def);
        made.push_back(folder + def.FileName);
    }
}

}  // namespace

std::vector<std::string> MakeDbTree(const std::string& programFolder) {
    std::string dbFolder = rtl::IncludeTrailingPathDelimiter(programFolder) + "db/";
    std::vector<std::string> made;
    MakeFolder(dbFolder);
    MakeFolder(dbFolder + "emptydb/");
    MakeFolder(dbFolder + "errordb/");
    MakeFolder(dbFolder + "logdb/");
    MakeTables(dbFolder, WorkingTables(), true, made);
    MakeTables(dbFolder + "emptydb/", WorkingTables(), false, made);
    MakeTables(dbFolder + "logdb/", LongTermLogTables(), false, made);
    return made;
}

}  // namespace install
