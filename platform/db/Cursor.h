// The moving part of a table: seeks on one index of a table file, within the
// rows that a master link and a range leave.
//
// Every move is a keyset seek: the next row after the current one is the
// first row whose index key is larger, so a step costs one index search (a
// short cascade of them on an index whose keys repeat) whatever the size of
// the table. Statements are prepared once per shape and reused.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/db/TableFile.h"

namespace db {

struct Row {
    int64_t RowId = 0;
    std::vector<TValue> Values;   // one per column of the table
};

struct KeyHash {
    size_t operator()(const std::vector<TValue>& key) const;
};

// What was read of a file for some keys, good while the file's change count
// stays where it was when they were read.
// - It holds at most kMostRows rows, so that a large table read at random
//   costs no more memory than that. Once full it keeps what it has and takes
//   no more until the file changes: starting anew instead would spend every
//   lookup of such a table on rows that go before they are asked for again.
// - A file that changed since the last lookup is not worth keeping rows of
//   (a log written between every two seeks): rows are kept from the second
//   lookup after a change on.
template <typename Kept>
class RowsKept {
public:
    static constexpr size_t kMostRows = 32768;

    // What is kept for `key`, or nullptr; forgets everything first when the
    // file changed.
    const Kept* Find(const std::vector<TValue>& key, int64_t changes) {
        if (changes != changes_) {
            Clear();
            changes_ = changes;
            lookupsSinceChange_ = 0;
        }
        ++lookupsSinceChange_;
        if (kept_.empty()) return nullptr;
        const auto found = kept_.find(key);
        return found == kept_.end() ? nullptr : &found->second;
    }
    // Whether what is read now for the key last looked up is to be kept.
    bool Keeps(int64_t changes) const {
        return changes == changes_ && lookupsSinceChange_ >= 2 && rowsKept_ < kMostRows;
    }
    // Keeps `kept`, `rows` rows (a key without a row counts as one), unless
    // that would go past the bound.
    void Keep(const std::vector<TValue>& key, Kept kept, size_t rows) {
        rows = std::max<size_t>(rows, 1);
        if (rowsKept_ + rows > kMostRows) {
            rowsKept_ = kMostRows;   // full: nothing more is taken
            return;
        }
        const auto [place, added] = kept_.try_emplace(key, std::move(kept));
        if (!added) return;   // kept already, with its rows counted
        rowsKept_ += rows;
    }
    void Forget() {
        Clear();
        changes_ = -1;
    }

private:
    // A large table's buckets go too: clearing them would cost more than
    // the lookups that follow a change save.
    void Clear() {
        if (kept_.size() > kFewKeys) std::unordered_map<std::vector<TValue>, Kept, KeyHash>().swap(kept_);
        else if (!kept_.empty()) kept_.clear();
        rowsKept_ = 0;
    }
    static constexpr size_t kFewKeys = 64;

    std::unordered_map<std::vector<TValue>, Kept, KeyHash> kept_;
    size_t rowsKept_ = 0;
    int64_t changes_ = -1;
    int lookupsSinceChange_ = 0;
};

class TableCursor {
public:
    TableCursor(std::shared_ptr<TableFile> file, const IndexInfo& index);

    const IndexInfo& Index() const { return index_; }

    // The rows are limited to those whose first index columns equal `values`.
    void SetLink(const std::vector<TValue>& values);
    // No rows at all (a master without a current row).
    void SetLinkEmpty();
    bool LinkEmpty() const { return linkEmpty_; }
    void ClearLink();
    // Both ends included; an empty bound does not limit its side.
    void SetRange(std::vector<TValue> start, std::vector<TValue> end);
    void ClearRange();
    const std::vector<TValue>& RangeStart() const { return rangeStart_; }
    const std::vector<TValue>& RangeEnd() const { return rangeEnd_; }

    bool First(Row& row);
    bool Last(Row& row);
    bool Next(const Row& from, Row& row);
    bool Prior(const Row& from, Row& row);
    // The first row whose first key columns equal `key`.
    bool SeekExact(const std::vector<TValue>& key, Row& row);
    // The first row whose key is equal to or greater than `key`.
    bool SeekNearest(const std::vector<TValue>& key, Row& row);
    // The row with this rowid, when it is still there and within the limits.
    bool Reread(int64_t rowId, Row& row);
    int64_t Count();
    // Drops the rows read ahead and the rows kept of earlier seeks, so that
    // the next step reads the file again (rows that other processes wrote
    // are seen then).
    void Invalidate() {
        DropAhead();
        sought_.Forget();
        linkRows_.Forget();
    }
    // True when the row `rowId` read by First is still the first row: nothing
    // changed in the file and the cursor has not stepped on since.
    bool StillFirst(int64_t rowId) const;
    // True when First found no row and nothing changed in the file since.
    bool StillEmpty() const;

private:
    enum Operation { opFirst, opLast, opNext, opPrior, opExact, opNearest, opReread, opCount };

    struct Shape;
    sqlite3_stmt* StatementFor(Operation operation, int stage, bool nullValue, int keyCount);
    std::string BuildSql(Operation operation, int stage, bool nullValue, int keyCount) const;
    std::string FilterSql() const;
    int BindFilter(StatementUse& use, int position) const;
    bool Fetch(StatementUse& use, Row& row);
    bool Step(bool forward, const Row& from, Row& row);
    void Forget() {
        statements_.clear();
        Invalidate();
    }
    void DropAhead() {
        ahead_.clear();
        aheadComplete_ = false;
        firstKnown_ = false;
        emptyKnown_ = false;
    }
    // True when First's rows are all of a link's rows, which may be kept.
    bool ReadsWholeLinks() const;
    // The rows of the link that First has just read, when it read them all.
    void KeepLinkRows(const Row* first);
    bool FirstFromLinkRows(Row& row);
    enum Ahead { aheadMiss, aheadRow, aheadEnd };
    Ahead TakeAhead(const Row& from, Row& row);
    void KeepAhead(StatementUse& use, const Row& row, bool lastStage);

    std::shared_ptr<TableFile> file_;
    IndexInfo index_;
    int indexNumber_ = -1;          // in the file's Indexes(), -1 when not one of them
    bool rowidTieBreak_;            // the index's keys may repeat
    std::vector<TValue> link_;
    bool linkEmpty_ = false;
    std::vector<TValue> rangeStart_, rangeEnd_;
    std::map<int64_t, sqlite3_stmt*> statements_;

    // Forward steps read a few rows ahead; the rows stay good while the
    // cursor stands on the row before them and nothing in the file changed.
    std::vector<Row> ahead_;   // in reverse order: the next row is at the back
    int64_t aheadFrom_ = 0;
    int64_t aheadChanges_ = 0;
    bool aheadComplete_ = false;   // no rows follow the ones read ahead
    bool firstKnown_ = false;
    bool emptyKnown_ = false;      // First found no row

    // What exact seeks found (a row, or no row), and the rows of each link
    // that First read whole: answered again while nothing changed in the
    // file, so that a key sought from request to request (the one NAS, a
    // user who logs on again, that user's attribute rows) is read once. Every
    // change to the file goes through its one connection and is counted
    // there, so a change anywhere starts them anew, as does a refresh.
    struct Sought {
        bool found = false;
        Row row;
    };
    RowsKept<Sought> sought_;
    RowsKept<std::vector<Row>> linkRows_;   // the link's rows in order; none when empty
    int aheadLimit_ = 1;
};

}  // namespace db
