// The server password: its record in "Radius.ini" and how it is read back.
//
// The record (section "TIMESTAMP", key "INTERNATIONAL") holds the hexadecimal
// text of the Blowfish ECB cipher of the password's first 8 characters under
// the installation's PasswordRecordKey; an installation without a record
// uses its DefaultPasswordRecord (both from the installation file).
#pragma once

#include <cstdint>
#include <string>

namespace console {

enum TPasswordResult : int16_t { prCancelled = 1, prIncorrect = 2, prEmpty = 3, prCorrect = 4 };

// On entry ModeAndPassword holds the mode: exactly "Show" asks the operator
// through the password dialog; any other text reads the stored password
// without asking. On return it holds the server password restored from the
// record. The result is defined only when the dialog was shown.
TPasswordResult GetServerPassword(std::string& ModeAndPassword, const std::string& ProgramFolder);

// Overwrites a text that held a password with zeros.
void WipeText(std::string& text);

}  // namespace console
