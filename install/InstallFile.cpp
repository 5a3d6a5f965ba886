/*
 * Makes and reads the file that holds a folder's password-record key and default record.
 * MakeProgramFolder builds the table tree first, then has MakeInstallationFile draw a key, compute
 * the empty password's record under it and write both as hexadecimal text. ReadInstallationFile
 * checks the form of both values and turns the key back into bytes. An existing file is never
 * replaced, because records written under its key could not be read with a new one.
 */
#include "install/InstallFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <span>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "ciphers/Blowunit.h"
#include "ciphers/HexText.h"
#include "install/DbTree.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace install {

namespace {

constexpr const char* Section = "Installation";
// One Blowfish block is 64 bits, so a record is 8 bytes or 16 hexadecimal digits.
constexpr size_t RecordBytes = 8;

std::string FilePathIn(const std::string& programFolder) {
    return rtl::IncludeTrailingPathDelimiter(programFolder) + InstallationFileName;
}

std::string RandomKey() {
    std::array<uint8_t, PasswordRecordKeyLength> bytes{};
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal. The loop asks
    // for the rest until all 32 are there; errors other than EINTR are raised.
    while (filled < bytes.size()) {
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0 && errno != EINTR) rtl::RaiseInOutError(errno);
        if (got > 0) filled += static_cast<size_t>(got);
    }
    return std::string(bytes.begin(), bytes.end());
}

// Writes the whole text to a new file of mode 0600, synced, then gives it its
// name only if that is still free: a half-written file never takes its place.
void WriteNewPrivateFile(const std::string& path, const std::string& text) {
    const std::string passingPath = path + ".new";
    unlink(passingPath.c_str());
    // With O_EXCL the file must be new, so it has mode 0600 from its first moment and never
    // inherits the wider mode of an older file.
    int fd = open(passingPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) rtl::RaiseOpenError(errno, passingPath);
    // A short write counts as a failure. The sync comes before the link, so the final name does
    // not appear until the contents have been flushed.
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    int error = errno;
    close(fd);
    // A failed write gives -1 as a failed link does, so one test below covers both after the
    // passing file is removed.
    int linked = written ? link(passingPath.c_str(), path.c_str()) : -1;
    if (linked != 0 && written) error = errno;
    unlink(passingPath.c_str());
    if (linked != 0)
        throw rtl::EInOutError(5, "Cannot write the installation file " + path + ": " + std::strerror(error));
}

bool IsHexText(const std::string& text, size_t digits) {
    if (text.size() != digits) return false;
    // The cast matters: isxdigit is undefined for negative values, which a plain char above 127
    // can be.
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

std::string PasswordRecordOf(const std::string& key, const std::string& password) {
    TBlowFish cipher(nullptr);
    std::array<uint8_t, RecordBytes> cipherBytes{};
    // At most one block is used: "administrator" is enciphered as "administ".
    std::string text = password.empty() ? std::string("RADIUS") : password.substr(0, RecordBytes);
    cipher.SetInputType(SourceString);
    cipher.SetInputString(text);
    cipher.OutputBuffer = std::span<uint8_t>(cipherBytes);
    cipher.SetKey(key);
    cipher.SetCipherMode(ECBMode);
    cipher.Encrypt(false);
    // The copies of the password go as zeros.
    std::fill(text.begin(), text.end(), '\0');
    cipher.SetInputString(text);
    std::string record;
    BytesToHex(record, kMaxHexTextLength, cipherBytes.data(), RecordBytes);
    return record;
}

std::string MakeInstallationFile(const std::string& programFolder) {
    const std::string path = FilePathIn(programFolder);
    if (rtl::FileExists(path)) return "";
    std::string key = RandomKey();
    std::string keyText;
    BytesToHex(keyText, kMaxHexTextLength, key.data(), static_cast<uint16_t>(key.size()));
    // The default record is computed under the key written beside it, so the two values belong
    // together and must not be changed singly.
    const std::string text = "[" + std::string(Section) + "]\r\nPasswordRecordKey=" + keyText +
                             "\r\nDefaultPasswordRecord=" + PasswordRecordOf(key, "") + "\r\n";
    std::fill(key.begin(), key.end(), '\0');
    WriteNewPrivateFile(path, text);
    return path;
}

TInstallationValues ReadInstallationFile(const std::string& programFolder) {
    const std::string path = FilePathIn(programFolder);
    if (!rtl::FileExists(path)) throw rtl::Exception("Installation file not found: " + path);
    rtl::TIniFile file(path);
    const std::string keyText = file.ReadString(Section, "PasswordRecordKey", "");
    TInstallationValues values;
    // Upper case is restored here, so a file edited in lower case still gives the form the struct
    // promises.
    values.DefaultPasswordRecord = rtl::UpperCase(file.ReadString(Section, "DefaultPasswordRecord", ""));
    // A missing entry reads as an empty text and fails the length test, so it raises the same
    // error as a malformed one.
    if (!IsHexText(keyText, 2 * PasswordRecordKeyLength))
        throw rtl::Exception("PasswordRecordKey of " + path + " is not 64 hexadecimal digits");
    if (!IsHexText(values.DefaultPasswordRecord, 2 * RecordBytes))
        throw rtl::Exception("DefaultPasswordRecord of " + path + " is not 16 hexadecimal digits");
    // The string gets its full 32 bytes first, because HexToBytes writes straight into its buffer.
    values.PasswordRecordKey.assign(PasswordRecordKeyLength, '\0');
    HexToBytes(keyText, values.PasswordRecordKey.data(), PasswordRecordKeyLength);
    return values;
}

std::vector<std::string> MakeProgramFolder(const std::string& programFolder) {
    // If a table or folder fails, the exception leaves here before any key is drawn; a later call
    // makes what is still missing.
    std::vector<std::string> made = MakeDbTree(programFolder);
    std::string installationFile = MakeInstallationFile(programFolder);
    if (!installationFile.empty()) made.push_back(installationFile);
    return made;
}

}  // namespace install
