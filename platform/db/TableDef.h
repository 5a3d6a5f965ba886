// Table definitions and the making of table files.
//
// A definition lists the columns with their declared types, the primary key
// and the named secondary indexes. CreateTableFile writes a new file holding
// that one table, named as the file without its extension.
#pragma once

#include <string>
#include <vector>

namespace db {

struct TColumnDef {
    std::string Name;
    // VARCHAR(n) or CHAR(n) (texts of n characters), SMALLINT, INTEGER,
    // NUMERIC, BOOLEAN, DATE, TIME, TIMESTAMP.
    std::string Type;
    bool Required = false;
};

struct TIndexDef {
    std::string Name;
    std::vector<std::string> Fields;
    bool Unique = false;
};

// How hard a table's writes are pushed to the disk. Users, secrets and
// counters are written with a full sync at every commit; logs only at
// checkpoints (a posted row still survives a crash of the program).
enum TDurability { durFull, durLog };

struct TTableDef {
    std::string FileName;                 // "LOGONAME.DB"
    std::vector<TColumnDef> Columns;
    std::vector<std::string> PrimaryKey;  // empty: rows stay in the order they came
    std::vector<TIndexDef> Indexes;
    TDurability Durability = durFull;
};

// The table's name inside its file: the file name without its extension.
std::string TableNameOf(const std::string& fileName);

// True when folder holds fileName, its letter case aside.
bool TableFileExists(const std::string& folder, const std::string& fileName);

// Creates folder/def.FileName with the table and its indexes. Raises
// EDatabaseError when the file exists already or cannot be written, or when
// the definition is not sound (an unknown type, an index on a missing column).
void CreateTableFile(const std::string& folder, const TTableDef& def);
// As CreateTableFile, at exactly `path` (which must not exist); the table is
// still named after def.FileName.
void CreateTableFileAt(const std::string& path, const TTableDef& def);
// Removes the pending-rows files that an earlier table at `path` left (both
// of them): they are not the rows of a table made anew there.
void RemoveLeftPendingRows(const std::string& path);

}  // namespace db
