// The server password: its record in "Radius.ini", how it is read back, and
// the dialog in which the operator types it.
//
// The record (section "TIMESTAMP", key "INTERNATIONAL") holds the hexadecimal
// text of the Blowfish ECB cipher of the password's first 8 characters under
// the installation's PasswordRecordKey; an installation without a record
// uses its DefaultPasswordRecord (both from the installation file).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace console {

enum TPasswordResult : int16_t { prCancelled = 1, prIncorrect = 2, prEmpty = 3, prCorrect = 4 };

// The record keeps this many characters of a password, and so does the
// password restored from it.
constexpr size_t kRecordedPasswordLength = 8;

// The password dialog "Server Password".
class TLogonFrm : public vcl::TForm {
public:
    explicit TLogonFrm(rtl::TComponent* owner);

    vcl::TLabel* Label1 = nullptr;
    vcl::TEdit* Password = nullptr;
    vcl::TButton* OKBtn = nullptr;
    vcl::TButton* CancelBtn = nullptr;

    // A text of 1 to 7 characters asks whether to try again; any other ends
    // the dialog with OK.
    void OKBtnClick(rtl::TObject* Sender);
    void FormShow(rtl::TObject* Sender);
};

// The dialog while GetServerPassword shows it; nullptr otherwise.
extern TLogonFrm* LogonFrm;

// On entry ModeAndPassword holds the mode: exactly "Show" asks the operator
// through the password dialog; any other text reads the stored password
// without asking. On return it holds the server password restored from the
// record. The result is defined only when the dialog was shown.
TPasswordResult GetServerPassword(std::string& ModeAndPassword, const std::string& ProgramFolder);

// Writes the record of Password (of its first 8 characters) to the settings
// file of ProgramFolder.
void StoreServerPassword(const std::string& ProgramFolder, const std::string& Password);

// Overwrites a text that held a password with zeros.
void WipeText(std::string& text);

// A local copy of a password, overwritten with zeros when it goes.
class TPasswordCopy {
public:
    explicit TPasswordCopy(std::string text) : Text(std::move(text)) {}
    ~TPasswordCopy() { WipeText(Text); }
    TPasswordCopy(const TPasswordCopy&) = delete;
    TPasswordCopy& operator=(const TPasswordCopy&) = delete;
    std::string Text;
};

// The dialogs library and its export "GetNewPassword": the main window's
// handle; the new password as a length byte followed by the characters,
// empty on the call and holding the operator's choice after it (empty for no
// password); its capacity (255); the program file's full path; and the
// database folder without a trailing delimiter.
inline constexpr const char* kDialogsLibraryName = "Orbix16.dll";
extern "C" {
using TGetNewPasswordProc = void (*)(void* window, uint8_t* newPassword, uint16_t capacity, const char* exePath,
                                     const char* dbPath);
}

}  // namespace console
