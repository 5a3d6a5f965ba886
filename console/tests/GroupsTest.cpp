#include <cstring>

#include "console/tests/ConsoleTest.h"

namespace consoletest {
namespace {

using namespace std::string_literals;

struct Item {
    uint16_t number;
    int32_t value;
    std::string text;
    bool required;
    bool operator==(const Item&) const = default;
};
struct Entry {
    uint16_t groupID;
    std::vector<Item> items;
    bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& entry, std::ostream* out) {
    *out << "group " << entry.groupID << ":";
    for (const Item& item : entry.items) *out << " " << item.number << "=" << item.value << "/" << item.text;
}

class GroupsTest : public ConsoleTest {
protected:
    void AddGroup(int64_t groupID, const std::vector<std::tuple<int64_t, std::string, bool>>& rows) {
        AddRows("db", "ATTGRP.DB", {{{"GroupID", groupID}, {"GroupName", "G" + std::to_string(groupID)}}});
        std::vector<Row> detail;
        for (const auto& [attID, value, required] : rows)
            detail.push_back({{"GroupID", groupID}, {"ATTID", attID}, {"ATTValue", value},
                              {"AttRequired", int64_t{required ? 1 : 0}}});
        AddRows("db", "ATTGRPDT.DB", detail);
    }

    std::vector<Entry> Groups() {
        std::vector<Entry> entries;
        engine::TGroups& groups = *form->GroupList;
        EXPECT_EQ(form->RadAuthenticate->GroupList, &groups);
        groups.Iterate(
            [&entries](ezdsl::TLinkList<engine::TGroupEntry>&, engine::TGroupEntry& entry, void*) {
                Entry copy{entry.GroupID, {}};
                entry.List->Iterate(
                    [&copy](ezdsl::TLinkList<engine::TGroupAttItem>&, engine::TGroupAttItem& item, void*) {
                        copy.items.push_back({item.Number, item.Value, engine::ItemText(item), item.Required});
                        return true;
                    },
                    nullptr);
                entries.push_back(copy);
                return true;
            },
            nullptr);
        return entries;
    }
};

TEST_F(GroupsTest, AnEmptyGroupTableGivesAnEmptyList) {
    Start();
    EXPECT_TRUE(Groups().empty());
}

TEST_F(GroupsTest, NestedGroupsAreExpandedWhereTheyAreNamedWithEveryValueConverted) {
    AddGroup(500, {{18, "hello", true}, {27, "1500", false}});
    AddGroup(501, {{8, "192.168.1.10", false}, {500, "", false}, {55, "2027-01-01 00:00:00.000", false}});
    AddGroup(502, {{11, "", false}, {1, std::string(200, 'u'), false}, {8, "not an address", false}});
    AddGroup(11, {{28, "7", false}});
    Start();
    const uint8_t address[] = {192, 168, 1, 10};
    int32_t addressValue = 0;
    std::memcpy(&addressValue, address, 4);
    const Item hello{18, 5, "hello", true}, timeout{27, 1500, "", false};
    std::vector<Entry> expected = {
        {500, {hello, timeout}},
        {501, {{8, addressValue, "", false}, hello, timeout, {55, 1798761600, "", false}}},
        // Row 11 names group 11 although Filter-Id has that number too.
        {502, {{28, 7, "", false}, {1, 128, std::string(128, 'u'), false}, {8, -1, "", false}}},
        {11, {{28, 7, "", false}}},
    };
    std::sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) { return a.groupID < b.groupID; });
    EXPECT_EQ(Groups(), expected);
}

TEST_F(GroupsTest, AGroupThatContainsItselfIsExpandedOnceWithOneLineNamingIt) {
    AddGroup(503, {{18, "a", false}, {504, "", false}});
    AddGroup(504, {{27, "4", false}, {503, "", false}});
    AddGroup(505, {{505, "", false}, {28, "5", false}});
    Start();
    std::vector<Entry> expected = {{503, {{18, 1, "a", false}, {27, 4, "", false}}},
                                   {504, {{27, 4, "", false}, {18, 1, "a", false}}},
                                   {505, {{28, 5, "", false}}}};
    EXPECT_EQ(Groups(), expected);
    std::vector<std::string> lines = Lines();
    for (const char* id : {"503", "504", "505"}) {
        const std::string line = "Group "s + id + " contains itself; expanded once";
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    }
}

TEST_F(GroupsTest, RowsThatAreNoAttributeAreSkippedAndABadTypeIsReported) {
    AddRows("db", "ATTDB.DB",
            {{{"ATTID", int64_t{900}}, {"ATTName", "Odd"s}, {"ATTEncoding", int64_t{200}}, {"ATTVendor", "0"s},
              {"ATTType", "bogus"s}}});
    AddGroup(506, {{899, "x", false}, {900, "y", false}, {27, "9", false}});
    Start();
    EXPECT_EQ(Groups(), (std::vector<Entry>{{506, {{27, 9, "", false}}}}));
    EXPECT_TRUE(HasLine("Bad Attribute in Group, can not add to Group List"));
}

TEST_F(GroupsTest, ARebuildReplacesTheListAndShowsEditedValues) {
    AddGroup(500, {{27, "10", false}});
    AddGroup(501, {{28, "20", false}});
    console::TMgrForm& window = Start();
    db::TTable& rows = *window.MGrpAttTBL;
    rows.SetMasterSource(nullptr);
    rows.SetIndexFieldNames("GroupID");
    ASSERT_TRUE(rows.FindKey({int64_t{500}}));
    rows.Edit();
    rows.FieldByName("ATTValue").SetAsString("11");
    rows.Post();
    window.BuildGroupLists();
    window.BuildGroupLists();
    EXPECT_EQ(Groups(), (std::vector<Entry>{{500, {{27, 11, "", false}}}, {501, {{28, 20, "", false}}}}));
}

TEST_F(GroupsTest, AValueThatIsNoNumberEndsTheBuildKeepingTheGroupsBuiltBefore) {
    AddGroup(500, {{27, "10", false}});
    AddGroup(501, {{28, "twenty", false}});
    AddGroup(502, {{28, "30", false}});
    console::TMgrForm& window = Start();
    // At start the error went to the application's exception handling; the
    // window still came up.
    EXPECT_FALSE(boxes.empty());
    EXPECT_THROW(window.BuildGroupLists(), rtl::Exception);
    EXPECT_EQ(Groups(), (std::vector<Entry>{{500, {{27, 10, "", false}}}}));
}

}  // namespace
}  // namespace consoletest
