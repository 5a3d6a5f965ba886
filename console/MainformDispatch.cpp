// The listeners of the main window: each datagram goes to the request
// processor, each reply back to its sender through the listener that took it.
#include <algorithm>
#include <vector>

#include "console/Mainform.h"

namespace console {

namespace {

// The most a receive asks for: PacketLength, never more than the buffer holds.
int16_t ReceiveCapacity() { return static_cast<int16_t>(std::min<int>(PacketLength, kReceiveBufferSize)); }

// The buffer of one datagram: the window's own, or a new one while the
// window's is in use by the datagram whose processing this one interrupts.
class TDatagramBuffer {
public:
    TDatagramBuffer(std::vector<uint8_t>& kept, bool& keptInUse) : keptInUse_(keptInUse), owner_(!keptInUse) {
        std::vector<uint8_t>& used = owner_ ? kept : nested_;
        used.resize(kReceiveBufferSize);
        bytes_ = used.data();
        if (owner_) keptInUse_ = true;
    }
    ~TDatagramBuffer() {
        if (owner_) keptInUse_ = false;
    }
    TDatagramBuffer(const TDatagramBuffer&) = delete;
    TDatagramBuffer& operator=(const TDatagramBuffer&) = delete;

    uint8_t* Bytes() const { return bytes_; }

private:
    bool& keptInUse_;
    bool owner_;
    std::vector<uint8_t> nested_;
    uint8_t* bytes_ = nullptr;
};

}  // namespace

// The listeners' sockets are non-blocking, so a receive never waits and never
// meets a blocking socket call of the program (whose message loop may be the
// one that brought this notification): there is nothing to wait for here.
void TMgrForm::Sockets1DataAvailable(rtl::TObject* Sender, transport::TSocket Socket) {
    try {
        auto* listener = static_cast<transport::TSockets*>(Sender);
        ReplySockets = listener;
        listener->CurrentSocket = Socket;
        RequestSocket = Socket;
        TDatagramBuffer buffer(ReceiveBuffer, ReceiveBufferInUse);
        uint32_t address = 0;
        uint16_t port = 0;
        const int16_t length =
            listener->SReceive(Socket, reinterpret_cast<char*>(buffer.Bytes()), ReceiveCapacity(), address, port);
        if (length <= 0) return;
        RadAuthenticate->SetRecvIPAddress(static_cast<int32_t>(address));
        RadAuthenticate->RecvPort = port;
        RadAuthenticate->AttDefList = AttDefList.get();
        if (listener == Sockets1) RadAuthenticate->ProcessRadiusPacket(buffer.Bytes(), length);
        else RadAuthenticate->ProcessTacacsPacket(buffer.Bytes(), length);
    } catch (const std::exception& error) {
        AddLogLine(std::string("Authentication Aborted, Error: ") + error.what());
    }
}

void TMgrForm::RadAuthenticateSendAccept(const uint8_t* SSendBuf, int16_t BufLen) {
    int16_t length = BufLen;
    ReplySockets->SSend(RequestSocket, reinterpret_cast<const char*>(SSendBuf), length,
                        static_cast<uint32_t>(RadAuthenticate->RecvIPAddress()), RadAuthenticate->RecvPort);
}

// The reply is signed as it leaves: while requests wait behind it, on the
// sockets layer's sending thread.
void TMgrForm::RadAuthenticateSendUnsigned(std::span<const uint8_t> reply, const std::string& secret) {
    int16_t length = static_cast<int16_t>(reply.size());
    ReplySockets->SSend(RequestSocket, reinterpret_cast<const char*>(reply.data()), length,
                        static_cast<uint32_t>(RadAuthenticate->RecvIPAddress()), RadAuthenticate->RecvPort,
                        engine::SignReply, secret);
}

void TMgrForm::Sockets1ErrorOccurred(rtl::TObject* /*Sender*/, int16_t /*Error*/, const std::string& Msg) {
    AddLogLine(Msg);
}

// Both listeners start, or neither listens: a listener started before the
// other failed is closed again, so that a later start finds both free.
void TMgrForm::StartListening() {
    try {
        AddLogLine("Setting Up RADIUS UDP Port");
        Sockets1->SListen();
        AddLogLine("Setting Up XTACACS UDP Port");
        Sockets2->SListen();
        SetCaption("Ostrel Radius Server:  ReActivated!");
        Running = true;
    } catch (const std::exception& error) {
        AddLogLine("Unable to start Authentication, Socket Error");
        AddLogLine(error.what());
        AddLogLine("Port maybe in use by another application");
        Running = false;
        ShowListenerStopped();
        Sockets1->CancelListen();
        Sockets2->CancelListen();
    }
}

void TMgrForm::GoAuthButtonClick(rtl::TObject* /*Sender*/) {
    if (GoAuthButton->Down() && !Running) StartListening();
}

void TMgrForm::StopAuthButtonClick(rtl::TObject* /*Sender*/) {
    if (StopAuthButton->Down() && Running) StopListening();
}

void TMgrForm::StopListening() {
    Sockets1->CancelListen();
    Sockets2->CancelListen();
    SetCaption("Ostrel Radius Server:  InActive!");
    Running = false;
}

}  // namespace console
