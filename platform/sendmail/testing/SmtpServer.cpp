/*
 * Runs a mail server as a child process for tests and hands back what it received. The constructor
 * makes a temporary folder and Spawn starts the script on it, waiting until it has printed its
 * port. Parent and child then share just that folder: Mails parses the text files found there, and
 * Release creates the file a holding server was told about. The destructor ends the child before
 * it deletes the folder.
 */
#include "platform/sendmail/testing/SmtpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

// POSIX leaves this declaration to the program; Spawn passes it on so that the child gets this
// process's environment.
extern char** environ;

namespace sendmailtest {

namespace {

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads envelope lines up to the first empty line and takes the rest as the mail. With "to
// x\n\nHi" the first line ends at 4 and gives "x"; the next search finds 5, equal to `at`, so the
// loop stops and the content starts at 6 with "Hi".
ReceivedMail ParseMail(const std::string& text) {
    ReceivedMail mail;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos && end > at; at = end + 1) {
        const std::string line = text.substr(at, end - at);
        const std::string value = line.substr(line.find(' ') + 1);
        if (line.starts_with("helo ")) mail.helo = value;
        if (line.starts_with("from ")) mail.from = value;
        if (line.starts_with("to ")) mail.to.push_back(value);
    }
    mail.content = text.substr(at + 1);
    return mail;
}

}  // namespace

bool AiosmtpdInstalled() { return std::system("/usr/bin/python3 -c 'import aiosmtpd' >/dev/null 2>&1") == 0; }

std::vector<std::string> ReceivedMail::HeaderLines() const {
    std::vector<std::string> lines;
    const std::string head = content.substr(0, content.find("\r\n\r\n"));
    std::istringstream in(head);
    // The split is at LF, so the CR left at the end of a line is cut off here; the last line has
    // none, because `head` stops before it.
    for (std::string line; std::getline(in, line, '\n');) lines.push_back(line.substr(0, line.find('\r')));
    return lines;
}

std::string ReceivedMail::Body() const { return content.substr(content.find("\r\n\r\n") + 4); }

SmtpServer::SmtpServer(const std::vector<std::string>& options) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/smtp-XXXXXX";
    // mkdtemp writes the chosen name over the X characters in place, so it needs a modifiable
    // string.
    folder_ = mkdtemp(pattern.data());
    std::vector<std::string> arguments = {"/usr/bin/python3", SMTP_SERVER_SCRIPT, "--folder", folder_.string()};
    for (const std::string& option : options)
        arguments.push_back(option == "--hold" ? option + "=" + ReleaseFile().string() : option);
    Spawn(arguments);
}

SmtpServer::~SmtpServer() {
    // pid_ stays -1 when nothing was started, and kill with -1 would signal every process the user
    // may signal.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(folder_);
}

void SmtpServer::Release() const { std::ofstream(ReleaseFile()).put('\n'); }

std::vector<ReceivedMail> SmtpServer::Mails() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    // A directory is listed in no particular order; sorting by name makes the result repeatable.
    std::sort(files.begin(), files.end());
    std::vector<ReceivedMail> mails;
    for (const auto& file : files) mails.push_back(ParseMail(ReadWhole(file)));
    return mails;
}

// A void method of its own because the ASSERT macros return from the function, which a constructor
// does not allow. A failure here therefore ends Spawn, not the constructor.
void SmtpServer::Spawn(const std::vector<std::string>& arguments) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its write end so that a child that dies early shows as end of file below
    // instead of using up the poll's ten seconds.
    close(pipeFds[1]);
    ASSERT_EQ(spawned, 0);
    std::string line;
    pollfd ready{pipeFds[0], POLLIN, 0};
    char c = 0;
    while (line.find('\n') == std::string::npos && poll(&ready, 1, 10000) == 1 && read(pipeFds[0], &c, 1) == 1)
        line += c;
    close(pipeFds[0]);
    // No output at all leaves `line` empty, which atoi turns into 0, the value the next check
    // rejects.
    port_ = static_cast<uint16_t>(std::atoi(line.c_str()));
    ASSERT_NE(port_, 0) << "the SMTP server did not start";
}

uint16_t UnusedTcpPort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

}  // namespace sendmailtest
