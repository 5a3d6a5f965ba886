// Each console test process runs in a network namespace of its own (with its
// own user namespace when it is not run as root), so that the listeners'
// fixed ports (1645, 49) are free in every test, whatever runs beside it.
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void WriteProcFile(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY);
    if (fd < 0) return;
    if (write(fd, text.data(), text.size()) < 0) std::perror(path);
    close(fd);
}

bool EnterOwnNetwork() {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(uid == 0 ? CLONE_NEWNET : CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    if (uid != 0) {
        WriteProcFile("/proc/self/setgroups", "deny");
        WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    // Without the loopback link up, binds succeed but nothing arrives.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return up;
}

// Runs before main, while the process has one thread.
const bool ownNetwork = [] {
    bool entered = EnterOwnNetwork();
    if (!entered) std::fprintf(stderr, "console tests: no network namespace of their own; ports are shared\n");
    return entered;
}();

}  // namespace

bool InOwnNetwork() { return ownNetwork; }
