#include "bench/load/LoadClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace radload {

namespace {

using TClock = std::chrono::steady_clock;
using TDigest = std::array<uint8_t, 16>;

constexpr uint8_t kAccessRequest = 1;
constexpr uint8_t kAccessAccept = 2;
constexpr uint8_t kAccessReject = 3;
constexpr uint8_t kAccessChallenge = 11;
constexpr uint8_t kUserName = 1;
constexpr uint8_t kUserPassword = 2;
constexpr uint8_t kChapPassword = 3;
constexpr uint8_t kNasIpAddress = 4;
constexpr uint8_t kNasPort = 5;
constexpr size_t kHeaderSize = 20;
constexpr size_t kMaxPacket = 4096;
constexpr size_t kMaxPapPassword = 128;
constexpr int kPollMs = 10;

// MD5 over pieces, on one reusable context.
class TMd5 {
public:
    TMd5() : context_(EVP_MD_CTX_new()) {
        if (!context_) throw std::runtime_error("cannot make an MD5 context");
    }
    ~TMd5() { EVP_MD_CTX_free(context_); }
    TMd5(const TMd5&) = delete;
    TMd5& operator=(const TMd5&) = delete;

    TMd5& Begin() {
        EVP_DigestInit_ex(context_, EVP_md5(), nullptr);
        return *this;
    }
    TMd5& Add(const void* data, size_t size) {
        EVP_DigestUpdate(context_, data, size);
        return *this;
    }
    TMd5& Add(const std::string& text) { return Add(text.data(), text.size()); }
    TDigest End() {
        TDigest digest{};
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_, digest.data(), &length);
        return digest;
    }

private:
    EVP_MD_CTX* context_;
};

// splitmix64: a fast, seedable source for authenticators and choices; the
// load needs variety, not secrecy.
class TRandom {
public:
    explicit TRandom(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

private:
    uint64_t state_;
};

// Writes attributes into a request buffer after the header.
class TPacketWriter {
public:
    explicit TPacketWriter(uint8_t* packet) : packet_(packet) {}
    uint8_t* Attribute(uint8_t type, size_t length) {
        packet_[size_] = type;
        packet_[size_ + 1] = static_cast<uint8_t>(length + 2);
        uint8_t* value = packet_ + size_ + 2;
        size_ += length + 2;
        return value;
    }
    void Attribute(uint8_t type, const void* data, size_t length) {
        std::memcpy(Attribute(type, length), data, length);
    }
    size_t Finish() {
        packet_[2] = static_cast<uint8_t>(size_ >> 8);
        packet_[3] = static_cast<uint8_t>(size_);
        return size_;
    }

private:
    uint8_t* packet_;
    size_t size_ = kHeaderSize;
};

// One outstanding request, kept under its identifier.
struct TSlot {
    bool busy = false;
    bool wrongPassword = false;
    int user = 0;
    TDigest authenticator{};
    TClock::time_point sentAt;
};

class TLoadRun {
public:
    TLoadRun(const TLoadOptions& options, const std::vector<TUser>& users)
        : options_(options), users_(users), random_(options.seed), userOrder_(~options.seed) {
        socket_ = socket(AF_INET, SOCK_DGRAM, 0);
        if (socket_ < 0) throw std::runtime_error("cannot open a UDP socket for the load");
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(options.serverPort);
        if (inet_pton(AF_INET, options.serverAddress.c_str(), &server.sin_addr) != 1 ||
            connect(socket_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
            close(socket_);
            throw std::runtime_error("cannot address the server " + options.serverAddress + ":" +
                                     std::to_string(options.serverPort));
        }
        inet_pton(AF_INET, options.nasAddress.c_str(), &nasAddress_);
        const size_t expected = static_cast<size_t>(std::min<long>(options.requests, 1L << 22));
        result_.latenciesUs.reserve(expected);
        result_.replied.reserve(expected);
    }
    ~TLoadRun() { close(socket_); }
    TLoadRun(const TLoadRun&) = delete;
    TLoadRun& operator=(const TLoadRun&) = delete;

    TLoadResult Run() {
        start_ = TClock::now();
        lastReply_ = start_;
        lastExpiry_ = start_;
        bool sending = true;
        while (sending || outstanding_ > 0) {
            sending = sending && MaySend();
            while (sending && outstanding_ < options_.window && result_.sent < options_.requests) SendNext();
            if (!sending && outstanding_ == 0) break;
            pollfd wait{socket_, POLLIN, 0};
            if (poll(&wait, 1, kPollMs) > 0) ReceiveWaiting();
            ExpireOld();
        }
        result_.elapsedSeconds = std::chrono::duration<double>(lastReply_ - start_).count();
        return std::move(result_);
    }

private:
    bool MaySend() const {
        if (result_.sent >= options_.requests) return false;
        if (options_.seconds <= 0) return true;
        return std::chrono::duration<double>(TClock::now() - start_).count() < options_.seconds;
    }

    uint8_t FreeIdentifier() {
        while (slots_[nextId_].busy) ++nextId_;
        return nextId_++;
    }

    void SendNext() {
        const uint8_t id = FreeIdentifier();
        TSlot& slot = slots_[id];
        slot.user = options_.randomUsers ? static_cast<int>(userOrder_.Next() % users_.size())
                                         : static_cast<int>(result_.sent % static_cast<long>(users_.size()));
        slot.wrongPassword = options_.wrongShare > 0 && random_.Unit() < options_.wrongShare;
        for (size_t i = 0; i < slot.authenticator.size(); i += 8) {
            const uint64_t bits = random_.Next();
            std::memcpy(slot.authenticator.data() + i, &bits, 8);
        }
        const size_t length = BuildRequest(id, slot);
        slot.sentAt = TClock::now();
        slot.busy = true;
        ++outstanding_;
        ++result_.sent;
        // A send that fails is counted as lost when its time is up.
        (void)send(socket_, packet_.data(), length, 0);
    }

    size_t BuildRequest(uint8_t id, const TSlot& slot) {
        const TUser& user = users_[static_cast<size_t>(slot.user)];
        password_ = slot.wrongPassword ? "wrong-" + user.password : user.password;
        packet_[0] = kAccessRequest;
        packet_[1] = id;
        std::memcpy(packet_.data() + 4, slot.authenticator.data(), slot.authenticator.size());
        TPacketWriter writer(packet_.data());
        writer.Attribute(kUserName, user.name.data(), std::min<size_t>(user.name.size(), 253));
        if (options_.method == TMethod::Pap) {
            WriteHiddenPassword(writer, slot.authenticator);
        } else {
            uint8_t* value = writer.Attribute(kChapPassword, 17);
            value[0] = id;
            const TDigest response = md5_.Begin().Add(&id, 1).Add(password_).Add(slot.authenticator.data(), 16).End();
            std::memcpy(value + 1, response.data(), response.size());
        }
        writer.Attribute(kNasIpAddress, &nasAddress_, 4);
        const uint32_t port = htonl(static_cast<uint32_t>(result_.sent));
        writer.Attribute(kNasPort, &port, 4);
        return writer.Finish();
    }

    // User-Password: the password zero-padded to whole 16-byte blocks, each
    // XORed with MD5(secret + the previous cipher block, or the authenticator).
    void WriteHiddenPassword(TPacketWriter& writer, const TDigest& authenticator) {
        const size_t length = std::min(password_.size(), kMaxPapPassword);
        const size_t padded = std::max<size_t>(16, (length + 15) / 16 * 16);
        uint8_t* hidden = writer.Attribute(kUserPassword, padded);
        std::memset(hidden, 0, padded);
        std::memcpy(hidden, password_.data(), length);
        const uint8_t* previous = authenticator.data();
        for (size_t block = 0; block < padded; block += 16) {
            const TDigest pad = md5_.Begin().Add(options_.secret).Add(previous, 16).End();
            for (size_t i = 0; i < 16; ++i) hidden[block + i] ^= pad[i];
            previous = hidden + block;
        }
    }

    void ReceiveWaiting() {
        ssize_t received = 0;
        while ((received = recv(socket_, reply_.data(), reply_.size(), MSG_DONTWAIT)) >= 0) {
            HandleReply(static_cast<size_t>(received));
        }
    }

    void HandleReply(size_t length) {
        const TClock::time_point now = TClock::now();
        TSlot& slot = slots_[reply_[1]];
        if (length < kHeaderSize || !slot.busy || !ReplyVerifies(length, slot.authenticator)) {
            ++result_.stray;
            return;
        }
        const uint8_t code = reply_[0];
        if (code == kAccessAccept) ++result_.accepts;
        else if (code == kAccessReject) ++result_.rejects;
        else if (code == kAccessChallenge) ++result_.challenges;
        else {
            ++result_.stray;
            return;
        }
        if ((code == kAccessAccept && slot.wrongPassword) || (code == kAccessReject && !slot.wrongPassword)) {
            ++result_.unexpected;
        }
        result_.latenciesUs.push_back(static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(now - slot.sentAt).count()));
        result_.replied.push_back({slot.user, code});
        slot.busy = false;
        --outstanding_;
        lastReply_ = now;
    }

    // The Response Authenticator: MD5(Code + ID + Length + request authenticator + attributes + secret).
    bool ReplyVerifies(size_t length, const TDigest& requestAuthenticator) {
        const size_t declared = (static_cast<size_t>(reply_[2]) << 8) | reply_[3];
        if (declared < kHeaderSize || declared > length) return false;
        const TDigest expected = md5_.Begin()
                                     .Add(reply_.data(), 4)
                                     .Add(requestAuthenticator.data(), 16)
                                     .Add(reply_.data() + kHeaderSize, declared - kHeaderSize)
                                     .Add(options_.secret)
                                     .End();
        return std::memcmp(expected.data(), reply_.data() + 4, 16) == 0;
    }

    // Every few milliseconds: requests past their time are lost and their identifiers free.
    void ExpireOld() {
        const TClock::time_point now = TClock::now();
        if (now - lastExpiry_ < std::chrono::milliseconds(kPollMs)) return;
        lastExpiry_ = now;
        const auto timeout = std::chrono::milliseconds(options_.timeoutMs);
        for (TSlot& slot : slots_) {
            if (slot.busy && now - slot.sentAt >= timeout) {
                slot.busy = false;
                --outstanding_;
                ++result_.lost;
            }
        }
    }

    const TLoadOptions& options_;
    const std::vector<TUser>& users_;
    TRandom random_;
    TRandom userOrder_;  // a stream of its own: the other choices stay those of the seed
    TMd5 md5_;
    int socket_ = -1;
    uint32_t nasAddress_ = 0;
    std::array<TSlot, 256> slots_{};
    uint8_t nextId_ = 0;
    int outstanding_ = 0;
    std::string password_;
    std::array<uint8_t, kMaxPacket> packet_{};
    std::array<uint8_t, kMaxPacket> reply_{};
    TClock::time_point start_;
    TClock::time_point lastReply_;
    TClock::time_point lastExpiry_;
    TLoadResult result_;
};

}  // namespace

uint32_t TLoadResult::LatencyPercentileUs(double share) const {
    if (latenciesUs.empty()) return 0;
    std::vector<uint32_t> sorted = latenciesUs;
    const size_t rank = std::min(sorted.size() - 1, static_cast<size_t>(share * static_cast<double>(sorted.size())));
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(rank), sorted.end());
    return sorted[rank];
}

std::vector<TUser> ReadUsers(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot read the user list " + path);
    std::vector<TUser> users;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        TUser user;
        if (!(fields >> user.name) || user.name[0] == '#') continue;
        fields >> user.password;
        users.push_back(std::move(user));
    }
    if (users.empty()) throw std::runtime_error("the user list " + path + " holds no user");
    return users;
}

TLoadResult RunLoad(const TLoadOptions& options, const std::vector<TUser>& users) {
    if (users.empty()) throw std::runtime_error("the load needs at least one user");
    TLoadRun run(options, users);
    return run.Run();
}

}  // namespace radload
