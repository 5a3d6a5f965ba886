#include "platform/db/TableFile.h"

#include <dirent.h>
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

// How long opening a file waits for another process to let go of it. A
// program that holds a table holds it for as long as it runs, so a longer wait
// only delays the message; this one covers a program that is closing it.
constexpr int kBusyTimeoutMs = 250;
// The file's user_version that marks a log table (see TDurability).
constexpr int kLogTableVersion = 1;
// The rows of a log file that the log writer gets at once, at the least. A
// commit writes whole pages, so one per row costs far more than the row itself.
constexpr int kHandOffRows = 256;
// A log file's checkpoint starts once a commit leaves this many pages in its
// log, as SQLite's own automatic checkpoint would.
constexpr int kCheckpointPages = 1000;
constexpr const char* kPuttingBack = "putting pending rows into the table";
// While the rows of a log file cannot be written (the disk is full), they are
// tried again at most this often, not at every post or read.
constexpr uint32_t kRetryPeriodMs = 250;

// Where the texts of SetLogTableNotice go.
std::function<void(const std::string&)>& LogTableNotice() {
    static auto* notice = new std::function<void(const std::string&)>;
    return *notice;
}

void Notice(const std::string& text) {
    if (LogTableNotice()) LogTableNotice()(text);
}

// SQLite counts the memory it takes unless told not to, under a lock that
// every allocation of every thread takes (the posting thread's and the log
// writer's): nothing reads the count. Set before the first use of SQLite,
// when the program starts.
const bool kMemoryNotCounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

// `copy` is false when the value outlives the statement's use of it: a text
// is then bound where it stands.
int BindValue(sqlite3_stmt* statement, int position, const TValue& value, bool copy = true) {
    if (std::holds_alternative<std::monostate>(value)) return sqlite3_bind_null(statement, position);
    if (const auto* i = std::get_if<int64_t>(&value)) return sqlite3_bind_int64(statement, position, *i);
    if (const auto* d = std::get_if<double>(&value)) return sqlite3_bind_double(statement, position, *d);
    const std::string& s = std::get<std::string>(value);
    return sqlite3_bind_text(statement, position, s.data(), static_cast<int>(s.size()),
                             copy ? SQLITE_TRANSIENT : SQLITE_STATIC);
}

// Inserts a pending row through `insert` (INSERT OR IGNORE with the rowid
// first) under its own rowid, in the open transaction: a row that is there
// already (its batch committed just before a crash) is skipped. Answers
// SQLITE_OK or the error that stopped it. Touches nothing but the statement,
// so that the log writer can run it.
int InsertPendingRow(sqlite3_stmt* insert, int64_t rowId, const std::vector<TValue>& values) {
    int rc = sqlite3_bind_int64(insert, 1, rowId);
    for (size_t i = 0; rc == SQLITE_OK && i < values.size(); ++i)
        rc = BindValue(insert, static_cast<int>(i) + 2, values[i], false);
    if (rc == SQLITE_OK) rc = sqlite3_step(insert);
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int InsertPendingRow(sqlite3_stmt* insert, const PendingRow& row) {
    return InsertPendingRow(insert, row.RowId, row.Values);
}

// Every row of `pending` (a pending-rows file or the rows held in memory)
// through InsertPendingRow.
template <class Rows>
int InsertPendingRows(sqlite3_stmt* insert, const Rows& pending) {
    int rc = SQLITE_OK;
    pending.ForEachRow([&](const PendingRow& row) {
        rc = InsertPendingRow(insert, row);
        return rc == SQLITE_OK;
    });
    return rc;
}

}  // namespace

void SetLogTableNotice(std::function<void(const std::string&)> notice) { LogTableNotice() = std::move(notice); }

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
    file_.BeforeStatement(statement_);
}

StatementUse::~StatementUse() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

void StatementUse::Bind(int position, const TValue& value) {
    int rc = BindValue(statement_, position, value);
    if (rc != SQLITE_OK) file_.Fail(rc, "binding a value");
}

void StatementUse::BindKept(int position, const TValue& value) {
    int rc = BindValue(statement_, position, value, false);
    if (rc != SQLITE_OK) file_.Fail(rc, "binding a value");
}

bool StatementUse::Step() {
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(statement_);
    file_.Fail(rc, "");
}

void StatementUse::ReadColumn(int index, TValue& value) const {
    const int type = sqlite3_column_type(statement_, index);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) {
        value = Column(index);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
    const size_t length = static_cast<size_t>(sqlite3_column_bytes(statement_, index));
    if (auto* held = std::get_if<std::string>(&value)) held->assign(text ? text : "", length);
    else value.emplace<std::string>(text ? text : "", length);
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

std::string TableFile::KeyOf(const std::string& path) { return AbsolutePath(path); }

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
    if (file->IsLogFile()) {
        file->PutBackPendingRows(*file->pending_);
        file->PutBackPendingRows(*file->handed_);
    }
    files[key] = file;
    return file;
}

TableFile::TableFile(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {
    fileName_ = rtl::ExtractFileName(path_);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_rollback_hook(db_, NoteRollback, this);
}

void TableFile::NoteRollback(void* file) {
    static_cast<TableFile*>(file)->rollbacks_.fetch_add(1, std::memory_order_relaxed);
}

TableFile::~TableFile() {
    Reclaim();
    EndHeldRead();
    try {
        CommitLogRows();
        // Nothing is pending after the last commit: the pending-rows files go.
        if (pending_ != nullptr) {
            pending_->Remove();
            handed_->Remove();
        }
    } catch (const EDatabaseError&) {
        // The rows stay pending, to be put into the table at the next open;
        // those held in memory are lost.
        if (pending_ != nullptr) droppedRows_ += held_.Count();
    }
    if (pending_ != nullptr) ReportDroppedRows();
    batch_.reset();
    pending_.reset();
    handed_.reset();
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
        if (rc != SQLITE_OK) FailOpening(rc);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            if (!tableName_.empty()) throw EDatabaseError("More than one table in " + path_);
            tableName_ = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        }
        if (rc != SQLITE_DONE) FailOpening(rc);
        if (tableName_.empty()) throw EDatabaseError("No table in " + path_);
    }
    quotedTable_ = QuoteName(tableName_);

    int version = 0;
    {
        StatementUse use(Statement("PRAGMA user_version"), *this);
        if (use.Step()) version = static_cast<int>(use.ColumnInt(0));
    }
    Execute("PRAGMA journal_mode = WAL");
    Execute(version == kLogTableVersion ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL");
    // Reads through a memory map: a seek in a large table then costs page
    // lookups in memory instead of a read call per page.
    Execute("PRAGMA mmap_size = 268435456");

    std::vector<std::pair<int, int>> keyOrder;   // (position in key, column)
    std::string layout;   // "TABLE(Name TYPE, ...)", as a pending-rows file names its table
    {
        StatementUse use(Statement("PRAGMA table_info(" + quotedTable_ + ")"), *this);
        while (use.Step()) {
            ColumnInfo column;
            column.Name = reinterpret_cast<const char*>(sqlite3_column_text(use.Handle(), 1));
            const unsigned char* type = sqlite3_column_text(use.Handle(), 2);
            std::string declared = type ? reinterpret_cast<const char*>(type) : "";
            column.Type = FieldTypeOf(declared, column.Size);
            column.Required = use.ColumnInt(3) != 0;
            layout += (layout.empty() ? "" : ", ") + column.Name + " " + declared;
            if (column.Required) layout += " NOT NULL";
            int keyPosition = static_cast<int>(use.ColumnInt(5));
            if (keyPosition > 0) keyOrder.emplace_back(keyPosition, static_cast<int>(columns_.size()));
            if (keyPosition > 0 && UpperText(declared) == "INTEGER") rowIdColumn_ = static_cast<int>(columns_.size());
            columns_.push_back(column);
        }
    }
    // An INTEGER column that is the whole primary key is the rowid itself.
    if (keyOrder.size() != 1) rowIdColumn_ = -1;
    selectList_ = "SELECT rowid";
    for (const ColumnInfo& column : columns_) selectList_ += ", " + QuoteName(column.Name);
    selectList_ += " FROM " + quotedTable_;
    IndexInfo primary;
    primary.Unique = !keyOrder.empty();
    std::sort(keyOrder.begin(), keyOrder.end());
    for (auto& [position, column] : keyOrder) primary.Columns.push_back(column);
    indexes_.push_back(primary);
    ReadIndexes();
    if (version == kLogTableVersion) {
        EndHeldRead();
        const std::string pendingLayout = tableName_ + "(" + layout + ")";
        pending_ = std::make_unique<PendingRowsFile>(path_ + "-pending", pendingLayout);
        handed_ = std::make_unique<PendingRowsFile>(path_ + "-pending2", pendingLayout);
        // In place of SQLite's automatic checkpoint, which would run it on
        // the posting thread.
        sqlite3_wal_hook(db_, NoteLogSize, this);
    }
}

void TableFile::FailOpening(int rc) const {
    if ((rc & 0xff) == SQLITE_BUSY) throw EDatabaseError("Table is in use by another program: " + path_);
    const std::string folder = rtl::ExtractFilePath(path_);
    if (access(folder.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS))
        throw EDatabaseError("Cannot open table " + path_ + ": the folder " + folder + " is read-only");
    throw EDatabaseError("Not a table file: " + path_ + ": " + sqlite3_errmsg(db_));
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
    Reclaim();
    auto known = statements_.find(sql);
    if (known != statements_.end()) return known->second;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) Fail(rc, "preparing a statement");
    statements_.emplace(sql, statement);
    return statement;
}

void TableFile::Execute(const std::string& sql) {
    Reclaim();
    EndHeldRead();
    CommitLogRows();
    lastRowIdKnown_ = false;
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw EDBEngineError(DBIERR_ENGINE, text + " in table " + fileName_);
    }
}

int64_t TableFile::Changes() {
    Reclaim();
    TryRowsIntoTable();
    return sqlite3_total_changes64(db_) + rollbacks_.load(std::memory_order_relaxed);
}

// Before a read, so that it sees every posted row: they go into the table in
// a batch left open, which the reads see at once and which rows posted next
// join (see KeepLogRow), so that a file read between posts commits once per
// batch all the same. Rows that cannot be written yet (the disk is full) stay
// pending, and the read goes on without them.
void TableFile::TryRowsIntoTable() {
    if (BatchOpen() || !RowsOutsideTable() || !WriteDue()) return;
    try {
        OpenBatch();
    } catch (const EDatabaseError& error) {
        NoteWriteFailed(error.Message());
    }
}

bool TableFile::BatchOpen() {
    // SQLite ends a transaction itself after some failures (a full disk).
    if (batch_ && sqlite3_get_autocommit(db_)) batch_.reset();
    return batch_ != nullptr;
}

// Every pending row into the table, in a transaction left open.
void TableFile::OpenBatch() {
    auto batch = std::make_unique<Transaction>(*this, kPuttingBack);
    for (const PendingRowsFile* rows : {handed_.get(), pending_.get()}) {
        int rc = InsertPendingRows(PutBackInsert(), *rows);
        if (rc != SQLITE_OK) Fail(rc, kPuttingBack);
    }
    int rc = InsertPendingRows(PutBackInsert(), held_);
    if (rc != SQLITE_OK) Fail(rc, kPuttingBack);
    batch_ = std::move(batch);
    batchRows_ = handed_->Count() + pending_->Count() + held_.Count();
}

// Commits the open batch; its rows are no longer pending. Raises
// EDBEngineError when the commit fails (they stay pending).
void TableFile::CommitBatch() {
    std::unique_ptr<Transaction> batch = std::move(batch_);
    batchRows_ = 0;
    batch->Commit();
    handed_->Clear();
    pending_->Clear();
    held_.Clear();
    // What the log writer last found is out of date: every row is in.
    writerResultUnread_ = false;
    NoteWritesResumed();
}

void TableFile::BeforeStatement(sqlite3_stmt* statement) {
    Reclaim();
    if (!sqlite3_stmt_readonly(statement)) {
        EndHeldRead();
        if (statement == putBackInsert_) return;
        lastRowIdKnown_ = false;
        if (pending_ != nullptr) CommitLogRows();
        return;
    }
    TryRowsIntoTable();
    // A transaction that SQLite ended after a failed statement is no longer held.
    if (heldRead_ && sqlite3_get_autocommit(db_)) heldRead_ = false;
    if (heldRead_ || pending_ != nullptr || !sqlite3_get_autocommit(db_)) return;
    heldRead_ = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void TableFile::EndHeldRead() {
    if (!heldRead_) return;
    heldRead_ = false;
    // A transaction that only read commits without writing anything.
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// ---- pending rows and the log writer

bool TableFile::KeepLogRow(const std::vector<TValue>& values, int64_t& rowId) {
    if (pending_ == nullptr) return false;
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].Required && std::holds_alternative<std::monostate>(values[i])) return false;
    if (!lastRowIdKnown_ && !KnowLastRowId()) return false;
    // The rowid the table would give the row: its key when that is the rowid,
    // else one more than the largest.
    int64_t id = lastRowId_ + 1;
    if (rowIdColumn_ >= 0) {
        const auto* key = std::get_if<int64_t>(&values[static_cast<size_t>(rowIdColumn_)]);
        if (key == nullptr) return false;
        id = *key;
    }
    // A file that cannot be had for another reason than a full disk leaves
    // the row to be inserted as any other.
    if (held_.Empty() && !pending_->Mapped() && !MapPendingFile() && !pending_->NoRoom()) return false;
    // Rows held in memory go into the file before any row posted after them.
    if (!held_.Empty() || !pending_->Append(id, values)) {
        // No room in the files: the log writer is behind, or the rows cannot
        // be written and a retry that may make room is due.
        if (held_.Empty() && !writesFailing_) MakeRoomInPendingFiles();
        else if (!loan_.Out() && !BatchOpen()) HandToLogWriterWhenDue();
        if (!held_.Empty() || !pending_->Append(id, values)) HoldRow(id, values);
    }
    lastRowId_ = std::max(lastRowId_, id);
    rowId = id;
    if (BatchOpen()) {
        JoinBatch(id, values);
        return true;
    }
    if (!loan_.Out()) HandToLogWriterWhenDue();
    return true;
}

// Makes the pending-rows file; one that could not be made for want of room
// on the disk is tried again only when writing is due.
bool TableFile::MapPendingFile() {
    if (!WriteDue()) return false;
    if (pending_->MapNew()) return true;
    // The row being posted waits too.
    if (pending_->NoRoom()) NoteWriteFailed("the disk is full, no room for its pending rows", 1);
    return false;
}

// The pending-rows files are full while the rows can be written: the log
// writer is behind. The posting thread waits for it and writes them itself,
// so that every posted row is kept where it survives a crash. When they
// cannot be written, the rows posted from now on wait in memory.
void TableFile::MakeRoomInPendingFiles() {
    Reclaim();
    LearnWriterResult();
    if (writesFailing_) return;
    try {
        CommitLogRows();
    } catch (const EDatabaseError& error) {
        NoteWriteFailed(error.Message());
    }
}

// A row that neither pending-rows file has room for waits in memory; beyond
// the bound of what may wait there it is dropped, and Post fails.
void TableFile::HoldRow(int64_t rowId, const std::vector<TValue>& values) {
    if (held_.Append(rowId, values)) return;
    ++droppedRows_;
    throw EDBEngineError(DBIERR_ENGINE, "No room for the row in table " + fileName_ +
                                            ": the disk is full and the rows waiting for it fill the memory kept "
                                            "for them");
}

// The largest rowid of the table and of its pending rows, which the next
// kept row follows.
bool TableFile::KnowLastRowId() {
    try {
        StatementUse use(Statement("SELECT max(rowid) FROM " + quotedTable_), *this);
        lastRowId_ = use.Step() ? use.ColumnInt(0) : 0;
    } catch (const EDatabaseError&) {
        return false;
    }
    auto note = [this](const PendingRow& row) {
        lastRowId_ = std::max(lastRowId_, row.RowId);
        return true;
    };
    pending_->ForEachRow(note);
    handed_->ForEachRow(note);
    held_.ForEachRow(note);
    lastRowIdKnown_ = true;
    return true;
}

// Called while the connection is not lent. Once a batch of rows is ready,
// the log writer gets it; while writing fails, it gets the rows again only
// when a retry is due.
void TableFile::HandToLogWriterWhenDue() {
    LearnWriterResult();
    if (!WriteDue()) return;
    if (pending_->Count() >= kHandOffRows || handed_->Count() > 0 || !held_.Empty() || logPages_ >= kCheckpointPages)
        HandToLogWriter();
}

// Lends the connection to the log writer with the posted rows: the file they
// are in is handed over, and the other one, empty, takes the rows posted
// meanwhile, the rows held in memory first. Rows the log writer could not
// write last time are handed again first.
void TableFile::HandToLogWriter() {
    if (handed_->Count() == 0) {
        if (!handed_->Mapped() && !handed_->MapNew()) {
            // No second file to be had: the rows go into the table here,
            // unless the disk has no room for them either.
            if (handed_->NoRoom()) NoteWriteFailed("the disk is full, no room for its pending rows");
            else TryRowsIntoTable();
            return;
        }
        std::swap(pending_, handed_);
    }
    if (!held_.Empty() && (pending_->Mapped() || pending_->MapNew())) held_.MoveInto(*pending_);
    PutBackInsert();
    loan_.Lend([this] { WriteHandedRows(); });
}

// On the log writer: the handed rows into the table, then a checkpoint when
// the log has grown. Rows whose commit fails stay pending.
void TableFile::WriteHandedRows() {
    if (handed_->Count() > 0) {
        int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = InsertPendingRows(putBackInsert_, *handed_);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        writerResult_ = rc;
        writerResultUnread_ = true;
        if (rc != SQLITE_OK) {
            if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return;
        }
        handed_->Clear();
    }
    if (logPages_ >= kCheckpointPages) {
        logPages_ = 0;
        CheckpointLog(db_);
    }
}

// Called while the connection is not lent.
void TableFile::LearnWriterResult() {
    if (!writerResultUnread_) return;
    writerResultUnread_ = false;
    if (writerResult_ == SQLITE_OK) NoteWritesResumed();
    else NoteWriteFailed(sqlite3_errstr(writerResult_));
}

bool TableFile::WriteDue() const {
    return !writesFailing_ || static_cast<int32_t>(rtl::GetTickCount() - retryAt_) >= 0;
}

// The first failure of a run of them is told, with the rows that wait.
void TableFile::NoteWriteFailed(const std::string& reason, int alsoWaiting) {
    retryAt_ = rtl::GetTickCount() + kRetryPeriodMs;
    if (writesFailing_) return;
    writesFailing_ = true;
    // The rows lent to the log writer are not counted while it has them.
    const int waiting = (loan_.Out() ? 0 : handed_->Count()) + pending_->Count() + held_.Count() + alsoWaiting;
    Notice(rtl::Format("Rows for %s cannot be written: %s. %d rows wait; they are tried again every %d ms",
                       path_.c_str(), reason.c_str(), waiting, static_cast<int>(kRetryPeriodMs)));
}

void TableFile::NoteWritesResumed() {
    writesFailing_ = false;
    ReportDroppedRows();
}

void TableFile::ReportDroppedRows() {
    if (droppedRows_ == 0) return;
    Notice(rtl::Format("%d rows for %s were dropped: the disk was full and the rows waiting for it filled the "
                       "memory kept for them",
                       droppedRows_, path_.c_str()));
    droppedRows_ = 0;
}

int TableFile::NoteLogSize(void* file, sqlite3* /*db*/, const char* /*name*/, int pages) {
    static_cast<TableFile*>(file)->logPages_ = pages;
    return SQLITE_OK;
}

sqlite3_stmt* TableFile::PutBackInsert() {
    if (putBackInsert_ == nullptr) {
        std::string names = "rowid", marks = "?";
        for (const ColumnInfo& column : columns_) {
            names += ", " + QuoteName(column.Name);
            marks += ", ?";
        }
        putBackInsert_ =
            Statement("INSERT OR IGNORE INTO " + quotedTable_ + " (" + names + ") VALUES (" + marks + ")");
    }
    return putBackInsert_;
}

void TableFile::CommitLogRows() {
    if (pending_ == nullptr) return;
    Reclaim();
    if (!BatchOpen()) {
        if (!RowsOutsideTable()) return;
        OpenBatch();
    }
    CommitBatch();
}

// A row kept while a batch is open (the file was read since its last
// commit) goes into the batch too, so that the next read sees it; a full
// batch commits. A row the batch cannot take stays pending: the batch is
// dropped, and the next read or batch writes its rows again.
void TableFile::JoinBatch(int64_t rowId, const std::vector<TValue>& values) {
    const int rc = InsertPendingRow(putBackInsert_, rowId, values);
    if (rc != SQLITE_OK) {
        batch_.reset();
        NoteWriteFailed(sqlite3_errstr(rc));
        return;
    }
    if (++batchRows_ < kHandOffRows) return;
    try {
        CommitBatch();
    } catch (const EDatabaseError& error) {
        NoteWriteFailed(error.Message());
    }
}

// Puts the rows of the pending-rows file found at the open into the table. A
// file that is damaged is kept aside once its readable rows are in; one of
// another table is left as it is.
void TableFile::PutBackPendingRows(PendingRowsFile& pending) {
    using Kind = PendingFileContents::Kind;
    PendingFileContents found = pending.Read();
    const std::string& pendingPath = pending.Path();
    switch (found.Found) {
    case Kind::kMissing:
        return;
    case Kind::kNotOurs:
        warnings_.push_back("The pending rows in " + pendingPath + " were not put into " + path_ + " (" +
                            found.Problem + "): the file is left as it is");
        return;
    case Kind::kDamaged: {
        PutIntoTable(found.Rows);
        std::string aside = pending.SetAside();
        std::string putBack = found.CountedRows < 0
                                  ? "no row of it could be read"
                                  : rtl::Format("the first %d of its %d rows were put back into %s",
                                                static_cast<int>(found.Rows.size()), found.CountedRows, path_.c_str());
        warnings_.push_back("The pending rows in " + pendingPath + " are damaged (" + found.Problem + "): " +
                            putBack + "; the file is kept as " + aside);
        return;
    }
    case Kind::kWhole:
        try {
            PutIntoTable(found.Rows);
        } catch (const EDatabaseError& error) {
            // They wait for the first batch, as the rows of a batch that failed.
            if (!pending.MapExisting()) throw;
            warnings_.push_back(rtl::Format("The %d pending rows in %s could not be put into %s yet (%s): they stay "
                                            "pending",
                                            pending.Count(), pendingPath.c_str(), path_.c_str(),
                                            error.Message().c_str()));
            return;
        }
        unlink(pendingPath.c_str());
        return;
    }
}

void TableFile::PutIntoTable(const std::vector<PendingRow>& rows) {
    if (rows.empty()) return;
    Transaction transaction(*this, kPuttingBack);
    for (const PendingRow& row : rows) {
        int rc = InsertPendingRow(PutBackInsert(), row);
        if (rc != SQLITE_OK) Fail(rc, kPuttingBack);
    }
    transaction.Commit();
}

// ---- Transaction

Transaction::Transaction(TableFile& file, const char* purpose, Start start) : file_(file), purpose_(purpose) {
    file_.EndHeldRead();
    int rc = sqlite3_exec(file_.Handle(), start == Start::kImmediate ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr,
                          nullptr);
    if (rc != SQLITE_OK) file_.Fail(rc, purpose_);
}

Transaction::~Transaction() {
    // SQLite may have rolled it back already, after a failed statement.
    if (open_ && !sqlite3_get_autocommit(file_.Handle()))
        sqlite3_exec(file_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
    int rc = sqlite3_exec(file_.Handle(), "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) file_.Fail(rc, purpose_);
    open_ = false;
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
