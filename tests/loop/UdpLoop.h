// The engine behind a UDP socket on 127.0.0.1: each datagram goes to the
// RADIUS or the XTACACS entry with its source, and the reply goes back to it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/testing/EngineRig.h"
#include "platform/winsock/Winsock.h"

class TUdpLoop {
public:
    enum class TEntry { Radius, Tacacs };

    explicit TUdpLoop(radtest::TEngineRig& rig, TEntry entry = TEntry::Radius);
    ~TUdpLoop();
    TUdpLoop(const TUdpLoop&) = delete;
    TUdpLoop& operator=(const TUdpLoop&) = delete;

    uint16_t Port() const { return port_; }
    // Runs a RADIUS client's shell command and serves datagrams until it ends
    // (at most 20 seconds); returns its standard output and error. A client
    // that got no reply runs once more: the server drops a request from the
    // same address with the Identifier of the previous one within 5 seconds
    // as a copy, and two client processes in a row pick the same random
    // Identifier once in 256 runs.
    std::string RunClient(const std::string& command);
    // Hands every datagram that waits to the engine; returns how many there were.
    int ServeWaiting();
    // Waits at most timeoutMs for a datagram, then serves what waits.
    bool ServeOne(int timeoutMs);

private:
    std::string RunClientOnce(const std::string& command);
    radtest::TEngineRig& rig_;
    TEntry entry_;
    winsock::SOCKET socket_ = winsock::INVALID_SOCKET;
    uint16_t port_ = 0;
    winsock::sockaddr_in peer_{};
};
