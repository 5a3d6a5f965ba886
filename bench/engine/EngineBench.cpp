// Accepts per second through ProcessRadiusPacket with local logging on, for
// 1,000 and 1,000,000 users, REQLOG.DB holding 0 and 1,000,000 rows, with and
// without a server password, PAP and CHAP; rejects of wrong passwords; and the cost of the road's pieces
// (parse, tables, ciphers, log rows) on the largest folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/LogRows.h"
#include "engine/UserAtts.h"
#include "engine/testing/EngineRig.h"
#include "install/DbTree.h"

using radtest::Bytes;
using radtest::TEngineRig;
using radtest::TRequestBuilder;

namespace {

// Registered for both NAS addresses and used to hide the passwords in the requests; the two uses
// must agree or correct passwords would be refused.
constexpr const char* kSecret = "bench-secret";
constexpr const char* kServerPassword = "bench-pw";
// An even size, so a given request keeps the same NAS address each time SendNext goes round the
// pool.
constexpr int kRequestPool = 4096;

// The tables and the requests both take their names and passwords from these two functions, which
// is what makes the logins match.
std::string UserName(int i) { return "user" + std::to_string(i); }
std::string Password(int i) { return "password-" + std::to_string(i); }

void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied and then freed before the throw.
        std::string text = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(sql + ": " + text);
    }
}

// Fills a table file in one transaction, straight through SQLite: building
// the large folders row by row through the tables would take minutes.
template <class Bind>
void BulkInsert(const std::string& file, const std::string& sql, int rows, Bind bind) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    Exec(db, "BEGIN");
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    // The bind callback gets row numbers from 0 and must set every parameter of the statement.
    // With zero rows an empty transaction is committed, which is how the folders with an empty
    // REQLOG.DB are made.
    for (int i = 0; i < rows; ++i) {
        bind(statement, i);
        if (sqlite3_step(statement) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

void BindText(sqlite3_stmt* statement, int position, const std::string& text) {
    // The callers pass temporary strings, so SQLite has to take its own copy. Positions count from
    // 1.
    sqlite3_bind_text(statement, position, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Paths of the folders built so far, kept apart from the rigs so that main can delete them once
// the rigs are gone.
std::vector<std::string>& BenchFolders() {
    static std::vector<std::string> folders;
    return folders;
}

std::map<std::tuple<int, int, bool, bool>, struct TFolder>& Folders();

struct TFolder {
    // Null until the folder has been built, which is how Folder tells a new map entry from a
    // finished one.
    std::unique_ptr<TEngineRig> rig;
    int users = 0;
};

std::map<std::tuple<int, int, bool, bool>, TFolder>& Folders() {
    static std::map<std::tuple<int, int, bool, bool>, TFolder> folders;
    return folders;
}

// One folder per (users, request rows, server password, CHAP), built once per run.
TFolder& Folder(int users, int requestRows, bool serverPassword, bool chap) {
    // Looking up a missing key adds an empty entry, which is filled below. References into a
    // std::map stay valid when other entries are added, so callers may keep theirs.
    TFolder& folder = Folders()[{users, requestRows, serverPassword, chap}];
    if (folder.rig) return folder;
    std::string pattern = (std::filesystem::temp_directory_path() / "engine-bench-XXXXXX").string();
    const std::string programFolder = mkdtemp(pattern.data());
    install::MakeDbTree(programFolder);
    // User-Password or CHAP-Password: standard attributes are keyed by their number.
    const int passwordID = chap ? 3 : 2;
    // An empty key means that the passwords are stored as plain text; otherwise each is enciphered
    // with the server password that the processor is given below.
    const std::string key = serverPassword ? kServerPassword : "";
    BulkInsert(programFolder + "/db/LOGONAME.DB", "INSERT INTO LOGONAME (LOGONNAME) VALUES (?)", users,
               [](sqlite3_stmt* s, int i) { BindText(s, 1, UserName(i)); });
    BulkInsert(programFolder + "/db/ATTUSEDB.DB",
               "INSERT INTO ATTUSEDB (LOGONNAME, ATTID, ATTValue, ATTRequired) VALUES (?, ?, ?, 1)", users,
               [&](sqlite3_stmt* s, int i) {
                   BindText(s, 1, UserName(i));
                   sqlite3_bind_int(s, 2, passwordID);
                   BindText(s, 3, key.empty() ? Password(i) : radtest::EncipherSecret(Password(i), key));
               });
    // The rows get RequestIDs 1 to requestRows. Their user names follow the row number and not the
    // number of users, so with 1,000 users and 1,000,000 rows most of them name nobody in
    // LOGONAME.DB.
    BulkInsert(programFolder + "/db/REQLOG.DB",
               "INSERT INTO REQLOG (Time, Port, IPAddr, UserName, RequestID) VALUES "
               "('2026-12-31 12:00:00.000', 1645, '127.0.0.1', ?, ?)",
               requestRows, [](sqlite3_stmt* s, int i) {
                   BindText(s, 1, UserName(i));
                   sqlite3_bind_int(s, 2, i + 1);
               });
    // The rig is made only after the bulk inserts have committed and closed their connections, so
    // it starts on complete tables.
    folder.rig = std::make_unique<TEngineRig>(programFolder);
    BenchFolders().push_back(programFolder);
    TEngineRig& rig = *folder.rig;
    rig.AddNAS("127.0.0.1", kSecret);
    rig.AddNAS("127.0.0.2", kSecret);
    rig.Processor->ServerPassword = serverPassword ? kServerPassword : "";
    // Sets the processor's number to the last RequestID filled in above.
    rig.Processor->RequestID = requestRows;
    rig.Processor->Debugging = false;
    // Replies are discarded by default; the benchmarks that count them put in their own handlers.
    rig.Processor->OnSendAccept = [](const uint8_t*, int16_t) {};
    rig.Processor->OnSendReject = [](const uint8_t*, int16_t) {};
    folder.users = users;
    return folder;
}

// Builds the whole pool before any timing starts, so making requests and hiding passwords is not
// measured.
std::vector<Bytes> Requests(int users, bool chap, bool wrongPassword = false) {
    std::vector<Bytes> requests;
    for (int n = 0; n < kRequestPool; ++n) {
        // Spreads the requests over the users in 64-bit arithmetic: with 1,000 users, requests 0,
        // 1 and 2 go to users 0, 761 and 522. The multiplier shares no factor with 1,000,000, so
        // in the large folders all 4,096 requests name different users.
        const int user = static_cast<int>((static_cast<uint64_t>(n) * 2654435761u) % static_cast<uint64_t>(users));
        TRequestBuilder request(1, static_cast<uint8_t>(n));
        request.AddText(1, UserName(user)).AddText(4, "127.0.0.1").AddInteger(5, static_cast<uint32_t>(n));
        // The user exists even when the password is wrong, so such a request fails at the password
        // and not at the user lookup.
        const std::string password = wrongPassword ? Password(user) + "-wrong" : Password(user);
        if (chap) {
            request.AddChapPassword(static_cast<uint8_t>(n), password, {});
        } else {
            request.AddUserPassword(password, kSecret);
        }
        requests.push_back(request.Build());
    }
    return requests;
}

// Hands the processor the next request of the pool.
void SendNext(TEngineRig& rig, const std::vector<Bytes>& requests, size_t& next) {
    const Bytes& request = requests[next % requests.size()];
    // Two NAS in turn, so that no request is taken for a copy of the one before.
    rig.Processor->SetRecvIPAddress(radtest::HostOrderAddress(next % 2 ? "127.0.0.2" : "127.0.0.1"));
    // The counter is never wrapped; the remainder picks the request and the parity picks the NAS.
    ++next;
    rig.Processor->RecvPort = 1645;
    rig.Processor->AttDefList = rig.Dictionary.get();
    // The length is passed as a 16-bit signed number, which is wide enough for RADIUS, whose
    // packets are at most 4096 bytes.
    rig.Processor->ProcessRadiusPacket(request.data(), static_cast<int16_t>(request.size()));
}

void BM_Accepts(benchmark::State& state) {
    const int users = static_cast<int>(state.range(0));
    const int requestRows = static_cast<int>(state.range(1));
    const bool serverPassword = state.range(2) != 0;
    const bool chap = state.range(3) != 0;
    TFolder& folder = Folder(users, requestRows, serverPassword, chap);
    TEngineRig& rig = *folder.rig;
    const std::vector<Bytes> requests = Requests(users, chap);
    int accepted = 0;
    // Carried across runs of the benchmark, so that no run starts with a copy
    // of the request the last one ended with.
    static size_t next = 0;
    // Counts this run alone, while next goes on across runs; the check after the loop needs the
    // count of this run.
    size_t n = 0;
    std::string refusal;
    rig.Processor->OnSendAccept = [&](const uint8_t*, int16_t) { ++accepted; };
    rig.Processor->OnSendReject = [&](const uint8_t* buffer, int16_t length) {
        // Attribute 18 is Reply-Message, kept so that a failed run can say why the engine refused.
        refusal = radtest::FindText(Bytes(buffer, buffer + length), 18);
    };
    for (auto _ : state) {
        SendNext(rig, requests, next);
        ++n;
    }
    // Requires one accept for each request sent, so a request that got no answer at all fails the
    // run as well.
    if (accepted != static_cast<int>(n)) state.SkipWithError(("a request was refused: " + refusal).c_str());
    state.SetItemsProcessed(static_cast<int64_t>(n));
}

// Wrong passwords: the reject, its error row and the failure count.
void BM_Rejects(benchmark::State& state) {
    const int users = static_cast<int>(state.range(0));
    const bool chap = state.range(1) != 0;
    // The same folder that BM_Accepts uses for these settings, so its log tables may already hold
    // rows from those runs.
    TEngineRig& rig = *Folder(users, 0, false, chap).rig;
    const std::vector<Bytes> requests = Requests(users, chap, true);
    int rejected = 0;
    static size_t next = 0;
    size_t n = 0;
    rig.Processor->OnSendReject = [&](const uint8_t*, int16_t) { ++rejected; };
    for (auto _ : state) {
        SendNext(rig, requests, next);
        ++n;
    }
    // The counting handler refers to a local variable, but the rig lives on in Folders, so the
    // handler is replaced before the function returns.
    rig.Processor->OnSendReject = [](const uint8_t*, int16_t) {};
    if (rejected != static_cast<int>(n)) state.SkipWithError("a wrong password was not rejected");
    state.SetItemsProcessed(static_cast<int64_t>(n));
}

// The pieces, on the largest folder without a server password.
TEngineRig& LargestRig() { return *Folder(1000000, 1000000, false, false).rig; }

void BM_Parse(benchmark::State& state) {
    TEngineRig& rig = LargestRig();
    const std::vector<Bytes> requests = Requests(1000000, false);
    rig.Processor->AttDefList = rig.Dictionary.get();
    size_t n = 0;
    for (auto _ : state) {
        const Bytes& request = requests[n++ % requests.size()];
        // Skips the 20-byte RADIUS header (code, identifier, length and authenticator), so that
        // parsing starts at the first attribute.
        rig.Processor->ParseAttributes(std::span<const uint8_t>(request).subspan(20), "0");
        // Emptied each time, or the list would grow with every iteration and later ones would
        // measure a longer list.
        rig.Processor->RequestAtts.Empty();
    }
    state.SetItemsProcessed(static_cast<int64_t>(n));
}

void BM_Tables(benchmark::State& state) {
    // NAS lookup, user lookup and the user's rows.
    TEngineRig& rig = LargestRig();
    radtest::TProcessorUnderTest& p = *rig.Processor;
    p.AttDefList = rig.Dictionary.get();
    size_t n = 0;
    for (auto _ : state) {
        p.SetRecvIPAddress(radtest::HostOrderAddress("127.0.0.1"));
        p.LookupNAS();
        // The same spreading as in Requests, but over all 1,000,000 users instead of a pool of
        // 4,096: the first three are 0, 435761 and 871522.
        const int user = static_cast<int>((n++ * 2654435761u) % 1000000u);
        if (!p.FindUser(UserName(user))) state.SkipWithError("user not found");
        engine::BuildRequestAttLists(p.CheckAtts, &p.ReplyAtts, *p.AttributesDB, p.GroupList, p.AttDefList);
        p.CheckAtts.Empty();
        p.ReplyAtts.Empty();
    }
    state.SetItemsProcessed(static_cast<int64_t>(n));
}

void BM_Ciphers(benchmark::State& state) {
    // Un-hiding a User-Password, signing a reply, and deciphering a stored password.
    TEngineRig& rig = LargestRig();
    radtest::TProcessorUnderTest& p = *rig.Processor;
    const bool serverPassword = state.range(0) != 0;
    // The stored password below is enciphered with the same server password, so the two must be
    // switched together.
    p.ServerPassword = serverPassword ? kServerPassword : "";
    engine::TAttValueItem stored;
    const std::string storedText = serverPassword ? radtest::EncipherSecret("password-1", kServerPassword) : "password-1";
    engine::SetItemText(stored, storedText.data(), storedText.size());
    engine::TAuthenticator pad;
    engine::TReplyBuffer buffer{};
    engine::TReplyWriter reply(buffer);
    engine::TTextBuffer clear;
    for (auto _ : state) {
        p.PasswordHash(pad, p.RequestAuthenticator);
        p.DecryptStoredPassword(stored, clear);
        p.BuildAccessReject("", reply);
        benchmark::DoNotOptimize(pad);
    }
    // The rig is shared with other benchmarks, whose folder holds plain passwords, so the server
    // password must not stay set.
    p.ServerPassword.clear();
    state.SetItemsProcessed(state.iterations());
}

void BM_LogRows(benchmark::State& state) {
    // The request row and the accept row of one accepted request.
    TEngineRig& rig = LargestRig();
    // Far above the 1,000,000 RequestIDs the folder was filled with. The request row and the
    // accept row of an iteration carry the same number.
    int32_t id = 2000000000;
    for (auto _ : state) {
        ++id;
        engine::LogRequest(*rig.RequestTable, 1645, radtest::HostOrderAddress("127.0.0.1"), "user1", id);
        engine::LogReply(*rig.AcceptTable, id, "Access Accept");
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// The arguments are read by position as state.range(0) to state.range(3), so their order must
// match BM_Accepts. Each of the ten combinations has its own folder, and all of them stay on disk
// until main ends.
BENCHMARK(BM_Accepts)
    ->ArgNames({"users", "reqlog", "serverpw", "chap"})
    ->Args({1000, 0, 0, 0})
    ->Args({1000, 0, 1, 0})
    ->Args({1000000, 0, 0, 0})
    ->Args({1000, 1000000, 0, 0})
    ->Args({1000000, 1000000, 0, 0})
    ->Args({1000000, 1000000, 1, 0})
    ->Args({1000, 0, 0, 1})
    ->Args({1000, 0, 1, 1})
    ->Args({1000000, 1000000, 0, 1})
    ->Args({1000000, 1000000, 1, 1})
    ->MinTime(1.0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rejects)
    ->ArgNames({"users", "chap"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->MinTime(1.0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tables)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ciphers)->ArgName("serverpw")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogRows)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Destroying the rigs first releases their tables before the files beneath them are deleted.
    Folders().clear();
    for (const std::string& folder : BenchFolders()) std::filesystem::remove_all(folder);
    return 0;
}
