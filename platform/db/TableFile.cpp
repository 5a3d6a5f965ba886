#include "platform/db/TableFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <algorithm>
#include <cctype>

namespace db {

namespace {

// Files opened in this process, by their absolute path.
// Never destroyed: a table object that lives until the program exits (a
// static one) still finds the list when it closes its file.
std::map<std::string, std::weak_ptr<TableFile>>& OpenFiles() {
    static auto* files = new std::map<std::string, std::weak_ptr<TableFile>>;
    return *files;
}

std::string AbsolutePath(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return path;
    return resolved;
}

std::string UpperText(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// How long a writer waits for another process's lock before it reports the
// table as locked.
constexpr int BusyTimeoutMs = 5000;
// The file's user_version that marks a log table (see TDurability).
constexpr int LogTableVersion = 1;
// Rows of a log file committed together. A commit writes whole pages, so one
// per row costs far more than the row itself.
constexpr int BatchRows = 64;

// The pending rows of a file live in a mapping of its pending-rows file: the
// number of the open batch, then its rows. A row is [payload length][checksum]
// [payload], the payload the batch's number, the rowid, the number of values
// and each value as a tag and its bytes. The rows end at the first one that
// fails its length or checksum or belongs to another batch.
constexpr size_t PendingAreaSize = 1 << 20;
enum ValueTag : uint8_t { tagNull, tagInteger, tagReal, tagText };

void PutBytes(std::string& out, const void* bytes, size_t count) {
    out.append(static_cast<const char*>(bytes), count);
}

template <class T>
void Put(std::string& out, T value) {
    PutBytes(out, &value, sizeof value);
}

template <class T>
bool Take(const char*& at, const char* end, T& value) {
    if (static_cast<size_t>(end - at) < sizeof value) return false;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return true;
}

uint32_t Checksum(const char* bytes, size_t count) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < count; ++i) hash = (hash ^ static_cast<uint8_t>(bytes[i])) * 16777619u;
    return hash;
}

// Reads one pending row of batch `batch`; false at the end of the batch's rows.
bool TakeRow(const char*& at, const char* end, uint64_t batch, int64_t& rowId, std::vector<TValue>& values) {
    uint32_t length = 0, checksum = 0;
    if (!Take(at, end, length) || !Take(at, end, checksum)) return false;
    if (length == 0 || static_cast<size_t>(end - at) < length || Checksum(at, length) != checksum) return false;
    const char* payload = at;
    const char* payloadEnd = at + length;
    at = payloadEnd;
    uint64_t rowBatch = 0;
    uint16_t count = 0;
    if (!Take(payload, payloadEnd, rowBatch) || rowBatch != batch) return false;
    if (!Take(payload, payloadEnd, rowId) || !Take(payload, payloadEnd, count)) return false;
    values.assign(count, TValue{});
    for (TValue& value : values) {
        uint8_t tag = tagNull;
        if (!Take(payload, payloadEnd, tag)) return false;
        if (tag == tagInteger) {
            int64_t number = 0;
            if (!Take(payload, payloadEnd, number)) return false;
            value = number;
        } else if (tag == tagReal) {
            double number = 0;
            if (!Take(payload, payloadEnd, number)) return false;
            value = number;
        } else if (tag == tagText) {
            uint32_t size = 0;
            if (!Take(payload, payloadEnd, size) || static_cast<size_t>(payloadEnd - payload) < size) return false;
            value = std::string(payload, size);
            payload += size;
        }
    }
    return true;
}

}  // namespace

std::string QuoteName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

TFieldType FieldTypeOf(const std::string& declaredType, int& size) {
    std::string type = UpperText(declaredType);
    size = 0;
    if (type.find("CHAR") != std::string::npos || type.find("TEXT") != std::string::npos) {
        size = 255;
        size_t open = type.find('(');
        if (open != std::string::npos) size = std::atoi(type.c_str() + open + 1);
        if (size <= 0) size = 255;
        return ftString;
    }
    if (type.find("SMALLINT") != std::string::npos) return ftSmallint;
    if (type.find("BOOL") != std::string::npos) return ftBoolean;
    if (type.find("TIMESTAMP") != std::string::npos || type.find("DATETIME") != std::string::npos)
        return ftDateTime;
    if (type.find("DATE") != std::string::npos) return ftDate;
    if (type.find("TIME") != std::string::npos) return ftTime;
    if (type.find("INT") != std::string::npos) return ftInteger;
    if (type.find("NUMERIC") != std::string::npos || type.find("REAL") != std::string::npos ||
        type.find("FLOA") != std::string::npos || type.find("DOUB") != std::string::npos ||
        type.find("DEC") != std::string::npos)
        return ftFloat;
    return ftUnknown;
}

// ---- StatementUse

StatementUse::StatementUse(sqlite3_stmt* statement, TableFile& file) : statement_(statement), file_(file) {
    if (file_.EndsBatch(statement_)) file_.CommitBatch();
}

StatementUse::~StatementUse() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

void StatementUse::Bind(int position, const TValue& value) {
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) {
        rc = sqlite3_bind_null(statement_, position);
    } else if (const auto* i = std::get_if<int64_t>(&value)) {
        rc = sqlite3_bind_int64(statement_, position, *i);
    } else if (const auto* d = std::get_if<double>(&value)) {
        rc = sqlite3_bind_double(statement_, position, *d);
    } else {
        const std::string& s = std::get<std::string>(value);
        rc = sqlite3_bind_text(statement_, position, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) file_.Fail(rc, "binding a value");
}

bool StatementUse::Step() {
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(statement_);
    file_.RecoverBatch();
    file_.Fail(rc, "");
}

TValue StatementUse::Column(int index) const {
    switch (sqlite3_column_type(statement_, index)) {
    case SQLITE_NULL:
        return std::monostate{};
    case SQLITE_INTEGER:
        return int64_t{sqlite3_column_int64(statement_, index)};
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement_, index);
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
        int length = sqlite3_column_bytes(statement_, index);
        return std::string(text ? text : "", static_cast<size_t>(length));
    }
    }
}

// ---- TableFile

std::string TableFile::Locate(const std::string& folder, const std::string& fileName) {
    std::string dir = folder.empty() ? "./" : rtl::IncludeTrailingPathDelimiter(folder);
    if (DIR* handle = opendir(dir.c_str())) {
        std::string found;
        while (dirent* entry = readdir(handle)) {
            if (rtl::SameText(entry->d_name, fileName)) {
                found = entry->d_name;
                if (found == fileName) break;   // an exact match wins over a case-blind one
            }
        }
        closedir(handle);
        if (!found.empty()) return dir + found;
    }
    throw EDatabaseError("Table does not exist: " + dir + fileName);
}

std::shared_ptr<TableFile> TableFile::Open(const std::string& path) {
    std::string key = AbsolutePath(path);
    auto& files = OpenFiles();
    auto known = files.find(key);
    if (known != files.end()) {
        if (auto file = known->second.lock()) return file;
    }
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(key.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string reason = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
        sqlite3_close(handle);
        throw EDatabaseError("Cannot open table " + path + ": " + reason);
    }
    std::shared_ptr<TableFile> file(new TableFile(key, handle));
    file->ReadDefinition();
    file->ReplayPendingRows();
    files[key] = file;
    return file;
}

TableFile::TableFile(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {
    fileName_ = rtl::ExtractFileName(path_);
    sqlite3_busy_timeout(db_, BusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
}

TableFile::~TableFile() {
    try {
        CommitBatch();
        // Nothing is pending after the last commit: the pending-rows file goes.
        if (pending_ != nullptr) unlink(pendingPath_.c_str());
    } catch (const EDatabaseError&) {
        // The rows stay pending, to be put into the table at the next open.
    }
    if (pending_ != nullptr) munmap(pending_, PendingAreaSize);
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
    auto& files = OpenFiles();
    auto known = files.find(path_);
    if (known != files.end() && known->second.expired()) files.erase(known);
}

void TableFile::ReadDefinition() {
    // The program is the only process that uses its tables while it runs, and
    // every table object of a file shares this connection: the file's locks are
    // taken once and kept, instead of a lock and an unlock call per statement.
    // Set before the first read, so that the log index stays in this process's
    // memory and no shared-memory file is made.
    Execute("PRAGMA locking_mode = EXCLUSIVE");
    // Reading the schema also tells a file that is not a table file.
    {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db_,
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!'",
            -1, &raw, nullptr);
        if (rc != SQLITE_OK) throw EDatabaseError("Not a table file: " + path_ + ": " + sqlite3_errmsg(db_));
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            if (!tableName_.empty()) throw EDatabaseError("More than one table in " + path_);
            tableName_ = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        }
        if (rc != SQLITE_DONE) throw EDatabaseError("Not a table file: " + path_ + ": " + sqlite3_errmsg(db_));
        if (tableName_.empty()) throw EDatabaseError("No table in " + path_);
    }
    quotedTable_ = QuoteName(tableName_);

    int version = 0;
    {
        StatementUse use(Statement("PRAGMA user_version"), *this);
        if (use.Step()) version = static_cast<int>(use.ColumnInt(0));
    }
    Execute("PRAGMA journal_mode = WAL");
    Execute(version == LogTableVersion ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL");
    batches_ = version == LogTableVersion;
    pendingPath_ = path_ + "-pending";
    // Reads through a memory map: a seek in a large table then costs page
    // lookups in memory instead of a read call per page.
    Execute("PRAGMA mmap_size = 268435456");

    std::vector<std::pair<int, int>> keyOrder;   // (position in key, column)
    {
        StatementUse use(Statement("PRAGMA table_info(" + quotedTable_ + ")"), *this);
        while (use.Step()) {
            ColumnInfo column;
            column.Name = reinterpret_cast<const char*>(sqlite3_column_text(use.Handle(), 1));
            const unsigned char* type = sqlite3_column_text(use.Handle(), 2);
            column.Type = FieldTypeOf(type ? reinterpret_cast<const char*>(type) : "", column.Size);
            column.Required = use.ColumnInt(3) != 0;
            int keyPosition = static_cast<int>(use.ColumnInt(5));
            if (keyPosition > 0) keyOrder.emplace_back(keyPosition, static_cast<int>(columns_.size()));
            columns_.push_back(column);
        }
    }
    IndexInfo primary;
    primary.Unique = !keyOrder.empty();
    std::sort(keyOrder.begin(), keyOrder.end());
    for (auto& [position, column] : keyOrder) primary.Columns.push_back(column);
    indexes_.push_back(primary);
    ReadIndexes();
}

void TableFile::ReadIndexes() {
    std::vector<std::pair<std::string, bool>> named;
    {
        StatementUse use(Statement("PRAGMA index_list(" + quotedTable_ + ")"), *this);
        while (use.Step()) {
            std::string origin = reinterpret_cast<const char*>(sqlite3_column_text(use.Handle(), 3));
            if (origin != "c") continue;   // the primary key's own index is the primary index
            named.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(use.Handle(), 1)),
                               use.ColumnInt(2) != 0);
        }
    }
    for (auto& [name, unique] : named) {
        IndexInfo index;
        index.Name = name;
        index.Unique = unique;
        StatementUse use(Statement("PRAGMA index_info(" + QuoteName(name) + ")"), *this);
        while (use.Step()) index.Columns.push_back(static_cast<int>(use.ColumnInt(1)));
        indexes_.push_back(index);
    }
}

int TableFile::ColumnNumber(const std::string& name) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (rtl::SameText(columns_[i].Name, name)) return static_cast<int>(i);
    return -1;
}

sqlite3_stmt* TableFile::Statement(const std::string& sql) {
    auto known = statements_.find(sql);
    if (known != statements_.end()) return known->second;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) Fail(rc, "preparing a statement");
    statements_.emplace(sql, statement);
    return statement;
}

void TableFile::Execute(const std::string& sql) {
    CommitBatch();
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw EDBEngineError(DBIERR_ENGINE, text + " in table " + fileName_);
    }
}

bool TableFile::MapPendingRows(bool create) {
    if (pending_ != nullptr) return true;
    int fd = open(pendingPath_.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
    if (fd < 0) return false;
    // The blocks are reserved now: a full disk must fail here, not when a row
    // is written into the mapping.
    void* area = MAP_FAILED;
    if (posix_fallocate(fd, 0, PendingAreaSize) == 0)
        area = mmap(nullptr, PendingAreaSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (area == MAP_FAILED) return false;
    pending_ = static_cast<char*>(area);
    std::memcpy(&batchNumber_, pending_, sizeof batchNumber_);
    return true;
}

void TableFile::OpenBatch(sqlite3_stmt* insert) {
    if (batchOpen_ && insert == batchInsert_) return;
    CommitBatch();
    // Without a place for pending rows, each row is committed on its own.
    if (!MapPendingRows(true)) return;
    int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(rc, "starting a batch");
    batchOpen_ = true;
    batchInsert_ = insert;
    batchRows_ = 0;
    pendingUsed_ = sizeof batchNumber_;
}

void TableFile::KeepBatchedRow(int64_t rowId, const std::vector<TValue>& values) {
    if (!batchOpen_) return;
    record_.assign(2 * sizeof(uint32_t), '\0');
    Put(record_, batchNumber_);
    Put(record_, rowId);
    Put(record_, static_cast<uint16_t>(values.size()));
    for (const TValue& value : values) {
        if (const auto* i = std::get_if<int64_t>(&value)) {
            Put(record_, tagInteger);
            Put(record_, *i);
        } else if (const auto* d = std::get_if<double>(&value)) {
            Put(record_, tagReal);
            Put(record_, *d);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            Put(record_, tagText);
            Put(record_, static_cast<uint32_t>(text->size()));
            PutBytes(record_, text->data(), text->size());
        } else {
            Put(record_, tagNull);
        }
    }
    const uint32_t length = static_cast<uint32_t>(record_.size() - 2 * sizeof(uint32_t));
    const uint32_t checksum = Checksum(record_.data() + 2 * sizeof(uint32_t), length);
    std::memcpy(record_.data(), &length, sizeof length);
    std::memcpy(record_.data() + sizeof length, &checksum, sizeof checksum);
    // A row that does not fit among the pending rows is made safe by committing now.
    if (pendingUsed_ + record_.size() > PendingAreaSize) {
        CommitBatch();
        return;
    }
    std::memcpy(pending_ + pendingUsed_, record_.data(), record_.size());
    pendingUsed_ += record_.size();
    if (++batchRows_ >= BatchRows) CommitBatch();
}

void TableFile::CommitBatch() {
    if (!batchOpen_) return;
    batchOpen_ = false;
    batchInsert_ = nullptr;
    batchRows_ = 0;
    int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        ReplayPendingRows();
        return;
    }
    VoidPendingRows();
}

void TableFile::VoidPendingRows() {
    // Rows carry their batch's number: a new number leaves every kept row out.
    ++batchNumber_;
    std::memcpy(pending_, &batchNumber_, sizeof batchNumber_);
}

void TableFile::RecoverBatch() {
    if (!batchOpen_ || !sqlite3_get_autocommit(db_)) return;
    batchOpen_ = false;
    batchInsert_ = nullptr;
    batchRows_ = 0;
    try {
        ReplayPendingRows();
    } catch (const EDatabaseError&) {
        // They stay pending for the next open.
    }
}

// Puts the pending rows into the table, each under its own rowid; a row that
// is there already (its batch committed just before a crash) is skipped.
void TableFile::ReplayPendingRows() {
    if (!batches_ || !MapPendingRows(false)) return;
    std::string names = "rowid", marks = "?";
    for (const ColumnInfo& column : columns_) {
        names += ", " + QuoteName(column.Name);
        marks += ", ?";
    }
    sqlite3_stmt* insert = Statement("INSERT OR IGNORE INTO " + quotedTable_ + " (" + names + ") VALUES (" + marks + ")");
    int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(rc, "putting pending rows into the table");
    try {
        const char* at = pending_ + sizeof batchNumber_;
        const char* end = pending_ + PendingAreaSize;
        int64_t rowId = 0;
        std::vector<TValue> values;
        while (TakeRow(at, end, batchNumber_, rowId, values)) {
            if (values.size() != columns_.size()) continue;
            StatementUse use(insert, *this);
            use.Bind(1, int64_t{rowId});
            for (size_t i = 0; i < values.size(); ++i) use.Bind(static_cast<int>(i) + 2, values[i]);
            use.Step();
        }
        rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) Fail(rc, "putting pending rows into the table");
    } catch (...) {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    VoidPendingRows();
}

void TableFile::Fail(int rc, const std::string& what) const {
    int primary = rc & 0xff;
    if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE)
        throw EDBEngineError(DBIERR_KEYVIOL, "Key violation in table " + fileName_);
    if (rc == SQLITE_CONSTRAINT_NOTNULL)
        throw EDBEngineError(DBIERR_REQDERR, "Field value required in table " + fileName_);
    std::string text = sqlite3_errmsg(db_);
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) text = "Table is busy";
    if (!what.empty()) text += " (" + what + ")";
    throw EDBEngineError(DBIERR_ENGINE, text + " in table " + fileName_);
}

}  // namespace db
