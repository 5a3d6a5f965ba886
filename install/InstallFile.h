// The installation file of a program folder: the values that each
// installation chooses for itself and that the settings file does not hold.
//
// "Install.ini", section [Installation]:
//   PasswordRecordKey      64 hexadecimal digits: the 32 bytes of the key
//                          under which the server-password record is written
//                          and read, made at random for each new folder;
//   DefaultPasswordRecord  16 hexadecimal digits: the record that stands for
//                          a missing one, that of the empty password under
//                          this folder's key.
// The key opens the stored password, so the file is readable by its owner only.
#pragma once

#include <string>
#include <vector>

namespace install {

inline constexpr const char* InstallationFileName = "Install.ini";
inline constexpr size_t PasswordRecordKeyLength = 32;

struct TInstallationValues {
    std::string PasswordRecordKey;      // 32 bytes, any byte values
    std::string DefaultPasswordRecord;  // 16 upper-case hexadecimal digits
};

// The server-password record of `password` under `key`: the hexadecimal text of
// the first 8 bytes of its Blowfish ECB cipher, the empty password being
// enciphered as "RADIUS".
std::string PasswordRecordOf(const std::string& key, const std::string& password);

// Makes the installation file of programFolder with a new random key, unless
// the folder has one already. Returns its path when it made it, else "".
std::string MakeInstallationFile(const std::string& programFolder);

// Reads the installation file of programFolder. Raises rtl::Exception naming
// the file when it is missing or a value is not of its form.
TInstallationValues ReadInstallationFile(const std::string& programFolder);

// A new program folder: the db/ tree (MakeDbTree) and the installation file,
// each only where missing. Returns the paths of the files it made.
std::vector<std::string> MakeProgramFolder(const std::string& programFolder);

}  // namespace install
