#include "tests/server/ServerHarness.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace servertest {

namespace {

// Paths of the build, given by CMake.
constexpr const char* kSourceDir = SERVER_TEST_SOURCE_DIR;
constexpr const char* kBuildDir = SERVER_TEST_BUILD_DIR;
constexpr const char* kBenchFolder = SERVER_TEST_BENCHFOLDER;
constexpr const char* kRadload = SERVER_TEST_RADLOAD;

using TClock = std::chrono::steady_clock;

bool WriteProcFile(const std::string& path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    return static_cast<bool>(file.flush());
}

// A user namespace of its own in which this process is root, so that the
// programs it starts may bind ports below 1024 in its network namespace.
bool EnterUserAndNetworkNamespace(std::string& why) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        why = std::string("cannot make a network namespace: ") + std::strerror(errno);
        return false;
    }
    if (!WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        why = "cannot map this user into its user namespace";
        return false;
    }
    return true;
}

bool BringLoopbackUp(std::string& why) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    if (!up) why = std::string("cannot bring the loopback interface up: ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    return up;
}

std::string MakeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "server-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string LastLine(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
    const size_t start = trimmed.rfind('\n');
    return start == std::string::npos ? trimmed : trimmed.substr(start + 1);
}

}  // namespace

bool EnterOwnNetwork(std::string& why) {
    if (unshare(CLONE_NEWNET) != 0 && !EnterUserAndNetworkNamespace(why)) return false;
    return BringLoopbackUp(why);
}

bool Installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return output;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    pclose(pipe);
    return output;
}

std::string RunRadiusClient(const std::string& command) {
    const std::string output = RunCommand(command);
    if (output.find("No reply from server") == std::string::npos) return output;
    return RunCommand(command);
}

bool UdpPortBound(uint16_t port) {
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        if (local.size() >= 5 && local.compare(local.size() - 5, 5, wanted) == 0) return true;
    }
    return false;
}

std::string LoadGenerator() { return kRadload; }

TProgramFolder::TProgramFolder() : path_(MakeTempFolder()) {
    const std::string output = RunCommand(Quoted(std::string(kSourceDir) + "/tools/stage-folder.sh") + " " +
                                          Quoted(kBuildDir) + " " + Quoted(path_));
    program_ = LastLine(output);
    if (program_.empty() || access(program_.c_str(), X_OK) != 0) {
        throw std::runtime_error("staging the program folder failed: " + output);
    }
}

TProgramFolder::~TProgramFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

std::string TProgramFolder::WriteUserList(const std::string& name, const std::vector<TUserEntry>& users) {
    const std::string path = File(name);
    std::ofstream list(path);
    for (const TUserEntry& user : users) list << user.name << ' ' << user.password << '\n';
    return path;
}

void TProgramFolder::AddUsers(const std::string& nasAddress, const std::string& secret,
                              const std::vector<TUserEntry>& papUsers, const std::vector<TUserEntry>& chapUsers) {
    std::string command = Quoted(kBenchFolder) + " " + Quoted(path_) + " --nas " + Quoted(nasAddress) + " " +
                          Quoted(secret);
    if (!papUsers.empty()) command += " --pap " + Quoted(WriteUserList("pap-users.txt", papUsers));
    if (!chapUsers.empty()) command += " --chap " + Quoted(WriteUserList("chap-users.txt", chapUsers));
    const std::string output = RunCommand(command + "; echo exit=$?");
    if (output.find("exit=0") == std::string::npos) throw std::runtime_error("filling the tables failed: " + output);
}

void TProgramFolder::WriteSettings(const std::string& text) { std::ofstream(File("Radius.ini")) << text; }

TServerProcess::TServerProcess(const TProgramFolder& folder, const std::string& platform)
    : outputPath_(folder.File("program.out")) {
    const int output = open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0) throw std::runtime_error("cannot write " + outputPath_);
    pid_ = fork();
    if (pid_ == 0) {
        // The environment ./run gives the program when there is no display.
        dup2(output, 1);
        dup2(output, 2);
        if (chdir(folder.Path().c_str()) != 0) _exit(126);
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        setenv("QT_NO_GLIB", "1", 1);
        execl(folder.Program().c_str(), folder.Program().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output);
    if (pid_ < 0) throw std::runtime_error("cannot start the program");
}

TServerProcess::~TServerProcess() {
    if (Running()) Stop(SIGKILL);
}

bool TServerProcess::Running() { return pid_ > 0 && WaitForExit(std::chrono::milliseconds(0)) == -1; }

int TServerProcess::WaitForExit(std::chrono::milliseconds timeout) {
    if (status_ != -1 || pid_ <= 0) return status_;
    const TClock::time_point deadline = TClock::now() + timeout;
    do {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            return status_;
        }
        if (timeout.count() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (TClock::now() < deadline);
    return -1;
}

int TServerProcess::Stop(int signal) {
    if (Running()) kill(pid_, signal);
    return WaitForExit(std::chrono::seconds(30));
}

bool TServerProcess::WaitListening(const std::vector<uint16_t>& ports, std::chrono::milliseconds timeout) {
    const TClock::time_point deadline = TClock::now() + timeout;
    while (TClock::now() < deadline && Running()) {
        bool all = true;
        for (uint16_t port : ports) all = all && UdpPortBound(port);
        if (all) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string TServerProcess::Output() const {
    std::ifstream file(outputPath_);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool TServerProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) const {
    const TClock::time_point deadline = TClock::now() + timeout;
    do {
        if (Output().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (TClock::now() < deadline);
    return false;
}

}  // namespace servertest
