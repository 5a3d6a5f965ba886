// Run-time library: untyped binary files with 1-byte records.
//
// Failures raise EInOutError with the DOS error number and the platform's
// text ("File not found", "Path not found", "File access denied",
// "Disk read error", "Disk write error", "File not open").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rtl {

class TUntypedFile {
public:
    TUntypedFile() = default;
    ~TUntypedFile();
    TUntypedFile(const TUntypedFile&) = delete;
    TUntypedFile& operator=(const TUntypedFile&) = delete;

    void Assign(const std::string& path);
    // Opens an existing file for reading and writing.
    void Reset();
    // Creates the file, emptying an existing one, open for reading and writing.
    void Rewrite();
    // Reads up to `count` bytes; returns the number read (0 at the end).
    size_t BlockRead(void* buffer, size_t count);
    // Writes `count` bytes; returns the number written.
    size_t BlockWrite(const void* buffer, size_t count);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

// Makes `text` the whole content of the file at `path`: it goes to a new file
// beside it ("<path>.new"), synced, which is then renamed over the old one, so
// that a failure or a crash on the way leaves the old file whole. The new file
// keeps the old one's mode (a file made anew gets 0644 less the umask). A
// failure removes the new file and raises EInOutError ("Disk write error"
// when the disk is full).
void SaveFileAtomically(const std::string& path, const std::string& text);

// The run-time library's text for a DOS error number.
std::string InOutErrorText(int code);
// Raises EInOutError for the errno value of a failed system call.
[[noreturn]] void RaiseInOutError(int errnoValue);
// As RaiseInOutError, for a failed open of `path`: a missing folder on the
// way is "Path not found", a missing file in an existing folder "File not found".
[[noreturn]] void RaiseOpenError(int errnoValue, const std::string& path);

}  // namespace rtl
