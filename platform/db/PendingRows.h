// The pending-rows file of a log table (the table file's path with
// "-pending"): the rows posted since the table's last commit, kept where the
// kernel holds them through a crash of the program, until they are in the
// table.
//
// The file is an area of fixed size, mapped into memory while the table is
// open. Its header gives the format version, the number of rows and the table
// with its columns ("REQLOG(Time TIMESTAMP NOT NULL, UserName VARCHAR(64),
// ...)"), so that rows go back only into the table they were posted to. The
// rows follow, each [payload length][checksum][payload], the payload the
// rowid, the number of values and each value as a tag and its bytes. A row is
// written whole before it is counted, so a crash at any moment leaves every
// counted row readable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DB.h"

namespace db {

struct PendingRow {
    int64_t RowId = 0;
    std::vector<TValue> Values;
};

// What a pending-rows file holds, as read from the disk.
struct PendingFileContents {
    enum class Kind {
        kMissing,   // there is no file
        kWhole,     // a file of this table whose every counted row could be read
        kNotOurs,   // the file of another table or of another format: to be left alone
        kDamaged,   // a file cut short, overwritten or not a pending-rows file at all
    };
    Kind Found = Kind::kMissing;
    std::vector<PendingRow> Rows;   // the rows that could be read, in the order they were posted
    int CountedRows = -1;           // the rows the header counts; -1 when the header cannot be read
    std::string Problem;            // what is wrong with a file not ours or damaged
};

class PendingRowsFile {
public:
    // `layout` names the table and its columns, as the header gives them.
    PendingRowsFile(std::string path, std::string layout);
    ~PendingRowsFile();
    PendingRowsFile(const PendingRowsFile&) = delete;
    PendingRowsFile& operator=(const PendingRowsFile&) = delete;

    const std::string& Path() const { return path_; }

    // Reads the file as it stands on the disk (it is not mapped then).
    PendingFileContents Read() const;

    // Maps a new file without rows; false when a file is there already or
    // the disk has no room for it.
    bool MapNew();
    // The last MapNew failed for want of room on the disk.
    bool NoRoom() const { return noRoom_; }
    // Maps the file that Read found whole, with its rows; false when it
    // cannot be mapped.
    bool MapExisting();
    bool Mapped() const { return area_ != nullptr; }

    // The rows kept and not voided; 0 while the file is not mapped.
    int Count() const { return count_; }
    std::vector<PendingRow> Rows() const;
    // Calls `use` with each row kept, in the order they were posted (the row
    // is good during the call only), until it answers false; answers whether
    // every row was used.
    bool ForEachRow(const std::function<bool(const PendingRow&)>& use) const;
    // Keeps one more row; false when it does not fit.
    bool Append(int64_t rowId, const std::vector<TValue>& values);
    // Keeps one more row given whole in the file's row format, as HeldRows
    // holds them; false when it does not fit.
    bool AppendRecord(std::string_view record);
    // Voids every row (they are in the table now).
    void Clear();
    // Unmaps the file and deletes it.
    void Remove();
    // Renames the file aside, to "<path>.damaged" (or ".damaged-2", ... when
    // that name is taken), and returns the new path. Raises EDatabaseError
    // naming both when it cannot.
    std::string SetAside() const;

private:
    void StoreCount();

    std::string path_;
    std::string layout_;
    char* area_ = nullptr;
    size_t used_ = 0;   // where the next row goes
    int count_ = 0;
    bool noRoom_ = false;
    std::string record_;   // the row being written
};

// Rows of a log table that its pending-rows files have no room for (the disk
// is full, and the rows posted meanwhile filled them), held in memory in the
// order they were posted, in the files' row format, until a file has room for
// them again. What every table of the process holds together is bounded to
// tens of MiB. Unlike the files' rows, held rows do not survive a crash.
class HeldRows {
public:
    HeldRows() = default;
    ~HeldRows();
    HeldRows(const HeldRows&) = delete;
    HeldRows& operator=(const HeldRows&) = delete;

    bool Empty() const { return count_ == 0; }
    int Count() const { return count_; }
    // Holds one more row; false when the bound leaves no room for it.
    bool Append(int64_t rowId, const std::vector<TValue>& values);
    // As PendingRowsFile::ForEachRow.
    bool ForEachRow(const std::function<bool(const PendingRow&)>& use) const;
    // Moves the oldest rows into `file`, in order, for as long as it has room.
    void MoveInto(PendingRowsFile& file);
    void Clear();

private:
    std::string bytes_;   // the rows, from start_ on
    size_t start_ = 0;
    int count_ = 0;
    std::string record_;   // the row being held
};

}  // namespace db
