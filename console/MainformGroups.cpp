// The attribute groups: one entry per row of ATTGRP.DB, each holding the
// group's values with its nested groups expanded in place.
#include <algorithm>
#include <memory>

#include "console/Mainform.h"
#include "platform/winsock/conv/AddrConv.h"

namespace console {

namespace {

// A detail table that shows the rows of the group named by ATTID in the
// current row of `master`'s data set.
void FollowNestedGroup(db::TTable& detail, db::TDataSource& master, db::TTable& rows) {
    master.SetDataSet(&rows);
    detail.Close();
    detail.SetDatabaseName(rows.DatabaseName());
    detail.SetTableName(rows.TableName());
    detail.SetMasterSource(&master);
    detail.SetMasterFields("ATTID");
    detail.SetIndexFieldNames("GroupID");
    detail.Open();
}

std::unique_ptr<engine::TGroupAttList> NewGroupAttList() {
    auto list = std::make_unique<engine::TGroupAttList>(true);
    list->SetDisposeData(engine::DisposeGroupAttItem);
    return list;
}

// Sets the item's value from the row's ATTValue by the attribute's type;
// false for a type that has no value form.
bool ReadGroupValue(engine::TGroupAttItem& item, db::TField& value) {
    switch (item.AttType) {
        case engine::attString: {
            const std::string text = value.AsString().substr(0, engine::kMaxAttTextLength);
            engine::SetItemText(item, text.data(), text.size());
            return true;
        }
        case engine::attInteger: engine::SetItemValue(item, value.AsInteger()); return true;
        case engine::attIPAddr:
            engine::SetItemValue(item, static_cast<int32_t>(winsock::inet_addr(value.AsString())));
            return true;
        case engine::attDate: engine::SetItemValue(item, engine::DateTimeToUnixTime(value.AsDateTime())); return true;
        default: return false;
    }
}

}  // namespace

void TMgrForm::BuildGroupLists() {
    GroupList->Empty();
    auto nestedSource = std::make_unique<db::TDataSource>(nullptr);
    auto nested = std::make_unique<db::TTable>(nullptr);
    GroupsAttTBL->SetActive(true);
    FollowNestedGroup(*nested, *nestedSource, *GroupsAttTBL);
    GroupsTBL->SetActive(true);
    GroupsTBL->First();
    while (!GroupsTBL->Eof()) {
        auto entry = std::make_unique<engine::TGroupEntry>();
        entry->GroupID = static_cast<uint16_t>(GroupsTBL->FieldByName("GroupID").AsInteger());
        entry->List = NewGroupAttList();
        std::vector<uint16_t> chain{entry->GroupID};
        AddGroupAttributes(*entry->List, *GroupsAttTBL, *nested, chain);
        GroupList->Append(std::move(entry));
        GroupsTBL->Next();
    }
    GroupsTBL->SetActive(false);
}

void TMgrForm::AddGroupAttributes(engine::TGroupAttList& L, db::TTable& R, db::TTable& N,
                                  std::vector<uint16_t>& chain) {
    auto nestedSource = std::make_unique<db::TDataSource>(nullptr);
    auto nested = std::make_unique<db::TTable>(nullptr);
    R.SetActive(true);
    R.First();
    for (; !R.Eof(); R.Next()) {
        const int32_t attID = R.FieldByName("ATTID").AsInteger();
        GrpLookUpTBL->SetActive(true);
        GrpLookUpTBL->SetKey();
        GrpLookUpTBL->FieldByName("GroupID").SetAsInteger(attID);
        if (GrpLookUpTBL->GotoKey()) {
            const uint16_t groupID = static_cast<uint16_t>(attID);
            if (std::find(chain.begin(), chain.end(), groupID) != chain.end()) {
                AddLogLine("Group " + rtl::IntToStr(groupID) + " contains itself; expanded once");
                continue;
            }
            FollowNestedGroup(*nested, *nestedSource, N);
            chain.push_back(groupID);
            AddGroupAttributes(L, N, *nested, chain);
            chain.pop_back();
            continue;
        }
        engine::PAttDef def = engine::FindAttDefByID(AttDefList.get(), static_cast<uint16_t>(attID));
        if (engine::AttDefIsNil(def)) continue;
        auto item = std::make_unique<engine::TGroupAttItem>();
        engine::GetAttDefName(def, item->Name, engine::kAttNameLength);
        engine::SetItemVendor(*item, engine::GetAttDefVendor(def));
        engine::SetItemNumber(*item, static_cast<uint16_t>(engine::GetAttDefNumber(def)));
        engine::SetItemType(*item, static_cast<int16_t>(engine::GetAttDefType(def)));
        engine::SetItemAttID(*item, engine::GetAttDefID(def));
        item->Required = R.FieldByName("AttRequired").AsBoolean();
        if (!ReadGroupValue(*item, R.FieldByName("ATTValue"))) {
            AddLogLine("Bad Attribute in Group, can not add to Group List");
            continue;
        }
        L.Append(std::move(item));
    }
}

}  // namespace console
