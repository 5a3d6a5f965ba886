// The socket component: one endpoint of the sockets layer, told of arriving
// data through a hidden window of its own. It binds a local port, receives
// with the sender's address and port, sends, and reports socket errors with
// their texts. It knows nothing of the protocols spoken over it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/Classes.h"
#include "platform/win/Windows.h"
#include "platform/winsock/Winsock.h"

namespace transport {

// Socket handles as the component hands them on; kNoSocket stands for -1.
using TSocket = winsock::SOCKET;
constexpr TSocket kNoSocket = winsock::INVALID_SOCKET;

using TDataAvailable = std::function<void(rtl::TObject* Sender, TSocket Socket)>;
using TSessionClosed = std::function<void(rtl::TObject* Sender, TSocket Socket)>;
using TSessionAvailable = std::function<void(rtl::TObject* Sender, TSocket Socket)>;
using TSessionConnected = std::function<void(rtl::TObject* Sender, TSocket Socket)>;
using TErrorOccurred = std::function<void(rtl::TObject* Sender, int16_t Error, const std::string& Msg)>;

class TSockets : public rtl::TComponent {
public:
    explicit TSockets(rtl::TComponent* owner);
    ~TSockets() override;

    // Published properties, in their stored order. IPAddr is kept and never
    // read; Port and IPAddr hold at most 255 characters.
    const std::string& IPAddr() const { return FIPAddr; }
    void SetIPAddr(const std::string& value) { FIPAddr = value.substr(0, 255); }
    const std::string& Port() const { return FPort; }
    void SetPort(const std::string& value) { FPort = value.substr(0, 255); }
    int16_t Protocol() const { return FProtocol; }
    void SetProtocol(int16_t value) { FProtocol = value; }
    int16_t SocketType() const { return FSocketType; }
    void SetSocketType(int16_t value) { FSocketType = value; }
    bool NonBlocking() const { return FNonBlocking == 1; }
    void SetNonBlocking(bool value) { FNonBlocking = value ? 1 : 0; }
    int16_t Timeout() const { return FTimeout; }
    void SetTimeout(int16_t value) { FTimeout = value; }

    TDataAvailable OnDataAvailable;
    TSessionClosed OnSessionClosed;
    TSessionAvailable OnSessionAvailable;
    TSessionConnected OnSessionConnected;
    TErrorOccurred OnErrorOccurred;

    // Binds Port and arms the notifications. A component that still holds a
    // socket closes it first.
    void SListen();
    // Stops the notifications and closes the listening socket; with no
    // socket held it does nothing.
    void CancelListen();
    // Receives at most `capacity` bytes; peer address and port in host byte
    // order. Answers the byte count or -1.
    int16_t SReceive(TSocket socket, char* buffer, int16_t capacity, uint32_t& peerAddress, uint16_t& peerPort);
    // Sends `length` bytes (replaced by the result) to the peer (host byte
    // order) from the listening socket, or on a connected socket. Answers
    // the count sent or a negative value.
    int16_t SSend(TSocket socket, const char* buffer, int16_t& length, uint32_t peerAddress, uint16_t peerPort);
    // SSend, with `finish(bytes, key)` writing the last bytes of what is sent
    // (a copy of `buffer`) before it leaves: a held-back reply is finished on
    // the sockets layer's sending thread.
    int16_t SSend(TSocket socket, const char* buffer, int16_t& length, uint32_t peerAddress, uint16_t peerPort,
                  winsock::FinishDatagram finish, const std::string& key);

    // The text of a socket error code.
    static std::string SocketErrorText(int code);

    // The socket of the notification being served; the owner sets it before
    // SReceive.
    TSocket CurrentSocket = kNoSocket;
    // The socket SListen made; kNoSocket before, 0 after CancelListen.
    TSocket ListenSocket() const { return FListenSocket; }
    win::HWND WindowHandle() const { return FWindowHandle; }
    const winsock::protoent* ProtoEntry() const { return FProtoEntry; }

private:
    void SocketWndProc(win::TMessage& message);
    void ReportSocketError(const std::string& where);
    void ReportErrorCode(int code, const std::string& where);
    void Trace(const std::string& text);
    void StartBlockTimer();
    void StopBlockTimer();
    void ReportBlockTimeout();

    const winsock::protoent* FProtoEntry = nullptr;
    winsock::sockaddr_in SockAddr{};
    winsock::WSADATA WSAInfo{};
    std::string FPort;
    std::string FIPAddr;
    int16_t FProtocol = 0;
    int16_t FSocketType = 1;
    win::HWND FWindowHandle = nullptr;
    TSocket FListenSocket = kNoSocket;
    int32_t FNonBlocking = 1;
    int16_t FTimeout = 30;
};

}  // namespace transport
