#include "platform/db/Cursor.h"

#include <algorithm>

namespace db {

namespace {

// Rows that First reads after the first one: a few, and for a link as many
// as a link has as a rule (a user's attribute rows), so that they are read
// whole and kept.
constexpr int kFirstRowsAhead = 3;
constexpr int kLinkRowsAhead = 15;

bool IsNullValue(const TValue& value) { return std::holds_alternative<std::monostate>(value); }

// A key comparison of the first `count` columns against as many parameters:
// "a >= ?" or "(a, b) >= (?, ?)".
std::string TupleCompare(const std::vector<std::string>& columns, size_t count, const char* op) {
    if (count == 1) return columns[0] + " " + op + " ?";
    std::string left = "(", right = "(";
    for (size_t i = 0; i < count; ++i) {
        left += (i ? ", " : "") + columns[i];
        right += i ? ", ?" : "?";
    }
    return left + ") " + op + " " + right + ")";
}

}  // namespace

size_t KeyHash::operator()(const std::vector<TValue>& key) const {
    size_t hash = key.size();
    for (const TValue& value : key) {
        size_t part = value.index();
        if (const auto* text = std::get_if<std::string>(&value)) part ^= std::hash<std::string>()(*text);
        else if (const auto* whole = std::get_if<int64_t>(&value)) part ^= std::hash<int64_t>()(*whole);
        else if (const auto* real = std::get_if<double>(&value)) part ^= std::hash<double>()(*real);
        hash = hash * 1000003 ^ part;
    }
    return hash;
}

TableCursor::TableCursor(std::shared_ptr<TableFile> file, const IndexInfo& index)
    : file_(std::move(file)), index_(index), rowidTieBreak_(!index.Unique || index.Columns.empty()) {
    for (size_t i = 0; i < file_->Indexes().size(); ++i)
        if (&file_->Indexes()[i] == &index) indexNumber_ = static_cast<int>(i);
}

void TableCursor::SetLink(const std::vector<TValue>& values) {
    const size_t count = std::min(values.size(), index_.Columns.size());
    // The same rows as before: what was read of them stays good.
    if (!linkEmpty_ && count == link_.size() && std::equal(link_.begin(), link_.end(), values.begin())) return;
    bool shapeChanged = linkEmpty_ || count != link_.size();
    link_.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count));
    linkEmpty_ = false;
    // The rows kept of other links stay good; seeks were within the old link.
    DropAhead();
    sought_.Forget();
    if (shapeChanged) Forget();
}

void TableCursor::SetLinkEmpty() {
    linkEmpty_ = true;
}

void TableCursor::ClearLink() {
    if (!link_.empty()) Forget();
    link_.clear();
    linkEmpty_ = false;
}

void TableCursor::SetRange(std::vector<TValue> start, std::vector<TValue> end) {
    size_t columns = index_.Columns.size();
    if (start.size() > columns) start.resize(columns);
    if (end.size() > columns) end.resize(columns);
    rangeStart_ = std::move(start);
    rangeEnd_ = std::move(end);
    Forget();
}

void TableCursor::ClearRange() {
    if (!rangeStart_.empty() || !rangeEnd_.empty()) Forget();
    rangeStart_.clear();
    rangeEnd_.clear();
}

std::string TableCursor::FilterSql() const {
    std::vector<std::string> keys;
    for (int column : index_.Columns) keys.push_back(QuoteName(file_->Columns()[static_cast<size_t>(column)].Name));
    std::vector<std::string> conditions;
    for (size_t i = 0; i < link_.size(); ++i) conditions.push_back(keys[i] + " IS ?");
    if (!rangeStart_.empty()) conditions.push_back(TupleCompare(keys, rangeStart_.size(), ">="));
    if (!rangeEnd_.empty()) conditions.push_back(TupleCompare(keys, rangeEnd_.size(), "<="));
    std::string sql;
    for (const std::string& condition : conditions) sql += (sql.empty() ? "" : " AND ") + condition;
    return sql;
}

int TableCursor::BindFilter(StatementUse& use, int position) const {
    for (const TValue& value : link_) use.BindKept(position++, value);
    for (const TValue& value : rangeStart_) use.BindKept(position++, value);
    for (const TValue& value : rangeEnd_) use.BindKept(position++, value);
    return position;
}

// Stage `stage` of a step keeps the first `stage` key columns and moves on
// the next one; stage == number of key columns moves on the rowid alone.
// `nullValue` picks the form for a NULL in the moving column.
std::string TableCursor::BuildSql(Operation operation, int stage, bool nullValue, int keyCount) const {
    std::vector<std::string> keys;
    for (int column : index_.Columns) keys.push_back(QuoteName(file_->Columns()[static_cast<size_t>(column)].Name));
    bool descending = operation == opLast || operation == opPrior;

    std::vector<std::string> conditions;
    std::string filter = FilterSql();
    if (!filter.empty()) conditions.push_back(filter);
    switch (operation) {
    case opNext:
    case opPrior:
        for (int i = 0; i < stage && i < static_cast<int>(keys.size()); ++i)
            conditions.push_back(keys[static_cast<size_t>(i)] + " IS ?");
        if (stage == static_cast<int>(keys.size())) {
            conditions.push_back(std::string("rowid ") + (descending ? "<" : ">") + " ?");
        } else {
            const std::string& key = keys[static_cast<size_t>(stage)];
            if (nullValue) conditions.push_back(key + (descending ? " IS NULL" : " IS NOT NULL"));
            else conditions.push_back(key + (descending ? " < ?" : " > ?"));
        }
        break;
    case opExact:
        for (int i = 0; i < keyCount; ++i) conditions.push_back(keys[static_cast<size_t>(i)] + " IS ?");
        break;
    case opNearest:
        conditions.push_back(TupleCompare(keys, static_cast<size_t>(keyCount), ">="));
        break;
    case opReread:
        conditions.push_back("rowid = ?");
        break;
    default:
        break;
    }

    std::string sql = operation == opCount ? "SELECT count(*) FROM " + file_->QuotedTable() : file_->SelectList();
    for (size_t i = 0; i < conditions.size(); ++i) sql += (i ? " AND " : " WHERE ") + conditions[i];
    if (operation == opCount) return sql;
    const char* direction = descending ? " DESC" : "";
    std::string order;
    for (const std::string& key : keys) order += (order.empty() ? "" : ", ") + key + direction;
    if (rowidTieBreak_) order += (order.empty() ? "rowid" : ", rowid") + std::string(direction);
    bool readsAhead = operation == opNext || operation == opFirst;
    return sql + " ORDER BY " + order + (readsAhead ? " LIMIT ?" : " LIMIT 1");
}

sqlite3_stmt* TableCursor::StatementFor(Operation operation, int stage, bool nullValue, int keyCount) {
    int64_t key = ((static_cast<int64_t>(operation) * 256 + stage) * 2 + (nullValue ? 1 : 0)) * 256 + keyCount;
    auto known = statements_.find(key);
    if (known != statements_.end()) return known->second;
    // The statement's text follows from the index, the operation and the
    // filter's shape alone; building it costs more than running it.
    const std::array<int64_t, 5> shape{indexNumber_, key, static_cast<int64_t>(link_.size()),
                                       static_cast<int64_t>(rangeStart_.size()),
                                       static_cast<int64_t>(rangeEnd_.size())};
    auto& shared = file_->CursorStatements();
    auto built = indexNumber_ < 0 ? shared.end() : shared.find(shape);
    sqlite3_stmt* statement =
        built != shared.end() ? built->second : file_->Statement(BuildSql(operation, stage, nullValue, keyCount));
    if (indexNumber_ >= 0) shared.emplace(shape, statement);
    statements_.emplace(key, statement);
    return statement;
}

bool TableCursor::Fetch(StatementUse& use, Row& row) {
    if (!use.Step()) return false;
    row.RowId = use.ColumnInt(0);
    size_t columns = file_->Columns().size();
    row.Values.resize(columns);
    for (size_t i = 0; i < columns; ++i) use.ReadColumn(static_cast<int>(i) + 1, row.Values[i]);
    return true;
}

bool TableCursor::First(Row& row) {
    if (linkEmpty_) return false;
    if (FirstFromLinkRows(row)) return !emptyKnown_;
    StatementUse use(StatementFor(opFirst, 0, false, 0), *file_);
    int position = BindFilter(use, 1);
    aheadLimit_ = link_.empty() ? kFirstRowsAhead : kLinkRowsAhead;
    use.Bind(position, int64_t{aheadLimit_ + 1});
    if (!Fetch(use, row)) {
        emptyKnown_ = true;
        aheadChanges_ = file_->Changes();
        KeepLinkRows(nullptr);
        return false;
    }
    KeepAhead(use, row, true);
    firstKnown_ = true;
    KeepLinkRows(&row);
    return true;
}

// Only a link's rows are kept, not a range's: the key is the link.
bool TableCursor::ReadsWholeLinks() const { return !link_.empty() && rangeStart_.empty() && rangeEnd_.empty(); }

void TableCursor::KeepLinkRows(const Row* first) {
    if (!ReadsWholeLinks()) return;
    if ((first != nullptr && !aheadComplete_) || !linkRows_.Keeps(aheadChanges_)) return;
    std::vector<Row> rows;
    if (first != nullptr) {
        rows.reserve(ahead_.size() + 1);
        rows.push_back(*first);
        rows.insert(rows.end(), ahead_.rbegin(), ahead_.rend());
    }
    const size_t count = rows.size();
    linkRows_.Keep(link_, std::move(rows), count);
}

// Stands as First would after reading the rows kept of the link: on the
// first of them with the others read ahead, or with no row (emptyKnown_).
bool TableCursor::FirstFromLinkRows(Row& row) {
    if (!ReadsWholeLinks()) return false;
    const int64_t changes = file_->Changes();
    const std::vector<Row>* rows = linkRows_.Find(link_, changes);
    if (rows == nullptr) return false;
    DropAhead();
    aheadChanges_ = changes;
    if (rows->empty()) {
        emptyKnown_ = true;
        return true;
    }
    row = rows->front();
    ahead_.assign(rows->rbegin(), rows->rend() - 1);
    aheadComplete_ = true;
    aheadFrom_ = row.RowId;
    aheadLimit_ = kLinkRowsAhead;
    firstKnown_ = true;
    return true;
}

bool TableCursor::StillFirst(int64_t rowId) const {
    return !linkEmpty_ && firstKnown_ && aheadFrom_ == rowId && file_->Changes() == aheadChanges_;
}

bool TableCursor::StillEmpty() const {
    return !linkEmpty_ && emptyKnown_ && file_->Changes() == aheadChanges_;
}

bool TableCursor::Last(Row& row) {
    if (linkEmpty_) return false;
    StatementUse use(StatementFor(opLast, 0, false, 0), *file_);
    BindFilter(use, 1);
    return Fetch(use, row);
}

TableCursor::Ahead TableCursor::TakeAhead(const Row& from, Row& row) {
    if (from.RowId != aheadFrom_ || file_->Changes() != aheadChanges_) {
        // Rows read ahead and lost to a change are not read further ahead next
        // time: a loop that deletes or edits as it steps would read them again
        // after every change.
        if (from.RowId == aheadFrom_) aheadFrom_ = 0;
        Invalidate();
        return aheadMiss;
    }
    if (ahead_.empty()) return aheadComplete_ ? aheadEnd : aheadMiss;
    std::swap(row, ahead_.back());
    ahead_.pop_back();
    aheadFrom_ = row.RowId;
    firstKnown_ = false;
    return aheadRow;
}

bool TableCursor::Step(bool forward, const Row& from, Row& row) {
    if (linkEmpty_) return false;
    if (forward) {
        Ahead ahead = TakeAhead(from, row);
        if (ahead != aheadMiss) return ahead == aheadRow;
    }
    firstKnown_ = false;
    // A run of steps reads further ahead each time.
    aheadLimit_ = forward && from.RowId == aheadFrom_ ? std::min(aheadLimit_ * 4, 64) : kFirstRowsAhead;
    Operation operation = forward ? opNext : opPrior;
    int keyCount = static_cast<int>(index_.Columns.size());
    auto keyValue = [&](int i) -> const TValue& {
        return from.Values[static_cast<size_t>(index_.Columns[static_cast<size_t>(i)])];
    };
    // Columns fixed by the master link cannot change within the visible rows.
    int fixed = static_cast<int>(link_.size());
    int firstStage = rowidTieBreak_ ? keyCount : keyCount - 1;
    for (int stage = firstStage; stage >= fixed; --stage) {
        bool nullValue = stage < keyCount && IsNullValue(keyValue(stage));
        // Going back from a NULL there is nothing smaller in this column; going
        // back from a value, the NULLs of the column come last.
        std::vector<bool> forms;
        if (stage == keyCount) forms = {false};
        else if (forward) forms = {nullValue};
        else forms = nullValue ? std::vector<bool>{} : std::vector<bool>{false, true};
        for (bool nullForm : forms) {
            StatementUse use(StatementFor(operation, stage, nullForm, 0), *file_);
            int position = BindFilter(use, 1);
            for (int i = 0; i < stage; ++i) use.Bind(position++, keyValue(i));
            if (stage == keyCount) use.Bind(position++, int64_t{from.RowId});
            else if (!nullForm) use.Bind(position++, keyValue(stage));
            if (forward) use.Bind(position++, int64_t{aheadLimit_ + 1});
            if (Fetch(use, row)) {
                if (forward) KeepAhead(use, row, stage == fixed);
                return true;
            }
        }
    }
    return false;
}

// Keeps the rows after `row` that the running statement still gives.
// When the statement gave fewer rows than it was allowed and no later stage
// can give more, the rows read are the last ones.
void TableCursor::KeepAhead(StatementUse& use, const Row& row, bool lastStage) {
    std::vector<Row> rows;
    Row next;
    while (Fetch(use, next)) rows.push_back(std::move(next));
    aheadComplete_ = lastStage && static_cast<int>(rows.size()) < aheadLimit_;
    ahead_.assign(std::make_move_iterator(rows.rbegin()), std::make_move_iterator(rows.rend()));
    aheadFrom_ = row.RowId;
    aheadChanges_ = file_->Changes();
}

bool TableCursor::Next(const Row& from, Row& row) { return Step(true, from, row); }
bool TableCursor::Prior(const Row& from, Row& row) { return Step(false, from, row); }

bool TableCursor::SeekExact(const std::vector<TValue>& key, Row& row) {
    if (linkEmpty_) return false;
    int count = static_cast<int>(std::min(key.size(), index_.Columns.size()));
    if (count == 0) return First(row);
    std::vector<TValue> prefix;
    if (static_cast<size_t>(count) < key.size()) prefix.assign(key.begin(), key.begin() + count);
    const std::vector<TValue>& sought = prefix.empty() ? key : prefix;
    const int64_t changes = file_->Changes();
    if (const Sought* kept = sought_.Find(sought, changes)) {
        if (kept->found) row = kept->row;
        return kept->found;
    }
    StatementUse use(StatementFor(opExact, 0, false, count), *file_);
    int position = BindFilter(use, 1);
    for (int i = 0; i < count; ++i) use.BindKept(position++, key[static_cast<size_t>(i)]);
    const bool found = Fetch(use, row);
    if (sought_.Keeps(changes)) sought_.Keep(sought, Sought{found, found ? row : Row{}}, 1);
    return found;
}

bool TableCursor::SeekNearest(const std::vector<TValue>& key, Row& row) {
    if (linkEmpty_) return false;
    int count = static_cast<int>(std::min(key.size(), index_.Columns.size()));
    // A NULL is smaller than every value, so the key ends before it.
    for (int i = 0; i < count; ++i)
        if (IsNullValue(key[static_cast<size_t>(i)])) count = i;
    if (count == 0) return First(row);
    StatementUse use(StatementFor(opNearest, 0, false, count), *file_);
    int position = BindFilter(use, 1);
    for (int i = 0; i < count; ++i) use.BindKept(position++, key[static_cast<size_t>(i)]);
    return Fetch(use, row);
}

bool TableCursor::Reread(int64_t rowId, Row& row) {
    if (linkEmpty_) return false;
    StatementUse use(StatementFor(opReread, 0, false, 0), *file_);
    int position = BindFilter(use, 1);
    use.Bind(position, int64_t{rowId});
    return Fetch(use, row);
}

int64_t TableCursor::Count() {
    if (linkEmpty_) return 0;
    StatementUse use(StatementFor(opCount, 0, false, 0), *file_);
    BindFilter(use, 1);
    return use.Step() ? use.ColumnInt(0) : 0;
}

}  // namespace db
