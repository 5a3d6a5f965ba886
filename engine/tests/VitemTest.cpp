// The dictionary, the list searches and the date conversions.
#include <gtest/gtest.h>

#include "engine/Vitem.h"
#include "engine/tests/EngineTest.h"
#include "platform/rtl/DateTime.h"

using namespace engine;

namespace {

// Entries keep the order they are written in, so a test can say which of two matching entries must
// be found first.
TAttDefHead Dictionary(std::initializer_list<TAttDef> defs) {
    TAttDefHead head;
    for (const TAttDef& def : defs) AppendAttDef(head, def);
    return head;
}

std::unique_ptr<TAttValueItem> Item(uint16_t number, const std::string& vendor) {
    auto item = std::make_unique<TAttValueItem>();
    item->Number = number;
    item->Vendor = vendor;
    return item;
}

}  // namespace

TEST(Dictionary, LookupsFindTheFirstEntryOfNumberAndExactVendor) {
    // Entries 10 and 11 share number 26 and vendor "0", so the search by number must stop at 10.
    // Entry 13 has number 65535, which is what -1 becomes when cut to 16 bits; the search for -1
    // must not hit it.
    TAttDefHead head = Dictionary({{"0", 10, "First", 26, attString},
                                   {"0", 11, "Second", 26, attInteger},
                                   {"9", 12, "Nine", 26, attInteger},
                                   {"0", 13, "Max", 65535, attInteger}});
    EXPECT_EQ(GetAttDefID(FindAttDefByNumber(head.get(), 26, "0")), 10);
    EXPECT_EQ(GetAttDefID(FindAttDefByNumber(head.get(), 26, "9")), 12);
    // Vendors are compared as text: "09" and "9" are the same number but not the same vendor.
    EXPECT_TRUE(AttDefIsNil(FindAttDefByNumber(head.get(), 26, "09")));
    EXPECT_TRUE(AttDefIsNil(FindAttDefByNumber(head.get(), -1, "0")));
    EXPECT_EQ(GetAttDefID(FindAttDefByID(head.get(), 11)), 11);
    // A nil entry gives -1, 0, or leaves the name alone, so calls can be chained.
    PAttDef none = FindAttDefByID(head.get(), 99);
    std::string name = "kept";
    GetAttDefName(none, name, 32);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(GetAttDefNumber(none), -1);
    EXPECT_EQ(GetAttDefType(none), -1);
    EXPECT_EQ(GetAttDefID(none), 0);
    FreeAttDefs(head);
    EXPECT_EQ(head, nullptr);
}

TEST_F(EngineTest, LoadingTheDictionaryTwiceDoublesItsEntries) {
    TAttDefHead head;
    // Loading appends to what the list already holds, so a caller that wants a fresh dictionary
    // has to free the old one first.
    LoadAttDefs(head, *rig.AttTable);
    int once = 0;
    for (PAttDef node = head.get(); node; node = node->Next.get()) ++once;
    LoadAttDefs(head, *rig.AttTable);
    int twice = 0;
    for (PAttDef node = head.get(); node; node = node->Next.get()) ++twice;
    // Without this check an empty table would pass the next one, as 0 equals 2 * 0.
    EXPECT_GT(once, 0);
    EXPECT_EQ(twice, 2 * once);
    EXPECT_EQ(GetAttDefID(FindAttDefByNumber(head.get(), 1, "0")), 1);
    FreeAttDefs(head);
}

TEST(ValueLists, FindAttItemNeedsExactVendorAndLeavesTheCursorOnIt) {
    TMyList list(true);
    list.Append(Item(66, "01609"));
    list.Append(Item(66, "1609"));
    list.Append(Item(66, "1609"));
    EXPECT_EQ(FindAttItem(list, -1, "1609"), nullptr);
    TAttValueItem* found = FindAttItem(list, 66, "1609");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(list.Examine(), found);
    list.Delete();
    EXPECT_EQ(list.Count(), 2);
    // A search that finds nothing leaves the cursor past the end, not on the item of an earlier
    // search.
    EXPECT_EQ(FindAttItem(list, 1, "0"), nullptr);
    EXPECT_TRUE(list.IsAfterLast());
}

TEST(ValueLists, KeepVendorItemsKeepsStandardAndTheGivenVendor) {
    // Each list starts as 0, 9, 1609, 0, 311. Vendor "9" leaves 0, 9, 0 in their old order; a
    // vendor that no item has leaves the two standard items.
    struct TCase {
        std::string vendor;
        std::vector<std::string> kept;
    } cases[] = {{"0", {"0", "0"}}, {"9", {"0", "9", "0"}}, {"1234567", {"0", "0"}}};
    for (const TCase& c : cases) {
        TMyList list(true);
        for (const char* vendor : {"0", "9", "1609", "0", "311"}) list.Append(Item(1, vendor));
        KeepVendorItems(list, c.vendor);
        std::vector<std::string> kept;
        list.Iterate([&](auto&, TAttValueItem& item, void*) {
            kept.push_back(item.Vendor);
            return true;
        }, nullptr);
        EXPECT_EQ(kept, c.kept) << c.vendor;
    }
}

TEST(ValueLists, ItemTextIsCutTo128AndCopiesUpToItsLength) {
    TAttValueItem item;
    const std::string longText(140, 'x');
    SetItemText(item, longText.data(), longText.size());
    EXPECT_EQ(item.Value, 128);
    EXPECT_EQ(ItemText(item), std::string(128, 'x'));
    // A shorter text over a longer one: the new length must hide what is left of the 128 x.
    SetItemText(item, "abc", 3);
    EXPECT_EQ(ItemText(item), "abc");
    auto copy = DupAttItem(item);
    EXPECT_EQ(ItemText(*copy), "abc");
}

TEST(DateConversions, SecondsSince1970WithoutTimeZone) {
    // The second case is 86400 + 68400 = 154800 seconds; 19/24 of a day has no exact binary
    // fraction, so cutting instead of rounding could lose a second. The third is 10957 days of
    // 86400 seconds.
    struct TCase {
        int year, month, day, hour;
        int32_t seconds;
    } cases[] = {{1970, 1, 1, 0, 0}, {1970, 1, 2, 19, 86400 + 19 * 3600}, {2000, 1, 1, 0, 946684800}};
    for (const TCase& c : cases) {
        const rtl::TDateTime when = rtl::EncodeDate(c.year, c.month, c.day) + rtl::EncodeTime(c.hour, 0, 0, 0);
        EXPECT_EQ(DateTimeToUnixTime(when), c.seconds);
        EXPECT_NEAR(UnixTimeToDateTime(c.seconds), when, 1e-9);
    }
    EXPECT_NEAR(UnixTimeToDateTime(-1),
                rtl::EncodeDate(1969, 12, 31) + rtl::EncodeTime(23, 59, 59, 0), 1e-9);
}
