// The RADIUS load of the project's benchmark and whole-program tests: one UDP
// socket on the loopback address keeps a window of Access-Requests (PAP or
// CHAP) outstanding against a server, user after user from a list (or users
// drawn at random from it), a share of them with a wrong password, and
// measures each reply's latency.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace radload {

enum class TMethod { Pap, Chap };

struct TUser {
    std::string name;
    std::string password;
};

struct TLoadOptions {
    std::string serverAddress = "127.0.0.1";
    uint16_t serverPort = 1645;
    std::string secret;
    std::string nasAddress = "127.0.0.1";  // the NAS-IP-Address each request carries
    TMethod method = TMethod::Pap;
    int window = 1;               // requests outstanding at once, 1 to 255
    long requests = 10000;        // at most this many requests
    double seconds = 0;           // and no new request after this long (0: no bound)
    double wrongShare = 0;        // share of requests sent with a wrong password
    int timeoutMs = 2000;         // a request unanswered this long is lost
    uint64_t seed = 1;            // of the authenticators, the wrong-password choice and the user order
    bool randomUsers = false;     // each request to a user drawn at random, not request n to user n
};

// What became of one request that got a reply.
struct TReplied {
    int user;     // index in the user list
    uint8_t code; // 2 accept, 3 reject, 11 challenge
};

struct TLoadResult {
    long sent = 0;
    long accepts = 0;
    long rejects = 0;
    long challenges = 0;
    long lost = 0;        // no verified reply within the timeout
    long unexpected = 0;  // an accept for a wrong password or a reject for a right one
    long stray = 0;       // replies that matched no outstanding request or did not verify
    double elapsedSeconds = 0;
    std::vector<uint32_t> latenciesUs;  // one per reply, in arrival order
    std::vector<TReplied> replied;      // one per reply, in arrival order

    long Replies() const { return accepts + rejects + challenges; }
    double Rate() const { return elapsedSeconds > 0 ? static_cast<double>(Replies()) / elapsedSeconds : 0; }
    // The latency below which `share` (0 to 1) of the replies came; 0 without replies.
    uint32_t LatencyPercentileUs(double share) const;
};

// Reads "name password" lines (blank lines and lines starting with '#' are
// skipped). Raises std::runtime_error naming the file when it cannot be read
// or holds no user.
std::vector<TUser> ReadUsers(const std::string& path);

// Sends the load: request n goes to user n modulo the list's length, or to a
// user drawn at random from the list with `randomUsers`. Raises
// std::runtime_error when the socket cannot be opened.
TLoadResult RunLoad(const TLoadOptions& options, const std::vector<TUser>& users);

}  // namespace radload
