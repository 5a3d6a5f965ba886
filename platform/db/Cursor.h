// The moving part of a table: seeks on one index of a table file, within the
// rows that a master link and a range leave.
//
// Every move is a keyset seek: the next row after the current one is the
// first row whose index key is larger, so a step costs one index search (a
// short cascade of them on an index whose keys repeat) whatever the size of
// the table. Statements are prepared once per shape and reused.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/db/TableFile.h"

namespace db {

struct Row {
    int64_t RowId = 0;
    std::vector<TValue> Values;   // one per column of the table
};

class TableCursor {
public:
    TableCursor(std::shared_ptr<TableFile> file, const IndexInfo& index);

    const IndexInfo& Index() const { return index_; }

    // The rows are limited to those whose first index columns equal `values`.
    void SetLink(std::vector<TValue> values);
    // No rows at all (a master without a current row).
    void SetLinkEmpty();
    void ClearLink();
    // Both ends included; an empty bound does not limit its side.
    void SetRange(std::vector<TValue> start, std::vector<TValue> end);
    void ClearRange();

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

private:
    enum Operation { opFirst, opLast, opNext, opPrior, opExact, opNearest, opReread, opCount };

    struct Shape;
    sqlite3_stmt* StatementFor(Operation operation, int stage, bool nullValue, int keyCount);
    std::string BuildSql(Operation operation, int stage, bool nullValue, int keyCount) const;
    std::string FilterSql() const;
    int BindFilter(StatementUse& use, int position) const;
    bool Fetch(StatementUse& use, Row& row);
    bool Step(bool forward, const Row& from, Row& row);
    void Forget() { statements_.clear(); }

    std::shared_ptr<TableFile> file_;
    IndexInfo index_;
    bool rowidTieBreak_;            // the index's keys may repeat
    std::vector<TValue> link_;
    bool linkEmpty_ = false;
    std::vector<TValue> rangeStart_, rangeEnd_;
    std::string selectList_;
    std::map<int64_t, sqlite3_stmt*> statements_;
};

}  // namespace db
