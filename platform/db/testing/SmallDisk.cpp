#include "platform/db/testing/SmallDisk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/rtl/testing/OutsideTool.h"

namespace db::testing {

namespace {

void WriteProcFile(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (write(fd, text.data(), text.size()) < 0) std::perror(path);
    close(fd);
}

// A mount namespace of this process's own, whose mounts reach no other
// process; with a user namespace too when the tests do not run as root.
// Entered before main, while the process has one thread (a user namespace
// requires it, and every thread must see the same mounts).
std::string EnterOwnMounts() {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("no mount namespace of its own: ") + std::strerror(errno);
    if (uid != 0) {
        WriteProcFile("/proc/self/setgroups", "deny");
        WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("the mounts cannot be made private: ") + std::strerror(errno);
    return "";
}

const std::string ownMountsProblem = EnterOwnMounts();

}  // namespace

SmallDisk::SmallDisk(size_t bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "smalldisk-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    why_ = ownMountsProblem;
    if (why_.empty()) {
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!mounted_) why_ = std::string("no tmpfs can be mounted: ") + std::strerror(errno);
    }
    path_ += "/";
}

SmallDisk::~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void SmallDisk::Missing() const {
    if (rtl::testing::UnderCi()) ADD_FAILURE() << "a small file system of the test's own is needed: " << why_;
    else GTEST_SKIP() << "no small file system of the test's own: " << why_;
}

void SmallDisk::Fill() {
    int fd = open(FillerPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::vector<char> block(1 << 16, 'f');
    // Shorter writes take the last partial blocks.
    for (size_t size = block.size(); size > 0; size /= 2)
        while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    close(fd);
}

void SmallDisk::Free() { unlink(FillerPath().c_str()); }

}  // namespace db::testing
