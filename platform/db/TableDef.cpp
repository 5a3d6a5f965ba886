/*
 * Creates table files, each a SQLite database with one table, named after the file without its
 * extension, and that table's indexes. DefinitionStatements checks the definition and builds all
 * the SQL before the disk is touched, so a wrong definition leaves no file behind.
 * CreateTableFileAt then makes the file, runs the statements in order and deletes the file again
 * if one of them fails.
 */
#include "platform/db/TableDef.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/db/DB.h"
#include "platform/db/TableFile.h"

namespace db {

std::string TableNameOf(const std::string& fileName) {
    // Cuts at the last dot: "a.b.db" gives "a.b", and a name without a dot is returned whole.
    size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

namespace {

bool HasColumn(const TTableDef& def, const std::string& name) {
    for (const TColumnDef& column : def.Columns)
        if (rtl::SameText(column.Name, name)) return true;
    return false;
}

std::string FieldList(const std::vector<std::string>& fields) {
    std::string list;
    for (const std::string& field : fields) list += (list.empty() ? "" : ", ") + QuoteName(field);
    return list;
}

// The statements that make the table of `def`, checked against the definition.
std::vector<std::string> DefinitionStatements(const TTableDef& def) {
    std::string table = TableNameOf(def.FileName);
    std::string columns;
    for (const TColumnDef& column : def.Columns) {
        int size = 0;
        TFieldType type = FieldTypeOf(column.Type, size);
        if (type == ftUnknown) throw EDatabaseError("Unknown type " + column.Type + " in " + def.FileName);
        columns += (columns.empty() ? "" : ", ") + QuoteName(column.Name) + " " + column.Type;
        if (column.Required) columns += " NOT NULL";
    }
    for (const std::string& key : def.PrimaryKey)
        if (!HasColumn(def, key)) throw EDatabaseError("Primary key field " + key + " missing in " + def.FileName);
    if (!def.PrimaryKey.empty()) columns += ", PRIMARY KEY (" + FieldList(def.PrimaryKey) + ")";

    std::vector<std::string> statements;
    // The journal mode and the user_version are both stored in the file, so they last beyond this
    // connection; the number tells a durLog table from the others.
    statements.push_back("PRAGMA journal_mode = WAL");
    statements.push_back(def.Durability == durLog ? "PRAGMA user_version = 1" : "PRAGMA user_version = 0");
    statements.push_back("CREATE TABLE " + QuoteName(table) + " (" + columns + ")");
    for (const TIndexDef& index : def.Indexes) {
        for (const std::string& field : index.Fields)
            if (!HasColumn(def, field))
                throw EDatabaseError("Index " + index.Name + " names missing field " + field + " in " + def.FileName);
        statements.push_back(std::string("CREATE ") + (index.Unique ? "UNIQUE " : "") + "INDEX " +
                             QuoteName(index.Name) + " ON " + QuoteName(table) + " (" + FieldList(index.Fields) + ")");
    }
    return statements;
}

}  // namespace

bool TableFileExists(const std::string& folder, const std::string& fileName) {
    try {
        // Locate reports a missing file by throwing, so its error is the answer no here.
        TableFile::Locate(folder, fileName);
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

void CreateTableFile(const std::string& folder, const TTableDef& def) {
    std::string path = rtl::IncludeTrailingPathDelimiter(folder) + def.FileName;
    if (TableFileExists(folder, def.FileName)) throw EDatabaseError("Table exists already: " + path);
    CreateTableFileAt(path, def);
}

void RemoveLeftPendingRows(const std::string& path) {
    // For T.db these are T.db-pending and T.db-pending2. The result of unlink is not looked at, as
    // usually neither exists.
    for (const char* pending : {"-pending", "-pending2"}) unlink((path + pending).c_str());
}

void CreateTableFileAt(const std::string& path, const TTableDef& def) {
    std::vector<std::string> statements = DefinitionStatements(def);
    // Made exclusively, so that a file that appeared meanwhile is never
    // overwritten, and readable by its owner only: tables hold secrets, and
    // SQLite gives the file's log the file's mode.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) throw EDatabaseError("Cannot create table " + path + ": " + std::strerror(errno));
    close(fd);
    // Done only after the exclusive open has succeeded, so a call refused because the table exists
    // does not remove that table's pending rows.
    RemoveLeftPendingRows(path);
    sqlite3* handle = nullptr;
    // SQLite takes the empty file just made for a new database.
    int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string failure;
    // The handle can be null when SQLite runs out of memory, and then only the code gives a text.
    if (rc != SQLITE_OK) failure = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    // The first failure, including one from opening, ends the loop.
    for (size_t i = 0; failure.empty() && i < statements.size(); ++i) {
        char* message = nullptr;
        if (sqlite3_exec(handle, statements[i].c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            failure = message ? message : "unknown error";
            sqlite3_free(message);
        }
    }
    // A handle has to be closed even after a failed open; closing null does nothing.
    sqlite3_close(handle);
    if (!failure.empty()) {
        // Without this, the half-made file would make every later attempt fail at the exclusive
        // open.
        rtl::DeleteFile(path);
        throw EDatabaseError("Cannot create table " + path + ": " + failure);
    }
}

}  // namespace db
