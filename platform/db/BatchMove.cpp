#include <algorithm>
#include <sqlite3.h>

#include "platform/db/Convert.h"
#include "platform/db/DBTables.h"
#include "platform/db/TableFile.h"

namespace db {

TBatchMove::TBatchMove(rtl::TComponent* owner) : rtl::TComponent(owner) {}

namespace {

// The statement that writes one source row into the destination.
std::string WriteStatement(const TableFile& destination, TBatchMode mode) {
    const auto& columns = destination.Columns();
    const auto& key = destination.PrimaryIndex().Columns;
    auto isKey = [&](size_t column) {
        return std::find(key.begin(), key.end(), static_cast<int>(column)) != key.end();
    };
    std::string names, marks, updates, keyNames, keyMatch;
    for (size_t i = 0; i < columns.size(); ++i) {
        std::string name = QuoteName(columns[i].Name);
        names += (i ? ", " : "") + name;
        marks += i ? ", ?" : "?";
        if (isKey(i)) {
            keyNames += (keyNames.empty() ? "" : ", ") + name;
            keyMatch += (keyMatch.empty() ? "" : " AND ") + name + " IS ?" + std::to_string(i + 1);
        } else {
            updates += (updates.empty() ? "" : ", ") + name + " = ?" + std::to_string(i + 1);
        }
    }
    std::string insert = "INSERT INTO " + destination.QuotedTable() + " (" + names + ") VALUES (" + marks + ")";
    if (mode == batAppend || key.empty()) return insert;
    if (mode == batUpdate) {
        if (updates.empty()) return "SELECT 1 WHERE ?1 IS NULL AND 0";
        return "UPDATE " + destination.QuotedTable() + " SET " + updates + " WHERE " + keyMatch;
    }
    // batAppendUpdate: a row whose key is there already takes the source's values.
    if (updates.empty()) return insert + " ON CONFLICT (" + keyNames + ") DO NOTHING";
    std::string excluded;
    for (size_t i = 0; i < columns.size(); ++i)
        if (!isKey(i)) {
            std::string name = QuoteName(columns[i].Name);
            excluded += (excluded.empty() ? "" : ", ") + name + " = excluded." + name;
        }
    return insert + " ON CONFLICT (" + keyNames + ") DO UPDATE SET " + excluded;
}

}  // namespace

void TBatchMove::Execute() {
    if (source_ == nullptr || destination_ == nullptr)
        throw EDatabaseError("The batch move needs a source and a destination table");
    if (mode_ != batAppend && mode_ != batUpdate && mode_ != batAppendUpdate)
        throw EDatabaseError("This batch move mode is not supported");
    TableFile& from = source_->File();
    TableFile& to = destination_->File();
    if (&from == &to) throw EDatabaseError("A batch move cannot move " + to.FileName() + " onto itself");
    if (source_->Active()) source_->EndPendingChange();
    if (destination_->Active()) destination_->EndPendingChange();
    TFileHoldersClosed holdersClosed({from.Path(), to.Path()}, {source_, destination_});

    // Source columns by destination column; -1 where the source has none.
    const auto& columns = to.Columns();
    std::vector<int> sourceColumn;
    std::string selectList;
    for (const ColumnInfo& column : columns) {
        int number = from.ColumnNumber(column.Name);
        sourceColumn.push_back(number);
        if (number >= 0) selectList += (selectList.empty() ? "" : ", ") + QuoteName(from.Columns()[static_cast<size_t>(number)].Name);
    }
    if (selectList.empty())
        throw EDatabaseError("Tables " + from.FileName() + " and " + to.FileName() + " share no field");

    movedCount_ = 0;
    // Rows still pending in either file reach their table first, so that the
    // source's rows are all moved and the destination's keep their rowids.
    from.CommitLogRows();
    to.CommitLogRows();
    Transaction transaction(to, "moving rows", Transaction::Start::kImmediate);
    StatementUse read(from.Statement("SELECT " + selectList + " FROM " + from.QuotedTable() + " ORDER BY rowid"), from);
    sqlite3_stmt* write = to.Statement(WriteStatement(to, mode_));
    while (read.Step()) {
        StatementUse use(write, to);
        int position = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            TValue value;
            if (sourceColumn[i] >= 0) value = read.Column(position++);
            use.Bind(static_cast<int>(i) + 1, ConvertForColumn(value, columns[i].Type, columns[i].Size,
                                                               ColumnRef{columns[i].Name, to.FileName()}));
        }
        use.Step();
        if (sqlite3_changes(to.Handle()) > 0) ++movedCount_;
    }
    transaction.Commit();
    if (destination_->Active()) destination_->Refresh();
}

}  // namespace db
