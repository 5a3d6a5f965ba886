// The attribute dictionary and the attribute value lists.
//
// The dictionary is a singly linked list of TAttDef entries read from ATTDB.DB;
// the console owns it and the processor reads it. A request's attributes, a
// user's check and reply attributes and the attribute groups are linked lists
// of value items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ezdsl/LinkList.h"
#include "platform/rtl/DateTime.h"

namespace db {
class TTable;
}

namespace engine {

// Value types of an attribute.
enum TAttType : int16_t { attString = 0, attInteger = 1, attIPAddr = 2, attDate = 3 };

constexpr size_t kVendorTextLength = 6;
constexpr size_t kAttNameLength = 32;
constexpr size_t kMaxAttTextLength = 128;  // value bytes a string item holds
// The server's own vendor, whose attributes steer tokens, limits and results.
inline const std::string PrivateVendorID = "1609";
inline const std::string StandardVendorID = "0";

// One dictionary entry.
struct TAttDef {
    std::string Vendor;      // "0" standard, else the decimal vendor number
    uint16_t ATTID = 0;      // key in the tables
    std::string ATTName;     // at most 32 characters
    uint16_t ATTEncoding = 0;  // number on the wire, within its vendor
    int16_t ATTType = attString;
};

struct TAttDefNode {
    TAttDef Def;
    std::unique_ptr<TAttDefNode> Next;
    ~TAttDefNode();  // unlinks the rest one by one, so long lists free without deep recursion
};

// The dictionary is referred to by its first node; empty when null.
using TAttDefHead = std::unique_ptr<TAttDefNode>;
using PAttDef = const TAttDefNode*;

void ClearAttDefs(TAttDefHead& head);
void FreeAttDefs(TAttDefHead& head);
// Appends every row of ATTDB.DB; always true. A row whose type text is none
// of the four gets the type -1, which the parser answers with error 1012 and
// the user-row reader with a read error.
bool LoadAttDefs(TAttDefHead& head, db::TTable& table);
void AppendAttDef(TAttDefHead& head, const TAttDef& def);
PAttDef FindAttDefByNumber(PAttDef head, int16_t number, const std::string& vendor);
PAttDef FindAttDefByID(PAttDef head, uint16_t id);
bool AttDefIsNil(PAttDef entry);
void GetAttDefName(PAttDef entry, std::string& name, size_t maxLen);
int GetAttDefNumber(PAttDef entry);
int GetAttDefType(PAttDef entry);
uint16_t GetAttDefID(PAttDef entry);
const std::string& GetAttDefVendor(PAttDef entry);
// The type code of an ATTType text; -1 for any other text.
int AttTypeFromText(const std::string& text);

// One attribute with its value.
struct TAttValueItem {
    virtual ~TAttValueItem() = default;
    uint16_t AttID = 0;
    std::string Vendor;  // at most 6 characters
    std::string Name;    // at most 32 characters
    uint16_t Number = 0;
    int16_t AttType = attString;
    // String: byte count; integer: the number; ipaddr: the four bytes in wire
    // order; date: seconds since 1970-01-01 00:00:00.
    int32_t Value = 0;
    char Text[kMaxAttTextLength + 1] = {};
};

struct TGroupAttItem : TAttValueItem {
    bool Required = false;
};

class TGroupAttList;

struct TGroupEntry {
    uint16_t GroupID = 0;
    std::unique_ptr<TGroupAttList> List;
};

class TMyList : public ezdsl::TLinkList<TAttValueItem> {
public:
    using TLinkList::TLinkList;
};

class TGroupAttList : public ezdsl::TLinkList<TGroupAttItem> {
public:
    using TLinkList::TLinkList;
};

class TGroups : public ezdsl::TLinkList<TGroupEntry> {
public:
    using TLinkList::TLinkList;
};

// List hooks.
void DisposeAttItem(std::unique_ptr<TAttValueItem> item);
std::unique_ptr<TAttValueItem> DupAttItem(const TAttValueItem& item);
void DisposeGroupAttItem(std::unique_ptr<TGroupAttItem> item);
void DisposeGroupEntry(std::unique_ptr<TGroupEntry> entry);

// Date-time values and 32-bit seconds since 1970, without a time-zone conversion.
int32_t DateTimeToUnixTime(rtl::TDateTime value);
rtl::TDateTime UnixTimeToDateTime(int32_t seconds);

// The first item with that number and exactly that vendor text, or nullptr; the
// cursor is left on the item found (after the last item when none).
TAttValueItem* FindAttItem(TMyList& list, int number, const std::string& vendor);
// Deletes every item whose vendor is neither "0" nor `vendor`.
void KeepVendorItems(TMyList& list, const std::string& vendor);
bool FindGroupList(uint16_t key, TGroupAttList*& list, TGroups& groups);

// Item accessors.
void SetItemAttID(TAttValueItem& item, uint16_t id);
void SetItemVendor(TAttValueItem& item, const std::string& vendor);
const std::string& GetItemVendor(const TAttValueItem& item);
void SetItemNumber(TAttValueItem& item, uint16_t number);
uint16_t GetItemNumber(const TAttValueItem& item);
void SetItemType(TAttValueItem& item, int16_t type);
int16_t GetItemType(const TAttValueItem& item);
void SetItemValue(TAttValueItem& item, int32_t value);
int32_t GetItemValue(const TAttValueItem& item);
// Zeroes Text, copies `length` bytes (at most 128; more are cut), sets Value.
void SetItemText(TAttValueItem& item, const void* bytes, size_t length);
// Copies Text into a buffer of 129 bytes: at most min(128, Value) characters,
// stopping at the first zero byte, then a terminating zero.
void GetItemText(const TAttValueItem& item, char* buffer);
// The item's text up to its first zero byte, as a string.
std::string ItemText(const TAttValueItem& item);
// The item's value as it stands on the wire: a string's `Value` bytes (zero
// bytes included), a number or a date as 4 bytes big-endian, an address's
// four bytes as they stand.
std::string ItemWireBytes(const TAttValueItem& item);

}  // namespace engine
