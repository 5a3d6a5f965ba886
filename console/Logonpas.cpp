#include "console/Logonpas.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "ciphers/Blowunit.h"
#include "ciphers/HexText.h"
#include "install/InstallFile.h"
#include "platform/rtl/IniFiles.h"

namespace console {

namespace {

// The longest record read back: a settings text holds up to 255 characters,
// so a record gives at most 127 bytes, deciphered in whole 8-byte blocks.
constexpr size_t kRecordBytes = 127;
constexpr size_t kPlainBufferSize = 128 + 1;

std::string ReadRecord(const rtl::TIniFile& iniFile, const install::TInstallationValues& installation) {
    return iniFile.ReadString("TIMESTAMP", "INTERNATIONAL", installation.DefaultPasswordRecord);
}

// The password a record stands for: its bytes deciphered, up to the first zero.
std::string RestorePassword(const std::string& record, const std::string& key) {
    std::array<uint8_t, kRecordBytes + 1> cipherBytes{};
    std::array<uint8_t, kPlainBufferSize> plain{};
    const size_t count = std::min(record.size() / 2, kRecordBytes);
    HexToBytes(record.substr(0, 2 * count), cipherBytes.data(), count);
    TBlowFish cipher(nullptr);
    cipher.SetInputType(SourceByteArray);
    cipher.SetInputLength(static_cast<uint16_t>(count));
    cipher.InputBuffer = std::span<const uint8_t>(cipherBytes.data(), (count + 7) / 8 * 8);
    cipher.OutputBuffer = std::span<uint8_t>(plain.data(), plain.size() - 1);
    cipher.SetKey(key);
    cipher.SetCipherMode(ECBMode);
    if (count > 0) cipher.Decrypt(false);
    plain[count] = 0;
    std::string password(reinterpret_cast<const char*>(plain.data()));
    std::fill(plain.begin(), plain.end(), 0);
    return password == "RADIUS" ? std::string() : password;
}

}  // namespace

void WipeText(std::string& text) { std::fill(text.begin(), text.end(), '\0'); }

TPasswordResult GetServerPassword(std::string& ModeAndPassword, const std::string& ProgramFolder) {
    install::TInstallationValues installation = install::ReadInstallationFile(ProgramFolder);
    rtl::TIniFile iniFile(ProgramFolder + "Radius.ini");
    // The password dialog comes with the console lock; until then both modes
    // restore the stored password without asking.
    TPasswordResult result = prCancelled;
    WipeText(ModeAndPassword);
    ModeAndPassword = RestorePassword(ReadRecord(iniFile, installation), installation.PasswordRecordKey);
    WipeText(installation.PasswordRecordKey);
    return result;
}

}  // namespace console
