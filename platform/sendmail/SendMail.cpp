#include "platform/sendmail/SendMail.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/EventLoop.h"

namespace sendmail {

namespace {

// libcurl's global set-up, done once, on the window thread, before the first
// sending starts its thread.
void InitCurlOnce() {
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialised;
}

// Control characters (CR and LF among them) become blanks: the text stays on
// the one header line it is put in.
std::string WithoutControls(std::string text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = ' ';
    }
    return text;
}

// A display name as a quoted string, with its quotes and backslashes escaped.
std::string QuotedName(const std::string& name) {
    std::string quoted = "\"";
    for (const char c : WithoutControls(name)) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string Mailbox(const std::string& name, const std::string& address) {
    const std::string angle = "<" + WithoutControls(address) + ">";
    return name.empty() ? angle : QuotedName(name) + " " + angle;
}

// Minutes east of UTC of the local time zone at local time `local`.
long ZoneOffsetMinutes(rtl::TDateTime local) {
    const int64_t localAsUtc = rtl::DateTimeToUnixSeconds(local);
    const time_t localSeconds = static_cast<time_t>(localAsUtc);
    std::tm fields{};
    gmtime_r(&localSeconds, &fields);
    fields.tm_isdst = -1;
    const time_t utc = mktime(&fields);
    if (utc == static_cast<time_t>(-1)) return 0;
    return static_cast<long>((localAsUtc - utc) / 60);
}

// A date as mail headers write it: "Fri, 01 Jan 2027 10:39:21 +0100".
std::string MailDate(rtl::TDateTime local) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int year, month, day, hour, minute, second, msec;
    rtl::DecodeDate(local, year, month, day);
    rtl::DecodeTime(local, hour, minute, second, msec);
    const long offset = ZoneOffsetMinutes(local);
    const long offsetAbs = offset < 0 ? -offset : offset;
    return rtl::Format("%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[rtl::DayOfWeek(local) - 1], day,
                       kMonths[month - 1], year, hour, minute, second, offset < 0 ? '-' : '+', offsetAbs / 60,
                       offsetAbs % 60);
}

// The lines of the body, each ended by CR LF; a CR or LF inside a line ends
// it there, so that the body holds no bare line break.
std::string BodyText(const rtl::TStrings& lines) {
    rtl::TStringList split;
    split.SetText(lines.Text());
    return split.Text();
}

// A step of a sending, handed from its thread to the window thread.
struct Progress {
    MailInfo info;
    std::string addinfo;
    MailInfo status;  // what Status says from this step on
};

// Everything the thread needs of the mail, copied when the sending starts.
struct Envelope {
    std::string server;
    int port = 25;
    std::string heloName;
    std::string from;
    std::string to;
    std::string message;
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds transferTimeout{0};
};

MailInfo FailureOf(CURLcode result, long lastReplyCode) {
    if (lastReplyCode >= 400) return MailInfo::ProtocolError;  // the server said no
    switch (result) {
        case CURLE_URL_MALFORMAT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
            return MailInfo::SocketError;
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return MailInfo::ReadError;
        case CURLE_SEND_ERROR:
            return MailInfo::WriteError;
        default:
            return MailInfo::ProtocolError;
    }
}

}  // namespace

// One mail on its way: the thread that runs libcurl's transfer, and the
// queue and wake-up descriptor that carry its progress to the window thread.
class TSendMail::Sending {
public:
    Sending(Envelope envelope, std::function<void()> onProgress) : envelope_(std::move(envelope)) {
        wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wakeFd_ < 0)
            throw rtl::EOutOfResources(std::string("No descriptor for the mail's progress: ") + std::strerror(errno));
        watch_ = win::WatchSocket(wakeFd_, [this, onProgress = std::move(onProgress)](int) {
            uint64_t count = 0;
            (void)!read(wakeFd_, &count, sizeof count);
            onProgress();
        });
        thread_ = std::thread([this] { Run(); });
    }

    // Breaks a transfer under way off at once: its connection is shut down
    // under it, so the thread neither waits for a reply nor says QUIT.
    ~Sending() {
        {
            const std::lock_guard lock(socketMutex_);
            abort_ = true;
            if (socket_ != CURL_SOCKET_BAD) shutdown(socket_, SHUT_RDWR);
        }
        thread_.join();
        win::UnwatchSocket(watch_);
        close(wakeFd_);
    }

    Sending(const Sending&) = delete;
    Sending& operator=(const Sending&) = delete;

    std::vector<Progress> TakeProgress() {
        const std::lock_guard lock(mutex_);
        return std::exchange(progress_, {});
    }

private:
    // ---- on the thread

    void Run() {
        Push({MailInfo::Connecting, "", MailInfo::Connecting});
        CURLU* url = curl_url();
        CURL* easy = curl_easy_init();
        char errorText[CURL_ERROR_SIZE] = "";
        CURLcode result = CURLE_OUT_OF_MEMORY;
        if (url != nullptr && easy != nullptr) {
            result = SetUrl(url, errorText);
            curl_slist* recipients = curl_slist_append(nullptr, ("<" + envelope_.to + ">").c_str());
            if (result == CURLE_OK) result = Transfer(easy, url, recipients, errorText);
            curl_slist_free_all(recipients);
        }
        long lastReplyCode = 0;
        if (easy != nullptr) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &lastReplyCode);
        const MailInfo outcome = result == CURLE_OK ? MailInfo::Available : FailureOf(result, lastReplyCode);
        if (outcome != MailInfo::Available)
            Push({outcome, errorText[0] != '\0' ? errorText : curl_easy_strerror(result), outcome});
        curl_easy_cleanup(easy);  // closes the connection (QUIT)
        curl_url_cleanup(url);
        if (connected_) Push({MailInfo::ServerDisconnected, "", outcome});
        Push({MailInfo::Available, "", outcome});
    }

    // smtp://server:port/name, the name being the one we greet the server
    // with. libcurl checks the server's name and the port as it takes them.
    CURLcode SetUrl(CURLU* url, char* errorText) {
        curl_url_set(url, CURLUPART_SCHEME, "smtp", 0);
        if (curl_url_set(url, CURLUPART_HOST, envelope_.server.c_str(), 0) != CURLUE_OK) {
            std::snprintf(errorText, CURL_ERROR_SIZE, "Invalid server name \"%s\"", envelope_.server.c_str());
            return CURLE_URL_MALFORMAT;
        }
        const std::string port = std::to_string(envelope_.port);
        if (curl_url_set(url, CURLUPART_PORT, port.c_str(), 0) != CURLUE_OK) {
            std::snprintf(errorText, CURL_ERROR_SIZE, "Invalid port %s", port.c_str());
            return CURLE_URL_MALFORMAT;
        }
        if (!envelope_.heloName.empty())
            curl_url_set(url, CURLUPART_PATH, ("/" + envelope_.heloName).c_str(), CURLU_URLENCODE);
        return CURLE_OK;
    }

    CURLcode Transfer(CURL* easy, CURLU* url, curl_slist* recipients, char* errorText) {
        curl_easy_setopt(easy, CURLOPT_CURLU, url);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // The reply timeout also bounds the wait for the reply to QUIT, which
        // the whole-sending timeout does not cover.
        const long connectMs = static_cast<long>(envelope_.connectTimeout.count());
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
        curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, (connectMs + 999) / 1000));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(envelope_.transferTimeout.count()));
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(easy, CURLOPT_MAIL_FROM, ("<" + envelope_.from + ">").c_str());
        curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, recipients);
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(envelope_.message.size()));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Sending::ReadMessage);
        curl_easy_setopt(easy, CURLOPT_READDATA, this);
        curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Sending::Greeted);
        curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Sending::OpenSocket);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Sending::CloseSocket);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Sending::CheckAbort);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        return curl_easy_perform(easy);
    }

    // libcurl calls it once the server has greeted us and answered our own
    // greeting, before the mail's envelope goes out.
    static int Greeted(void* self, char*, char*, int, int) {
        auto& sending = *static_cast<Sending*>(self);
        sending.connected_ = true;
        sending.Push({MailInfo::ServerConnected, sending.envelope_.server, MailInfo::ServerConnected});
        return CURL_PREREQFUNC_OK;
    }

    // libcurl asks for the message once the server has agreed to take it.
    static size_t ReadMessage(char* buffer, size_t size, size_t count, void* self) {
        auto& sending = *static_cast<Sending*>(self);
        if (sending.read_ == 0) sending.Push({MailInfo::SendingMessage, "", MailInfo::SendingMessage});
        const std::string& message = sending.envelope_.message;
        const size_t length = std::min(size * count, message.size() - sending.read_);
        std::memcpy(buffer, message.data() + sending.read_, length);
        sending.read_ += length;
        return length;
    }

    // The connection's socket is known, so that the window thread can shut
    // it down; opening and closing it wait while that is being done.
    static curl_socket_t OpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
        auto& sending = *static_cast<Sending*>(self);
        const std::lock_guard lock(sending.socketMutex_);
        if (sending.abort_) return CURL_SOCKET_BAD;
        sending.socket_ = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        return sending.socket_;
    }

    static int CloseSocket(void* self, curl_socket_t socket) {
        auto& sending = *static_cast<Sending*>(self);
        const std::lock_guard lock(sending.socketMutex_);
        if (socket == sending.socket_) sending.socket_ = CURL_SOCKET_BAD;
        return close(socket);
    }

    static int CheckAbort(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Sending*>(self)->abort_ ? 1 : 0;
    }

    void Push(Progress progress) {
        {
            const std::lock_guard lock(mutex_);
            progress_.push_back(std::move(progress));
        }
        const uint64_t one = 1;
        (void)!write(wakeFd_, &one, sizeof one);
    }

    const Envelope envelope_;
    size_t read_ = 0;         // the thread's alone
    bool connected_ = false;  // the thread's alone
    std::atomic<bool> abort_{false};
    std::mutex socketMutex_;
    curl_socket_t socket_ = CURL_SOCKET_BAD;  // guarded by socketMutex_

    std::mutex mutex_;
    std::vector<Progress> progress_;  // guarded by mutex_

    int wakeFd_ = -1;
    win::SocketWatch watch_ = win::kNoSocketWatch;
    std::thread thread_;
};

TSendMail::TSendMail(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TSendMail::~TSendMail() = default;

void TSendMail::SetAction(MailAction value) {
    if (value == MailAction::Send_Mail && !sending_) StartSending();
}

void TSendMail::StartSending() {
    InitCurlOnce();
    Envelope envelope{smtpServer_, smtpPort_, LocalHostName(), WithoutControls(fromAddress_),
                      WithoutControls(toAddress_), ComposeMessage(), connectTimeout_, transferTimeout_};
    status_ = MailInfo::Connecting;
    sending_ = std::make_unique<Sending>(std::move(envelope), [this] { TakeProgress(); });
}

std::string TSendMail::ComposeMessage() const {
    return "Date: " + MailDate(rtl::Now()) + "\r\n" +
           "From: " + Mailbox(fromName_, fromAddress_) + "\r\n" +
           "To: " + Mailbox(toName_, toAddress_) + "\r\n" +
           "Subject: " + WithoutControls(subject_) + "\r\n" +
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n"
           "Content-Transfer-Encoding: 8bit\r\n"
           "\r\n" +
           BodyText(mailText_);
}

// From the event loop, each time the thread has told of progress. The
// sending is over once its last step (Available) is taken: it goes before the
// handlers are called, so the last one may start the next mail.
void TSendMail::TakeProgress() {
    const std::vector<Progress> steps = sending_->TakeProgress();
    if (!steps.empty() && steps.back().info == MailInfo::Available) sending_.reset();
    for (const Progress& step : steps) {
        status_ = step.status;
        if (OnMailInfo) OnMailInfo(this, step.info, step.addinfo);
    }
}

std::string TSendMail::LocalHostName() {
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

std::string TSendMail::LocalIPAddress() {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) return "";
    std::string loopback;
    std::string other;
    for (const ifaddrs* entry = interfaces; entry != nullptr && other.empty(); entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_UP) == 0) continue;
        char dotted[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, dotted, sizeof dotted);
        std::string& slot = (entry->ifa_flags & IFF_LOOPBACK) != 0 ? loopback : other;
        if (slot.empty()) slot = dotted;
    }
    freeifaddrs(interfaces);
    return other.empty() ? loopback : other;
}

}  // namespace sendmail
