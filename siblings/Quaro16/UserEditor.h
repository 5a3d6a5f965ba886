// The user and NAS editor: the users with their password, token settings and
// attribute rows on the left, the NAS clients on the right. Each user or NAS
// is shown one at a time; the lists above show them all.
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "siblings/Quaro16/UserDatabase.h"

namespace quaro {

class TUserEditorForm : public vcl::TForm {
public:
    TUserEditorForm(rtl::TComponent* owner, const std::string& dbPath, const std::string& serverPassword);

    vcl::TGroupBox* UsersBox = nullptr;
    vcl::TMemo* UserList = nullptr;
    vcl::TEdit* UserNameEdit = nullptr;
    vcl::TEdit* PasswordEdit = nullptr;
    vcl::TLabel* PasswordState = nullptr;
    vcl::TEdit* TokenTypeEdit = nullptr;
    vcl::TEdit* TokenKeyEdit = nullptr;
    vcl::TEdit* TokenKey2Edit = nullptr;
    vcl::TMemo* AttributesMemo = nullptr;
    vcl::TButton* PriorUserButton = nullptr;
    vcl::TButton* NextUserButton = nullptr;
    vcl::TButton* AddUserButton = nullptr;
    vcl::TButton* SaveUserButton = nullptr;
    vcl::TButton* DeleteUserButton = nullptr;

    vcl::TGroupBox* NasBox = nullptr;
    vcl::TMemo* NasList = nullptr;
    vcl::TEdit* NasAddressEdit = nullptr;
    vcl::TEdit* NasSecretEdit = nullptr;
    vcl::TEdit* NasVendorEdit = nullptr;
    vcl::TEdit* NasNameEdit = nullptr;
    vcl::TButton* PriorNasButton = nullptr;
    vcl::TButton* NextNasButton = nullptr;
    vcl::TButton* SaveNasButton = nullptr;
    vcl::TButton* DeleteNasButton = nullptr;

    vcl::TLabel* StatusLabel = nullptr;
    vcl::TButton* CloseButton = nullptr;

    // Shows the user (the NAS) at that place of its list.
    void ShowUser(int index);
    void ShowNas(int index);

    void PriorUserButtonClick(rtl::TObject* Sender);
    void NextUserButtonClick(rtl::TObject* Sender);
    // Adds the user named in the name field with what the fields hold.
    void AddUserButtonClick(rtl::TObject* Sender);
    // Writes the fields into the user shown.
    void SaveUserButtonClick(rtl::TObject* Sender);
    void DeleteUserButtonClick(rtl::TObject* Sender);
    void PriorNasButtonClick(rtl::TObject* Sender);
    void NextNasButtonClick(rtl::TObject* Sender);
    void SaveNasButtonClick(rtl::TObject* Sender);
    void DeleteNasButtonClick(rtl::TObject* Sender);

private:
    void CreateUserControls();
    void CreateNasControls();
    void FillLists();
    // Runs an edit; its error shows in the status line.
    void Guarded(const std::string& done, const std::function<void()>& edit);
    void WriteUserFields(const std::string& name);
    void ClearSecretFields();

    std::unique_ptr<TUserDatabase> database_;
    int userIndex_ = -1;
    int nasIndex_ = -1;
};

}  // namespace quaro
