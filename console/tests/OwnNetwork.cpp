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

// ---- a UDP client on the loopback address

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <vector>

namespace {

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

}  // namespace

int BindUdp(uint16_t port) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in address = Loopback(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

uint16_t FreeUdpPort() {
    int fd = BindUdp(0);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

void SendUdp(int fd, uint16_t port, const std::vector<uint8_t>& bytes) {
    sockaddr_in address = Loopback(port);
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

bool ReceiveUdp(int fd, std::vector<uint8_t>& bytes) {
    bytes.resize(65536);
    ssize_t got = recv(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return got >= 0;
}

void CloseUdp(int fd) { close(fd); }
