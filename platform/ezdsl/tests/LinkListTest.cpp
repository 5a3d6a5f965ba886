/*
 * Checks TLinkList from the outside: the order of its items, the moves of its cursor and the way
 * items reach the dispose hook. The tests fill a list through Make, then read it back by cursor,
 * by Iterate or from what the hook recorded.
 */
#include "platform/ezdsl/LinkList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ezdsl::TLinkList;

namespace {

struct Item {
    int value;
};

std::vector<int> Values(TLinkList<Item>& list) {
    std::vector<int> values;
    list.Iterate([&](TLinkList<Item>&, Item& item, void*) {
        values.push_back(item.value);
        return true;
    }, nullptr);
    return values;
}

std::unique_ptr<Item> Make(int value) { return std::make_unique<Item>(Item{value}); }

}  // namespace

TEST(LinkList, AppendKeepsInsertionOrderAndCursorWalksIt) {
    TLinkList<Item> list(true);
    for (int v : {1, 2, 3}) list.Append(Make(v));
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));

    list.SetBeforeFirst();
    EXPECT_EQ(list.Examine(), nullptr);
    std::vector<int> walked;
    for (list.Next(); !list.IsAfterLast(); list.Next()) walked.push_back(list.Examine()->value);
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 3}));
}

TEST(LinkList, DeleteDisposesThroughHookAndMovesToFollowingItem) {
    // Declared before the list so that it outlives it: the hook keeps a reference to it and can
    // still run in the list's destructor.
    std::vector<int> disposed;
    TLinkList<Item> list(true);
    list.SetDisposeData([&](std::unique_ptr<Item> item) { disposed.push_back(item->value); });
    for (int v : {1, 2, 3}) list.Append(Make(v));

    list.SetBeforeFirst();
    list.Next();
    list.Next();
    // The cursor stands on 2 here. Deleting it must leave 3 current, and deleting 3 must leave the
    // cursor after the last item.
    list.Delete();
    ASSERT_NE(list.Examine(), nullptr);
    EXPECT_EQ(list.Examine()->value, 3);
    list.Delete();
    EXPECT_TRUE(list.IsAfterLast());
    list.Delete();  // nothing at the cursor: no effect
    EXPECT_EQ(disposed, (std::vector<int>{2, 3}));

    // Item 1 lies behind the cursor but is still in the list, so it must reach the hook too.
    list.Empty();
    EXPECT_EQ(disposed, (std::vector<int>{2, 3, 1}));
    EXPECT_TRUE(list.IsEmpty());
}

TEST(LinkList, DestroyingTheListDisposesRemainingItems) {
    int disposed = 0;
    {
        TLinkList<Item> list(true);
        list.SetDisposeData([&](std::unique_ptr<Item>) { ++disposed; });
        list.Append(Make(1));
        list.Append(Make(2));
    }
    EXPECT_EQ(disposed, 2);
}

TEST(LinkList, IterateStopsWhereCallbackReturnsFalse) {
    TLinkList<Item> list(true);
    for (int v : {1, 2, 3}) list.Append(Make(v));
    int seen = 0;
    int wanted = 2;
    // Iterate passes &wanted on as extra. Item 1 differs from 2 and the walk goes on; item 2 ends
    // it, so item 3 is not counted.
    Item* stopped = list.Iterate([&](TLinkList<Item>&, Item& item, void* extra) {
        ++seen;
        return item.value != *static_cast<int*>(extra);
    }, &wanted);
    ASSERT_NE(stopped, nullptr);
    EXPECT_EQ(stopped->value, 2);
    EXPECT_EQ(seen, 2);
}
