/*
 * Turns socket events into callbacks by way of a hidden window. SListen makes and binds a socket
 * from the stored port and type. In non-blocking mode, WSAAsyncSelect then sends WM_USER messages
 * to SocketWndProc, which raises the handler for the event, and that handler sets CurrentSocket
 * and calls SReceive. In blocking mode a window timer bounds each receive or send and cancels the
 * call when it fires. A failure to open, bind or listen is thrown, while other reported errors go
 * to OnErrorOccurred or, without a handler, show a box and end the program.
 */
#include "transport/Sockets.h"

#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace transport {

namespace {

// Setting and killing use the same id, so a second SetTimer on this window restarts the running
// timer instead of adding another.
constexpr win::UINT kBlockTimerId = 10;
// What a blocking call cut off by the timer reports.
constexpr int kBlockTimeoutCode = winsock::WSAETIMEDOUT;
// The trailing number is the sum of the event bits, here 1 for read and 32 for close.
constexpr long kDatagramEvents = winsock::FD_READ | winsock::FD_CLOSE;                     // 33
constexpr long kStreamEvents = winsock::FD_READ | winsock::FD_ACCEPT | winsock::FD_CLOSE;  // 41
const char* const kWinsockErrorCaption = "WINSOCK ERROR";

// Exit code of a program ended by an unhandled socket error: not 0, so that
// whatever started the program sees that it failed.
constexpr int kSocketErrorExitCode = 1;

}  // namespace

// The window's callback holds `this`, so the object must outlive the window; the destructor ends
// both. No handler can be attached yet, so a failed WSAStartup shows the box and ends the program.
TSockets::TSockets(rtl::TComponent* owner) : rtl::TComponent(owner) {
    FWindowHandle = win::AllocateHWnd([this](win::TMessage& message) { SocketWndProc(message); });
    // WSAStartup returns its error code directly, so that value is reported and not
    // WSAGetLastError.
    const int started = winsock::WSAStartup(winsock::MAKEWORD(1, 1), &WSAInfo);
    if (started != 0) ReportErrorCode(started, "Constructor (WSAStartup)");
}

TSockets::~TSockets() {
    // Pairs with the constructor's WSAStartup. Winsock counts these pairs, so other users in the
    // process keep it running.
    if (winsock::WSACleanup() < 0) ReportSocketError("Destructor (WSACleanup)");
    win::DeallocateHWnd(FWindowHandle);
}

void TSockets::SListen() {
    // Returns before CancelListen, so a socket that is already listening stays untouched when the
    // port is empty.
    if (FPort.empty()) {
        win::MessageBox(nullptr, "No Port Specified", kWinsockErrorCaption, win::MB_OKCANCEL);
        return;
    }
    // A socket left by an earlier SListen (a failed start, say) goes first,
    // so that this component never keeps two sockets or an old port.
    CancelListen();

    // SSend writes each reply's peer into this same structure, so it has to be reset before
    // binding again.
    SockAddr = winsock::sockaddr_in{};
    SockAddr.sin_family = winsock::AF_INET;
    SockAddr.sin_addr.s_addr = winsock::INADDR_ANY;

    Trace("Calling Winsock function \"getprotobynumber\"");
    // The entry is only kept for ProtoEntry. The socket below is chosen by type with protocol 0,
    // so an unknown protocol number does not stop listening once a handler has taken the report.
    FProtoEntry = winsock::getprotobynumber(FProtocol);
    if (FProtoEntry == nullptr) {
        Trace("getprotobynumber returned null pointer, not supposed too");
        ReportSocketError("SListen");
    }

    Trace("Calling Winsock function \"htons\" with Port " + FPort);
    // Text that is no number throws here, before a socket exists. The mask keeps the low 16 bits,
    // so 65537 gives port 1.
    SockAddr.sin_port = winsock::htons(static_cast<uint16_t>(rtl::StrToInt(FPort) & 0xFFFF));

    Trace("Calling Winsock function \"socket\"");
    FListenSocket = winsock::socket(winsock::AF_INET, FSocketType, 0);
    if (FListenSocket == winsock::INVALID_SOCKET) throw rtl::Exception("Unable to get socket");

    Trace("Calling Winsock function \"bind\"");
    // When this or a later step throws, the socket stays in FListenSocket until the next SListen
    // or CancelListen closes it.
    if (winsock::bind(FListenSocket, reinterpret_cast<const winsock::sockaddr*>(&SockAddr), sizeof SockAddr) ==
        winsock::SOCKET_ERROR)
        throw rtl::Exception("Unable to bind to port");

    // Only connection-oriented sockets queue incoming connections; a datagram socket is ready once
    // bound.
    if (FSocketType != winsock::SOCK_DGRAM && winsock::listen(FListenSocket, 5) == winsock::SOCKET_ERROR)
        throw rtl::Exception("Unable to establish listening on socket");

    if (NonBlocking()) {
        const long events = FSocketType == winsock::SOCK_DGRAM ? kDatagramEvents : kStreamEvents;
        // Each event arrives as WM_USER with the socket in WParam and the event in the low word of
        // LParam, as SocketWndProc unpacks it.
        if (winsock::WSAAsyncSelect(FListenSocket, FWindowHandle, win::WM_USER, events) == winsock::SOCKET_ERROR)
            throw rtl::Exception("Unable to establish listening on socket");
    } else {
        // FNonBlocking is 0 on this branch, and FIONBIO with 0 selects blocking mode.
        uint32_t mode = static_cast<uint32_t>(FNonBlocking);
        winsock::ioctlsocket(FListenSocket, winsock::FIONBIO, &mode);
    }
}

void TSockets::CancelListen() {
    // 0 is what an earlier CancelListen left, kNoSocket what construction
    // left: there is nothing to close.
    if (FListenSocket == 0 || FListenSocket == kNoSocket) return;
    // An event mask of 0 withdraws the request made in SListen while the handle is still valid.
    if (NonBlocking()) winsock::WSAAsyncSelect(FListenSocket, FWindowHandle, 0, 0);
    // The result is not read: a socket without a connection can refuse a shutdown, and the close
    // follows either way.
    winsock::shutdown(FListenSocket, winsock::SD_BOTH);
    if (winsock::closesocket(FListenSocket) == winsock::SOCKET_ERROR) ReportSocketError("CancelListen (closesocket)");
    FListenSocket = 0;
}

int16_t TSockets::SReceive(TSocket socket, char* buffer, int16_t capacity, uint32_t& peerAddress,
                           uint16_t& peerPort) {
    // CurrentSocket only acts as a gate here; the receive itself uses `socket`. This -1 comes
    // without any report.
    if (CurrentSocket == kNoSocket) return -1;
    // An excessive Timeout throws here, before anything is read, so the waiting datagram stays for
    // the next call.
    if (!NonBlocking()) StartBlockTimer();
    winsock::sockaddr_in from{};
    int fromLength = sizeof from;
    const int received =
        winsock::recvfrom(socket, buffer, capacity, 0, reinterpret_cast<winsock::sockaddr*>(&from), &fromLength);
    if (!NonBlocking()) StopBlockTimer();
    // On failure, and on stream sockets, peerAddress and peerPort keep the caller's values.
    if (received < 0) {
        ReportSocketError("SReceive");
    } else if (FSocketType == winsock::SOCK_DGRAM) {
        peerAddress = winsock::ntohl(from.sin_addr.s_addr);
        peerPort = winsock::ntohs(from.sin_port);
    }
    return static_cast<int16_t>(received);
}

int16_t TSockets::SSend(TSocket socket, const char* buffer, int16_t& length, uint32_t peerAddress,
                        uint16_t peerPort) {
    return SSend(socket, buffer, length, peerAddress, peerPort, nullptr, std::string());
}

int16_t TSockets::SSend(TSocket socket, const char* buffer, int16_t& length, uint32_t peerAddress,
                        uint16_t peerPort, winsock::FinishDatagram finish, const std::string& key) {
    if (!NonBlocking()) StartBlockTimer();
    int sent = 0;
    // Any other socket, even a datagram one, takes the connected path below, where peerAddress and
    // peerPort are ignored.
    if (FSocketType == winsock::SOCK_DGRAM && socket == FListenSocket) {
        SockAddr.sin_family = winsock::AF_INET;
        SockAddr.sin_port = winsock::htons(peerPort);
        SockAddr.sin_addr.s_addr = winsock::htonl(peerAddress);
        // `finish` is handed on with the datagram and not called here, so it may run after this
        // method has returned.
        sent = winsock::sendto(socket, buffer, length, 0, reinterpret_cast<const winsock::sockaddr*>(&SockAddr),
                               sizeof SockAddr, finish, key);
    } else {
        // Declared outside the if because `buffer` may point into it until send returns.
        std::vector<char> finished;
        // The test on length also keeps a negative count from reaching the copy.
        if (finish != nullptr && length > 0) {
            finished.assign(buffer, buffer + length);
            finish(std::span<uint8_t>(reinterpret_cast<uint8_t*>(finished.data()), finished.size()), key);
            buffer = finished.data();
        }
        sent = winsock::send(socket, buffer, length, 0);
    }
    // A failure leaves a negative length, so a caller that reuses the variable must set it again
    // before the next send.
    length = static_cast<int16_t>(sent);
    if (!NonBlocking()) StopBlockTimer();
    if (sent < 0) ReportSocketError("SSend");
    return static_cast<int16_t>(sent);
}

void TSockets::StartBlockTimer() {
    // A Timeout of zero or less means no limit.
    if (FTimeout <= 0) return;
    // The period is a signed 16-bit product: more than 32 seconds overflows.
    const int period = FTimeout * 1000;
    // With Timeout 32 the period is 32000 and fits below 32767; with 33 it is 33000 and throws.
    if (period > std::numeric_limits<int16_t>::max()) throw rtl::EIntOverflow();
    win::SetTimer(FWindowHandle, kBlockTimerId, static_cast<win::UINT>(period));
}

void TSockets::StopBlockTimer() {
    // Timeout is read afresh, so it must not change between start and stop if the timer is to be
    // killed here.
    if (FTimeout <= 0) return;
    win::KillTimer(FWindowHandle, kBlockTimerId);
}

void TSockets::SocketWndProc(win::TMessage& message) {
    if (message.Msg == win::WM_USER) {
        const TSocket socket = static_cast<TSocket>(message.WParam);
        // Only the low word is looked at; an error code in the high word reaches no handler.
        switch (win::LOWORD(static_cast<win::DWORD>(message.LParam))) {
            case winsock::FD_READ:
                if (OnDataAvailable) OnDataAvailable(this, socket);
                break;
            case winsock::FD_CLOSE:
                if (OnSessionClosed) OnSessionClosed(this, socket);
                break;
            case winsock::FD_ACCEPT:
                if (OnSessionAvailable) OnSessionAvailable(this, socket);
                break;
            case winsock::FD_CONNECT:
                if (OnSessionConnected) OnSessionConnected(this, socket);
                break;
            default:
                break;
        }
    } else if (message.Msg == win::WM_TIMER) {
        // Window timers repeat, so the first message kills this one and a call is cancelled at
        // most once.
        win::KillTimer(FWindowHandle, kBlockTimerId);
        // The message may arrive when no call blocks any more; then there is nothing to cancel or
        // report.
        if (winsock::WSAIsBlocking()) {
            // The cancelled call fails with WSAEINTR, so SReceive reports that as well, after the
            // timeout report made here.
            winsock::WSACancelBlockingCall();
            ReportBlockTimeout();
        }
    } else {
        message.Result = win::DefWindowProc(FWindowHandle, message.Msg, message.WParam, message.LParam);
    }
}

// Unlike ReportErrorCode this returns after the box. Without a handler the program still ends when
// SReceive goes on to report the interrupted call.
void TSockets::ReportBlockTimeout() {
    const std::string text = "Blocking call timed out";
    if (OnErrorOccurred) {
        OnErrorOccurred(this, kBlockTimeoutCode, text);
        return;
    }
    win::MessageBox(nullptr, "Error " + rtl::IntToStr(kBlockTimeoutCode) + "\r\n" + text, "WINSOCK CALL CANCELED",
                    win::MB_OKCANCEL);
}

// Must run before another socket call can replace the last error.
void TSockets::ReportSocketError(const std::string& where) { ReportErrorCode(winsock::WSAGetLastError(), where); }

void TSockets::ReportErrorCode(int code, const std::string& where) {
    const std::string text = SocketErrorText(code);
    if (OnErrorOccurred) {
        OnErrorOccurred(this, static_cast<int16_t>(code), text);
        return;
    }
    const std::string message = "Error " + rtl::IntToStr(code) + " in function " + where + "\r\n" + text;
    win::MessageBox(nullptr, message, kWinsockErrorCaption, win::MB_OKCANCEL);
    // std::exit does not unwind the stack, so a component held by a local variable is not
    // destroyed.
    std::exit(kSocketErrorExitCode);
}

void TSockets::Trace(const std::string& text) {
    // Code 0 marks a progress message, so a handler has to check the code before treating a call
    // as a failure. Without a handler the text is dropped.
    if (OnErrorOccurred) OnErrorOccurred(this, 0, text);
}

std::string TSockets::SocketErrorText(int code) {
    struct Entry {
        int code;
        const char* text;
    };
    static const Entry texts[] = {
        {winsock::WSAEINTR, "Interrupted system call"},
        {winsock::WSAEBADF, "Bad file number"},
        {winsock::WSAEACCES, "Permission denied"},
        {winsock::WSAEFAULT, "Bad address"},
        {winsock::WSAEINVAL, "Invalid argument"},
        {winsock::WSAEMFILE, "Too many open files"},
        {winsock::WSAEWOULDBLOCK, "Operation would block"},
        {winsock::WSAEINPROGRESS, "Operation now in progress"},
        {winsock::WSAEALREADY, "Operation already in progress"},
        {winsock::WSAENOTSOCK, "Socket operation on non-socket"},
        {winsock::WSAEDESTADDRREQ, "Destination address required"},
        {winsock::WSAEMSGSIZE, "Message too long"},
        {winsock::WSAEPROTOTYPE, "Protocol wrong type for socket"},
        {winsock::WSAENOPROTOOPT, "Protocol not available"},
        {winsock::WSAEPROTONOSUPPORT, "Protocol not supported"},
        {winsock::WSAESOCKTNOSUPPORT, "Socket type not supported"},
        {winsock::WSAEOPNOTSUPP, "Operation not supported on socket"},
        {winsock::WSAEPFNOSUPPORT, "Protocol family not supported"},
        {winsock::WSAEAFNOSUPPORT, "Address family not supported by protocol family"},
        {winsock::WSAEADDRINUSE, "Address already in use"},
        {winsock::WSAEADDRNOTAVAIL, "Can't assign requested address"},
        {winsock::WSAENETDOWN, "Network is down"},
        {winsock::WSAENETUNREACH, "Network is unreachable"},
        {winsock::WSAENETRESET, "Network dropped connection on reset"},
        {winsock::WSAECONNABORTED, "Software caused connection abort"},
        {winsock::WSAECONNRESET, "Connection reset by peer"},
        {winsock::WSAENOBUFS, "No buffer space available"},
        {winsock::WSAEISCONN, "Socket is already connected"},
        {winsock::WSAENOTCONN, "Socket is not connected"},
        {winsock::WSAESHUTDOWN, "Can't send after socket shutdown"},
        {winsock::WSAETOOMANYREFS, "Too many references: can't splice"},
        {winsock::WSAETIMEDOUT, "Connection timed out"},
        {winsock::WSAECONNREFUSED, "Connection refused"},
        {winsock::WSAELOOP, "Too many levels of symbolic links"},
        {winsock::WSAENAMETOOLONG, "File name too long"},
        {winsock::WSAEHOSTDOWN, "Host is down"},
        {winsock::WSAEHOSTUNREACH, "No route to host"},
        {winsock::WSAENOTEMPTY, "Directory not empty"},
        {winsock::WSAEPROCLIM, "Too many processes"},
        {winsock::WSAEUSERS, "Too many users"},
        {winsock::WSAEDQUOT, "Disc quota exceeded"},
        {winsock::WSAESTALE, "Stale NFS file handle"},
        {winsock::WSAEREMOTE, "Too many levels of remote in path"},
        {winsock::WSASYSNOTREADY, "Network sub-system is unusable"},
        {winsock::WSAVERNOTSUPPORTED, "WinSock DLL cannot support this application"},
        {winsock::WSANOTINITIALISED, "WinSock not initialized"},
        {winsock::WSAHOST_NOT_FOUND, "Host not found"},
        {winsock::WSATRY_AGAIN, "Non-authoritative host not found"},
        {winsock::WSANO_RECOVERY, "Non-recoverable error"},
        {winsock::WSANO_DATA, "No Data"},
    };
    // Codes in the gaps of the table, such as 10072, and 0 fall through to the text below.
    for (const Entry& entry : texts)
        if (entry.code == code) return entry.text;
    return "Not a WinSock error";
}

}  // namespace transport
