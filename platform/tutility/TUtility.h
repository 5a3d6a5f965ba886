// The table checker: verifies a table file, and rebuilds a damaged one with
// its own structure or with the structure of a reference copy, keeping a
// copy of the damaged file and listing what it could not carry over.
//
// Verification levels, the worst damage found, each found by SQLite's own
// checks of the file (see Verify):
//   0  no damage;
//   1  the b-trees are whole, but an index disagrees with the rows (entries
//      missing or left over) or pages are lost to the free list: a rebuild
//      from the file's own structure repairs it;
//   2  an index's pages cannot be read, while every row can: a rebuild from
//      the file's own structure, which makes the indexes anew from the rows,
//      repairs it;
//   3  pages of the table's rows cannot be read: the rows on them are lost,
//      the rest can be salvaged, and since the damage lies in the very file
//      whose schema would describe the new table, the rebuild takes its
//      structure from a reference copy known to be good;
//   4  not a readable table: no row of it can be reached (its root page is
//      damaged or the file was cut before it), or its schema cannot be read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/tutility/TableCheck.h"

namespace tutility {

class TUtilityDialog;

constexpr uint16_t kLevelNoDamage = 0;
constexpr uint16_t kLevelIndexContents = 1;
constexpr uint16_t kLevelIndexPages = 2;
constexpr uint16_t kLevelRowPages = 3;
constexpr uint16_t kLevelNotATable = 4;

// What the checker reads of a table file when it is named.
struct TTableInfo {
    std::string TableType;
    uint16_t NumFields = 0;
    // The columns' widths added up: a text its width, SMALLINT 2, INTEGER 4,
    // NUMERIC 8, BOOLEAN 1, DATE 4, TIME 4, TIMESTAMP 8.
    uint16_t RecordSize = 0;
    // Table files carry no passwords.
    uint16_t NumAuxPasswords = 0;
    bool Password = false;
    int32_t NumRecords = 0;
    // True when the information was read whole (every row could be counted).
    bool Valid = false;
};

class TTUtility : public rtl::TComponent {
public:
    explicit TTUtility(rtl::TComponent* owner);

    // With CBActive, the two progress windows show while the checker works.
    bool CBActive() const { return cbActive_; }
    void SetCBActive(bool value) { cbActive_ = value; }
    TUtilityDialog* CBVerifyDialog() const { return verifyDialog_; }
    void SetCBVerifyDialog(TUtilityDialog* value) { verifyDialog_ = value; }
    TUtilityDialog* CBRebuildDialog() const { return rebuildDialog_; }
    void SetCBRebuildDialog(TUtilityDialog* value) { rebuildDialog_ = value; }
    // AltStructAlways: Rebuild takes the reference's structure whenever one is named.
    bool AltStructAlways() const { return altStructAlways_; }
    void SetAltStructAlways(bool value) { altStructAlways_ = value; }
    // AlwaysRebuild: a rebuild goes ahead also for a table that was verified
    // as undamaged; without it such a table is left as it is.
    bool AlwaysRebuild() const { return alwaysRebuild_; }
    void SetAlwaysRebuild(bool value) { alwaysRebuild_ = value; }

    // The result tables, made when missing, and the path of the copy that a
    // rebuild keeps of the damaged file. Errors: what each verification found
    // (time, table, level, problem). Key violations: rows a rebuild could not
    // put into the new table because their key was there already. Problems:
    // rows the new structure would not take, and pending rows of a log table
    // that could not go back into it.
    const std::string& tErrTableName() const { return errTableName_; }
    void SettErrTableName(const std::string& value) { errTableName_ = value; }
    const std::string& tKeyVTableName() const { return keyVTableName_; }
    void SettKeyVTableName(const std::string& value) { keyVTableName_ = value; }
    const std::string& tProbTableName() const { return probTableName_; }
    void SettProbTableName(const std::string& value) { probTableName_ = value; }
    const std::string& tBkUpTableName() const { return bkUpTableName_; }
    void SettBkUpTableName(const std::string& value) { bkUpTableName_ = value; }

    // The table file to check. Naming it reads its information; raises
    // ETUtilityError when the file does not exist or is not a table file
    // (the message is written to be followed by the path).
    const std::string& TableName() const { return tableName_; }
    void SetTableName(const std::string& path);
    const TTableInfo& TableInfo() const { return tableInfo_; }

    // The reference copy. Naming it reads its information and verifies it; a
    // reference that is no table at all reports level 4 and information that
    // is not Valid.
    const std::string& AltStructName() const { return altStructName_; }
    void SetAltStructName(const std::string& path);
    const TTableInfo& AltStructInfo() const { return altStructInfo_; }
    uint16_t AltStructLevel() const { return altStructLevel_; }

    // Verifies the table named in TableName; answers its level and writes what
    // it found into the errors table. A table that another program holds is
    // not damaged: that raises ETableInUse. Naming a table, naming a reference,
    // verifying and rebuilding each closes the table objects of the process
    // on its files while it works (db::TFileHoldersClosed).
    uint16_t Verify();
    // Rebuilds the table named in TableName with its own structure, or with
    // the structure of the table named in AltStructName. The damaged file is
    // first copied to tBkUpTableName (with its write-ahead log and its pending
    // rows, when it has them); every row that can be read goes into a new
    // file of that structure under its own rowid, and the new file takes the
    // table's place. The table's pending rows then go into the new file.
    // Raises ETUtilityError when the rebuild cannot be made; the table is then
    // left as it was.
    void Rebuild();
    void RebuildWithAltStruct();

private:
    uint16_t LevelOf(TCheckedFile& file, std::vector<std::string>& findings, TUtilityDialog* dialog);
    void RebuildFrom(const TFileStructure& structure);
    void KeepBackup();
    void PutBackPendingRows(std::vector<std::vector<std::string>>& problems);
    TUtilityDialog* Dialog(TUtilityDialog* dialog) const { return cbActive_ ? dialog : nullptr; }

    bool cbActive_ = true;
    TUtilityDialog* verifyDialog_ = nullptr;
    TUtilityDialog* rebuildDialog_ = nullptr;
    bool altStructAlways_ = false;
    bool alwaysRebuild_ = false;
    std::string errTableName_ = "__TUERR.DB";
    std::string keyVTableName_ = "KEYVIOL.DB";
    std::string probTableName_ = "PROBLEMS.DB";
    std::string bkUpTableName_;
    std::string tableName_;
    TTableInfo tableInfo_;
    std::string altStructName_;
    TTableInfo altStructInfo_;
    uint16_t altStructLevel_ = kLevelNotATable;
    // The level the last verification of TableName found.
    static constexpr int kNotVerified = -1;
    int verifiedLevel_ = kNotVerified;
};

}  // namespace tutility
