#include "transport/Sockets.h"

#include <cstdlib>
#include <limits>

#include "platform/rtl/SysUtils.h"

namespace transport {

namespace {

constexpr win::UINT BlockTimerId = 10;
constexpr int BlockTimeoutCode = 10060;
constexpr long DatagramEvents = winsock::FD_READ | winsock::FD_CLOSE;                          // 33
constexpr long StreamEvents = winsock::FD_READ | winsock::FD_ACCEPT | winsock::FD_CLOSE;       // 41
const char* const WinsockErrorCaption = "WINSOCK ERROR";

// Exit code of a program ended by an unhandled socket error: not 0, so that
// whatever started the program sees that it failed.
constexpr int SocketErrorExitCode = 1;

}  // namespace

TSockets::TSockets(rtl::TComponent* owner) : rtl::TComponent(owner) {
    FWindowHandle = win::AllocateHWnd([this](win::TMessage& message) { SocketWndProc(message); });
    const int started = winsock::WSAStartup(winsock::MAKEWORD(1, 1), &WSAInfo);
    if (started != 0) ReportErrorCode(started, "Constructor (WSAStartup)");
}

TSockets::~TSockets() {
    if (winsock::WSACleanup() < 0) ReportSocketError("Destructor (WSACleanup)");
    win::DeallocateHWnd(FWindowHandle);
}

void TSockets::SListen() {
    if (FPort.empty()) {
        win::MessageBox(nullptr, "No Port Specified", WinsockErrorCaption, win::MB_OKCANCEL);
        return;
    }
    // A socket left by an earlier SListen (a failed start, say) goes first,
    // so that this component never keeps two sockets or an old port.
    CancelListen();

    SockAddr = winsock::sockaddr_in{};
    SockAddr.sin_family = winsock::AF_INET;
    SockAddr.sin_addr.s_addr = winsock::INADDR_ANY;

    Trace("Calling Winsock function \"getprotobynumber\"");
    FProtoEntry = winsock::getprotobynumber(FProtocol);
    if (FProtoEntry == nullptr) {
        Trace("getprotobynumber returned null pointer, not supposed too");
        ReportSocketError("SListen");
    }

    Trace("Calling Winsock function \"htons\" with Port " + FPort);
    SockAddr.sin_port = winsock::htons(static_cast<uint16_t>(rtl::StrToInt(FPort) & 0xFFFF));

    Trace("Calling Winsock function \"socket\"");
    FListenSocket = winsock::socket(winsock::AF_INET, FSocketType, 0);
    if (FListenSocket == winsock::INVALID_SOCKET) throw rtl::Exception("Unable to get socket");

    Trace("Calling Winsock function \"bind\"");
    if (winsock::bind(FListenSocket, reinterpret_cast<const winsock::sockaddr*>(&SockAddr), sizeof SockAddr) ==
        winsock::SOCKET_ERROR)
        throw rtl::Exception("Unable to bind to port");

    if (FSocketType != winsock::SOCK_DGRAM && winsock::listen(FListenSocket, 5) == winsock::SOCKET_ERROR)
        throw rtl::Exception("Unable to establish listening on socket");

    if (NonBlocking()) {
        const long events = FSocketType == winsock::SOCK_DGRAM ? DatagramEvents : StreamEvents;
        if (winsock::WSAAsyncSelect(FListenSocket, FWindowHandle, win::WM_USER, events) == winsock::SOCKET_ERROR)
            throw rtl::Exception("Unable to establish listening on socket");
    } else {
        uint32_t mode = static_cast<uint32_t>(FNonBlocking);
        winsock::ioctlsocket(FListenSocket, winsock::FIONBIO, &mode);
    }
}

void TSockets::CancelListen() {
    // 0 is what an earlier CancelListen left, NoSocket what construction
    // left: there is nothing to close.
    if (FListenSocket == 0 || FListenSocket == NoSocket) return;
    if (NonBlocking()) winsock::WSAAsyncSelect(FListenSocket, FWindowHandle, 0, 0);
    winsock::shutdown(FListenSocket, winsock::SD_BOTH);
    if (winsock::closesocket(FListenSocket) == winsock::SOCKET_ERROR) ReportSocketError("CancelListen (closesocket)");
    FListenSocket = 0;
}

int16_t TSockets::SReceive(TSocket socket, char* buffer, int16_t capacity, uint32_t& peerAddress,
                           uint16_t& peerPort) {
    if (CurrentSocket == NoSocket) return -1;
    if (!NonBlocking()) StartBlockTimer();
    winsock::sockaddr_in from{};
    int fromLength = sizeof from;
    const int received =
        winsock::recvfrom(socket, buffer, capacity, 0, reinterpret_cast<winsock::sockaddr*>(&from), &fromLength);
    if (!NonBlocking()) StopBlockTimer();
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
    if (!NonBlocking()) StartBlockTimer();
    int sent = 0;
    if (FSocketType == winsock::SOCK_DGRAM && socket == FListenSocket) {
        SockAddr.sin_family = winsock::AF_INET;
        SockAddr.sin_port = winsock::htons(peerPort);
        SockAddr.sin_addr.s_addr = winsock::htonl(peerAddress);
        sent = winsock::sendto(socket, buffer, length, 0, reinterpret_cast<const winsock::sockaddr*>(&SockAddr),
                               sizeof SockAddr);
    } else {
        sent = winsock::send(socket, buffer, length, 0);
    }
    length = static_cast<int16_t>(sent);
    if (!NonBlocking()) StopBlockTimer();
    if (sent < 0) ReportSocketError("SSend");
    return static_cast<int16_t>(sent);
}

void TSockets::StartBlockTimer() {
    if (FTimeout <= 0) return;
    // The period is a signed 16-bit product: more than 32 seconds overflows.
    const int period = FTimeout * 1000;
    if (period > std::numeric_limits<int16_t>::max()) throw rtl::EIntOverflow();
    win::SetTimer(FWindowHandle, BlockTimerId, static_cast<win::UINT>(period));
}

void TSockets::StopBlockTimer() {
    if (FTimeout <= 0) return;
    win::KillTimer(FWindowHandle, BlockTimerId);
}

void TSockets::SocketWndProc(win::TMessage& message) {
    if (message.Msg == win::WM_USER) {
        const TSocket socket = static_cast<TSocket>(message.WParam);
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
        win::KillTimer(FWindowHandle, BlockTimerId);
        if (winsock::WSAIsBlocking()) {
            winsock::WSACancelBlockingCall();
            ReportBlockTimeout();
        }
    } else {
        message.Result = win::DefWindowProc(FWindowHandle, message.Msg, message.WParam, message.LParam);
    }
}

void TSockets::ReportBlockTimeout() {
    const std::string text = "Blocking call timed out";
    if (OnErrorOccurred) {
        OnErrorOccurred(this, BlockTimeoutCode, text);
        return;
    }
    win::MessageBox(nullptr, "Error " + rtl::IntToStr(BlockTimeoutCode) + "\r\n" + text, "WINSOCK CALL CANCELED",
                    win::MB_OKCANCEL);
}

void TSockets::ReportSocketError(const std::string& where) { ReportErrorCode(winsock::WSAGetLastError(), where); }

void TSockets::ReportErrorCode(int code, const std::string& where) {
    const std::string text = SocketErrorText(code);
    if (OnErrorOccurred) {
        OnErrorOccurred(this, static_cast<int16_t>(code), text);
        return;
    }
    const std::string message = "Error " + rtl::IntToStr(code) + " in function " + where + "\r\n" + text;
    win::MessageBox(nullptr, message, WinsockErrorCaption, win::MB_OKCANCEL);
    std::exit(SocketErrorExitCode);
}

void TSockets::Trace(const std::string& text) {
    if (OnErrorOccurred) OnErrorOccurred(this, 0, text);
}

std::string TSockets::SocketErrorText(int code) {
    struct Entry {
        int code;
        const char* text;
    };
    static const Entry texts[] = {
        {10004, "Interrupted system call"},
        {10009, "Bad file number"},
        {10013, "Permission denied"},
        {10014, "Bad address"},
        {10022, "Invalid argument"},
        {10024, "Too many open files"},
        {10035, "Operation would block"},
        {10036, "Operation now in progress"},
        {10037, "Operation already in progress"},
        {10038, "Socket operation on non-socket"},
        {10039, "Destination address required"},
        {10040, "Message too long"},
        {10041, "Protocol wrong type for socket"},
        {10042, "Protocol not available"},
        {10043, "Protocol not supported"},
        {10044, "Socket type not supported"},
        {10045, "Operation not supported on socket"},
        {10046, "Protocol family not supported"},
        {10047, "Address family not supported by protocol family"},
        {10048, "Address already in use"},
        {10049, "Can't assign requested address"},
        {10050, "Network is down"},
        {10051, "Network is unreachable"},
        {10052, "Network dropped connection on reset"},
        {10053, "Software caused connection abort"},
        {10054, "Connection reset by peer"},
        {10055, "No buffer space available"},
        {10056, "Socket is already connected"},
        {10057, "Socket is not connected"},
        {10058, "Can't send after socket shutdown"},
        {10059, "Too many references: can't splice"},
        {10060, "Connection timed out"},
        {10061, "Connection refused"},
        {10062, "Too many levels of symbolic links"},
        {10063, "File name too long"},
        {10064, "Host is down"},
        {10065, "No route to host"},
        {10066, "Directory not empty"},
        {10067, "Too many processes"},
        {10068, "Too many users"},
        {10069, "Disc quota exceeded"},
        {10070, "Stale NFS file handle"},
        {10071, "Too many levels of remote in path"},
        {10091, "Network sub-system is unusable"},
        {10092, "WinSock DLL cannot support this application"},
        {10093, "WinSock not initialized"},
        {11001, "Host not found"},
        {11002, "Non-authoritative host not found"},
        {11003, "Non-recoverable error"},
        {11004, "No Data"},
    };
    for (const Entry& entry : texts)
        if (entry.code == code) return entry.text;
    return "Not a WinSock error";
}

}  // namespace transport
