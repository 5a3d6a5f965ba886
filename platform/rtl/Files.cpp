#include "platform/rtl/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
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
        case ENOSPC:
        case EDQUOT:
        case EFBIG: code = 101; break;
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

namespace {

// Writes all of `text`; the errno value of the failure, 0 when all went.
int WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        done += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

void SaveFileAtomically(const std::string& path, const std::string& text) {
    const std::string passing = path + ".new";
    struct stat old{};
    const bool replacing = ::stat(path.c_str(), &old) == 0;
    // A file left by an earlier failure (or planted as a link) is not written through.
    ::unlink(passing.c_str());
    const int fd = ::open(passing.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) RaiseOpenError(errno, path);
    int error = replacing && ::fchmod(fd, old.st_mode & 07777) != 0 ? errno : 0;
    if (error == 0) error = WriteAll(fd, text);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(passing.c_str(), path.c_str()) != 0) error = errno;
    if (error == 0) return;
    ::unlink(passing.c_str());
    RaiseInOutError(error);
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
