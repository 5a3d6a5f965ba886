// Plain POSIX pieces of the echo benchmark: the loopback client that drives
// both servers, and the plain echo loop the component is measured against.
#pragma once

#include <cstdint>

namespace echobench {

// Sends `count` datagrams of `size` bytes to 127.0.0.1:`port`, keeping
// `window` of them in flight, and waits for every echo. Answers the number
// of echoes received (less than `count` when one does not come back within a
// second).
int RunClient(uint16_t port, int count, int size, int window);

// A UDP socket bound to 127.0.0.1 on a free port; answers the descriptor and
// sets `port`, or -1.
int OpenPlainServer(uint16_t& port);
// Echoes `count` datagrams on `fd` with recvfrom/sendto.
void RunPlainServer(int fd, int count);
void ClosePlainServer(int fd);

}  // namespace echobench
