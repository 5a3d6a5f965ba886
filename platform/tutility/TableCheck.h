// One table file as the checker reads it: with a connection of its own, on
// SQLite's own checks, so that a damaged file is looked at page by page
// rather than trusted as the data layer trusts a sound one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

struct sqlite3;
struct sqlite3_value;

namespace tutility {

// A failure of the checker. Its message is written to be followed by the
// table's path ("File is not a table: " + path).
class ETUtilityError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// The file is held by another connection (another program, or a table
// object of this one that was not closed).
class ETableInUse : public ETUtilityError {
public:
    using ETUtilityError::ETUtilityError;
};

struct TColumnDecl {
    std::string Name;
    std::string DeclaredType;
    bool RowIdAlias = false;   // the one INTEGER PRIMARY KEY column, which is the rowid itself
};

// What a table file says of itself in its schema page.
struct TFileStructure {
    std::string TableName;
    std::vector<TColumnDecl> Columns;
    // CREATE TABLE first, then the named indexes' CREATE INDEX.
    std::vector<std::string> Statements;
    // Every index with its columns, the primary key's own index among them.
    std::vector<std::pair<std::string, std::vector<std::string>>> Indexes;
    int UserVersion = 0;
};

// What reading every row found.
struct TSalvageResult {
    int64_t Rows = 0;           // rows read whole
    bool Damaged = false;       // some rows could not be read
    std::string FirstProblem;   // the first read that failed
};

// The values of one row, as SQLite holds them while the row is handed over.
using TRowValues = std::vector<sqlite3_value*>;

class TCheckedFile {
public:
    // Opens the file at `path` and reads its structure. Raises ETUtilityError
    // when it does not exist, is held by another connection, is no SQLite
    // file, or does not hold exactly one table.
    explicit TCheckedFile(const std::string& path);
    ~TCheckedFile();
    TCheckedFile(const TCheckedFile&) = delete;
    TCheckedFile& operator=(const TCheckedFile&) = delete;

    const TFileStructure& Structure() const { return structure_; }

    // The rows of the table's own b-tree; false (with the reason) when a page
    // of it cannot be read.
    bool CountRows(int64_t& count, std::string& problem);
    // SQLite's integrity check of every b-tree and page of the file: the
    // problems it lists, at most `limit`; none for a sound file.
    std::vector<std::string> IntegrityProblems(int limit);
    // Reads every entry of one index through its own b-tree.
    bool IndexReadable(const std::string& index, const std::vector<std::string>& columns, std::string& problem);
    // Hands every row that can be read, with its rowid and its values in the
    // order of Structure().Columns, to `take`, in rowid order. Where a page
    // cannot be read, it finds the next row that can and goes on from there.
    TSalvageResult Salvage(const std::function<void(int64_t rowId, const TRowValues& values)>& take);

private:
    void ReadStructure();
    // True when a seek for the first row from rowid `from` on reads without
    // error; `found` tells whether there is one, and `next` is its rowid.
    bool Reachable(int64_t from, int64_t& next, bool& found);
    // The lowest rowid after `failed` from which a seek reads without error
    // (the first row on a page that can be read, when it has one); false
    // when no later part of the table can be reached.
    bool FindReadableFrom(int64_t failed, int64_t& from);

    std::string path_;
    sqlite3* db_ = nullptr;
    TFileStructure structure_;
};

}  // namespace tutility
