// The harness of the whole-program tests: a network of the test's own (a new
// network namespace with its loopback up, so the ports 1645 and 49 are the
// test's), a program folder staged as ./run stages it, the real program
// started on it, and the outside clients run against it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace servertest {

// Moves this process into a network namespace of its own with the loopback
// interface up (as root directly; otherwise inside a user namespace of its
// own). False, with the reason, when the system does not allow it.
bool EnterOwnNetwork(std::string& why);

// True when a program is on PATH.
bool Installed(const std::string& program);
// Runs a shell command; returns its standard output and error together.
std::string RunCommand(const std::string& command);
// Runs a RADIUS client's command (radclient, radtest); one that got no reply
// runs once more. The server drops a request from the same address with the
// Identifier of the previous one within 5 seconds as a copy, and two client
// processes in a row pick the same random Identifier once in 256 runs.
std::string RunRadiusClient(const std::string& command);

struct TUserEntry {
    std::string name;
    std::string password;
};

// A program folder in a temporary folder of its own, staged from the build
// with tools/stage-folder.sh; removed with the object.
class TProgramFolder {
public:
    TProgramFolder();
    ~TProgramFolder();
    TProgramFolder(const TProgramFolder&) = delete;
    TProgramFolder& operator=(const TProgramFolder&) = delete;

    const std::string& Path() const { return path_; }
    const std::string& Program() const { return program_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // One NAS and the users of each method, written through the system's table code.
    void AddUsers(const std::string& nasAddress, const std::string& secret, const std::vector<TUserEntry>& papUsers,
                  const std::vector<TUserEntry>& chapUsers = {});
    // Writes "Radius.ini" whole.
    void WriteSettings(const std::string& text);
    // Writes a user list of "name password" lines for the load generator; returns its path.
    std::string WriteUserList(const std::string& name, const std::vector<TUserEntry>& users);

private:
    std::string path_;
    std::string program_;
};

// The program running on a program folder, its standard output and error in
// "program.out" of the folder, on a Qt platform (QT_QPA_PLATFORM) that is
// offscreen unless given. Killed with the object if it still runs.
class TServerProcess {
public:
    explicit TServerProcess(const TProgramFolder& folder, const std::string& platform = "offscreen");
    ~TServerProcess();
    TServerProcess(const TServerProcess&) = delete;
    TServerProcess& operator=(const TServerProcess&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running();
    // Waits until every port is bound on UDP; false when the program ended or
    // the time ran out first.
    bool WaitListening(const std::vector<uint16_t>& ports, std::chrono::milliseconds timeout);
    // What the program wrote so far.
    std::string Output() const;
    // Waits until the output holds `text`; false when the time ran out first.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) const;
    // Sends a signal and waits for the end; returns the wait status.
    int Stop(int signal);
    // Waits at most `timeout` for the end; returns the wait status, or -1 while it runs.
    int WaitForExit(std::chrono::milliseconds timeout);

private:
    std::string outputPath_;
    pid_t pid_ = -1;
    int status_ = -1;
};

// True when the UDP port is bound on this network.
bool UdpPortBound(uint16_t port);

// The builds' tools.
std::string LoadGenerator();

}  // namespace servertest
