/*
 * Builds the table tree of a program folder and narrows the modes of a tree that exists.
 * MakeDbTree makes the folders, parent first, then walks the lists of table definitions and skips
 * each table whose file is there, so a run that failed halfway can be repeated. Tables with first
 * rows are filled under a passing name and linked into place; the others are created directly.
 * KeepDbTreePrivate works apart from this and collects its failures as texts, so one stubborn file
 * does not stop the rest.
 */
#include "install/DbTree.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "install/Tables.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/Files.h"

namespace install {

namespace {

namespace fs = std::filesystem;

// The same bits in two forms, for mkdir and for fs::permissions. The umask can take bits away from
// mkdir's mode but not add any.
constexpr mode_t kFolderMode = 0700;
constexpr fs::perms kFolderPerms = fs::perms::owner_all;
constexpr fs::perms kFilePerms = fs::perms::owner_read | fs::perms::owner_write;

// A folder that exists already counts as made. mkdir makes one level, so the program folder itself
// must be there.
void MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), kFolderMode) == 0 || errno == EEXIST) return;
    try {
        rtl::RaiseOpenError(errno, path);
    } catch (rtl::EInOutError& error) {
        // The error is caught by reference and changed in place, so the plain throw passes on the
        // same object with the folder named in its text.
        error.SetMessage("Cannot make folder " + path + ": " + error.Message());
        throw;
    }
}

// Writes the first rows of a table that was just made.
void Seed(const std::string& folder, const std::string& fileName, const db::TTableDef& def) {
    db::TTable table(nullptr);
    table.SetDatabaseName(folder);
    table.SetTableName(fileName);
    // The choice goes by the name in the definition, since fileName is the passing one, such as
    // "ERRDEF.DB.new". A table that matches neither name stays empty.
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
    // Clears what an interrupted run may have left. Usually there is nothing, so the result is not
    // looked at.
    unlink(passingPath.c_str());
    db::CreateTableFileAt(passingPath, def);
    try {
        Seed(folder, passingName, def);
    } catch (...) {
        unlink(passingPath.c_str());
        throw;
    }
    // link fails when the name is taken, where rename would silently replace the table that has
    // it.
    int linked = link(passingPath.c_str(), path.c_str());
    // Kept at once, because the unlink below may overwrite errno. That unlink drops just the
    // passing name; after a successful link the data lives on under its own.
    int error = errno;
    unlink(passingPath.c_str());
    if (linked != 0) throw db::EDatabaseError("Cannot create table " + path + ": " + std::strerror(error));
    db::RemoveLeftPendingRows(path);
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

std::vector<std::string> KeepDbTreePrivate(const std::string& programFolder) {
    // No slash at the end: with one, the status call would look through a link named db instead of
    // at the link itself.
    const fs::path dbFolder = fs::path(rtl::IncludeTrailingPathDelimiter(programFolder) + "db");
    std::vector<std::string> problems;
    auto keepPrivate = [&problems](const fs::path& path, fs::perms perms) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(path, error);
        // The mask covers the set-ID and sticky bits too, so a file of mode 04600 is also brought
        // to 0600.
        if (error || (status.permissions() & fs::perms::mask) == perms) return;
        fs::permissions(path, perms, fs::perm_options::replace, error);
        if (error) problems.push_back("Cannot make " + path.string() + " readable by its owner only: " + error.message());
    };
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(dbFolder, error))) return problems;
    // The folder comes before its contents, since the owner needs read and search rights to walk
    // it. The loop keeps the same order: a subfolder gets its mode before increment steps into it.
    keepPrivate(dbFolder, kFolderPerms);
    for (fs::recursive_directory_iterator entry(dbFolder, error), end; !error && entry != end; entry.increment(error)) {
        const fs::file_status status = entry->symlink_status(error);
        if (error) break;
        if (fs::is_directory(status)) keepPrivate(entry->path(), kFolderPerms);
        else if (fs::is_regular_file(status)) keepPrivate(entry->path(), kFilePerms);
    }
    // A read error ends the walk, but the problems gathered before it are still returned.
    if (error) problems.push_back("Cannot read the folder " + dbFolder.string() + ": " + error.message());
    return problems;
}

}  // namespace install
