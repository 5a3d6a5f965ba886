#include "engine/Vitem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/db/DBTables.h"

namespace engine {

TAttDefNode::~TAttDefNode() {
    std::unique_ptr<TAttDefNode> rest = std::move(Next);
    while (rest) rest = std::move(rest->Next);
}

void ClearAttDefs(TAttDefHead& head) {
    // The list was freed already or never filled: forget it without freeing.
    (void)head.release();
}

void FreeAttDefs(TAttDefHead& head) {
    while (head) head = std::move(head->Next);
}

void AppendAttDef(TAttDefHead& head, const TAttDef& def) {
    auto node = std::make_unique<TAttDefNode>();
    node->Def = def;
    TAttDefHead* link = &head;
    while (*link) link = &(*link)->Next;
    *link = std::move(node);
}

bool LoadAttDefs(TAttDefHead& head, db::TTable& table) {
    table.Open();
    // Appending walks to the end once; the rows then follow one another.
    TAttDefHead* link = &head;
    while (*link) link = &(*link)->Next;
    for (table.First(); !table.Eof(); table.Next()) {
        TAttDef def;
        def.ATTName = table.FieldByName("ATTName").AsString().substr(0, kAttNameLength);
        def.ATTEncoding = static_cast<uint16_t>(table.FieldByName("ATTEncoding").AsInteger());
        def.ATTID = static_cast<uint16_t>(table.FieldByName("ATTID").AsInteger());
        def.Vendor = table.FieldByName("ATTVendor").AsString().substr(0, kVendorTextLength);
        def.ATTType = static_cast<int16_t>(AttTypeFromText(table.FieldByName("ATTType").AsString()));
        auto node = std::make_unique<TAttDefNode>();
        node->Def = def;
        *link = std::move(node);
        link = &(*link)->Next;
    }
    table.Close();
    return true;
}

int AttTypeFromText(const std::string& text) {
    if (text == "string") return attString;
    if (text == "integer") return attInteger;
    if (text == "ipaddr") return attIPAddr;
    if (text == "date") return attDate;
    return -1;
}

PAttDef FindAttDefByNumber(PAttDef head, int16_t number, const std::string& vendor) {
    if (number < 0) return nullptr;
    for (PAttDef node = head; node; node = node->Next.get()) {
        if (node->Def.ATTEncoding == number && node->Def.Vendor == vendor) return node;
    }
    return nullptr;
}

PAttDef FindAttDefByID(PAttDef head, uint16_t id) {
    for (PAttDef node = head; node; node = node->Next.get()) {
        if (node->Def.ATTID == id) return node;
    }
    return nullptr;
}

bool AttDefIsNil(PAttDef entry) { return entry == nullptr; }

void GetAttDefName(PAttDef entry, std::string& name, size_t maxLen) {
    if (entry) name = entry->Def.ATTName.substr(0, maxLen);
}

int GetAttDefNumber(PAttDef entry) { return entry ? entry->Def.ATTEncoding : -1; }
int GetAttDefType(PAttDef entry) { return entry ? entry->Def.ATTType : -1; }
uint16_t GetAttDefID(PAttDef entry) { return entry ? entry->Def.ATTID : 0; }
const std::string& GetAttDefVendor(PAttDef entry) { return entry->Def.Vendor; }

void DisposeAttItem(std::unique_ptr<TAttValueItem> item) { item.reset(); }

std::unique_ptr<TAttValueItem> DupAttItem(const TAttValueItem& item) {
    // A group item is copied as a plain item: Required is not carried over.
    auto copy = std::make_unique<TAttValueItem>();
    copy->AttID = item.AttID;
    copy->Vendor = item.Vendor;
    copy->Name = item.Name;
    copy->Number = item.Number;
    copy->AttType = item.AttType;
    copy->Value = item.Value;
    std::memcpy(copy->Text, item.Text, sizeof copy->Text);
    return copy;
}

void DisposeGroupAttItem(std::unique_ptr<TGroupAttItem> item) { item.reset(); }

void DisposeGroupEntry(std::unique_ptr<TGroupEntry> entry) {
    entry->List.reset();  // disposes of the group's items
    entry.reset();
}

namespace {
const rtl::TDateTime kUnixEpoch = rtl::EncodeDate(1970, 1, 1);
}

int32_t DateTimeToUnixTime(rtl::TDateTime value) {
    const double wholeDays = std::trunc(value);
    const int64_t days = static_cast<int64_t>(wholeDays) - static_cast<int64_t>(kUnixEpoch);
    const int64_t msec = std::llround(std::fabs(value - wholeDays) * rtl::MSecsPerDay);
    const int64_t secondsOfDay = msec / 1000;
    const uint64_t total = static_cast<uint64_t>(days * 86400 + secondsOfDay);
    return static_cast<int32_t>(static_cast<uint32_t>(total));  // wraps like 32-bit arithmetic
}

rtl::TDateTime UnixTimeToDateTime(int32_t seconds) {
    const int32_t days = seconds / 86400;  // truncates toward zero
    const int32_t rest = seconds % 86400;
    return kUnixEpoch + days + rest / rtl::SecsPerDay;
}

TAttValueItem* FindAttItem(TMyList& list, int number, const std::string& vendor) {
    list.SetBeforeFirst();
    for (list.Next(); !list.IsAfterLast(); list.Next()) {
        TAttValueItem* item = list.Examine();
        if (number >= 0 && item->Number == number && item->Vendor == vendor) return item;
    }
    return nullptr;
}

void KeepVendorItems(TMyList& list, const std::string& vendor) {
    list.SetBeforeFirst();
    list.Next();
    while (!list.IsAfterLast()) {
        const std::string& itemVendor = list.Examine()->Vendor;
        if (itemVendor == StandardVendorID || itemVendor == vendor) {
            list.Next();
        } else {
            list.Delete();
        }
    }
}

bool FindGroupList(uint16_t key, TGroupAttList*& list, TGroups& groups) {
    groups.SetBeforeFirst();
    for (groups.Next(); !groups.IsAfterLast(); groups.Next()) {
        TGroupEntry* entry = groups.Examine();
        if (entry->GroupID == key) {
            list = entry->List.get();
            return true;
        }
    }
    return false;
}

void SetItemAttID(TAttValueItem& item, uint16_t id) { item.AttID = id; }
void SetItemVendor(TAttValueItem& item, const std::string& vendor) {
    item.Vendor = vendor.substr(0, kVendorTextLength);
}
const std::string& GetItemVendor(const TAttValueItem& item) { return item.Vendor; }
void SetItemNumber(TAttValueItem& item, uint16_t number) { item.Number = number; }
uint16_t GetItemNumber(const TAttValueItem& item) { return item.Number; }
void SetItemType(TAttValueItem& item, int16_t type) { item.AttType = type; }
int16_t GetItemType(const TAttValueItem& item) { return item.AttType; }
void SetItemValue(TAttValueItem& item, int32_t value) { item.Value = value; }
int32_t GetItemValue(const TAttValueItem& item) { return item.Value; }

void SetItemText(TAttValueItem& item, const void* bytes, size_t length) {
    if (length > kMaxAttTextLength) length = kMaxAttTextLength;
    std::memset(item.Text, 0, sizeof item.Text);
    if (length > 0) std::memcpy(item.Text, bytes, length);
    item.Value = static_cast<int32_t>(length);
}

void GetItemText(const TAttValueItem& item, char* buffer) {
    size_t limit = item.Value > 0 ? static_cast<size_t>(item.Value) : 0;
    if (limit > kMaxAttTextLength) limit = kMaxAttTextLength;
    size_t n = 0;
    while (n < limit && item.Text[n] != '\0') {
        buffer[n] = item.Text[n];
        ++n;
    }
    buffer[n] = '\0';
}

std::string ItemText(const TAttValueItem& item) {
    char buffer[kMaxAttTextLength + 1];
    GetItemText(item, buffer);
    return buffer;
}

std::string ItemWireBytes(const TAttValueItem& item) {
    const auto value = static_cast<uint32_t>(item.Value);
    switch (item.AttType) {
        case attString: {
            const size_t length = static_cast<size_t>(std::clamp<int32_t>(item.Value, 0, kMaxAttTextLength));
            return std::string(item.Text, length);
        }
        case attIPAddr:
            return std::string(reinterpret_cast<const char*>(&item.Value), 4);
        default: {
            const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                                   static_cast<char>(value >> 8), static_cast<char>(value)};
            return std::string(bytes, 4);
        }
    }
}

}  // namespace engine
