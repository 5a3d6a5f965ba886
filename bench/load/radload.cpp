// radload: a RADIUS load generator for the loopback address. It sends
// Access-Requests to a server with a window of them outstanding and prints
// the replies per second, the latency percentiles and the requests lost; the
// last line, starting "RESULT", holds the same figures as key=value pairs for
// scripts.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench/load/LoadClient.h"

namespace {

const char* const kUsage =
    "usage: radload --secret S --users FILE [options]\n"
    "  --server ADDR:PORT   the server (127.0.0.1:1645)\n"
    "  --method pap|chap    how the password travels (pap)\n"
    "  --window N           requests outstanding at once, 1 to 255 (1)\n"
    "  --requests N         how many requests at most (10000)\n"
    "  --seconds S          no new request after S seconds (no bound)\n"
    "  --wrong SHARE        share of requests with a wrong password, 0 to 1 (0)\n"
    "  --timeout-ms N       a request unanswered this long is lost (2000)\n"
    "  --nas-address ADDR   the NAS-IP-Address of the requests (127.0.0.1)\n"
    "  --order sequence|random  request n to user n, or users drawn at random (sequence)\n"
    "  --seed N             of the authenticators, the wrong-password choice and the order (1)\n"
    "  --replied FILE       writes \"user code\" for each reply, in arrival order\n"
    "FILE of --users holds one \"name password\" a line.\n";

struct TArguments {
    radload::TLoadOptions load;
    std::string usersFile;
    std::string repliedFile;
};

long NumberOf(const std::string& option, const std::string& text, long low, long high) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high) {
        throw std::invalid_argument(option + " takes a whole number from " + std::to_string(low) + " to " +
                                    std::to_string(high));
    }
    return value;
}

double ShareOf(const std::string& option, const std::string& text, double high) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || value < 0 || value > high) {
        throw std::invalid_argument(option + " takes a number from 0 to " + std::to_string(high));
    }
    return value;
}

void SetServer(radload::TLoadOptions& load, const std::string& text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) throw std::invalid_argument("--server takes ADDR:PORT");
    load.serverAddress = text.substr(0, colon);
    load.serverPort = static_cast<uint16_t>(NumberOf("--server", text.substr(colon + 1), 1, 65535));
}

TArguments ParseArguments(int argc, char** argv) {
    TArguments arguments;
    radload::TLoadOptions& load = arguments.load;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) throw std::invalid_argument(option + " needs a value");
        const std::string value = argv[++i];
        if (option == "--server") SetServer(load, value);
        else if (option == "--secret") load.secret = value;
        else if (option == "--users") arguments.usersFile = value;
        else if (option == "--method" && (value == "pap" || value == "chap"))
            load.method = value == "pap" ? radload::TMethod::Pap : radload::TMethod::Chap;
        else if (option == "--window") load.window = static_cast<int>(NumberOf(option, value, 1, 255));
        else if (option == "--requests") load.requests = NumberOf(option, value, 1, 1000000000);
        else if (option == "--seconds") load.seconds = ShareOf(option, value, 86400);
        else if (option == "--wrong") load.wrongShare = ShareOf(option, value, 1);
        else if (option == "--timeout-ms") load.timeoutMs = static_cast<int>(NumberOf(option, value, 1, 600000));
        else if (option == "--order" && (value == "sequence" || value == "random"))
            load.randomUsers = value == "random";
        else if (option == "--nas-address") load.nasAddress = value;
        else if (option == "--seed") load.seed = static_cast<uint64_t>(NumberOf(option, value, 0, 1L << 62));
        else if (option == "--replied") arguments.repliedFile = value;
        else throw std::invalid_argument("unknown option or value: " + option + " " + value);
    }
    if (load.secret.empty() || arguments.usersFile.empty()) throw std::invalid_argument("--secret and --users are needed");
    return arguments;
}

void WriteReplied(const std::string& path, const radload::TLoadResult& result,
                  const std::vector<radload::TUser>& users) {
    std::ofstream file(path);
    for (const radload::TReplied& reply : result.replied) {
        file << users[static_cast<size_t>(reply.user)].name << ' ' << static_cast<int>(reply.code) << '\n';
    }
    if (!file) throw std::runtime_error("cannot write " + path);
}

void PrintResult(const TArguments& arguments, const radload::TLoadResult& result) {
    const radload::TLoadOptions& load = arguments.load;
    const uint32_t p50 = result.LatencyPercentileUs(0.50);
    const uint32_t p99 = result.LatencyPercentileUs(0.99);
    std::printf("radload: %ld requests to %s:%u, %s, window %d, %.0f%% wrong passwords\n", result.sent,
                load.serverAddress.c_str(), load.serverPort, load.method == radload::TMethod::Pap ? "PAP" : "CHAP",
                load.window, load.wrongShare * 100);
    std::printf("replies %ld (accepts %ld, rejects %ld, challenges %ld), lost %ld, unexpected %ld, stray %ld\n",
                result.Replies(), result.accepts, result.rejects, result.challenges, result.lost,
                result.unexpected, result.stray);
    std::printf("%.0f requests/s over %.3f s; latency p50 %u us, p99 %u us\n", result.Rate(),
                result.elapsedSeconds, p50, p99);
    std::printf("RESULT sent=%ld replies=%ld accepts=%ld rejects=%ld lost=%ld unexpected=%ld stray=%ld "
                "seconds=%.6f rate=%.1f p50_us=%u p99_us=%u\n",
                result.sent, result.Replies(), result.accepts, result.rejects, result.lost, result.unexpected,
                result.stray, result.elapsedSeconds, result.Rate(), p50, p99);
}

}  // namespace

int main(int argc, char** argv) {
    TArguments arguments;
    try {
        arguments = ParseArguments(argc, argv);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "radload: %s\n%s", error.what(), kUsage);
        return 2;
    }
    try {
        const std::vector<radload::TUser> users = radload::ReadUsers(arguments.usersFile);
        const radload::TLoadResult result = radload::RunLoad(arguments.load, users);
        if (!arguments.repliedFile.empty()) WriteReplied(arguments.repliedFile, result, users);
        PrintResult(arguments, result);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "radload: %s\n", error.what());
        return 1;
    }
    return 0;
}
