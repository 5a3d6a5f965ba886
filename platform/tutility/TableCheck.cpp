#include "platform/tutility/TableCheck.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/db/TableFile.h"

namespace tutility {

namespace {

using db::QuoteName;

std::string TextOf(const unsigned char* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// A statement that is finalized however its use ends.
class TStatement {
public:
    TStatement(sqlite3* db, const std::string& sql) : db_(db) {
        rc_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr);
    }
    ~TStatement() { sqlite3_finalize(statement_); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    // False once the rows are done or a step failed (see Failed).
    bool Step() {
        if (rc_ != SQLITE_OK && rc_ != SQLITE_ROW) return false;
        rc_ = sqlite3_step(statement_);
        return rc_ == SQLITE_ROW;
    }
    bool Failed() const { return rc_ != SQLITE_OK && rc_ != SQLITE_ROW && rc_ != SQLITE_DONE; }
    int Result() const { return rc_; }
    std::string Problem() const { return sqlite3_errmsg(db_); }
    void BindInt(int position, int64_t value) { sqlite3_bind_int64(statement_, position, value); }
    std::string Text(int column) const { return TextOf(sqlite3_column_text(statement_, column)); }
    int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
    sqlite3_value* Value(int column) const { return sqlite3_column_value(statement_, column); }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
    int rc_ = SQLITE_OK;
};

}  // namespace

TCheckedFile::TCheckedFile(const std::string& path) : path_(path) {
    if (access(path.c_str(), F_OK) != 0) throw ETUtilityError("Table does not exist: ");
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        throw ETUtilityError("Cannot open the table file (" + reason + "): ");
    }
    sqlite3_extended_result_codes(db_, 0);
    try {
        ReadStructure();
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

TCheckedFile::~TCheckedFile() { sqlite3_close(db_); }

void TCheckedFile::ReadStructure() {
    // Held as the program holds its tables, so that nothing else writes the
    // file while it is read. A writable schema is how SQLite reads a file cut
    // short: it takes the pages the file still has instead of refusing the
    // whole file. Nothing here writes the schema.
    sqlite3_exec(db_, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    {
        TStatement tables(db_, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!'");
        while (tables.Step()) {
            if (!structure_.TableName.empty()) throw ETUtilityError("File holds more than one table: ");
            structure_.TableName = tables.Text(0);
        }
        if (tables.Result() == SQLITE_BUSY || tables.Result() == SQLITE_LOCKED)
            throw ETableInUse("Table is in use: ");
        if (tables.Failed()) throw ETUtilityError("File is not a table (" + tables.Problem() + "): ");
        if (structure_.TableName.empty()) throw ETUtilityError("File holds no table: ");
    }
    const std::string table = QuoteName(structure_.TableName);
    {
        TStatement columns(db_, "PRAGMA table_info(" + table + ")");
        int keyColumns = 0;
        while (columns.Step()) {
            structure_.Columns.push_back({columns.Text(1), columns.Text(2), false});
            if (columns.Int(5) > 0) ++keyColumns;
        }
        if (columns.Failed() || structure_.Columns.empty())
            throw ETUtilityError("The table's columns cannot be read (" + columns.Problem() + "): ");
        // SQLite's rule: a key of one column declared exactly INTEGER is the rowid.
        TStatement key(db_, "PRAGMA table_info(" + table + ")");
        for (size_t i = 0; key.Step(); ++i)
            if (keyColumns == 1 && key.Int(5) == 1 && rtl::SameText(key.Text(2), "INTEGER"))
                structure_.Columns[i].RowIdAlias = true;
    }
    {
        TStatement statements(db_, "SELECT sql FROM sqlite_master WHERE tbl_name = " + table +
                                       " AND sql IS NOT NULL ORDER BY type <> 'table', rowid");
        while (statements.Step()) structure_.Statements.push_back(statements.Text(0));
        if (statements.Failed()) throw ETUtilityError("The table's schema cannot be read (" + statements.Problem() + "): ");
    }
    {
        TStatement indexes(db_, "PRAGMA index_list(" + table + ")");
        while (indexes.Step()) structure_.Indexes.push_back({indexes.Text(1), {}});
        for (auto& [name, columns] : structure_.Indexes) {
            TStatement info(db_, "PRAGMA index_info(" + QuoteName(name) + ")");
            while (info.Step()) columns.push_back(info.Text(2));
        }
    }
    TStatement version(db_, "PRAGMA user_version");
    if (version.Step()) structure_.UserVersion = static_cast<int>(version.Int(0));
}

bool TCheckedFile::CountRows(int64_t& count, std::string& problem) {
    TStatement rows(db_, "SELECT count(*) FROM " + QuoteName(structure_.TableName) + " NOT INDEXED");
    count = rows.Step() ? rows.Int(0) : 0;
    if (!rows.Failed()) return true;
    problem = rows.Problem();
    count = 0;
    return false;
}

std::vector<std::string> TCheckedFile::IntegrityProblems(int limit) {
    std::vector<std::string> problems;
    TStatement check(db_, "PRAGMA integrity_check(" + std::to_string(limit) + ")");
    while (check.Step()) {
        // One row may hold several lines; the first names the schema checked.
        std::string text = check.Text(0);
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line != "ok" && line.rfind("*** in database", 0) != 0) problems.push_back(line);
            start = end + 1;
        }
    }
    if (check.Failed()) problems.push_back("The integrity check stopped: " + check.Problem());
    return problems;
}

bool TCheckedFile::IndexReadable(const std::string& index, const std::vector<std::string>& columns,
                                 std::string& problem) {
    std::string list;
    for (const std::string& column : columns) list += (list.empty() ? "" : ", ") + QuoteName(column);
    if (list.empty()) return true;   // an index on expressions: the integrity check covers it
    // Only the index's own columns are read, so SQLite walks the index's b-tree alone.
    TStatement entries(db_, "SELECT " + list + " FROM " + QuoteName(structure_.TableName) + " INDEXED BY " + QuoteName(index));
    while (entries.Step()) {
    }
    if (!entries.Failed()) return true;
    problem = "Index " + index + " cannot be read: " + entries.Problem();
    return false;
}

bool TCheckedFile::Reachable(int64_t from, int64_t& next, bool& found) {
    TStatement seek(db_, "SELECT rowid FROM " + QuoteName(structure_.TableName) +
                             " NOT INDEXED WHERE rowid >= ?1 ORDER BY rowid LIMIT 1");
    seek.BindInt(1, from);
    found = seek.Step();
    if (found) next = seek.Int(0);
    return !seek.Failed();
}

namespace {

constexpr int64_t kFirstRowId = std::numeric_limits<int64_t>::min();
constexpr int64_t kLastRowId = std::numeric_limits<int64_t>::max();

// Distances between rowids are counted unsigned: the rowids span 2^64 - 1,
// more than a signed difference holds.
uint64_t Distance(int64_t from, int64_t to) { return static_cast<uint64_t>(to) - static_cast<uint64_t>(from); }
int64_t RowIdAt(int64_t from, uint64_t distance) { return static_cast<int64_t>(static_cast<uint64_t>(from) + distance); }

}  // namespace

// A seek that goes through a damaged page fails; one for a rowid past the
// damaged page's last row goes round it. So the first rowid to go on from is
// found by doubling the distance until a seek succeeds, then halving back to
// the lowest one that does.
bool TCheckedFile::FindReadableFrom(int64_t failed, int64_t& from) {
    const uint64_t room = Distance(failed, kLastRowId);
    uint64_t low = 0;   // a seek from here fails
    uint64_t high = 0;
    for (uint64_t distance = 1;; distance = distance > room / 2 ? room : distance * 2) {
        if (low == room) return false;
        high = std::min(distance, room);
        int64_t next = 0;
        bool found = false;
        if (Reachable(RowIdAt(failed, high), next, found)) break;
        low = high;
    }
    while (high - low > 1) {
        const uint64_t middle = low + (high - low) / 2;
        int64_t next = 0;
        bool found = false;
        if (Reachable(RowIdAt(failed, middle), next, found)) high = middle;
        else low = middle;
    }
    from = RowIdAt(failed, high);
    return true;
}

TSalvageResult TCheckedFile::Salvage(const std::function<void(int64_t rowId, const TRowValues& values)>& take) {
    std::string list = "rowid";
    for (const TColumnDecl& column : structure_.Columns) list += ", " + QuoteName(column.Name);
    const std::string sql = "SELECT " + list + " FROM " + QuoteName(structure_.TableName) +
                            " NOT INDEXED WHERE rowid >= ?1 ORDER BY rowid";
    TSalvageResult result;
    int64_t from = kFirstRowId;   // the rows still to read are those from this rowid on
    TRowValues values(structure_.Columns.size());
    for (;;) {
        TStatement rows(db_, sql);
        rows.BindInt(1, from);
        while (rows.Step()) {
            const int64_t rowId = rows.Int(0);
            for (size_t i = 0; i < values.size(); ++i) values[i] = rows.Value(static_cast<int>(i) + 1);
            take(rowId, values);
            ++result.Rows;
            if (rowId == kLastRowId) return result;
            from = rowId + 1;
        }
        if (!rows.Failed()) return result;
        if (!result.Damaged) result.FirstProblem = rows.Problem();
        result.Damaged = true;
        int64_t next = 0;
        bool found = false;
        if (Reachable(from, next, found)) {
            // The next row's cell is readable but not its values (an overflow
            // page of it is damaged): that one row is lost.
            if (!found || next == kLastRowId) return result;
            from = next + 1;
        } else if (!FindReadableFrom(from, from)) {
            return result;
        }
    }
}

}  // namespace tutility
