#include "platform/rtl/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/rtl/SysUtils.h"

namespace rtl {

std::string InOutErrorText(int code) {
    switch (code) {
        case 2: return "File not found";
        case 3: return "Path not found";
        case 4: return "Too many open files";
        case 5: return "File access denied";
        case 6: return "Invalid file handle";
        case 100: return "Disk read error";
        case 101: return "Disk write error";
        case 103: return "File not open";
        default: return Format("I/O error %d", code);
    }
}

[[noreturn]] void RaiseInOutError(int errnoValue) {
    int code = 5;
    switch (errnoValue) {
        case ENOENT: code = 2; break;
        case ENOTDIR: code = 3; break;
        case EMFILE:
        case ENFILE: code = 4; break;
        case EBADF: code = 6; break;
        case ENOSPC: code = 101; break;
        case EIO: code = 100; break;
        default: code = 5; break;
    }
    throw EInOutError(code, InOutErrorText(code));
}

[[noreturn]] void RaiseOpenError(int errnoValue, const std::string& path) {
    const std::string folder = ExtractFilePath(path);
    if (errnoValue == ENOENT && !DirectoryExists(folder.empty() ? "." : folder)) errnoValue = ENOTDIR;
    RaiseInOutError(errnoValue);
}

TUntypedFile::~TUntypedFile() {
    if (fd_ >= 0) ::close(fd_);
}

void TUntypedFile::Assign(const std::string& path) { path_ = path; }

void TUntypedFile::Reset() {
    if (fd_ >= 0) Close();
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) RaiseOpenError(errno, path_);
}

void TUntypedFile::Rewrite() {
    if (fd_ >= 0) Close();
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) RaiseOpenError(errno, path_);
}

size_t TUntypedFile::BlockRead(void* buffer, size_t count) {
    if (fd_ < 0) throw EInOutError(103, InOutErrorText(103));
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseInOutError(errno == EIO ? EIO : errno);
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

size_t TUntypedFile::BlockWrite(const void* buffer, size_t count) {
    if (fd_ < 0) throw EInOutError(103, InOutErrorText(103));
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseInOutError(errno == ENOSPC ? ENOSPC : errno);
        done += static_cast<size_t>(n);
    }
    return done;
}

void TUntypedFile::Close() {
    if (fd_ < 0) throw EInOutError(103, InOutErrorText(103));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) RaiseInOutError(errno);
}

}  // namespace rtl
