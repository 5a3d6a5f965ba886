// The POSIX side of the sockets layer: thin calls on descriptors, kept apart
// so that the system's socket headers and the layer's own names never meet
// in one file. Addresses and ports are in network byte order. A failed call
// answers -1 and leaves the socket error code (WSAE...) in `error`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace posixnet {

// A datagram (`datagram` true) or stream socket of the Internet family, in
// non-blocking mode; the sockets layer does its own waiting. A datagram
// socket gets a large receive buffer (4 MB where the process may go past the
// system's cap, otherwise as large as the cap allows), so that bursts of
// datagrams are queued rather than dropped.
int Open(bool datagram, int& error);
int Bind(int fd, uint32_t address, uint16_t port, int& error);
int Listen(int fd, int backlog, int& error);
// Receives one datagram or some stream bytes. `fullLength` gets the
// datagram's real length (which may exceed `capacity`). `peek` and
// `outOfBand` are the receive flags.
int ReceiveFrom(int fd, char* buffer, int capacity, bool peek, bool outOfBand, int& fullLength,
                uint32_t& address, uint16_t& port, int& error);
// One datagram of a batch received: its bytes, its real length (which may
// exceed what its slot holds) and its sender.
struct IncomingDatagram {
    const char* bytes;
    int length;
    uint32_t address;
    uint16_t port;
};
// The slots that batches of datagrams are received into, described to the
// system once: a receive then resets only what the system writes back,
// which matters when requests come one at a time and most receives find
// one datagram or none.
class ReceiveSlots {
public:
    static constexpr int kMostSlots = 64;

    // `count` slots (kMostSlots at most) of `capacity` bytes each.
    ReceiveSlots(int count, int capacity);
    ~ReceiveSlots();
    ReceiveSlots(const ReceiveSlots&) = delete;
    ReceiveSlots& operator=(const ReceiveSlots&) = delete;

    // Receives the datagrams that wait, one a slot, with one call. Answers
    // how many came (at least one), or -1 with `error` set (WSAEWOULDBLOCK
    // when none waits). Datagram i of those is then `Received(i)`, valid
    // until the next receive.
    int Receive(int fd, int& error);
    IncomingDatagram Received(int i) const;

private:
    struct Slots;
    std::unique_ptr<Slots> slots_;
};
int Send(int fd, const char* buffer, int length, bool outOfBand, int& error);
int SendTo(int fd, const char* buffer, int length, bool outOfBand, uint32_t address, uint16_t port,
           int& error);
// One datagram of a batch: `length` bytes at `offset` in the batch's bytes,
// to `address` and `port`.
struct OutgoingDatagram {
    size_t offset;
    int length;
    uint32_t address;
    uint16_t port;
};
// Sends the datagrams in order, with as few calls as the system needs.
// Answers how many went before the first one that failed (`count` when all
// went); `error` then tells why that one failed.
int SendEach(int fd, const char* bytes, const OutgoingDatagram* datagrams, int count, int& error);
int Shutdown(int fd, int how, int& error);
int Close(int fd, int& error);
// The name of a protocol number from the system's database, empty when the
// database does not know it.
std::string ProtocolName(int number);

// The socket error code of an errno value.
int ErrorCodeOf(int errnoValue);

}  // namespace posixnet
