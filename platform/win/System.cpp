#include "platform/win/System.h"

#include <dirent.h>
#include <gnu/libc-version.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace win {

namespace {

// A field of /proc/meminfo in bytes; 0 when missing.
uint64_t MemInfoBytes(const std::string& field) {
    std::ifstream file("/proc/meminfo");
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, field.size() + 1, field + ":") != 0) continue;
        std::istringstream values(line.substr(field.size() + 1));
        uint64_t kilobytes = 0;
        values >> kilobytes;
        return kilobytes * 1024;
    }
    return 0;
}

int MemoryFreePercent() {
    uint64_t total = MemInfoBytes("MemTotal");
    if (total == 0) return 0;
    return static_cast<int>(MemInfoBytes("MemAvailable") * 100 / total);
}

int OpenFilesFreePercent() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == 0 || limit.rlim_cur == RLIM_INFINITY) return 100;
    uint64_t open = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++open;
        closedir(dir);
    }
    open = std::min<uint64_t>(open, limit.rlim_cur);
    return static_cast<int>((limit.rlim_cur - open) * 100 / limit.rlim_cur);
}

// The two leading numbers of a version text ("6.1.0-18-amd64" -> 6, 1).
void LeadingVersion(const char* text, int& major, int& minor) {
    major = 0;
    minor = 0;
    std::sscanf(text, "%d.%d", &major, &minor);
}

int64_t DriveBytes(int drive, bool freeOnly) {
    if (drive != 0 && drive != 3) return -1;
    struct statvfs info {};
    if (statvfs("/", &info) != 0) return -1;
    uint64_t blocks = freeOnly ? info.f_bavail : info.f_blocks;
    return static_cast<int64_t>(blocks * info.f_frsize);
}

}  // namespace

int GetFreeSystemResources(int kind) {
    switch (kind) {
        case GFSR_GDIRESOURCES: return MemoryFreePercent();
        case GFSR_USERRESOURCES: return OpenFilesFreePercent();
        default: return std::min(MemoryFreePercent(), OpenFilesFreePercent());
    }
}

uint64_t GetFreeSpace(int /*flag*/) { return MemInfoBytes("MemAvailable"); }

uint32_t GetVersion() {
    int systemMajor = 0, systemMinor = 0, baseMajor = 0, baseMinor = 0;
    utsname names{};
    if (uname(&names) == 0) LeadingVersion(names.release, systemMajor, systemMinor);
    LeadingVersion(gnu_get_libc_version(), baseMajor, baseMinor);
    uint32_t low = static_cast<uint32_t>(systemMajor & 0xFF) | (static_cast<uint32_t>(systemMinor & 0xFF) << 8);
    uint32_t high = static_cast<uint32_t>(baseMinor & 0xFF) | (static_cast<uint32_t>(baseMajor & 0xFF) << 8);
    return low | (high << 16);
}

uint32_t GetWinFlags() { return WF_PMODE | WF_ENHANCED | WF_CPU486 | WF_80x87; }

std::string GetSystemDirectory() { return "/usr/lib"; }

std::string GetWindowsDirectory() { return "/etc"; }

std::string GetTempDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

char DriveOfDirectory(const std::string& directory) { return directory.empty() ? '\0' : 'C'; }

char GetTempDrive() { return DriveOfDirectory(GetTempDirectory()); }

int64_t DiskSize(int drive) { return DriveBytes(drive, false); }

int64_t DiskFree(int drive) { return DriveBytes(drive, true); }

std::string RegisteredUserName() {
    passwd* entry = getpwuid(getuid());
    if (!entry) return "";
    std::string comment = entry->pw_gecos ? entry->pw_gecos : "";
    std::string fullName = comment.substr(0, comment.find(','));
    return fullName.empty() ? std::string(entry->pw_name) : fullName;
}

std::string RegisteredCompanyName() {
    const char* organisation = std::getenv("ORGANIZATION");
    return organisation ? organisation : "";
}

}  // namespace win
