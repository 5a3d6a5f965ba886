#include "platform/tutility/TUtility.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/db/DBTables.h"
#include "platform/db/TableDef.h"
#include "platform/db/TableFile.h"
#include "platform/rtl/DateTime.h"
#include "platform/tutility/UtilityDialog.h"

namespace tutility {

namespace {

constexpr const char* kTableType = "SQLite table";
// Lines of SQLite's integrity check kept as findings.
constexpr int kMostProblems = 20;
// The files SQLite keeps beside a table file, and the data layer's pending
// rows of a log table: each belongs to the table as much as the file itself.
constexpr const char* kWal = "-wal";
constexpr const char* kPending = "-pending";
constexpr const char* kSecondPending = "-pending2";   // a log's rows go into its two pending-rows files in turn

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

uint16_t ColumnWidth(const TColumnDecl& column) {
    int size = 0;
    switch (db::FieldTypeOf(column.DeclaredType, size)) {
    case db::ftString: return static_cast<uint16_t>(size);
    case db::ftSmallint: return 2;
    case db::ftInteger: return 4;
    case db::ftFloat: return 8;
    case db::ftBoolean: return 1;
    case db::ftDate: return 4;
    case db::ftTime: return 4;
    case db::ftDateTime: return 8;
    case db::ftUnknown: break;
    }
    return 0;
}

TTableInfo InfoOf(TCheckedFile& file) {
    TTableInfo info;
    info.TableType = kTableType;
    const TFileStructure& structure = file.Structure();
    info.NumFields = static_cast<uint16_t>(structure.Columns.size());
    for (const TColumnDecl& column : structure.Columns) info.RecordSize += ColumnWidth(column);
    int64_t rows = 0;
    std::string problem;
    info.Valid = file.CountRows(rows, problem);
    info.NumRecords = static_cast<int32_t>(rows);
    return info;
}

// One row as text, its values joined by " | ", for the result tables.
std::string RowText(const TRowValues& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        const unsigned char* value = sqlite3_value_text(values[i]);
        text += (i ? " | " : "") + std::string(value ? reinterpret_cast<const char*>(value) : "");
    }
    return text;
}

// Each result table: its columns after Time and TableName.
db::TTableDef ResultTable(const std::string& path, std::vector<db::TColumnDef> columns) {
    columns.insert(columns.begin(), {{"Time", "TIMESTAMP", true}, {"TableName", "VARCHAR(255)"}});
    return {rtl::ExtractFileName(path), columns, {}, {}, db::durFull};
}

// Appends rows (the texts after Time and TableName) to a result table, made
// when missing.
void AppendResults(const db::TTableDef& def, const std::string& path, const std::string& tableName,
                   const std::vector<std::vector<std::string>>& rows) {
    if (rows.empty() || path.empty()) return;
    const std::string folder = rtl::ExtractFilePath(path);
    if (!db::TableFileExists(folder, def.FileName)) db::CreateTableFileAt(path, def);
    db::TTable table(nullptr);
    table.SetDatabaseName(folder);
    table.SetTableName(def.FileName);
    table.Open();
    const rtl::TDateTime now = rtl::Now();
    for (const std::vector<std::string>& row : rows) {
        table.Append();
        table.FieldByName("Time").SetAsDateTime(now);
        table.FieldByName("TableName").SetAsString(tableName);
        for (size_t i = 0; i < row.size(); ++i)
            if (!row[i].empty()) table.Fields(static_cast<int>(i) + 2).SetAsString(row[i]);
        table.Post();
    }
    table.ReleaseFile();
}

// The new file of a rebuild, made under a passing name beside the table.
class TNewTable {
public:
    TNewTable(const std::string& path, const TFileStructure& structure) : path_(path), structure_(structure) {
        std::filesystem::remove(path);
        std::filesystem::remove(path + kWal);
        // Made here, readable by its owner only, as every table file: it
        // takes the table's place, and SQLite gives its log the file's mode.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) close(fd);
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            Fail("making the new table");
        sqlite3_extended_result_codes(db_, 1);
        Execute("PRAGMA journal_mode = WAL");
        Execute("PRAGMA user_version = " + std::to_string(structure.UserVersion));
        Execute("BEGIN");
        for (const std::string& statement : structure.Statements) Execute(statement);
        PrepareInsert();
    }
    ~TNewTable() {
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }
    TNewTable(const TNewTable&) = delete;
    TNewTable& operator=(const TNewTable&) = delete;

    enum class Outcome { kWritten, kKeyViolation, kProblem };

    // `from[i]` is the source value of the new table's column i, or null.
    Outcome Insert(int64_t rowId, const std::vector<sqlite3_value*>& from, std::string& problem) {
        int position = 1;
        if (keepsRowId_) sqlite3_bind_int64(insert_, position++, rowId);
        for (sqlite3_value* value : from) {
            if (value) sqlite3_bind_value(insert_, position++, value);
            else sqlite3_bind_null(insert_, position++);
        }
        int rc = sqlite3_step(insert_);
        sqlite3_reset(insert_);
        sqlite3_clear_bindings(insert_);
        if (rc == SQLITE_DONE) return Outcome::kWritten;
        if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_ROWID)
            return Outcome::kKeyViolation;
        if ((rc & 0xff) == SQLITE_CONSTRAINT || (rc & 0xff) == SQLITE_MISMATCH) {
            problem = sqlite3_errmsg(db_);
            return Outcome::kProblem;
        }
        Fail("writing the rows into the new table");
    }

    void Commit() { Execute("COMMIT"); }

private:
    void PrepareInsert() {
        std::string names, marks;
        keepsRowId_ = true;
        for (const TColumnDecl& column : structure_.Columns) {
            names += ", " + db::QuoteName(column.Name);
            marks += ", ?";
            if (column.RowIdAlias) keepsRowId_ = false;
        }
        // Rows keep their rowids, so that a log table's pending rows go back
        // beside their rows and never twice.
        if (keepsRowId_) names = "rowid" + names, marks = "?" + marks;
        else names.erase(0, 2), marks.erase(0, 2);
        std::string sql = "INSERT INTO " + db::QuoteName(structure_.TableName) + " (" + names + ") VALUES (" + marks + ")";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &insert_, nullptr) != SQLITE_OK) Fail("preparing the rows' insert");
    }
    void Execute(const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail("making the new table");
    }
    [[noreturn]] void Fail(const std::string& what) {
        std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        throw ETUtilityError("Cannot rebuild the table (" + what + " " + path_ + ": " + reason + "): ");
    }

    std::string path_;
    const TFileStructure& structure_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    bool keepsRowId_ = true;
};

// For each column of `target`, the number of the source column of that name, or -1.
std::vector<int> ColumnMap(const TFileStructure& target, const TFileStructure& source) {
    std::vector<int> map;
    for (const TColumnDecl& column : target.Columns) {
        int found = -1;
        for (size_t i = 0; i < source.Columns.size() && found < 0; ++i)
            if (rtl::SameText(source.Columns[i].Name, column.Name)) found = static_cast<int>(i);
        map.push_back(found);
    }
    return map;
}

// The copy is readable by its owner only, as the table it copies.
void Copy(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (!error) fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, error);
    if (error) throw ETUtilityError("Cannot keep a copy of the table as " + to + " (" + error.message() + "): ");
}

}  // namespace

TTUtility::TTUtility(rtl::TComponent* owner) : rtl::TComponent(owner) {}

// Every operation reads the file through a connection of its own, so the
// table objects of the process that hold it let go of it meanwhile.
void TTUtility::SetTableName(const std::string& path) {
    tableName_ = path;
    tableInfo_ = {};
    verifiedLevel_ = kNotVerified;
    db::TFileHoldersClosed holdersClosed({path});
    TCheckedFile file(path);
    tableInfo_ = InfoOf(file);
}

void TTUtility::SetAltStructName(const std::string& path) {
    altStructName_ = path;
    altStructInfo_ = {};
    altStructLevel_ = kLevelNotATable;
    db::TFileHoldersClosed holdersClosed({path});
    try {
        TCheckedFile file(path);
        altStructInfo_ = InfoOf(file);
        std::vector<std::string> findings;
        altStructLevel_ = LevelOf(file, findings, nullptr);
    } catch (const ETableInUse&) {
        throw ETUtilityError("The reference table " + path + " is in use by another program, so it cannot serve for: ");
    } catch (const ETUtilityError&) {
        // No table at all: level 4, and information that is not valid.
    }
}

// A file that another program holds is not damaged: that is an error, not a level.
uint16_t TTUtility::Verify() {
    TUtilityDialog* dialog = Dialog(verifyDialog_);
    if (dialog) dialog->Start(tableName_);
    std::vector<std::string> findings;
    uint16_t level = kLevelNotATable;
    try {
        db::TFileHoldersClosed holdersClosed({tableName_});
        if (dialog) dialog->Progress("Reading the table's structure", 5);
        TCheckedFile file(tableName_);
        level = LevelOf(file, findings, dialog);
    } catch (const ETableInUse&) {
        if (dialog) dialog->Finish();
        throw;
    } catch (const ETUtilityError& error) {
        findings.push_back(error.Message() + tableName_);
    }
    if (dialog) dialog->Finish();
    verifiedLevel_ = level;
    std::vector<std::vector<std::string>> rows;
    for (const std::string& finding : findings) rows.push_back({std::to_string(level), finding});
    AppendResults(ResultTable(errTableName_, {{"Level", "SMALLINT"}, {"Problem", "VARCHAR(255)"}}), errTableName_,
                  tableName_, rows);
    return level;
}

// SQLite's integrity check first: "ok" is level 0. Otherwise the rows are read
// through the table's own b-tree (skipping what cannot be read, as a rebuild
// would): a failure there is level 3, or 4 when not one row can be reached.
// With every row readable, each index is read through its own b-tree: one
// that cannot be is level 2; when all can, what the check found lies in the
// indexes' contents or the free pages, level 1.
uint16_t TTUtility::LevelOf(TCheckedFile& file, std::vector<std::string>& findings, TUtilityDialog* dialog) {
    if (dialog) dialog->Progress("Checking every page of the file", 20);
    findings = file.IntegrityProblems(kMostProblems);
    if (findings.empty()) return kLevelNoDamage;
    if (dialog) dialog->Progress("Reading the rows", 50);
    TSalvageResult rows = file.Salvage([](int64_t, const TRowValues&) {});
    if (rows.Damaged) {
        findings.push_back("Rows cannot be read: " + rows.FirstProblem);
        return rows.Rows == 0 ? kLevelNotATable : kLevelRowPages;
    }
    if (dialog) dialog->Progress("Reading the indexes", 80);
    uint16_t level = kLevelIndexContents;
    for (const auto& [index, columns] : file.Structure().Indexes) {
        std::string problem;
        if (file.IndexReadable(index, columns, problem)) continue;
        findings.push_back(problem);
        level = kLevelIndexPages;
    }
    return level;
}

void TTUtility::Rebuild() {
    if (altStructAlways_ && !altStructName_.empty()) {
        RebuildWithAltStruct();
        return;
    }
    db::TFileHoldersClosed holdersClosed({tableName_});
    TFileStructure structure = TCheckedFile(tableName_).Structure();
    RebuildFrom(structure);
}

void TTUtility::RebuildWithAltStruct() {
    db::TFileHoldersClosed holdersClosed({tableName_, altStructName_});
    TFileStructure structure = TCheckedFile(altStructName_).Structure();
    RebuildFrom(structure);
}

void TTUtility::RebuildFrom(const TFileStructure& structure) {
    if (!alwaysRebuild_ && verifiedLevel_ == kLevelNoDamage) return;
    TUtilityDialog* dialog = Dialog(rebuildDialog_);
    if (dialog) dialog->Start(tableName_);
    std::vector<std::vector<std::string>> keyViolations, problems;
    try {
        if (dialog) dialog->Progress("Keeping a copy of the damaged table", 5);
        KeepBackup();
        if (dialog) dialog->Progress("Making the new table", 20);
        const std::string passing = tableName_ + ".rebuild";
        {
            TNewTable target(passing, structure);
            if (dialog) dialog->Progress("Moving the rows that can be read", 40);
            TCheckedFile source(tableName_);
            const std::vector<int> map = ColumnMap(structure, source.Structure());
            std::vector<sqlite3_value*> from(map.size());
            source.Salvage([&](int64_t rowId, const TRowValues& values) {
                for (size_t i = 0; i < map.size(); ++i)
                    from[i] = map[i] < 0 ? nullptr : values[static_cast<size_t>(map[i])];
                std::string problem;
                switch (target.Insert(rowId, from, problem)) {
                case TNewTable::Outcome::kWritten: break;
                case TNewTable::Outcome::kKeyViolation:
                    keyViolations.push_back({std::to_string(rowId), RowText(values)});
                    break;
                case TNewTable::Outcome::kProblem:
                    problems.push_back({std::to_string(rowId), RowText(values), problem});
                    break;
                }
            });
            target.Commit();
            // Shown while the old file is still held here: from its close to
            // the new file taking its place no message runs, so nothing of the
            // process opens the old file in between and writes to it there.
            if (dialog) dialog->Progress("Putting the new table in place", 90);
        }
        // The old file's log was read with its rows; it must not be applied
        // to the new file.
        std::filesystem::remove(tableName_ + kWal);
        if (std::rename(passing.c_str(), tableName_.c_str()) != 0)
            throw ETUtilityError("Cannot put the rebuilt table " + passing + " in place of ");
        PutBackPendingRows(problems);
    } catch (...) {
        if (dialog) dialog->Finish();
        throw;
    }
    if (dialog) dialog->Finish();
    AppendResults(ResultTable(keyVTableName_, {{"RowID", "INTEGER"}, {"RowValues", "VARCHAR(255)"}}), keyVTableName_,
                  tableName_, keyViolations);
    AppendResults(ResultTable(probTableName_,
                              {{"RowID", "INTEGER"}, {"RowValues", "VARCHAR(255)"}, {"Problem", "VARCHAR(255)"}}),
                  probTableName_, tableName_, problems);
}

// The damaged file as it stands, with its log and its pending rows; what an
// earlier copy left beside the backup goes first, so that it is never taken
// for a part of this one.
void TTUtility::KeepBackup() {
    if (bkUpTableName_.empty()) return;
    for (const char* part : {kWal, kPending, kSecondPending}) std::filesystem::remove(bkUpTableName_ + part);
    Copy(tableName_, bkUpTableName_);
    for (const char* part : {kWal, kPending, kSecondPending})
        if (Exists(tableName_ + part)) Copy(tableName_ + part, bkUpTableName_ + part);
}

// Opening the rebuilt table through the data layer puts a log table's pending
// rows into it, under their rowids, and removes the pending-rows file; what
// it could not put back is listed among the problems.
void TTUtility::PutBackPendingRows(std::vector<std::vector<std::string>>& problems) {
    if (!Exists(tableName_ + kPending) && !Exists(tableName_ + kSecondPending)) return;
    db::TTable table(nullptr);
    table.SetDatabaseName(rtl::ExtractFilePath(tableName_));
    table.SetTableName(rtl::ExtractFileName(tableName_));
    try {
        table.Open();
        for (const std::string& warning : table.TakeWarnings()) problems.push_back({"", "", warning});
    } catch (const db::EDatabaseError& error) {
        problems.push_back({"", "", error.Message()});
    }
    table.ReleaseFile();
}

}  // namespace tutility
