// Test rig of the mail component and of what sends mail through it: a real
// SMTP server (smtp_server.py on python3-aiosmtpd) in a child process, on a
// free port of loopback that it binds itself, and the mails it received.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sendmailtest {

bool AiosmtpdInstalled();

// A mail as the test's server received it.
struct ReceivedMail {
    std::string helo;
    std::string from;
    std::vector<std::string> to;
    std::string content;  // headers, blank line, body; CR LF line ends

    std::vector<std::string> HeaderLines() const;
    std::string Body() const;
};

// Options are the script's: --refuse rcpt, --refuse data, --hold.
class SmtpServer {
public:
    explicit SmtpServer(const std::vector<std::string>& options);
    ~SmtpServer();
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    uint16_t Port() const { return port_; }
    // Lets a server started with --hold answer the data it holds.
    void Release() const;
    std::vector<ReceivedMail> Mails() const;

private:
    std::filesystem::path ReleaseFile() const { return folder_ / "release"; }
    // Starts the script and reads the port it prints once it listens.
    void Spawn(const std::vector<std::string>& arguments);

    std::filesystem::path folder_;
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

// A TCP port of loopback on which nothing listens: bound to port 0, then freed.
uint16_t UnusedTcpPort();

}  // namespace sendmailtest
