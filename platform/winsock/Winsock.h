// Sockets layer: the socket calls of the 16-bit Windows platform (version
// 1.1, IPv4) on POSIX sockets, with notifications posted as window messages.
//
// - A SOCKET is a number of this layer's own table, never a descriptor:
//   0 and INVALID_SOCKET name no socket at any time.
// - A new socket is in blocking mode. A blocking call that has to wait runs
//   a nested loop of the windows layer (window messages and timers keep
//   being handled) until the socket is ready or WSACancelBlockingCall
//   cancels it; the cancelled call fails with WSAEINTR, as does a call that
//   is waiting when the program ends its loops (PostQuitMessage). One blocking call at a time: a second one,
//   from a message handled during the first, fails with WSAEINPROGRESS.
// - WSAAsyncSelect switches the socket to non-blocking mode and posts the
//   message (wParam = the socket, lParam = MAKELONG(event, 0)) when the socket
//   becomes readable: FD_READ for data, FD_ACCEPT for a listening socket.
//   After a read notification, no further one comes until the program has
//   called recvfrom on the socket; recvfrom then posts the next one itself
//   when another datagram waits. FD_WRITE, FD_OOB and FD_CONNECT are
//   accepted in the mask and never posted.
// - A datagram longer than the buffer given to recvfrom fails with
//   WSAEMSGSIZE; the buffer holds its first bytes and the datagram is gone.
// - A sendto on a non-blocking datagram socket while another datagram waits
//   to be received there (a server answering a burst) is held back and sent
//   together with the ones that follow, in order and unchanged: when nothing
//   more waits, when 16 are held (8 while fewer than 16 more wait), before
//   any other send on the socket, before shutdown, closesocket or a switch to
//   blocking mode, and whenever the loop is about to sleep (a blocking call's
//   and a modal form's loops included).
//   Such a sendto answers the bytes it took. An error the system answers for
//   one of them later is deferred: the next recvfrom fails with it (and takes
//   nothing: the datagrams that wait are told of again), or closesocket
//   answers it after closing. A blocking socket never holds a datagram back.
// - Beyond the platform's calls, a sendto may name a step that writes the
//   datagram's last bytes (a reply's signature) just before it leaves: on the
//   sending thread for a datagram held back, so that the step does not hold
//   up the window thread, and before the call returns otherwise.
//
// As with the address conversions, a file that includes this header should
// not include the system's socket headers too.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/win/Windows.h"
#include "platform/winsock/conv/AddrConv.h"

namespace winsock {

using SOCKET = uint16_t;
constexpr SOCKET INVALID_SOCKET = 0xFFFF;
constexpr int SOCKET_ERROR = -1;

constexpr int AF_INET = 2;
constexpr int PF_INET = 2;
constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;
constexpr int IPPROTO_TCP = 6;
constexpr int IPPROTO_UDP = 17;

constexpr int MSG_OOB = 0x1;
constexpr int MSG_PEEK = 0x2;

// shutdown directions.
constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

// ioctlsocket commands.
constexpr uint32_t FIONBIO = 0x8004667E;

// WSAAsyncSelect events.
constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_OOB = 0x04;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;

// Error codes.
constexpr int WSABASEERR = 10000;
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETOOMANYREFS = 10059;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAENOTEMPTY = 10066;
constexpr int WSAEPROCLIM = 10067;
constexpr int WSAEUSERS = 10068;
constexpr int WSAEDQUOT = 10069;
constexpr int WSAESTALE = 10070;
constexpr int WSAEREMOTE = 10071;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

// A socket address: family, then 14 bytes.
struct sockaddr {
    uint16_t sa_family;
    char sa_data[14];
};

// An Internet socket address, 16 bytes: port and address in network order.
struct sockaddr_in {
    int16_t sin_family;
    uint16_t sin_port;
    in_addr sin_addr;
    char sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16 && sizeof(sockaddr) == 16);

struct protoent {
    const char* p_name;
    const char* const* p_aliases;
    int16_t p_proto;
};

constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;

struct WSADATA {
    uint16_t wVersion;
    uint16_t wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    uint16_t iMaxSockets;
    uint16_t iMaxUdpDg;
    char* lpVendorInfo;
};

inline uint16_t MAKEWORD(uint8_t low, uint8_t high) { return static_cast<uint16_t>(low | (high << 8)); }

// Start-up and clean-up are counted: the last WSACleanup closes every socket
// still open. WSAStartup answers 0 or an error code (WSAVERNOTSUPPORTED for a
// version below 1.1); calls before it fail with WSANOTINITIALISED.
int WSAStartup(uint16_t versionRequested, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int family, int type, int protocol);
int bind(SOCKET s, const sockaddr* name, int nameLength);
int listen(SOCKET s, int backlog);
int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength);
int send(SOCKET s, const char* buffer, int length, int flags);
int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength);
// Writes into a datagram's bytes with `key`, keeping its length. It may run
// on another thread than the window thread: it uses only its arguments.
using FinishDatagram = void (*)(std::span<uint8_t> datagram, const std::string& key);
// sendto, with `finish(datagram, key)` applied to the bytes sent (a copy of
// `buffer`) before they leave.
int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength,
           FinishDatagram finish, const std::string& key);
int shutdown(SOCKET s, int how);
int closesocket(SOCKET s);
// FIONBIO: *argument 0 blocking, otherwise non-blocking. A socket with
// notifications selected cannot be made blocking (WSAEINVAL).
int ioctlsocket(SOCKET s, uint32_t command, uint32_t* argument);
// Events 0 cancels the notifications.
int WSAAsyncSelect(SOCKET s, win::HWND window, win::UINT message, long events);

// The protocol entry of a number, or nullptr (WSANO_DATA). Knows 6 ("tcp")
// and 17 ("udp") also where the system has no protocol database.
const protoent* getprotobynumber(int number);

bool WSAIsBlocking();
int WSACancelBlockingCall();

}  // namespace winsock
