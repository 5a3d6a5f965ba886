// Data access on table files: databases, tables, queries and the batch mover.
//
// A database names a folder (its "PATH=" parameter); every table is one file
// in it, found case-insensitively by its file name ("LOGONAME.DB"). The file is
// an SQLite database holding that one table, named as the file without its
// extension, with its primary key and its named secondary indexes.
//
// A table cursor stands on one row of the current index's order. Moving and
// seeking are index seeks, so a step costs the same however large the table
// grows. Every value travels to the storage engine as a bound parameter; the
// names in a statement come from the table's own definition.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DB.h"

struct sqlite3_stmt;

namespace db {

class TableFile;
class TableCursor;
class Transaction;
struct Row;
class TFileHoldersClosed;

// Where the layer tells what no call reports as it happens: the rows posted
// to a log table cannot be written (the disk is full) and wait, or rows that
// waited had to be dropped. Called on the thread that posts the rows; with no
// handler set the texts go nowhere.
void SetLogTableNotice(std::function<void(const std::string&)> notice);

// A named folder of table files. A table or query whose DatabaseName equals a
// connected database's name uses its folder; any other DatabaseName is taken
// as the folder itself.
class TDatabase : public rtl::TComponent {
public:
    explicit TDatabase(rtl::TComponent* owner);
    ~TDatabase() override;

    const std::string& DatabaseName() const { return name_; }
    void SetDatabaseName(const std::string& name);
    // "PATH=<folder>" is the parameter the layer reads.
    rtl::TStringList& Params() { return params_; }
    const std::string& DriverName() const { return driver_; }
    void SetDriverName(const std::string& name) { driver_ = name; }

    bool Connected() const { return connected_; }
    void SetConnected(bool connected);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    // The folder of the PATH parameter, with a trailing "/".
    std::string Path() const;

    // The folder that a data set's DatabaseName stands for.
    static std::string FolderOf(const std::string& databaseName);

private:
    std::string name_;
    std::string driver_ = "STANDARD";
    rtl::TStringList params_;
    bool connected_ = false;
};

enum TTableType { ttDefault, ttParadox, ttDBase, ttASCII };

class TTable : public TDataSet {
public:
    explicit TTable(rtl::TComponent* owner);
    ~TTable() override;

    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string& name);
    const std::string& TableName() const { return tableName_; }
    void SetTableName(const std::string& name);
    TTableType TableType() const { return tableType_; }
    void SetTableType(TTableType type) { tableType_ = type; }

    // The current index: by name ("" is the primary index) or by its fields
    // ("LOGONNAME;ATTID"). Switching keeps the current row.
    const std::string& IndexName() const { return indexName_; }
    void SetIndexName(const std::string& name);
    const std::string& IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const std::string& names);
    int IndexFieldCount() const;
    TField& IndexFields(int index);

    // Master/detail: the table shows only the rows whose leading fields of the
    // current index equal the master row's MasterFields ("A;B"), and follows
    // the master's row. A master without a row leaves the detail empty.
    TDataSource* MasterSource() const { return masterSource_; }
    void SetMasterSource(TDataSource* source);
    const std::string& MasterFields() const { return masterFields_; }
    void SetMasterFields(const std::string& fields);

    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    // Rows of the table, within the range and the master link.
    int RecordCount() override;

    // Key search on the current index: SetKey (or EditKey), assign the key
    // fields, then GotoKey (exact; false leaves the cursor where it was) or
    // GotoNearest (the first row whose key is equal or greater).
    void SetKey();
    void EditKey();
    bool GotoKey();
    void GotoNearest();
    bool FindKey(const std::vector<TValue>& values);
    void FindNearest(const std::vector<TValue>& values);

    // Ranges on the current index, both ends included. A bound whose fields
    // are all left unassigned does not limit that side.
    void SetRangeStart();
    void SetRangeEnd();
    void EditRangeStart();
    void EditRangeEnd();
    void ApplyRange();
    void CancelRange();
    void SetRange(const std::vector<TValue>& startValues, const std::vector<TValue>& endValues);

    // Insert and Append both start a new row (the row takes its place in the
    // index order when posted). Post writes it, or the edited row, and stands
    // on it; Cancel drops the changes; Delete removes the current row and
    // stands on the next one (the previous one at the end).
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Reads the current row again and forgets the rows read ahead. Rows
    // written through other table objects of this process are seen at every
    // move in any case; rows that another process wrote, once the rows read
    // ahead are used up, or after Refresh.
    void Refresh();
    // Deletes every row of the table. The other table objects on its file
    // are closed meanwhile and open again on the empty table (TFileHoldersClosed).
    void EmptyTable();

    // Closes the table and lets go of its file. The file itself, and with it
    // the program's hold on it, closes once no other object holds it (a clean
    // close commits the rows still pending); the next Open finds it again.
    void ReleaseFile();

    // The table's file, as found in its folder.
    std::string FilePath() const;
    // What opening the table's file found and could not mend, for the program
    // to log once it has opened the table: pending rows of a log table that
    // could not all be put back (the damaged pending-rows file is kept aside,
    // as "<TABLE>.DB-pending.damaged"), a pending-rows file of another table
    // (left as it is), or pending rows that must wait for room on the disk.
    // Each text names the files and the rows, and is given once, to the first
    // table object on the file that asks; none when all was well.
    std::vector<std::string> TakeWarnings();
    std::string DisplayName() const override;

    // Called by the master's data source when the master row changed.
    void MasterChanged();

protected:
    void DoOpen() override;
    void DoClose() override;
    const TValue& ReadValue(int index) const override;
    void WriteValue(int index, TValue value) override;
    void SettleRow() const override;

private:
    friend class TBatchMove;
    friend class TableCursor;
    friend class TFileHoldersClosed;

    // Where an open table stood when its file was let go of for a while.
    struct TPlace {
        bool HasRow = false;
        int64_t RowId = 0;
        std::vector<TValue> RangeStart, RangeEnd;
    };
    bool HoldsFile(const std::string& path) const;
    TPlace ReleaseFileKeepingPlace();
    void OpenAt(const TPlace& place);
    friend class TTableTransaction;

    void CheckBrowse(const char* operation) const;
    void CheckInactive(const char* operation) const;
    void EndPendingChange();
    void StartKeyEdit(std::vector<TValue>& buffer, std::vector<bool>& assigned, bool clear, TDataSetState state);
    void EndKeyEdit();
    void AssignIndexFields(const std::vector<TValue>& values);
    void SelectIndex(const std::string& name, const std::string& fieldNames);
    void StartNewRow();
    std::string FolderName() const;

    std::string databaseName_;
    std::string tableName_;
    TTableType tableType_ = ttDefault;
    std::string indexName_;
    std::string indexFieldNames_;
    TDataSource* masterSource_ = nullptr;
    std::string masterFields_;
    std::vector<std::string> masterFieldNames_;   // masterFields_, split at its semicolons

    TableFile& File();
    void OpenCursor();
    void StandOn(bool found);
    void ApplyLink();
    // Standing on the first row of the rows that the cursor gives (or on
    // none, when it gives none), with nothing changed since it read them.
    bool StillOnFirstRow() const;
    bool CurrentRowUnchangedWithinLink() const;

    std::shared_ptr<TableFile> file_;
    std::unique_ptr<TableCursor> cursor_;
    std::unique_ptr<Row> current_;   // the row the cursor stands on
    int64_t currentChanges_ = 0;     // the file's changes when current_ was read or written
    std::unique_ptr<Row> scratch_;   // where a move reads the next row into
    // A detail that followed its master stands on the first row of its new
    // rows, read when the table is next used (SettleRow): a detail nobody
    // reads while its master steps through rows costs no read a step.
    bool firstRowPending_ = false;

    // Key and range buffers, one value per field, with the fields assigned.
    enum KeyBuffer { kbKey, kbRangeStart, kbRangeEnd };
    KeyBuffer keyBuffer_ = kbKey;
    std::vector<TValue> keyValues_, rangeStart_, rangeEnd_;
    std::vector<TValue> soughtKey_;   // the key of the last seek, kept for its room
    std::vector<bool> keyAssigned_, rangeStartAssigned_, rangeEndAssigned_;
    bool postFailed_ = false;
    std::vector<TValue> linkValues_;   // the master's values, set into new rows
    const TableFile* fieldsFile_ = nullptr;
    sqlite3_stmt* insertStatement_ = nullptr;
    sqlite3_stmt* updateStatement_ = nullptr;
    sqlite3_stmt* deleteStatement_ = nullptr;
};

// A parameter of a query statement, written ":name" in its text.
class TParam {
public:
    explicit TParam(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }

    void SetAsString(const std::string& value) { value_ = value; }
    void SetAsInteger(int32_t value) { value_ = int64_t{value}; }
    void SetAsFloat(double value) { value_ = value; }
    void SetAsBoolean(bool value) { value_ = int64_t{value ? 1 : 0}; }
    // Dates and times are compared as the stored ISO texts.
    void SetAsDate(rtl::TDateTime value) { value_ = rtl::DateToIso(value); }
    void SetAsTime(rtl::TDateTime value) { value_ = rtl::TimeToIso(value); }
    void SetAsDateTime(rtl::TDateTime value) { value_ = rtl::DateTimeToIso(value); }
    void Clear() { value_ = std::monostate{}; }
    const TValue& Value() const { return value_; }

private:
    std::string name_;
    TValue value_;
};

// An SQL statement on a database folder. The table names in it are the file
// stems ("AllAtkLG" for ALLATKLG.DB); a statement reads or writes one table.
// Values come in as parameters only.
class TQuery : public TDataSet {
public:
    explicit TQuery(rtl::TComponent* owner);
    ~TQuery() override;

    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string& name);
    rtl::TStringList& SQL() { return sql_; }
    bool RequestLive() const { return requestLive_; }
    void SetRequestLive(bool live) { requestLive_ = live; }

    int ParamCount();
    TParam& ParamByName(const std::string& name);

    // Runs a statement that gives no rows (insert, update, delete).
    void ExecSQL();
    int RowsAffected() const { return rowsAffected_; }

    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    int RecordCount() override;
    std::string DisplayName() const override;

protected:
    void DoOpen() override;
    void DoClose() override;

private:
    friend class TFileHoldersClosed;

    struct Prepared;
    bool HoldsFile(const std::string& path) const;
    void ReleaseFile();
    std::string Text() const;
    void Prepare();
    void ShowResultRow(size_t index);

    std::string databaseName_;
    rtl::TStringList sql_;
    bool requestLive_ = false;
    std::vector<TParam> params_;
    std::string preparedText_;
    std::shared_ptr<TableFile> file_;
    std::vector<std::vector<TValue>> result_;
    size_t position_ = 0;
    int rowsAffected_ = 0;
};

// Closes every table object of the process (tables and queries) that holds
// the table file at one of `paths`, those in `working` aside, so that the
// file can be checked, copied, emptied, filled or replaced while this lives:
// the objects let go of the file, its connection closes with the last of them
// (its pending rows committed), and each reads the file anew afterwards.
// When this goes, the objects that were open are opened again, a table on its
// index and range and on its row when that row is still there (else on its
// first row); one that cannot be opened stays closed. A change not posted is
// dropped, as a close drops it. An object destroyed meanwhile is forgotten;
// one opened meanwhile is left as it is.
class TFileHoldersClosed {
public:
    explicit TFileHoldersClosed(const std::vector<std::string>& paths, const std::vector<const TDataSet*>& working = {});
    ~TFileHoldersClosed();
    TFileHoldersClosed(const TFileHoldersClosed&) = delete;
    TFileHoldersClosed& operator=(const TFileHoldersClosed&) = delete;

private:
    friend class TTable;
    friend class TQuery;
    // Every table object of the process is known from its making to its end.
    static void Register(TDataSet* object);
    static void Forget(TDataSet* object);

    struct TClosed {
        TDataSet* Object;
        TTable::TPlace Place;
    };
    // The lists of the closings in force, which an object's end reaches.
    static std::vector<std::vector<TClosed>*>& Closings();
    std::vector<TClosed> closed_;
};

enum TBatchMode { batAppend, batUpdate, batAppendUpdate, batDelete, batCopy };

// Moves the rows of one table into another, matching columns by name.
// batAppend adds every row; batUpdate changes the destination rows whose
// primary key a source row has; batAppendUpdate does both. The destination's
// primary key decides which rows are the same.
class TBatchMove : public rtl::TComponent {
public:
    explicit TBatchMove(rtl::TComponent* owner);

    TTable* Source() const { return source_; }
    void SetSource(TTable* source) { source_ = source; }
    TTable* Destination() const { return destination_; }
    void SetDestination(TTable* destination) { destination_ = destination; }
    TBatchMode Mode() const { return mode_; }
    void SetMode(TBatchMode mode) { mode_ = mode; }

    // The other table objects on either file are closed meanwhile and open
    // again on the tables as the move left them (TFileHoldersClosed).
    void Execute();
    int MovedCount() const { return movedCount_; }

private:
    TTable* source_ = nullptr;
    TTable* destination_ = nullptr;
    TBatchMode mode_ = batAppend;
    int movedCount_ = 0;
};

// A transaction on the file of a table: every change made through any table
// object on that file belongs to it until Commit. One that goes uncommitted
// (an exception on the way, a failed commit) is rolled back, which undoes
// every change made in it; a table object that read rows meanwhile reads
// them again after Refresh.
class TTableTransaction {
public:
    explicit TTableTransaction(TTable& table);
    ~TTableTransaction();
    TTableTransaction(const TTableTransaction&) = delete;
    TTableTransaction& operator=(const TTableTransaction&) = delete;

    // Raises EDBEngineError naming the table when the commit fails.
    void Commit();

private:
    std::shared_ptr<TableFile> file_;
    std::unique_ptr<Transaction> transaction_;
};

}  // namespace db
