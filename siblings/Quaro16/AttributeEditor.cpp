#include "siblings/Quaro16/AttributeEditor.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "siblings/Quaro16/RowText.h"
#include "siblings/common/FormParts.h"

namespace quaro {

namespace {

using siblings::Bound;
using siblings::NewButton;
using siblings::NewEdit;
using siblings::NewLabel;

uint16_t NumberField(vcl::TEdit& edit, const std::string& what) {
    const std::string text = rtl::Trim(edit.Text());
    if (!IsNumber(text, 0xFFFF)) throw EUserDatabaseError(what + " is a number from 0 to 65535");
    return static_cast<uint16_t>(std::stoi(text));
}

}  // namespace

TAttributeEditorForm::TAttributeEditorForm(rtl::TComponent* owner, const std::string& dbPath)
    : vcl::TForm(owner), database_(std::make_unique<TUserDatabase>(dbPath, "")) {
    siblings::MakeDialog(*this, "Attributes and Vendors", 640, 430);
    CreateAttributeControls();
    CreateGroupControls();
    StatusLabel = NewLabel(this, 12, 400, "");
    CloseButton = NewButton(this, 548, 394, 80, "Close", nullptr);
    CloseButton->SetModalResult(vcl::mrOk);
    CloseButton->SetCancel(true);
    FillLists();
    ShowAttribute(0);
    ShowGroup(0);
}

void TAttributeEditorForm::CreateAttributeControls() {
    vcl::TGroupBox* box = siblings::NewGroupBox(this, 8, 4, 330, 384, "Attributes");
    AttributeList = siblings::NewMemo(box, 10, 20, 310, 150, true);
    IDEdit = siblings::NewLabeledEdit(box, 180, "ID:", 110, 60);
    NameEdit = siblings::NewLabeledEdit(box, 206, "Name:", 110, 210);
    NumberEdit = siblings::NewLabeledEdit(box, 232, "Number:", 110, 60);
    VendorEdit = siblings::NewLabeledEdit(box, 258, "Vendor:", 110, 60);
    // The types' names beside the type, inside the group's border.
    TypeEdit = siblings::NewLabeledEdit(box, 284, "Type:", 110, 64);
    NewLabel(box, TypeEdit->Left() + TypeEdit->Width() + 6, 288, "string, integer, ipaddr, date");
    VendorsLabel = NewLabel(box, 10, 320, "");
    NewButton(box, 10, 350, 40, "<", Bound(this, &TAttributeEditorForm::PriorAttributeClick));
    NewButton(box, 54, 350, 40, ">", Bound(this, &TAttributeEditorForm::NextAttributeClick));
    NewButton(box, 160, 350, 76, "&Save", Bound(this, &TAttributeEditorForm::SaveAttributeClick));
    NewButton(box, 244, 350, 76, "&Delete", Bound(this, &TAttributeEditorForm::DeleteAttributeClick));
}

void TAttributeEditorForm::CreateGroupControls() {
    vcl::TGroupBox* box = siblings::NewGroupBox(this, 346, 4, 286, 384, "Attribute Groups");
    GroupList = siblings::NewMemo(box, 10, 20, 266, 100, true);
    GroupIDEdit = siblings::NewLabeledEdit(box, 130, "Group ID:", 90, 60);
    GroupNameEdit = siblings::NewLabeledEdit(box, 156, "Name:", 90, 186);
    NewLabel(box, 10, 184, "Items (Name = reply, Name == check):");
    GroupItemsMemo = siblings::NewMemo(box, 10, 202, 266, 140, false);
    NewButton(box, 10, 350, 34, "<", Bound(this, &TAttributeEditorForm::PriorGroupClick));
    NewButton(box, 48, 350, 34, ">", Bound(this, &TAttributeEditorForm::NextGroupClick));
    NewButton(box, 130, 350, 70, "Sa&ve", Bound(this, &TAttributeEditorForm::SaveGroupClick));
    NewButton(box, 206, 350, 70, "De&lete", Bound(this, &TAttributeEditorForm::DeleteGroupClick));
}

void TAttributeEditorForm::FillLists() {
    AttributeList->Lines().Clear();
    for (const TAttribute& attribute : database_->Attributes())
        AttributeList->Lines().Add(std::to_string(attribute.ATTID) + "  " + attribute.ATTName + "  " +
                                   std::to_string(attribute.ATTEncoding) + "/" + attribute.ATTVendor + "  " +
                                   attribute.ATTType);
    GroupList->Lines().Clear();
    for (const TGroup& group : database_->Groups())
        GroupList->Lines().Add(std::to_string(group.GroupID) + "  " + group.GroupName);
    std::string vendors;
    for (const std::string& vendor : database_->Vendors()) vendors += (vendors.empty() ? "" : ", ") + vendor;
    VendorsLabel->SetCaption("Vendors: " + vendors);
}

void TAttributeEditorForm::Guarded(const std::string& done, const std::function<void()>& edit) {
    siblings::ShowOutcome(*StatusLabel, done, edit);
    FillLists();
}

void TAttributeEditorForm::ShowAttribute(int index) {
    const std::vector<TAttribute> attributes = database_->Attributes();
    if (attributes.empty()) return;
    attributeIndex_ = std::clamp(index, 0, static_cast<int>(attributes.size()) - 1);
    const TAttribute& attribute = attributes[static_cast<size_t>(attributeIndex_)];
    IDEdit->SetText(std::to_string(attribute.ATTID));
    NameEdit->SetText(attribute.ATTName);
    NumberEdit->SetText(std::to_string(attribute.ATTEncoding));
    VendorEdit->SetText(attribute.ATTVendor);
    TypeEdit->SetText(attribute.ATTType);
}

void TAttributeEditorForm::PriorAttributeClick(rtl::TObject* /*Sender*/) { ShowAttribute(attributeIndex_ - 1); }

void TAttributeEditorForm::NextAttributeClick(rtl::TObject* /*Sender*/) { ShowAttribute(attributeIndex_ + 1); }

void TAttributeEditorForm::SaveAttributeClick(rtl::TObject* /*Sender*/) {
    Guarded("Attribute saved.", [this] {
        const std::string vendor = rtl::Trim(VendorEdit->Text());
        if (!IsNumber(vendor, 0xFFFFFF)) throw EUserDatabaseError("The vendor is a number (0 for the standard attributes)");
        database_->SaveAttribute({NumberField(*IDEdit, "The ID"), rtl::Trim(NameEdit->Text()),
                                  NumberField(*NumberEdit, "The number"), vendor, rtl::Trim(TypeEdit->Text())});
    });
}

void TAttributeEditorForm::DeleteAttributeClick(rtl::TObject* /*Sender*/) {
    Guarded("Attribute deleted.", [this] { database_->DeleteAttribute(NumberField(*IDEdit, "The ID")); });
    ShowAttribute(attributeIndex_);
}

void TAttributeEditorForm::ShowGroup(int index) {
    const std::vector<TGroup> groups = database_->Groups();
    GroupItemsMemo->Lines().Clear();
    if (groups.empty()) return;
    groupIndex_ = std::clamp(index, 0, static_cast<int>(groups.size()) - 1);
    const TGroup& group = groups[static_cast<size_t>(groupIndex_)];
    GroupIDEdit->SetText(std::to_string(group.GroupID));
    GroupNameEdit->SetText(group.GroupName);
    for (const TUserRow& row : database_->GroupRows(group.GroupID))
        GroupItemsMemo->Lines().Add(RowLine(*database_, row));
}

void TAttributeEditorForm::PriorGroupClick(rtl::TObject* /*Sender*/) { ShowGroup(groupIndex_ - 1); }

void TAttributeEditorForm::NextGroupClick(rtl::TObject* /*Sender*/) { ShowGroup(groupIndex_ + 1); }

void TAttributeEditorForm::SaveGroupClick(rtl::TObject* /*Sender*/) {
    Guarded("Group saved.", [this] {
        const uint16_t groupID = NumberField(*GroupIDEdit, "The group ID");
        std::vector<TUserRow> rows;
        for (int i = 0; i < GroupItemsMemo->Lines().Count(); ++i)
            if (!rtl::Trim(GroupItemsMemo->Lines()[i]).empty())
                rows.push_back(ParseRowLine(*database_, GroupItemsMemo->Lines()[i]));
        database_->SaveGroup({groupID, rtl::Trim(GroupNameEdit->Text())});
        database_->SetGroupRows(groupID, rows);
    });
}

void TAttributeEditorForm::DeleteGroupClick(rtl::TObject* /*Sender*/) {
    Guarded("Group deleted.", [this] { database_->DeleteGroup(NumberField(*GroupIDEdit, "The group ID")); });
    ShowGroup(groupIndex_);
}

}  // namespace quaro
