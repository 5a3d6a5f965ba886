#include "engine/StoredSecrets.h"

#include <algorithm>
#include <span>
#include <vector>

#include "ciphers/Blowunit.h"
#include "ciphers/HexText.h"
#include "engine/Radbase.h"
#include "platform/db/DBTables.h"

namespace engine {

namespace {

constexpr size_t kCipherBlock = 8;

void Wipe(std::vector<uint8_t>& bytes) { std::fill(bytes.begin(), bytes.end(), 0); }
void Wipe(std::string& text) { std::fill(text.begin(), text.end(), '\0'); }

// Blowfish ECB over whole blocks of `input` into `output` (as long as input).
void RunCipher(std::vector<uint8_t>& input, size_t length, std::vector<uint8_t>& output,
               const std::string& serverPassword, bool encipher) {
    TBlowFish cipher(nullptr);
    cipher.SetInputType(SourceByteArray);
    cipher.InputBuffer = std::span<const uint8_t>(input);
    cipher.SetInputLength(static_cast<uint16_t>(length));
    cipher.OutputBuffer = std::span<uint8_t>(output);
    cipher.SetKey(serverPassword);
    cipher.SetCipherMode(ECBMode);
    if (encipher) cipher.Encrypt(false);
    else cipher.Decrypt(false);
}

size_t WholeBlocks(size_t length) { return (length + kCipherBlock - 1) / kCipherBlock * kCipherBlock; }

std::string UserOf(db::TTable& table) { return table.FieldByName("LOGONNAME").AsString(); }

// Whether the dictionary entry is one whose stored values are enciphered.
bool IsEncipheredAttribute(PAttDef entry) {
    if (AttDefIsNil(entry)) return false;
    const int number = GetAttDefNumber(entry);
    const std::string& vendor = GetAttDefVendor(entry);
    if (vendor == StandardVendorID) return number == atUserPassword || number == atChapPassword;
    return vendor == PrivateVendorID && number == pvTokenDESKey;
}

}  // namespace

std::string EncipherSecret(const std::string& clear, const std::string& serverPassword) {
    if (serverPassword.empty()) return clear;
    std::vector<uint8_t> input(clear.begin(), clear.end());
    input.resize(WholeBlocks(input.size()), 0);
    std::vector<uint8_t> output(input.size(), 0);
    if (!input.empty()) RunCipher(input, input.size(), output, serverPassword, true);
    std::string hex;
    BytesToHex(hex, kMaxHexTextLength, output.data(), static_cast<uint16_t>(output.size()));
    Wipe(input);
    Wipe(output);
    return hex;
}

std::string DecipherSecret(const std::string& stored, const std::string& serverPassword) {
    const std::string text = stored.substr(0, kMaxAttTextLength);
    if (serverPassword.empty()) return text.substr(0, text.find('\0'));
    const size_t length = text.size() / 2;
    std::vector<uint8_t> cipherBytes(WholeBlocks(length), 0);
    HexToBytes(text, cipherBytes.data(), cipherBytes.size());
    std::vector<uint8_t> clear(cipherBytes.size(), 0);
    if (length > 0) RunCipher(cipherBytes, length, clear, serverPassword, false);
    std::string result(clear.begin(), clear.begin() + static_cast<std::ptrdiff_t>(length));
    result.resize(std::min(result.size(), result.find('\0')));
    Wipe(cipherBytes);
    Wipe(clear);
    return result;
}

void ReencipherUserSecrets(db::TTable& table, TGroups* groups, PAttDef dictionary, const std::string& oldPassword,
                           const std::string& newPassword) {
    if (!table.Active()) table.Open();
    for (table.First(); !table.Eof(); table.Next()) {
        const uint16_t key = static_cast<uint16_t>(table.FieldByName("ATTID").AsInteger() & 0xFFFF);
        TGroupAttList* group = nullptr;
        if (groups && FindGroupList(key, group, *groups)) continue;
        const PAttDef entry = FindAttDefByID(dictionary, key);
        if (!IsEncipheredAttribute(entry)) continue;
        std::string name;
        GetAttDefName(entry, name, kAttNameLength);
        std::string clear;
        try {
            clear = DecipherSecret(table.FieldByName("ATTValue").AsString(), oldPassword);
        } catch (const rtl::EConvertError&) {
            throw rtl::Exception("The " + name + " of user \"" + UserOf(table) +
                                 "\" cannot be read under the server password in force");
        }
        if (!newPassword.empty() && clear.size() > kMaxEncipheredSecretLength) {
            Wipe(clear);
            throw rtl::Exception("The " + name + " of user \"" + UserOf(table) + "\" is longer than " +
                                 std::to_string(kMaxEncipheredSecretLength) +
                                 " characters, more than can be stored enciphered");
        }
        std::string stored = EncipherSecret(clear, newPassword);
        Wipe(clear);
        table.Edit();
        table.FieldByName("ATTValue").SetAsString(stored);
        Wipe(stored);
        table.Post();
    }
}

}  // namespace engine
