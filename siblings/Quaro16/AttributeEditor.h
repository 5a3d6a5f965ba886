// The attribute and vendor editor: the dictionary's attributes (a vendor is
// the vendor number its attributes carry) and the attribute groups that
// users' rows can name.
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "siblings/Quaro16/UserDatabase.h"

namespace quaro {

class TAttributeEditorForm : public vcl::TForm {
public:
    TAttributeEditorForm(rtl::TComponent* owner, const std::string& dbPath);

    vcl::TMemo* AttributeList = nullptr;
    vcl::TEdit* IDEdit = nullptr;
    vcl::TEdit* NameEdit = nullptr;
    vcl::TEdit* NumberEdit = nullptr;
    vcl::TEdit* VendorEdit = nullptr;
    vcl::TEdit* TypeEdit = nullptr;
    vcl::TLabel* VendorsLabel = nullptr;
    vcl::TMemo* GroupList = nullptr;
    vcl::TEdit* GroupIDEdit = nullptr;
    vcl::TEdit* GroupNameEdit = nullptr;
    vcl::TMemo* GroupItemsMemo = nullptr;
    vcl::TLabel* StatusLabel = nullptr;
    vcl::TButton* CloseButton = nullptr;

    void ShowAttribute(int index);
    void ShowGroup(int index);
    void PriorAttributeClick(rtl::TObject* Sender);
    void NextAttributeClick(rtl::TObject* Sender);
    // Adds the attribute of the ID field, or replaces the one of that ID.
    void SaveAttributeClick(rtl::TObject* Sender);
    void DeleteAttributeClick(rtl::TObject* Sender);
    void PriorGroupClick(rtl::TObject* Sender);
    void NextGroupClick(rtl::TObject* Sender);
    void SaveGroupClick(rtl::TObject* Sender);
    void DeleteGroupClick(rtl::TObject* Sender);

private:
    void CreateAttributeControls();
    void CreateGroupControls();
    void FillLists();
    void Guarded(const std::string& done, const std::function<void()>& edit);

    std::unique_ptr<TUserDatabase> database_;
    int attributeIndex_ = -1;
    int groupIndex_ = -1;
};

}  // namespace quaro
