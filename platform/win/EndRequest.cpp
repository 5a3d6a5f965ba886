#include "platform/win/EndRequest.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/win/EventLoop.h"

namespace win {

namespace {

// The signal handler may only write to a pipe; the loop reads the other end.
int pipeEnds[2] = {-1, -1};
SocketWatch watch = kNoSocketWatch;
std::function<void()> endHandler;

void NoteEndRequest(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(pipeEnds[1], &byte, 1);
}

void SetDisposition(void (*disposition)(int)) {
    struct sigaction action {};
    action.sa_handler = disposition;
    sigemptyset(&action.sa_mask);
    // Once noted, the next request gets the system's handling again.
    action.sa_flags = disposition == SIG_DFL ? 0 : SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void HandleEndRequest(int fd) {
    char bytes[16];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
    if (endHandler) endHandler();
}

void Uninstall() {
    SetDisposition(SIG_DFL);
    UnwatchSocket(watch);
    watch = kNoSocketWatch;
    for (int& end : pipeEnds) {
        if (end >= 0) close(end);
        end = -1;
    }
}

}  // namespace

void OnEndRequested(std::function<void()> handler) {
    Uninstall();
    endHandler = std::move(handler);
    if (!endHandler) return;
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // then the system's handling stays
    watch = WatchSocket(pipeEnds[0], HandleEndRequest);
    SetDisposition(NoteEndRequest);
}

}  // namespace win
