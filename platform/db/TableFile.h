// One table file: its SQLite connection, the table's definition as read back
// from the file, and the statements prepared on it.
//
// There is one TableFile per file and process, shared by every table object
// on that file, so opening and closing a table does not reopen its file.
#pragma once

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/db/LogWriter.h"
#include "platform/db/DB.h"
#include "platform/db/PendingRows.h"

namespace db {

struct ColumnInfo {
    std::string Name;
    TFieldType Type = ftUnknown;
    int Size = 0;
    bool Required = false;
};

struct IndexInfo {
    std::string Name;          // "" for the primary index
    std::vector<int> Columns;  // column numbers, in key order
    bool Unique = false;
};

// A prepared statement that is reset and cleared whenever it goes out of use.
class StatementUse {
public:
    StatementUse(sqlite3_stmt* statement, class TableFile& file);
    ~StatementUse();
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

    void Bind(int position, const TValue& value);
    // The same for a value that stays as it is until the use ends: a text is
    // bound where it stands, not copied.
    void BindKept(int position, const TValue& value);
    // True while a row is there; raises EDBEngineError on failure.
    bool Step();
    TValue Column(int index) const;
    // The same value read into `value`, a text into the text it holds, so
    // that a row read again and again keeps its texts' room.
    void ReadColumn(int index, TValue& value) const;
    int64_t ColumnInt(int index) const { return sqlite3_column_int64(statement_, index); }
    sqlite3_stmt* Handle() const { return statement_; }

private:
    sqlite3_stmt* statement_;
    TableFile& file_;
};

// A transaction on a table file: begun when made, and rolled back when it
// goes out of scope uncommitted (an exception on the way, a failed commit).
class Transaction {
public:
    enum class Start { kDeferred, kImmediate };
    // `purpose` names the work in error messages ("writing a batch of rows").
    Transaction(class TableFile& file, const char* purpose, Start start = Start::kDeferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Raises EDBEngineError naming the table when the commit fails.
    void Commit();

private:
    TableFile& file_;
    const char* purpose_;
    bool open_ = true;
};

class TableFile {
public:
    // The shared file at `path`; raises EDatabaseError naming it when it does
    // not exist or holds no table, when another program holds it, or when its
    // folder is read-only. A log file's pending rows are put back into it.
    static std::shared_ptr<TableFile> Open(const std::string& path);
    // Finds `fileName` in `folder` case-insensitively; raises EDatabaseError
    // "Table does not exist: <folder>/<fileName>" when it is not there.
    static std::string Locate(const std::string& folder, const std::string& fileName);
    // The path under which the file of `path` is known once open: its
    // absolute path, links resolved (Path()).
    static std::string KeyOf(const std::string& path);

    ~TableFile();
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    const std::string& Path() const { return path_; }
    const std::string& TableName() const { return tableName_; }
    // The file name as it stands in the folder ("REQLOG.DB").
    const std::string& FileName() const { return fileName_; }
    // The quoted table name for statements.
    const std::string& QuotedTable() const { return quotedTable_; }
    const std::vector<ColumnInfo>& Columns() const { return columns_; }
    // "SELECT rowid, <every column> FROM <table>", as the cursors read rows.
    const std::string& SelectList() const { return selectList_; }
    const std::vector<IndexInfo>& Indexes() const { return indexes_; }  // [0] is the primary index
    const IndexInfo& PrimaryIndex() const { return indexes_[0]; }
    int ColumnNumber(const std::string& name) const;  // -1 when absent (case-insensitive)
    // The connection, taken back from the log writer first.
    sqlite3* Handle() {
        Reclaim();
        return db_;
    }

    // How many rows the connection has changed so far, every posted row
    // being in the table, and how many of its transactions were rolled back
    // (a rollback changes rows back without counting them): the rows that a
    // cursor read are still good while this is the same.
    int64_t Changes();
    // The statement for `sql`, prepared once and kept.
    sqlite3_stmt* Statement(const std::string& sql);
    // The cursors' statements by index number and shape, kept for every cursor
    // on the file: a cursor made anew (an index switch) finds them built.
    std::map<std::array<int64_t, 5>, sqlite3_stmt*>& CursorStatements() { return cursorStatements_; }
    // Runs a statement without parameters or rows.
    void Execute(const std::string& sql);

    // Before `statement` runs: a change first commits the pending rows (see
    // below) and ends the held read; a read of a file that is not a log
    // starts the held read when none is open. The program is the only user
    // of its files and every table object of a file shares this connection,
    // so one read transaction, kept from the first read to the next change
    // (or the close), sees every change all the same, and spares each read
    // the start and end of a transaction of its own.
    void BeforeStatement(sqlite3_stmt* statement);
    // Ends the held read, if one is open, before a transaction or a change.
    void EndHeldRead();

    // Raises EDBEngineError for the SQLite result `rc` (key violations get
    // DBIERR_KEYVIOL), naming the table.
    [[noreturn]] void Fail(int rc, const std::string& what) const;

    // What opening the file found and could not mend (see TTable::TakeWarnings);
    // each text is given once.
    std::vector<std::string> TakeWarnings() { return std::exchange(warnings_, {}); }

    // A log file keeps each row posted to it in its pending-rows file
    // (PendingRows.h), under the rowid that the table will give it, before
    // its Post returns; the log writer (LogWriter.h) puts the rows into the
    // table in batches while the posting thread goes on. A row stays pending
    // until it is in the table: a batch whose commit fails leaves its rows
    // there, and the next batch (or the close, or the next open after a
    // crash) writes them again. There are two pending-rows files, used in
    // turn: rows are posted into one while the log writer puts the other's
    // into the table. Any read or other change of the file puts every pending
    // row into the table first, so that it sees them; a change fails when
    // they cannot be written. For a read they go in a batch left open, which
    // the rows posted next join until it is full and commits: a file read
    // between its posts commits once a batch, not once a read.
    //
    // While the rows cannot be written (the disk is full) they are tried
    // again a few times a second, not at each post or read; rows posted
    // once both files are full are held in memory (HeldRows) and go into a
    // file as it has room again. SetLogTableNotice tells of the failure and
    // of rows dropped beyond the bound of what memory holds.
    bool IsLogFile() const { return pending_ != nullptr; }
    // Keeps a posted row among the pending rows and answers its rowid; false
    // (and nothing kept) when the row must be inserted as any other: it
    // lacks a required value, or there is no pending-rows file to be had for
    // another reason than a full disk. Raises EDBEngineError when the row is
    // dropped. A row whose key is in the table already is not put in.
    bool KeepLogRow(const std::vector<TValue>& values, int64_t& rowId);
    // Puts every pending row into the table now; raises EDBEngineError when
    // they could not be written (they stay pending).
    void CommitLogRows();

private:
    TableFile(std::string path, sqlite3* db);
    // Waits until the log writer has given the connection back.
    void Reclaim() {
        if (loan_.Out()) loan_.WaitForReturn();
    }
    // Rows kept pending that are not in the table yet; asked while the
    // connection is not lent.
    bool RowsOutsideTable() const {
        return pending_ != nullptr && !batch_ && (pending_->Count() > 0 || handed_->Count() > 0 || !held_.Empty());
    }
    void TryRowsIntoTable();
    bool BatchOpen();
    void OpenBatch();
    void CommitBatch();
    void JoinBatch(int64_t rowId, const std::vector<TValue>& values);
    bool KnowLastRowId();
    bool MapPendingFile();
    void MakeRoomInPendingFiles();
    void HoldRow(int64_t rowId, const std::vector<TValue>& values);
    void HandToLogWriterWhenDue();
    void LearnWriterResult();
    void HandToLogWriter();
    void WriteHandedRows();
    // While writing fails, whether the next try is due.
    bool WriteDue() const;
    // `alsoWaiting`: rows that wait besides those kept so far.
    void NoteWriteFailed(const std::string& reason, int alsoWaiting = 0);
    void NoteWritesResumed();
    void ReportDroppedRows();
    sqlite3_stmt* PutBackInsert();
    static int NoteLogSize(void* file, sqlite3* db, const char* name, int pages);
    static void NoteRollback(void* file);
    void ReadDefinition();
    void ReadIndexes();
    [[noreturn]] void FailOpening(int rc) const;
    void PutBackPendingRows(PendingRowsFile& pending);
    void PutIntoTable(const std::vector<PendingRow>& rows);

    std::string path_;
    std::string fileName_;
    sqlite3* db_;
    // Transactions rolled back, the log writer's included.
    std::atomic<int64_t> rollbacks_{0};
    std::string tableName_;
    std::string quotedTable_;
    std::vector<ColumnInfo> columns_;
    std::string selectList_;
    std::vector<IndexInfo> indexes_;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
    std::map<std::array<int64_t, 5>, sqlite3_stmt*> cursorStatements_;
    std::vector<std::string> warnings_;

    // Log files only: the pending-rows file that posted rows go into, and the
    // one whose rows were handed to the log writer (empty once they are in
    // the table).
    std::unique_ptr<PendingRowsFile> pending_;
    std::unique_ptr<PendingRowsFile> handed_;
    HeldRows held_;                              // rows that neither file had room for
    sqlite3_stmt* putBackInsert_ = nullptr;      // the statement that puts pending rows into the table
    std::unique_ptr<Transaction> batch_;         // pending rows put into the table for a read, uncommitted
    int batchRows_ = 0;                          // rows in the open batch
    bool heldRead_ = false;                      // the read transaction of BeforeStatement is open
    int rowIdColumn_ = -1;                       // the column that is the rowid (an INTEGER key alone)
    int logPages_ = 0;                           // pages in the log after the last commit
    int64_t lastRowId_ = 0;                      // the largest rowid, of the table's rows and the pending ones
    bool lastRowIdKnown_ = false;                // false after any change but a posted row
    bool writesFailing_ = false;                 // the last try to write the pending rows failed
    uint32_t retryAt_ = 0;                       // the tick count at which writing is tried again
    int droppedRows_ = 0;                        // rows dropped and not yet told of
    int writerResult_ = 0;                       // how the log writer's last commit went
    bool writerResultUnread_ = false;            // ... and that it is still to be read
    ConnectionLoan loan_;                        // last: given back before anything else goes
};

// "name" with inner quotes doubled: an identifier for a statement.
std::string QuoteName(const std::string& name);
// The field type and width of a declared column type ("VARCHAR(15)" -> ftString, 15).
TFieldType FieldTypeOf(const std::string& declaredType, int& size);

}  // namespace db
