// The server password on the console: asking the operator for it, which
// unlocks the console; locking it again; and changing the password through
// the dialogs library.
#include <array>
#include <cstdint>
#include <type_traits>

#include "console/HourGlass.h"
#include "console/Logonpas.h"
#include "console/Mainform.h"
#include "engine/StoredSecrets.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/win/Library.h"

namespace console {

namespace {

constexpr const char* kLockedLine = "Server is LOCKED. A Password MUST be supplied to Unlock Server.";
constexpr const char* kUnlockedLine = "Server is UnLOCKED.";

// The new password as the library hands it back: a length byte, then the
// characters.
using TShortText = std::array<uint8_t, 256>;

std::string TextOf(const TShortText& text) { return std::string(reinterpret_cast<const char*>(&text[1]), text[0]); }

// The library's dialog; false when the library or its export is missing.
bool AskLibraryForNewPassword(win::HWND window, TShortText& newPassword, const std::string& dbPath) {
    const win::TLoadedLibrary library(kDialogsLibraryName);
    auto* getNewPassword = library.Export<std::remove_pointer_t<TGetNewPasswordProc>>("GetNewPassword");
    if (getNewPassword == nullptr) return false;
    const std::string exePath = rtl::ProgramFileName();
    getNewPassword(window, newPassword.data(), static_cast<uint16_t>(newPassword.size() - 1), exePath.c_str(),
                   dbPath.c_str());
    return true;
}

// Every user secret goes from the password in force to the new one, and the
// record of the new one is written, all or nothing: the rows change in one
// transaction that commits once the record is written. Raises what failed;
// then the rows and the record are as they were.
void ChangeStoredSecrets(const std::string& programFolder, const std::string& databaseName, engine::TGroups* groups,
                         engine::PAttDef dictionary, const std::string& oldPassword, const std::string& newPassword) {
    // Without the dictionary no row can be told to hold a secret.
    if (engine::AttDefIsNil(dictionary)) throw rtl::Exception("The attribute dictionary is not loaded");
    db::TTable table(nullptr);
    table.SetDatabaseName(databaseName);
    table.SetTableName("ATTUSEDB.DB");
    table.Open();
    db::TTableTransaction transaction(table);
    engine::ReencipherUserSecrets(table, groups, dictionary, oldPassword, newPassword);
    StoreServerPassword(programFolder, newPassword);
    try {
        transaction.Commit();
    } catch (const rtl::Exception& error) {
        try {
            StoreServerPassword(programFolder, oldPassword);
        } catch (const rtl::Exception& second) {
            throw rtl::Exception(error.Message() + "; the old record could not be written back: " + second.Message());
        }
        throw;
    }
}

}  // namespace

void TMgrForm::ReEnterServerPassword1Click(rtl::TObject* /*Sender*/) {
    TPasswordCopy text("Show");
    const TPasswordResult result = GetServerPassword(text.Text, AppDir);
    AddLogLine("");
    switch (result) {
        case prCancelled:
            AddLogLine("No Server password supplied.  Using Stored Encrypted Password.");
            AddLogLine(kLockedLine);
            LockServerUI();
            break;
        case prIncorrect:
            AddLogLine("Server password Incorrect.  Using Stored Encrypted Password.");
            AddLogLine(kLockedLine);
            LockServerUI();
            break;
        case prEmpty:
            AddLogLine("Server password is zero length, user data stored in the clear.");
            AddLogLine(kUnlockedLine);
            UnlockServerUI();
            break;
        case prCorrect:
            AddLogLine("Correct Password supplied.");
            AddLogLine(kUnlockedLine);
            UnlockServerUI();
            break;
    }
    RadAuthenticate->ServerPassword = text.Text;
}

void TMgrForm::LockServer1Click(rtl::TObject* /*Sender*/) {
    LockServerUI();
    AddLogLine("");
    AddLogLine("Server is LOCKED, A Password MUST be supplied to UNLOCK the Server");
}

// A new password of 8 characters or more, or none; a shorter one is ignored.
// The record keeps 8 characters, and the next start restores those, so a
// longer password is cut to them here as well: user secrets written under
// the password in force stay readable after a restart. The stored secrets are
// enciphered anew before the new password is put in force; when that fails
// the old one stays.
void TMgrForm::ServerLogonPassword1Click(rtl::TObject* /*Sender*/) {
    THourGlass hourGlass;
    TShortText newPassword{};
    const bool asked = AskLibraryForNewPassword(Handle(), newPassword, AppDir + "db");
    TPasswordCopy password(TextOf(newPassword));
    newPassword.fill(0);
    if (!asked || (!password.Text.empty() && password.Text.size() < kRecordedPasswordLength)) return;
    const bool cut = password.Text.size() > kRecordedPasswordLength;
    const TPasswordCopy inForce(password.Text.substr(0, kRecordedPasswordLength));
    try {
        ChangeStoredSecrets(AppDir, MUseAttTBL->DatabaseName(), GroupList.get(), AttDefList.get(),
                            RadAuthenticate->ServerPassword, inForce.Text);
    } catch (const rtl::Exception& error) {
        AddLogLine("Server Password not changed: " + error.Message());
        return;
    }
    RadAuthenticate->ServerPassword = inForce.Text;
    if (cut) AddLogLine("Server Password longer than 8 characters: only its first 8 characters are used.");
    if (inForce.Text.empty()) AddLogLine("Server Password changed to nil.  User Passwords stored in the clear");
}

void TMgrForm::UnlockServerUI() {
    SetLockListEnabled(true);
    GoAuthButton->SetEnabled(true);
    StopAuthButton->SetEnabled(true);
    LockServer1->SetChecked(false);
}

}  // namespace console
