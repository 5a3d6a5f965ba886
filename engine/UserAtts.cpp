#include "engine/UserAtts.h"

#include <cstring>

#include "engine/Authcomp.h"
#include "platform/rtl/DateParse.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/winsock/conv/AddrConv.h"

namespace engine {

namespace {

// The index a write-back leaves the table on.
const char* const kWriteBackIndex = "OrderIndex";

void AppendGroup(TGroupAttList& group, TMyList& checkList, TMyList* replyList) {
    group.SetBeforeFirst();
    for (group.Next(); !group.IsAfterLast(); group.Next()) {
        const TGroupAttItem& item = *group.Examine();
        TMyList& target = (item.Required || !replyList) ? checkList : *replyList;
        target.Append(target.DupData() ? target.DupData()(item) : DupAttItem(item));
    }
}

// An item for one row, or nullptr when its dictionary entry has no known type.
// RADIUS integers are unsigned 32-bit numbers: a text up to 4294967295 is
// taken as that bit pattern, so that values at or above 2^31 (a SLIP address
// such as 192.168.1.10 stored as 3232235786) can be stored as they are.
int32_t IntegerValue(const std::string& text) {
    const int64_t value = rtl::StrToInt64(text);
    if (value < INT32_MIN || value > static_cast<int64_t>(UINT32_MAX)) {
        throw rtl::EConvertError("'" + text + "' is not a valid integer value");
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::unique_ptr<TAttValueItem> MakeRowItem(PAttDef def, const std::string& value) {
    auto item = std::make_unique<TAttValueItem>();
    GetAttDefName(def, item->Name, kAttNameLength);
    SetItemVendor(*item, GetAttDefVendor(def));
    item->Number = static_cast<uint16_t>(GetAttDefNumber(def));
    item->AttType = static_cast<int16_t>(GetAttDefType(def));
    item->AttID = GetAttDefID(def);
    switch (item->AttType) {
        case attString: {
            // A stored text longer than the item holds is cut to 128 bytes.
            const size_t length = strnlen(value.c_str(), kMaxAttTextLength);
            SetItemText(*item, value.data(), length);
            break;
        }
        case attInteger:
            item->Value = IntegerValue(value);
            break;
        case attIPAddr: {
            const uint32_t address = winsock::inet_addr(value);
            std::memcpy(&item->Value, &address, 4);  // wire byte order
            break;
        }
        case attDate:
            item->Value = DateTimeToUnixTime(rtl::StrToDateTime(value));
            break;
        default:
            return nullptr;
    }
    return item;
}

}  // namespace

bool BuildRequestAttLists(TMyList& checkList, TMyList* replyList, db::TTable& table, TGroups* groups,
                          PAttDef dictionary, TUserRowKeys* rowKeys) {
    if (!table.Active()) table.Open();
    for (table.First(); !table.Eof(); table.Next()) {
        const uint16_t key = static_cast<uint16_t>(table.FieldByName("ATTID").AsInteger() & 0xFFFF);
        if (rowKeys) rowKeys->Keys.push_back(key);
        TGroupAttList* group = nullptr;
        if (groups && FindGroupList(key, group, *groups)) {
            AppendGroup(*group, checkList, replyList);
            continue;
        }
        PAttDef def = FindAttDefByID(dictionary, key);
        if (AttDefIsNil(def)) return false;
        std::unique_ptr<TAttValueItem> item = MakeRowItem(def, table.FieldByName("ATTValue").AsString());
        if (!item) return false;
        const bool required = table.FieldByName("ATTRequired").AsBoolean();
        TMyList& target = (required || !replyList) ? checkList : *replyList;
        target.Append(std::move(item));
    }
    return true;
}

bool WriteUserAttValue(db::TTable& table, const std::string& user, uint16_t attID, const std::string& value,
                       const TUserRowKeys* rowKeys) {
    try {
        if (!table.Active()) table.Open();
        if (rowKeys && rowKeys->SurelyMissing(user, attID) && table.IndexName() == kWriteBackIndex &&
            table.IndexFieldNames().empty()) {
            table.First();
            return false;
        }
        table.SetIndexName("AttIndex");
        table.SetKey();
        table.FieldByName("LOGONNAME").SetAsString(user);
        table.FieldByName("ATTID").SetAsInteger(attID);
        const bool found = table.GotoKey();
        if (found) {
            table.Edit();
            table.FieldByName("ATTValue").SetAsString(value);
            try {
                table.Post();
            } catch (const db::EDatabaseError&) {
                // No half-done edit is left pending for the next write.
                table.Cancel();
                throw;
            }
        }
        table.SetIndexName(kWriteBackIndex);
        table.Close();
        table.Open();
        return found;
    } catch (const db::EDatabaseError&) {
        throw ERadiusError(msg::AccountingWrite, reDatabaseWrite);
    }
}

}  // namespace engine
