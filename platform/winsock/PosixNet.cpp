#include "platform/winsock/PosixNet.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace posixnet {

namespace {

constexpr int kDatagramReceiveBufferBytes = 4 * 1024 * 1024;

int Fail(int& error) {
    error = ErrorCodeOf(errno);
    return -1;
}

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = port;
    sa.sin_addr.s_addr = address;
    return sa;
}

// A message header of a batch: one piece of `length` bytes at `bytes`, to or
// from `address`.
mmsghdr OneDatagramHeader(sockaddr_in& address, iovec& piece, char* bytes, size_t length) {
    piece = iovec{bytes, length};
    mmsghdr header{};
    header.msg_hdr.msg_name = &address;
    header.msg_hdr.msg_namelen = sizeof address;
    header.msg_hdr.msg_iov = &piece;
    header.msg_hdr.msg_iovlen = 1;
    return header;
}

int Flags(bool peek, bool outOfBand) {
    return (peek ? MSG_PEEK : 0) | (outOfBand ? MSG_OOB : 0);
}

}  // namespace

int Open(bool datagram, int& error) {
    const int fd = ::socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Fail(error);
    if (datagram) {
        // A server's burst of requests must not overflow the receive queue
        // while a reply is being worked out. The system caps the size asked
        // at its rmem_max (about 200 KB as installed, room for some 250 small
        // datagrams); a privileged server may go past that cap.
        const int size = kDatagramReceiveBufferBytes;
        if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) < 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    return fd;
}

int Bind(int fd, uint32_t address, uint16_t port, int& error) {
    const sockaddr_in sa = MakeAddress(address, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) < 0) return Fail(error);
    return 0;
}

int Listen(int fd, int backlog, int& error) {
    return ::listen(fd, backlog) < 0 ? Fail(error) : 0;
}

int ReceiveFrom(int fd, char* buffer, int capacity, bool peek, bool outOfBand, int& fullLength,
                uint32_t& address, uint16_t& port, int& error) {
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    const ssize_t n = ::recvfrom(fd, buffer, static_cast<size_t>(capacity), Flags(peek, outOfBand) | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&sa), &length);
    if (n < 0) return Fail(error);
    fullLength = static_cast<int>(n);
    address = sa.sin_addr.s_addr;
    port = sa.sin_port;
    return n > capacity ? capacity : static_cast<int>(n);
}

struct ReceiveSlots::Slots {
    int count;
    int filled = 0;  // slots the last receive wrote into
    std::unique_ptr<char[]> bytes;
    mmsghdr headers[kMostSlots];
    iovec pieces[kMostSlots];
    sockaddr_in addresses[kMostSlots];
};

ReceiveSlots::ReceiveSlots(int count, int capacity) : slots_(std::make_unique<Slots>()) {
    Slots& slots = *slots_;
    slots.count = std::min(count, kMostSlots);
    slots.bytes.reset(new char[static_cast<size_t>(slots.count) * static_cast<size_t>(capacity)]);
    for (int i = 0; i < slots.count; ++i) {
        slots.addresses[i] = sockaddr_in{};
        slots.headers[i] = OneDatagramHeader(slots.addresses[i], slots.pieces[i],
                                             slots.bytes.get() + static_cast<size_t>(i) * capacity,
                                             static_cast<size_t>(capacity));
    }
}

ReceiveSlots::~ReceiveSlots() = default;

int ReceiveSlots::Receive(int fd, int& error) {
    Slots& slots = *slots_;
    // The system wrote the senders' address lengths into the slots it
    // filled last time: those say again how much room they have.
    for (int i = 0; i < slots.filled; ++i) slots.headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
    // An error met after the first datagram is left for the next call, which
    // meets it again.
    const int came = ::recvmmsg(fd, slots.headers, static_cast<unsigned>(slots.count), MSG_TRUNC, nullptr);
    slots.filled = came < 0 ? 0 : came;
    return came < 0 ? Fail(error) : came;
}

IncomingDatagram ReceiveSlots::Received(int i) const {
    const Slots& slots = *slots_;
    return IncomingDatagram{static_cast<const char*>(slots.pieces[i].iov_base),
                            static_cast<int>(slots.headers[i].msg_len), slots.addresses[i].sin_addr.s_addr,
                            slots.addresses[i].sin_port};
}

int Send(int fd, const char* buffer, int length, bool outOfBand, int& error) {
    const ssize_t n = ::send(fd, buffer, static_cast<size_t>(length), Flags(false, outOfBand) | MSG_NOSIGNAL);
    return n < 0 ? Fail(error) : static_cast<int>(n);
}

int SendTo(int fd, const char* buffer, int length, bool outOfBand, uint32_t address, uint16_t port,
           int& error) {
    const sockaddr_in sa = MakeAddress(address, port);
    const ssize_t n = ::sendto(fd, buffer, static_cast<size_t>(length), Flags(false, outOfBand) | MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    return n < 0 ? Fail(error) : static_cast<int>(n);
}

int SendEach(int fd, const char* bytes, const OutgoingDatagram* datagrams, int count, int& error) {
    constexpr int kPerCall = 16;
    mmsghdr headers[kPerCall];
    iovec pieces[kPerCall];
    sockaddr_in addresses[kPerCall];
    int sent = 0;
    while (sent < count) {
        const int batch = std::min(count - sent, kPerCall);
        for (int i = 0; i < batch; ++i) {
            const OutgoingDatagram& datagram = datagrams[sent + i];
            addresses[i] = MakeAddress(datagram.address, datagram.port);
            headers[i] = OneDatagramHeader(addresses[i], pieces[i], const_cast<char*>(bytes + datagram.offset),
                                           static_cast<size_t>(datagram.length));
        }
        // A call that fails after the first datagram answers how many went
        // and forgets the error; the next call, from the one that failed,
        // meets it again.
        const int went = ::sendmmsg(fd, headers, static_cast<unsigned>(batch), MSG_NOSIGNAL);
        if (went < 0) {
            Fail(error);
            return sent;
        }
        sent += went;
    }
    return sent;
}

int Shutdown(int fd, int how, int& error) {
    const int direction = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
    return ::shutdown(fd, direction) < 0 ? Fail(error) : 0;
}

int Close(int fd, int& error) { return ::close(fd) < 0 ? Fail(error) : 0; }

std::string ProtocolName(int number) {
    protoent entry{};
    protoent* found = nullptr;
    char scratch[1024];
    if (::getprotobynumber_r(number, &entry, scratch, sizeof scratch, &found) != 0 || found == nullptr) return "";
    return found->p_name ? found->p_name : "";
}

int ErrorCodeOf(int errnoValue) {
    struct Pair {
        int errnoValue, code;
    };
    static const Pair table[] = {
        {EINTR, 10004},           {EBADF, 10009},        {EACCES, 10013},         {EPERM, 10013},
        {EFAULT, 10014},          {EINVAL, 10022},       {EMFILE, 10024},         {ENFILE, 10024},
        {EWOULDBLOCK, 10035},     {EINPROGRESS, 10036},  {EALREADY, 10037},       {ENOTSOCK, 10038},
        {EDESTADDRREQ, 10039},    {EMSGSIZE, 10040},     {EPROTOTYPE, 10041},     {ENOPROTOOPT, 10042},
        {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},  {EPFNOSUPPORT, 10046},
        {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049},  {ENETDOWN, 10050},
        {ENETUNREACH, 10051},     {ENETRESET, 10052},    {ECONNABORTED, 10053},   {ECONNRESET, 10054},
        {ENOBUFS, 10055},         {ENOMEM, 10055},       {EISCONN, 10056},        {ENOTCONN, 10057},
        {ESHUTDOWN, 10058},       {EPIPE, 10058},        {ETOOMANYREFS, 10059},   {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061},    {ELOOP, 10062},        {ENAMETOOLONG, 10063},   {EHOSTDOWN, 10064},
        {EHOSTUNREACH, 10065},    {ENOTEMPTY, 10066},    {EUSERS, 10068},         {EDQUOT, 10069},
        {ESTALE, 10070},          {EREMOTE, 10071},
    };
    for (const Pair& pair : table)
        if (pair.errnoValue == errnoValue) return pair.code;
    return 10022;  // no closer code: invalid argument
}

}  // namespace posixnet
