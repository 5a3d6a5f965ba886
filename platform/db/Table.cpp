/*
 * Gives access to one table file row by row, in the order of a chosen index, and writes changes
 * back by rowid. The cursor reads into scratch_, and StandOn swaps that with current_ once a row
 * is found, so a search without a result leaves the current row whole. state_ decides which buffer
 * field reads and writes reach: a key or range buffer, the edited row_, or current_. When a master
 * moves, the detail mostly just notes that its first row is pending, and SettleRow reads it on the
 * next use.
 */
#include <sqlite3.h>

#include "platform/db/Convert.h"
#include "platform/db/Cursor.h"
#include "platform/db/DBTables.h"

namespace db {

namespace {

// Splits at semicolons, trims each part and drops empty ones: "A; B;" gives A and B. The semicolon
// added to the text ends the last name.
std::vector<std::string> SplitNames(const std::string& names) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : names + ";") {
        if (c == ';') {
            std::string trimmed = rtl::Trim(part);
            if (!trimmed.empty()) parts.push_back(trimmed);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}

// ReadValue returns a reference, so the null it gives when there is no row has to outlive the
// call.
const TValue& NullValue() {
    static const TValue none;
    return none;
}

}  // namespace

TTable::TTable(rtl::TComponent* owner)
    : TDataSet(owner), current_(std::make_unique<Row>()), scratch_(std::make_unique<Row>()) {
    TFileHoldersClosed::Register(this);
}

TTable::~TTable() {
    TFileHoldersClosed::Forget(this);
    // The source keeps a list of its details, so this table is taken off it before it goes away.
    if (masterSource_ != nullptr) masterSource_->RemoveDetail(this);
}

// ---- names and files

void TTable::CheckInactive(const char* operation) const {
    if (Active()) throw EDatabaseError(std::string("Cannot ") + operation + " an open table: " + DisplayName());
}

void TTable::SetDatabaseName(const std::string& name) {
    // The same name returns before the check, so setting it again on an open table does not throw.
    if (name == databaseName_) return;
    CheckInactive("change the database of");
    databaseName_ = name;
    file_.reset();
}

void TTable::SetTableName(const std::string& name) {
    if (name == tableName_) return;
    CheckInactive("rename");
    tableName_ = name;
    file_.reset();
}

std::string TTable::FolderName() const { return TDatabase::FolderOf(databaseName_); }

TableFile& TTable::File() {
    if (!file_) {
        if (tableName_.empty()) throw EDatabaseError("No table name given");
        file_ = TableFile::Open(TableFile::Locate(FolderName(), tableName_));
        // Prepared statements belong to the file they were made on. They are forgotten with every
        // newly opened file, and Post and Delete make them again when first needed.
        insertStatement_ = updateStatement_ = deleteStatement_ = nullptr;
    }
    return *file_;
}

std::string TTable::FilePath() const {
    // Before the file is open the path is only put together from folder and name, without Locate.
    if (file_) return file_->Path();
    return rtl::IncludeTrailingPathDelimiter(FolderName()) + tableName_;
}

std::vector<std::string> TTable::TakeWarnings() {
    if (!file_) return {};
    return file_->TakeWarnings();
}

std::string TTable::DisplayName() const { return file_ ? file_->FileName() : tableName_; }

// ---- opening and the index

void TTable::DoOpen() {
    TableFile& file = File();
    // The fields are built again only for another file, so TField objects stay the same when a
    // table is closed and reopened on the file it still holds.
    if (fieldsFile_ != &file) {
        std::vector<std::unique_ptr<TField>> fields;
        const auto& columns = file.Columns();
        for (size_t i = 0; i < columns.size(); ++i)
            fields.push_back(std::make_unique<TField>(this, static_cast<int>(i), columns[i].Name, columns[i].Type,
                                                      columns[i].Size, columns[i].Required));
        BuildFields(std::move(fields));
        fieldsFile_ = &file;
    }
    size_t count = fields_.size();
    keyValues_.assign(count, TValue{});
    rangeStart_.assign(count, TValue{});
    rangeEnd_.assign(count, TValue{});
    // The flags stand beside the values because a null that was assigned on purpose must differ
    // from a field never assigned; FillKeyPrefix goes by the flags.
    keyAssigned_.assign(count, false);
    rangeStartAssigned_.assign(count, false);
    rangeEndAssigned_.assign(count, false);
    // The order matters: ApplyLink needs the cursor's index, and the first row may be read only
    // once the link has limited the rows.
    OpenCursor();
    state_ = dsBrowse;
    ApplyLink();
    StandOn(cursor_->First(*scratch_));
    bof_ = true;
}

void TTable::DoClose() {
    // Changes that were not posted are dropped, as closing a form drops them.
    postFailed_ = false;
    firstRowPending_ = false;
    // Only the cursor goes. file_ and the prepared statements stay for the next open, until
    // ReleaseFile or a change of name lets go of the file.
    cursor_.reset();
}

void TTable::ReleaseFile() {
    // Closing comes first because the cursor was given file_ too and has to let go of it before
    // the table does.
    Close();
    file_.reset();
    fieldsFile_ = nullptr;
    insertStatement_ = updateStatement_ = deleteStatement_ = nullptr;
}

bool TTable::HoldsFile(const std::string& path) const { return file_ && file_->Path() == path; }

TTable::TPlace TTable::ReleaseFileKeepingPlace() {
    TPlace place;
    if (Active()) {
        // A pending first row is read now, as otherwise the rowid noted below would be that of the
        // row before the master moved.
        SettleRow();
        place.HasRow = hasRow_;
        place.RowId = current_->RowId;
        place.RangeStart = cursor_->RangeStart();
        place.RangeEnd = cursor_->RangeEnd();
    }
    ReleaseFile();
    return place;
}

void TTable::OpenAt(const TPlace& place) {
    Open();
    // With no range and no row to return to, Open has already left the table where it should be.
    if (place.RangeStart.empty() && place.RangeEnd.empty() && !place.HasRow) return;
    if (!place.RangeStart.empty() || !place.RangeEnd.empty()) cursor_->SetRange(place.RangeStart, place.RangeEnd);
    // The range is set before the row is sought. If Reread does not find the row, the table stands
    // on the first one instead.
    if (place.HasRow && cursor_->Reread(place.RowId, *scratch_)) {
        StandOn(true);
    } else {
        StandOn(cursor_->First(*scratch_));
        bof_ = true;
    }
    DataChanged();
}

void TTable::OpenCursor() {
    TableFile& file = File();
    const IndexInfo* chosen = nullptr;
    if (!indexFieldNames_.empty()) {
        // If the wanted field is column 2 and there are indexes on (2, 0) and (2), the first loop
        // takes (2). Without that one, the second loop takes (2, 0), whose rows are ordered by
        // column 2 first. An index on (0, 2) does not fit.
        std::vector<int> wanted;
        for (const std::string& name : SplitNames(indexFieldNames_)) {
            int column = file.ColumnNumber(name);
            if (column < 0) throw EDatabaseError("Field '" + name + "' not found in " + DisplayName());
            wanted.push_back(column);
        }
        // An index on exactly these fields first, else one that starts with them.
        for (const IndexInfo& index : file.Indexes())
            if (chosen == nullptr && index.Columns == wanted) chosen = &index;
        for (const IndexInfo& index : file.Indexes())
            if (chosen == nullptr && index.Columns.size() > wanted.size() &&
                std::equal(wanted.begin(), wanted.end(), index.Columns.begin()))
                chosen = &index;
        if (chosen == nullptr)
            throw EDatabaseError("No index for fields '" + indexFieldNames_ + "' in " + DisplayName());
    } else if (indexName_.empty()) {
        // With neither fields nor a name given, the rows come in the order of the primary index.
        chosen = &file.PrimaryIndex();
    } else {
        for (const IndexInfo& index : file.Indexes())
            if (!index.Name.empty() && rtl::SameText(index.Name, indexName_)) chosen = &index;
        if (chosen == nullptr) throw EDatabaseError("Index '" + indexName_ + "' not found in " + DisplayName());
    }
    // The cursor is replaced only here, after every check, so an error above leaves an open table
    // with its old cursor. SelectIndex relies on this when it puts the old names back.
    cursor_ = std::make_unique<TableCursor>(file_, *chosen);
}

void TTable::SetIndexName(const std::string& name) {
    // Choosing by name clears the choice by fields and the other way round, so at most one of the
    // two is in force.
    SelectIndex(name, "");
}

void TTable::SetIndexFieldNames(const std::string& names) {
    SelectIndex("", names);
}

void TTable::SelectIndex(const std::string& name, const std::string& fieldNames) {
    // A closed table only notes the choice; whether such an index exists is found out by
    // OpenCursor at the next open.
    if (!Active()) {
        indexName_ = name;
        indexFieldNames_ = fieldNames;
        return;
    }
    // Both steps belong to the old cursor: a pending first row is the first in the old order, and
    // an edited row is posted before the order changes.
    SettleRow();
    EndPendingChange();
    std::string oldName = indexName_, oldFields = indexFieldNames_;
    indexName_ = name;
    indexFieldNames_ = fieldNames;
    try {
        OpenCursor();
    } catch (...) {
        indexName_ = oldName;
        indexFieldNames_ = oldFields;
        throw;
    }
    // A new index drops the range; the current row stays current.
    ApplyLink();
    // A row that is still valid in memory needs no read, as the index changes its place but not
    // its values. Otherwise it is read again by rowid, and if that fails the first row is taken.
    if (CurrentRowUnchangedWithinLink()) {
        eof_ = bof_ = false;
    } else if (hasRow_ && cursor_->Reread(current_->RowId, *scratch_)) {
        StandOn(true);
    } else {
        StandOn(cursor_->First(*scratch_));
    }
    DataChanged();
}

int TTable::IndexFieldCount() const {
    if (!cursor_) return 0;
    return static_cast<int>(cursor_->Index().Columns.size());
}

// Translates a position in the index to a field: for an index on columns (3, 1), IndexFields(0) is
// field 3 and IndexFields(1) is field 1.
TField& TTable::IndexFields(int index) {
    CheckActive();
    const auto& columns = cursor_->Index().Columns;
    if (index < 0 || static_cast<size_t>(index) >= columns.size())
        throw EDatabaseError(rtl::Format("Index field %d out of range in %s", index, DisplayName().c_str()));
    return Fields(columns[static_cast<size_t>(index)]);
}

// ---- master and detail

void TTable::SetMasterSource(TDataSource* source) {
    if (source == masterSource_) return;
    if (masterSource_ != nullptr) masterSource_->RemoveDetail(this);
    masterSource_ = source;
    if (masterSource_ != nullptr) masterSource_->AddDetail(this);
    MasterChanged();
}

void TTable::SetMasterFields(const std::string& fields) {
    masterFields_ = fields;
    masterFieldNames_ = SplitNames(fields);
    MasterChanged();
}

// Pairs the master fields with the leading columns of the current index. With MasterFields "A;B"
// and an index on columns (2, 0, 5), the master's A limits column 2 and its B limits column 0. It
// has to run again whenever the cursor, the master's row or the field list changes.
void TTable::ApplyLink() {
    linkValues_.clear();
    const std::vector<std::string>& names = masterFieldNames_;
    if (masterSource_ == nullptr || names.empty()) {
        cursor_->ClearLink();
        return;
    }
    TDataSet* master = masterSource_->DataSet();
    if (master == nullptr || !master->Active() || master->IsEmpty()) {
        // A link without a usable master row shows no rows at all, unlike a table without a link,
        // which shows all of them.
        cursor_->SetLinkEmpty();
        return;
    }
    const auto& indexColumns = cursor_->Index().Columns;
    if (names.size() > indexColumns.size())
        throw EDatabaseError("The index of " + DisplayName() + " has fewer fields than MasterFields '" +
                             masterFields_ + "'");
    for (size_t i = 0; i < names.size(); ++i) {
        const ColumnInfo& column = file_->Columns()[static_cast<size_t>(indexColumns[i])];
        // The master's value is brought to the type of the detail's column, because
        // CurrentRowUnchangedWithinLink compares it directly with stored values, and values of
        // different types are never equal there.
        linkValues_.push_back(ConvertForColumn(master->FieldByName(names[i]).Value(), column.Type, column.Size,
                                               ColumnRef{column.Name, file_->FileName()}));
    }
    cursor_->SetLink(linkValues_);
}

void TTable::MasterChanged() {
    // A row being edited or inserted is left alone, so the link stays as it was too.
    if (!Active() || state_ == dsEdit || state_ == dsInsert) return;
    // A half-set key is given up, since reads would otherwise still show the key buffer instead of
    // the new rows.
    EndKeyEdit();
    ApplyLink();
    // A master that moved to a row with the same link values (or moved
    // nowhere) leaves the same rows, and a table still standing on the first
    // of them need not read it again; otherwise the first row is read when the
    // table is next used.
    if (!firstRowPending_ && StillOnFirstRow()) eof_ = !hasRow_;
    else firstRowPending_ = true;
    bof_ = true;
    DataChanged();
}

void TTable::SettleRow() const {
    // If the master moves three times before the detail is used, the detail's first row is read
    // once. StandOn clears the mark, so further calls return here.
    if (!firstRowPending_) return;
    // The table is never const itself: only what its readers may call is.
    auto& table = const_cast<TTable&>(*this);
    table.StandOn(table.cursor_->First(*table.scratch_));
    table.bof_ = true;
}

// The current row as read, with nothing changed in the file since, and
// within the rows that the cursor's link leaves: reading it again would
// give the same row.
bool TTable::CurrentRowUnchangedWithinLink() const {
    // LinkEmpty is asked separately because linkValues_ is empty in that case, and the loop below
    // would then let any row pass.
    if (!hasRow_ || cursor_->LinkEmpty() || currentChanges_ != file_->Changes()) return false;
    const auto& indexColumns = cursor_->Index().Columns;
    for (size_t i = 0; i < linkValues_.size(); ++i)
        if (current_->Values[static_cast<size_t>(indexColumns[i])] != linkValues_[i]) return false;
    return true;
}

bool TTable::StillOnFirstRow() const {
    if (!hasRow_) return cursor_->StillEmpty();
    // bof_ goes false as soon as Next moves off the first row, so the cursor is asked only when
    // the row can still be the first.
    return bof_ && cursor_->StillFirst(current_->RowId);
}

// ---- moving

// Makes the row just read into scratch_ the current row, or leaves no row.
void TTable::StandOn(bool found) {
    firstRowPending_ = false;
    if (found) {
        // Swapping avoids a copy; scratch_ now holds the former row and may be overwritten by the
        // next read.
        std::swap(current_, scratch_);
        // This count is compared later to tell whether the file has changed since the row was
        // read.
        currentChanges_ = file_->Changes();
        hasRow_ = true;
        eof_ = bof_ = false;
    } else {
        hasRow_ = false;
        eof_ = bof_ = true;
    }
}

void TTable::First() {
    CheckActive();
    SettleRow();
    EndPendingChange();
    // Standing on the first row already (a detail that just followed its
    // master, say), with nothing changed since: no need to read it again.
    if (hasRow_ && StillOnFirstRow()) {
        // Only eof_ needs setting, as StillOnFirstRow has already found bof_ true.
        eof_ = false;
        DataChanged();
        return;
    }
    StandOn(cursor_->First(*scratch_));
    bof_ = true;
    DataChanged();
}

// A pending first row is not read here, because the last row replaces it and StandOn clears the
// mark.
void TTable::Last() {
    CheckActive();
    EndPendingChange();
    StandOn(cursor_->Last(*scratch_));
    eof_ = true;
    DataChanged();
}

void TTable::Next() {
    CheckActive();
    SettleRow();
    // Posting puts the new values into current_, so the step below starts from the place the
    // changed row now has in the index.
    EndPendingChange();
    if (hasRow_ && cursor_->Next(*current_, *scratch_)) {
        StandOn(true);
        DataChanged();
    } else {
        // At the end the last row stays current and only eof_ changes, which ends a loop that runs
        // until the end of the table.
        eof_ = true;
    }
}

void TTable::Prior() {
    CheckActive();
    SettleRow();
    EndPendingChange();
    if (hasRow_ && cursor_->Prior(*current_, *scratch_)) {
        StandOn(true);
        DataChanged();
    } else {
        bof_ = true;
    }
}

int TTable::RecordCount() {
    CheckActive();
    return static_cast<int>(cursor_->Count());
}

// ---- keys and ranges

void TTable::StartKeyEdit(std::vector<TValue>& buffer, std::vector<bool>& assigned, bool clear,
                          TDataSetState state) {
    CheckActive();
    // An edit has to end before state_ is overwritten below, since Post does nothing outside
    // dsEdit and dsInsert and the change would be lost.
    EndPendingChange();
    if (clear) {
        std::fill(buffer.begin(), buffer.end(), TValue{});
        std::fill(assigned.begin(), assigned.end(), false);
    }
    state_ = state;
}

void TTable::EndKeyEdit() {
    if (state_ == dsSetKey) state_ = dsBrowse;
}

// SetKey empties the key buffer, while EditKey keeps its values so that single fields can be
// changed. keyBuffer_ then tells ReadValue and WriteValue which buffer the fields stand for; the
// range calls below work in the same way.
void TTable::SetKey() {
    StartKeyEdit(keyValues_, keyAssigned_, true, dsSetKey);
    keyBuffer_ = kbKey;
}

void TTable::EditKey() {
    StartKeyEdit(keyValues_, keyAssigned_, false, dsSetKey);
    keyBuffer_ = kbKey;
}

void TTable::SetRangeStart() {
    StartKeyEdit(rangeStart_, rangeStartAssigned_, true, dsSetKey);
    keyBuffer_ = kbRangeStart;
}

void TTable::SetRangeEnd() {
    StartKeyEdit(rangeEnd_, rangeEndAssigned_, true, dsSetKey);
    keyBuffer_ = kbRangeEnd;
}

void TTable::EditRangeStart() {
    StartKeyEdit(rangeStart_, rangeStartAssigned_, false, dsSetKey);
    keyBuffer_ = kbRangeStart;
}

void TTable::EditRangeEnd() {
    StartKeyEdit(rangeEnd_, rangeEndAssigned_, false, dsSetKey);
    keyBuffer_ = kbRangeEnd;
}

namespace {

// The key values of the current index up to the last field assigned, into
// `key`: a key sought again and again keeps its texts' room.
void FillKeyPrefix(const std::vector<int>& indexColumns, const std::vector<TValue>& values,
                   const std::vector<bool>& assigned, std::vector<TValue>& key) {
    // For an index on columns (4, 1, 2) with 4 and 2 assigned, count becomes 3 and column 1 goes
    // in with its unassigned, null value. With only 4 assigned the key has one part. Assigned
    // fields outside the index are ignored.
    size_t count = 0;
    for (size_t i = 0; i < indexColumns.size(); ++i)
        if (assigned[static_cast<size_t>(indexColumns[i])]) count = i + 1;
    key.resize(count);
    for (size_t i = 0; i < count; ++i) key[i] = values[static_cast<size_t>(indexColumns[i])];
}

std::vector<TValue> KeyPrefix(const std::vector<int>& indexColumns, const std::vector<TValue>& values,
                              const std::vector<bool>& assigned) {
    std::vector<TValue> key;
    FillKeyPrefix(indexColumns, values, assigned, key);
    return key;
}

}  // namespace

bool TTable::GotoKey() {
    CheckActive();
    SettleRow();   // a key not found leaves the current row
    // The state returns to browsing, but the key's values stay in their buffer, so EditKey can go
    // on from them.
    EndKeyEdit();
    FillKeyPrefix(cursor_->Index().Columns, keyValues_, keyAssigned_, soughtKey_);
    if (!cursor_->SeekExact(soughtKey_, *scratch_)) return false;
    StandOn(true);
    DataChanged();
    return true;
}

// Needs no SettleRow, unlike GotoKey, because both outcomes replace the current row.
void TTable::GotoNearest() {
    CheckActive();
    EndKeyEdit();
    FillKeyPrefix(cursor_->Index().Columns, keyValues_, keyAssigned_, soughtKey_);
    if (cursor_->SeekNearest(soughtKey_, *scratch_)) {
        StandOn(true);
    } else {
        // No larger key: the cursor goes to the end.
        StandOn(cursor_->Last(*scratch_));
        eof_ = true;
    }
    DataChanged();
}

// Assigns values to the current index's fields, first to last, in the
// buffer that the key or range call before chose.
void TTable::AssignIndexFields(const std::vector<TValue>& values) {
    // Values beyond the number of index fields are ignored; fewer values leave the remaining
    // fields unassigned, which makes a shorter key.
    for (size_t i = 0; i < values.size() && static_cast<int>(i) < IndexFieldCount(); ++i)
        IndexFields(static_cast<int>(i)).SetValue(values[i]);
}

bool TTable::FindKey(const std::vector<TValue>& values) {
    SetKey();
    AssignIndexFields(values);
    return GotoKey();
}

void TTable::FindNearest(const std::vector<TValue>& values) {
    SetKey();
    AssignIndexFields(values);
    GotoNearest();
}

void TTable::ApplyRange() {
    CheckActive();
    EndKeyEdit();
    const auto& columns = cursor_->Index().Columns;
    // A side on which no index field was assigned passes an empty key.
    cursor_->SetRange(KeyPrefix(columns, rangeStart_, rangeStartAssigned_),
                      KeyPrefix(columns, rangeEnd_, rangeEndAssigned_));
    StandOn(cursor_->First(*scratch_));
    bof_ = true;
    DataChanged();
}

void TTable::CancelRange() {
    CheckActive();
    SettleRow();
    EndPendingChange();
    cursor_->ClearRange();
    // The current row is kept if it can be read again; otherwise the table goes to the first row.
    if (hasRow_ && cursor_->Reread(current_->RowId, *scratch_)) StandOn(true);
    else StandOn(cursor_->First(*scratch_));
    DataChanged();
}

void TTable::SetRange(const std::vector<TValue>& startValues, const std::vector<TValue>& endValues) {
    // Each call that chooses a buffer must come right before its values, because AssignIndexFields
    // writes wherever keyBuffer_ points.
    SetRangeStart();
    AssignIndexFields(startValues);
    SetRangeEnd();
    AssignIndexFields(endValues);
    ApplyRange();
}

// ---- field buffers

const TValue& TTable::ReadValue(int index) const {
    CheckActive();
    // A negative index turns into a huge number here, so at() throws for it as for one that is too
    // large. The reference returned points into a buffer and should not be kept across a move or a
    // post.
    size_t i = static_cast<size_t>(index);
    switch (state_) {
    case dsSetKey:
        if (keyBuffer_ == kbRangeStart) return rangeStart_.at(i);
        if (keyBuffer_ == kbRangeEnd) return rangeEnd_.at(i);
        return keyValues_.at(i);
    case dsEdit:
    case dsInsert:
        return row_.at(i);
    default:
        SettleRow();
        return hasRow_ ? current_->Values.at(i) : NullValue();
    }
}

void TTable::WriteValue(int index, TValue value) {
    CheckActive();
    SettleRow();
    size_t i = static_cast<size_t>(index);
    switch (state_) {
    case dsSetKey:
        if (keyBuffer_ == kbRangeStart) {
            rangeStart_.at(i) = std::move(value);
            rangeStartAssigned_.at(i) = true;
        } else if (keyBuffer_ == kbRangeEnd) {
            rangeEnd_.at(i) = std::move(value);
            rangeEndAssigned_.at(i) = true;
        } else {
            keyValues_.at(i) = std::move(value);
            // Marked even when the value is null, so that a null can be part of a key.
            keyAssigned_.at(i) = true;
        }
        break;
    case dsEdit:
    case dsInsert:
        row_.at(i) = std::move(value);
        break;
    default:
        TDataSet::WriteValue(index, std::move(value));
    }
}

// ---- changing rows

void TTable::CheckBrowse(const char* operation) const {
    CheckActive();
    // Only key setting is refused. A row under edit or insert passes, and the callers deal with it
    // themselves.
    if (state_ == dsSetKey)
        throw EDatabaseError(std::string("Cannot ") + operation + " while a key is being set: " + DisplayName());
}

// Moving on from a row being edited or inserted posts it, as the operator's
// forms do; a row whose post has failed is dropped instead, so that one bad
// row cannot stop every later one.
void TTable::EndPendingChange() {
    // If Post throws, the row stays under edit and the caller's move does not take place.
    // postFailed_ is then set, so the next attempt to move drops the row.
    if (state_ == dsEdit || state_ == dsInsert) {
        if (postFailed_) Cancel();
        else Post();
    }
    EndKeyEdit();
}

void TTable::StartNewRow() {
    CheckBrowse("insert into");
    SettleRow();
    EndPendingChange();
    // The new row is built in row_ and current_ stays untouched, so Cancel returns to the former
    // row just by changing the state.
    row_.assign(fields_.size(), TValue{});
    // A detail's new row belongs to the master's current row.
    const auto& indexColumns = cursor_->Index().Columns;
    for (size_t i = 0; i < linkValues_.size(); ++i) row_[static_cast<size_t>(indexColumns[i])] = linkValues_[i];
    state_ = dsInsert;
    postFailed_ = false;
}

void TTable::Insert() { StartNewRow(); }
void TTable::Append() { StartNewRow(); }

void TTable::Edit() {
    CheckBrowse("edit");
    SettleRow();
    // A second Edit must not copy current_ again, as that would undo the values already entered.
    if (state_ == dsEdit || state_ == dsInsert) return;
    if (!hasRow_) {
        // With no row to edit, a new one is started instead.
        Append();
        return;
    }
    row_ = current_->Values;
    state_ = dsEdit;
    postFailed_ = false;
}

void TTable::Post() {
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert) return;
    TableFile& file = *file_;
    const auto& columns = file.Columns();
    // SQLite can accept nulls in a primary key whose columns are not declared NOT NULL, so missing
    // key values are caught here before anything is written. Other constraints are left to the
    // statement itself.
    for (int column : file.PrimaryIndex().Columns) {
        if (std::holds_alternative<std::monostate>(row_[static_cast<size_t>(column)])) {
            postFailed_ = true;
            throw EDBEngineError(DBIERR_REQDERR, "Field '" + columns[static_cast<size_t>(column)].Name +
                                                     "' must have a value in table " + file.FileName());
        }
    }
    bool inserting = state_ == dsInsert;
    int64_t newRowId = 0;
    // The file's changes once the row is written; unknown for a row kept
    // among a log file's pending rows, which is not in the table yet.
    int64_t writtenChanges = -1;
    try {
        // A reference to the member, so the statement made below is kept for later posts. For
        // columns A and B the insert has two marks, and the update sets both columns and takes the
        // rowid as a third.
        sqlite3_stmt*& statement = inserting ? insertStatement_ : updateStatement_;
        if (statement == nullptr) {
            std::string names, marks, sets;
            for (size_t i = 0; i < columns.size(); ++i) {
                names += (i ? ", " : "") + QuoteName(columns[i].Name);
                marks += i ? ", ?" : "?";
                sets += (i ? ", " : "") + QuoteName(columns[i].Name) + " = ?";
            }
            statement = file.Statement(inserting ? "INSERT INTO " + file.QuotedTable() + " (" + names +
                                                       ") VALUES (" + marks + ")"
                                                 : "UPDATE " + file.QuotedTable() + " SET " + sets +
                                                       " WHERE rowid = ?");
        }
        const bool logRow = inserting && file.IsLogFile();
        // Only new rows of a log file can be kept as pending, and then KeepLogRow supplies the
        // rowid. When it declines, the row is written straight away.
        if (!logRow || !file.KeepLogRow(row_, newRowId)) {
            // The rows kept before this one take their rowids first.
            if (logRow) file.CommitLogRows();
            {
                StatementUse use(statement, file);
                for (size_t i = 0; i < columns.size(); ++i) use.Bind(static_cast<int>(i) + 1, row_[i]);
                // The rowid follows the columns: with two columns it is parameter 3. It comes from
                // current_, which still describes the row as it was before the edit.
                if (!inserting) use.Bind(static_cast<int>(columns.size()) + 1, int64_t{current_->RowId});
                use.Step();
            }
            // Read directly after the step, since a later insert on the same connection would
            // replace the value.
            if (inserting) newRowId = sqlite3_last_insert_rowid(file.Handle());
            writtenChanges = sqlite3_total_changes64(file.Handle());
        }
    } catch (const EDatabaseError&) {
        // state_ and row_ stay as they are, so the values can be corrected and posted again.
        postFailed_ = true;
        throw;
    }
    if (inserting) current_->RowId = newRowId;
    firstRowPending_ = false;
    // Reached only after a successful write: current_ takes the posted values and row_ gets the
    // old ones, which the next edit or insert overwrites.
    std::swap(current_->Values, row_);
    currentChanges_ = writtenChanges;
    hasRow_ = true;
    eof_ = bof_ = false;
    state_ = dsBrowse;
    postFailed_ = false;
    DataChanged();
}

void TTable::Cancel() {
    if (state_ == dsEdit || state_ == dsInsert) state_ = dsBrowse;
    postFailed_ = false;
    EndKeyEdit();
}

void TTable::Delete() {
    CheckBrowse("delete from");
    SettleRow();
    // A row that was never posted is not in the file, so dropping it is all there is to do.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    // Unposted changes to an existing row are dropped, not written, as the row itself is about to
    // go.
    state_ = dsBrowse;
    postFailed_ = false;
    if (!hasRow_) throw EDatabaseError("Cannot delete from an empty table: " + DisplayName());
    TableFile& file = *file_;
    if (deleteStatement_ == nullptr)
        deleteStatement_ = file.Statement("DELETE FROM " + file.QuotedTable() + " WHERE rowid = ?");
    {
        StatementUse use(deleteStatement_, file);
        use.Bind(1, int64_t{current_->RowId});
        use.Step();
    }
    // The next row takes the deleted one's place; at the end, the one before.
    if (cursor_->Next(*current_, *scratch_) || cursor_->Prior(*current_, *scratch_)) StandOn(true);
    else StandOn(false);
    DataChanged();
}

void TTable::Refresh() {
    CheckActive();
    SettleRow();
    EndPendingChange();
    cursor_->Invalidate();
    if (!hasRow_) {
        StandOn(cursor_->First(*scratch_));
    } else {
        // StandOn clears both flags, so they are saved and put back when the same row is found
        // again.
        bool eof = eof_, bof = bof_;
        if (cursor_->Reread(current_->RowId, *scratch_)) {
            StandOn(true);
            eof_ = eof;
            bof_ = bof;
        } else {
            StandOn(cursor_->Next(*current_, *scratch_) || cursor_->Prior(*current_, *scratch_));
        }
    }
    DataChanged();
}

void TTable::EmptyTable() {
    if (Active()) {
        // A post that throws here stops the method before any row is deleted.
        EndPendingChange();
    }
    TableFile& file = File();
    TFileHoldersClosed holdersClosed({file.Path()}, {this});
    file.Execute("DELETE FROM " + file.QuotedTable());
    if (Active()) {
        StandOn(false);
        DataChanged();
    }
}

// ---- TTableTransaction

TTableTransaction::TTableTransaction(TTable& table) {
    // File() opens the file if need be. Holding it here as well keeps it alive for the transaction
    // even if the table lets go of it.
    table.File();
    file_ = table.file_;
    transaction_ = std::make_unique<Transaction>(*file_, "changing rows", Transaction::Start::kImmediate);
}

TTableTransaction::~TTableTransaction() = default;

void TTableTransaction::Commit() { transaction_->Commit(); }

}  // namespace db
