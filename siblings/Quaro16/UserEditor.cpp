#include "siblings/Quaro16/UserEditor.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "siblings/Quaro16/RowText.h"
#include "siblings/common/FormParts.h"

namespace quaro {

namespace {

using siblings::NewButton;
using siblings::NewEdit;
using siblings::MaskSecret;
using siblings::NewLabel;
using siblings::WipeEdit;

void ShowLines(vcl::TMemo& memo, const std::vector<std::string>& lines) {
    memo.Lines().Clear();
    for (const std::string& line : lines) memo.Lines().Add(line);
}

}  // namespace

TUserEditorForm::TUserEditorForm(rtl::TComponent* owner, const std::string& dbPath, const std::string& serverPassword)
    : vcl::TForm(owner), database_(std::make_unique<TUserDatabase>(dbPath, serverPassword)) {
    siblings::MakeDialog(*this, "User and NAS Database", 640, 430);
    CreateUserControls();
    CreateNasControls();
    StatusLabel = NewLabel(this, 12, 400, "");
    CloseButton = NewButton(this, 548, 394, 80, "Close", nullptr);
    CloseButton->SetModalResult(vcl::mrOk);
    CloseButton->SetCancel(true);
    FillLists();
    ShowUser(0);
    ShowNas(0);
}

void TUserEditorForm::CreateUserControls() {
    UsersBox = siblings::NewGroupBox(this, 8, 4, 380, 384, "Users");
    UserList = siblings::NewMemo(UsersBox, 10, 20, 360, 70, true);
    UserNameEdit = siblings::NewLabeledEdit(UsersBox, 96, "User name:", 110, 260);
    PasswordEdit = siblings::NewLabeledEdit(UsersBox, 122, "New password:", 110, 150);
    PasswordState = NewLabel(UsersBox, 268, 126, "");
    TokenTypeEdit = siblings::NewLabeledEdit(UsersBox, 148, "Token type:", 110, 40);
    NewLabel(UsersBox, 160, 152, "(0-11, empty: none)");
    TokenKeyEdit = siblings::NewLabeledEdit(UsersBox, 174, "New token key:", 110, 150);
    TokenKey2Edit = siblings::NewLabeledEdit(UsersBox, 200, "Second key:", 110, 150);
    for (vcl::TEdit* edit : {PasswordEdit, TokenKeyEdit, TokenKey2Edit}) MaskSecret(*edit);
    NewLabel(UsersBox, 10, 228, "Attributes (Name = reply, Name == check, group N):");
    AttributesMemo = siblings::NewMemo(UsersBox, 10, 246, 360, 96, false);
    PriorUserButton = NewButton(UsersBox, 10, 350, 40, "<", siblings::Bound(this, &TUserEditorForm::PriorUserButtonClick));
    NextUserButton = NewButton(UsersBox, 54, 350, 40, ">", siblings::Bound(this, &TUserEditorForm::NextUserButtonClick));
    AddUserButton = NewButton(UsersBox, 130, 350, 76, "&Add", siblings::Bound(this, &TUserEditorForm::AddUserButtonClick));
    SaveUserButton = NewButton(UsersBox, 212, 350, 76, "&Save", siblings::Bound(this, &TUserEditorForm::SaveUserButtonClick));
    DeleteUserButton = NewButton(UsersBox, 294, 350, 76, "&Delete", siblings::Bound(this, &TUserEditorForm::DeleteUserButtonClick));
}

void TUserEditorForm::CreateNasControls() {
    NasBox = siblings::NewGroupBox(this, 396, 4, 236, 384, "NAS Clients");
    NasList = siblings::NewMemo(NasBox, 10, 20, 216, 150, true);
    NasAddressEdit = siblings::NewLabeledEdit(NasBox, 180, "IP address:", 90, 136);
    NasSecretEdit = siblings::NewLabeledEdit(NasBox, 206, "Secret:", 90, 136);
    MaskSecret(*NasSecretEdit);
    NasVendorEdit = siblings::NewLabeledEdit(NasBox, 232, "Vendor:", 90, 60);
    NasNameEdit = siblings::NewLabeledEdit(NasBox, 258, "Name:", 90, 136);
    PriorNasButton = NewButton(NasBox, 10, 350, 34, "<", siblings::Bound(this, &TUserEditorForm::PriorNasButtonClick));
    NextNasButton = NewButton(NasBox, 48, 350, 34, ">", siblings::Bound(this, &TUserEditorForm::NextNasButtonClick));
    SaveNasButton = NewButton(NasBox, 90, 350, 66, "Sa&ve", siblings::Bound(this, &TUserEditorForm::SaveNasButtonClick));
    DeleteNasButton = NewButton(NasBox, 160, 350, 66, "De&lete", siblings::Bound(this, &TUserEditorForm::DeleteNasButtonClick));
}

void TUserEditorForm::FillLists() {
    ShowLines(*UserList, database_->UserNames());
    std::vector<std::string> nasLines;
    for (const TNasRow& nas : database_->NasRows())
        nasLines.push_back(nas.NASIPAddress + "  " + nas.NASName + (nas.NASVendorID == "0" ? "" : "  vendor " + nas.NASVendorID));
    ShowLines(*NasList, nasLines);
}

void TUserEditorForm::Guarded(const std::string& done, const std::function<void()>& edit) {
    siblings::ShowOutcome(*StatusLabel, done, edit);
    FillLists();
}

void TUserEditorForm::ClearSecretFields() {
    WipeEdit(*PasswordEdit);
    WipeEdit(*TokenKeyEdit);
    WipeEdit(*TokenKey2Edit);
}

// ---- users

void TUserEditorForm::ShowUser(int index) {
    const std::vector<std::string> names = database_->UserNames();
    ClearSecretFields();
    if (names.empty()) {
        userIndex_ = -1;
        UserNameEdit->SetText("");
        TokenTypeEdit->SetText("");
        PasswordState->SetCaption("");
        AttributesMemo->Lines().Clear();
        return;
    }
    userIndex_ = std::clamp(index, 0, static_cast<int>(names.size()) - 1);
    const std::string& name = names[static_cast<size_t>(userIndex_)];
    UserNameEdit->SetText(name);
    PasswordState->SetCaption(database_->HasPassword(name) ? "(one is stored)" : "(none stored)");
    std::string tokenType;
    std::vector<std::string> lines;
    const std::optional<TAttribute> tokenTypeAttribute = database_->FindAttribute(kTokenType, kPrivateVendor);
    for (const TUserRow& row : database_->UserRows(name)) {
        if (tokenTypeAttribute && row.ATTID == tokenTypeAttribute->ATTID) tokenType = row.ATTValue;
        if (IsShownRow(*database_, row)) lines.push_back(RowLine(*database_, row));
    }
    TokenTypeEdit->SetText(tokenType);
    ShowLines(*AttributesMemo, lines);
}

void TUserEditorForm::PriorUserButtonClick(rtl::TObject* /*Sender*/) { ShowUser(userIndex_ - 1); }

void TUserEditorForm::NextUserButtonClick(rtl::TObject* /*Sender*/) { ShowUser(userIndex_ + 1); }

// The rows of the attribute field take the place of the user's shown rows;
// the password and the token change only when new ones are typed.
void TUserEditorForm::WriteUserFields(const std::string& name) {
    std::vector<TUserRow> rows;
    for (const TUserRow& row : database_->UserRows(name))
        if (!IsShownRow(*database_, row)) rows.push_back(row);
    for (int i = 0; i < AttributesMemo->Lines().Count(); ++i)
        if (!rtl::Trim(AttributesMemo->Lines()[i]).empty())
            rows.push_back(ParseRowLine(*database_, AttributesMemo->Lines()[i]));
    const std::string tokenType = rtl::Trim(TokenTypeEdit->Text());
    if (!tokenType.empty() && !IsNumber(tokenType, 11)) throw EUserDatabaseError("The token type is a number from 0 to 11");
    database_->SetUserRows(name, rows);
    if (!PasswordEdit->Text().empty()) database_->SetPassword(name, PasswordEdit->Text());
    if (tokenType.empty()) database_->RemoveToken(name);
    else if (!TokenKeyEdit->Text().empty())
        database_->SetToken(name, std::stoi(tokenType), TokenKeyEdit->Text(), TokenKey2Edit->Text());
}

void TUserEditorForm::AddUserButtonClick(rtl::TObject* /*Sender*/) {
    const std::string name = rtl::Trim(UserNameEdit->Text());
    Guarded("User " + name + " added.", [&] {
        database_->AddUser(name);
        try {
            WriteUserFields(name);
        } catch (...) {
            database_->DeleteUser(name);
            throw;
        }
    });
    const std::vector<std::string> names = database_->UserNames();
    const auto at = std::find(names.begin(), names.end(), name);
    if (at != names.end()) ShowUser(static_cast<int>(at - names.begin()));
    ClearSecretFields();
}

void TUserEditorForm::SaveUserButtonClick(rtl::TObject* /*Sender*/) {
    const std::vector<std::string> names = database_->UserNames();
    if (userIndex_ < 0 || userIndex_ >= static_cast<int>(names.size())) return;
    const std::string name = names[static_cast<size_t>(userIndex_)];
    if (rtl::Trim(UserNameEdit->Text()) != name) {
        StatusLabel->SetCaption("A user keeps his name: add the new name with Add, then delete the old one.");
        return;
    }
    Guarded("User " + name + " saved.", [&] { WriteUserFields(name); });
    ShowUser(userIndex_);
}

void TUserEditorForm::DeleteUserButtonClick(rtl::TObject* /*Sender*/) {
    const std::vector<std::string> names = database_->UserNames();
    if (userIndex_ < 0 || userIndex_ >= static_cast<int>(names.size())) return;
    const std::string name = names[static_cast<size_t>(userIndex_)];
    Guarded("User " + name + " deleted.", [&] { database_->DeleteUser(name); });
    ShowUser(userIndex_);
}

// ---- NAS clients

void TUserEditorForm::ShowNas(int index) {
    const std::vector<TNasRow> rows = database_->NasRows();
    WipeEdit(*NasSecretEdit);
    if (rows.empty()) {
        nasIndex_ = -1;
        for (vcl::TEdit* edit : {NasAddressEdit, NasVendorEdit, NasNameEdit}) edit->SetText("");
        return;
    }
    nasIndex_ = std::clamp(index, 0, static_cast<int>(rows.size()) - 1);
    const TNasRow& nas = rows[static_cast<size_t>(nasIndex_)];
    NasAddressEdit->SetText(nas.NASIPAddress);
    NasSecretEdit->SetText(nas.Secret);
    NasVendorEdit->SetText(nas.NASVendorID);
    NasNameEdit->SetText(nas.NASName);
}

void TUserEditorForm::PriorNasButtonClick(rtl::TObject* /*Sender*/) { ShowNas(nasIndex_ - 1); }

void TUserEditorForm::NextNasButtonClick(rtl::TObject* /*Sender*/) { ShowNas(nasIndex_ + 1); }

// Saving under a new address adds a NAS; under a known one, replaces it.
void TUserEditorForm::SaveNasButtonClick(rtl::TObject* /*Sender*/) {
    const TNasRow nas{rtl::Trim(NasAddressEdit->Text()), NasSecretEdit->Text(), rtl::Trim(NasVendorEdit->Text()),
                      NasNameEdit->Text()};
    Guarded("NAS " + nas.NASIPAddress + " saved.", [&] { database_->SaveNas(nas); });
    const std::vector<TNasRow> rows = database_->NasRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].NASIPAddress == nas.NASIPAddress) ShowNas(static_cast<int>(i));
}

void TUserEditorForm::DeleteNasButtonClick(rtl::TObject* /*Sender*/) {
    const std::string address = rtl::Trim(NasAddressEdit->Text());
    Guarded("NAS " + address + " deleted.", [&] { database_->DeleteNas(address); });
    ShowNas(nasIndex_);
}

}  // namespace quaro
