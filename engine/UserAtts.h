// Gathering a user's attribute rows into the check and reply lists, and
// writing one per-user value back.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Vitem.h"

namespace db {
class TTable;
}

namespace engine {

// Appends the current user's rows of ATTUSEDB.DB (linked to the user table)
// and the groups they name. Without a reply list every row and group item goes
// to the check list. False when a row names neither a group nor a dictionary
// entry, or an entry of no known type.
bool BuildRequestAttLists(TMyList& checkList, TMyList* replyList, db::TTable& table, TGroups* groups,
                          PAttDef dictionary);

// Writes `value` into the user's row for `attID`; false when there is no such
// row. A database failure raises ERadiusError 1006.
bool WriteUserAttValue(db::TTable& table, const std::string& user, uint16_t attID,
                       const std::string& value);

}  // namespace engine
