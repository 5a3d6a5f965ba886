// Gathering a user's attribute rows into the check and reply lists, and
// writing one per-user value back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Vitem.h"

namespace db {
class TTable;
}

namespace engine {

// The keys (the low 16 bits of ATTID) of every row that one list building
// read for a user, so that a write-back can tell that the user has no row for
// an attribute without searching for it. Kept only while nothing can have
// added a row since: within one request.
struct TUserRowKeys {
    bool Known = false;  // every row of `User` was read
    std::string User;
    std::vector<uint16_t> Keys;

    void Forget() {
        Known = false;
        Keys.clear();
    }
    bool SurelyMissing(const std::string& user, uint16_t attID) const {
        return Known && user == User && std::find(Keys.begin(), Keys.end(), attID) == Keys.end();
    }
};

// Appends the current user's rows of ATTUSEDB.DB (linked to the user table)
// and the groups they name. Without a reply list every row and group item goes
// to the check list. False when a row names neither a group nor a dictionary
// entry, or an entry of no known type. With `rowKeys`, the keys of the rows
// read are appended to its Keys.
bool BuildRequestAttLists(TMyList& checkList, TMyList* replyList, db::TTable& table, TGroups* groups,
                          PAttDef dictionary, TUserRowKeys* rowKeys = nullptr);

// Writes `value` into the user's row for `attID`; false when there is no such
// row. A database failure raises ERadiusError 1006. A row that `rowKeys`
// shows missing is not searched for when the table stands on the index a
// write-back leaves it on: the table is only put back on its first row, as
// reopening it would.
bool WriteUserAttValue(db::TTable& table, const std::string& user, uint16_t attID, const std::string& value,
                       const TUserRowKeys* rowKeys = nullptr);

}  // namespace engine
