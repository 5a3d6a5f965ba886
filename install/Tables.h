// The tables of a new installation: their definitions and the rows they
// start with.
#pragma once

#include <string>
#include <vector>

#include "platform/db/TableDef.h"

namespace install {

// The working tables of the folder "db" (database RADDBV1).
const std::vector<db::TTableDef>& WorkingTables();
// The five long-term logs of the folder "db/logdb" (database radlogdb).
const std::vector<db::TTableDef>& LongTermLogTables();

// One row of ERRDEF.DB: the text logged for an engine error code.
struct TErrorText {
    int ErrorID;
    const char* ErrorStr;
};
const std::vector<TErrorText>& ErrorTexts();

// One row of ATTDB.DB, the attribute dictionary.
struct TAttributeRow {
    int ATTID;
    const char* ATTName;
    int ATTEncoding;
    const char* ATTVendor;
    const char* ATTType;   // "string", "integer", "ipaddr" or "date"
};
const std::vector<TAttributeRow>& AttributeDictionary();

// The vendor text of the server's own attributes, and the offset that keeps
// their keys apart from the standard attributes' keys (which equal their numbers).
constexpr const char* PrivateVendor = "1609";
constexpr int PrivateAttributeKeyBase = 1000;

}  // namespace install
