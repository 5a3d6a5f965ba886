// The user secrets kept in ATTUSEDB.DB: static passwords (User-Password and
// CHAP-Password) and token keys (TOKEN-DES-KEY). With a server password each
// is stored as the hexadecimal text of its Blowfish ECB cipher under that
// password (the clear text zero-padded to whole 8-byte blocks); without one,
// in the clear.
#pragma once

#include <string>

#include "engine/Vitem.h"

namespace db {
class TTable;
}

namespace engine {

// The processor reads at most kMaxAttTextLength characters of a stored text,
// and a cipher takes two hexadecimal digits a byte.
constexpr size_t kMaxEncipheredSecretLength = kMaxAttTextLength / 2;

// The stored form of a clear secret.
std::string EncipherSecret(const std::string& clear, const std::string& serverPassword);
// A stored secret in clear, as the processor reads it: up to its first zero
// byte. Raises rtl::EConvertError when a server password is set and the
// stored text is not hexadecimal.
std::string DecipherSecret(const std::string& stored, const std::string& serverPassword);

// Stores every user secret of ATTUSEDB.DB (`table`, on no master) under
// `newPassword` instead of `oldPassword`. Rows that name a group of `groups`
// are no secrets, as for the processor. Raises rtl::Exception, naming the
// user, when a secret cannot be read under the old password or is too long to
// be stored under the new one, and the database's error when a row cannot be
// written; rows before it are changed by then, so the caller runs this inside
// a transaction on the table's file.
void ReencipherUserSecrets(db::TTable& table, TGroups* groups, PAttDef dictionary, const std::string& oldPassword,
                           const std::string& newPassword);

}  // namespace engine
