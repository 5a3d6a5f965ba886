// The table layer against raw SQLite prepared statements doing the same work,
// on tables of 1,000 and 1,000,000 rows: key seeks on the primary and on a
// secondary index, the 10 detail rows of a master row, and one log row
// inserted and posted. The fixtures are built once per run in a temporary
// folder; the summary at the end gives each layer/raw ratio and the cost at
// 1,000,000 rows against the cost at 1,000.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/db/DBTables.h"
#include "platform/db/TableDef.h"

namespace {

namespace fs = std::filesystem;

// Fill writes this many ROWS.DB rows for each owner, and both detail benchmarks fail their run if
// they read a different number.
constexpr int DetailRows = 10;

// Lets through the three result codes that mean success, since sqlite3_step answers SQLITE_ROW or
// SQLITE_DONE rather than SQLITE_OK. Anything else throws, with the connection's own message if
// there is a handle and the general text for the code if not.
void Check(int rc, sqlite3* handle) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
}

// Multiplies the id and reduces it by a prime modulus, so different ids below the modulus never
// share a name. Id 1 gives user2654435761 and id 2 gives user1013904211, which sorts before it.
// Padding to ten digits makes text order equal numeric order, and an id of 1,000,000 keeps the
// product far inside 64 bits.
std::string NameOf(int64_t id) {
    // Names whose order differs from the ids' order.
    char text[32];
    std::snprintf(text, sizeof text, "user%010lld", static_cast<long long>((id * 2654435761LL) % 4294967311LL));
    return text;
}

// A folder with USERS.DB (Id key, Name with NameIndex, Secret), ROWS.DB
// (Owner with OwnerIndex, Value; ten rows per user) and LOG.DB, a log keyed
// on RequestID.
struct Fixture {
    explicit Fixture(int64_t users) : Users(users) {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string. The
        // slash added to the result lets the rest of the code form a path as Folder + file.
        std::string pattern = (fs::temp_directory_path() / "dbbench-XXXXXX").string();
        Folder = std::string(mkdtemp(pattern.data())) + "/";
        db::CreateTableFile(Folder, {"USERS.DB",
                                     {{"Id", "INTEGER", true}, {"Name", "VARCHAR(32)"}, {"Secret", "VARCHAR(64)"}},
                                     {"Id"},
                                     {}});
        db::CreateTableFile(Folder, {"ROWS.DB", {{"Owner", "INTEGER"}, {"Value", "VARCHAR(64)"}}, {}, {}});
        db::CreateTableFile(Folder, {"LOG.DB",
                                     {{"Time", "TIMESTAMP", true},
                                      {"Port", "SMALLINT"},
                                      {"IPAddr", "VARCHAR(15)"},
                                      {"UserName", "VARCHAR(64)"},
                                      {"RequestID", "INTEGER", true}},
                                     {"RequestID"},
                                     {},
                                     db::durLog});
        // In all three statements ?1 is the user's number and ?2 the name, whatever order the
        // columns have. ROWS.DB gets ten equal rows per owner, 10,000,000 for the large fixture,
        // and the RequestIDs in LOG.DB run from 1 to Users.
        Fill("USERS.DB", "INSERT INTO USERS VALUES (?1, ?2, 'secret-of-' || ?2)", Users, 1);
        Fill("ROWS.DB", "INSERT INTO ROWS VALUES (?1, 'value-' || ?2)", Users, DetailRows);
        Fill("LOG.DB", "INSERT INTO LOG VALUES ('2027-01-01 10:00:00.000', 1645, '10.1.2.3', ?2, ?1)", Users, 1);
        // The secondary indexes are made after the rows are in, so each is built once from the
        // full table instead of being updated at every insert.
        Exec("USERS.DB", "CREATE INDEX NameIndex ON USERS (Name)");
        Exec("ROWS.DB", "CREATE INDEX OwnerIndex ON ROWS (Owner)");
        // The first RequestID that Fill has not used, 1001 for the small fixture. Both insert
        // benchmarks take their keys from this one counter, so repeated runs on the same LOG.DB
        // never reuse a key.
        NextRequest = Users + 1;
    }
    // Runs when the static map in FixtureOf is destroyed at program exit, after the benchmarks
    // have closed their tables and connections.
    ~Fixture() { fs::remove_all(Folder); }

    // Opens and closes its own connection for one statement, so no handle of the fixture is left
    // on the file when a benchmark later opens it.
    void Exec(const std::string& file, const std::string& sql) {
        sqlite3* handle = nullptr;
        Check(sqlite3_open((Folder + file).c_str(), &handle), handle);
        Check(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), handle);
        sqlite3_close(handle);
    }

    // Rows (i, name of i) for i in 1..count, `repeat` times each.
    void Fill(const std::string& file, const char* sql, int64_t count, int repeat) {
        sqlite3* handle = nullptr;
        Check(sqlite3_open((Folder + file).c_str(), &handle), handle);
        // One transaction for all rows avoids a commit per row. Going without syncs is acceptable
        // because the files are temporary and can be rebuilt.
        sqlite3_exec(handle, "PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* statement = nullptr;
        Check(sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr), handle);
        for (int64_t i = 1; i <= count; ++i) {
            std::string name = NameOf(i);
            for (int r = 0; r < repeat; ++r) {
                sqlite3_bind_int64(statement, 1, i);
                // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on
                // how long the local string lives.
                sqlite3_bind_text(statement, 2, name.c_str(), -1, SQLITE_TRANSIENT);
                Check(sqlite3_step(statement), handle);
                // A statement that has been stepped must be reset before its parameters can be
                // bound again.
                sqlite3_reset(statement);
            }
        }
        // The statement has to go first: sqlite3_close refuses to close a connection that still
        // has one.
        sqlite3_finalize(statement);
        Check(sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr), handle);
        sqlite3_close(handle);
    }

    int64_t Users;
    std::string Folder;
    int64_t NextRequest;
};

// Builds the fixture the first time a size is asked for and returns the same one afterwards. The
// library may call a benchmark function several times while it looks for an iteration count, and
// without the map each call would fill the tables again. A size that no selected benchmark uses is
// never built.
Fixture& FixtureOf(int64_t users) {
    static std::map<int64_t, std::unique_ptr<Fixture>> fixtures;
    auto& fixture = fixtures[users];
    if (!fixture) fixture = std::make_unique<Fixture>(users);
    return *fixture;
}

// Keys spread over the whole table, the same sequence for both sides.
struct Keys {
    explicit Keys(int64_t range) : Range(range) {}
    // A linear congruential step that relies on unsigned 64-bit wraparound. The shift keeps the
    // upper 31 bits, because the low bits of such a generator repeat with short periods. The
    // remainder plus one lies in 1..Range, the ids Fill wrote: with Range 1000 the first key is
    // 335.
    int64_t Next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int64_t>((state >> 33) % static_cast<uint64_t>(Range)) + 1;
    }
    int64_t Range;
    // A fixed start, so every new Keys object of the same range repeats the same sequence.
    uint64_t state = 42;
};

// A raw connection set up as the layer sets up its own.
struct Raw {
    Raw(const Fixture& fixture, const char* file, const char* sql) {
        // Opened without the create flag, so a missing file is an error here and not a new empty
        // database.
        Check(sqlite3_open_v2((fixture.Folder + file).c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr), handle);
        // Exclusive locking comes before the switch to WAL, which lets SQLite keep the WAL index
        // in its own memory instead of a shared file. The lock is held until the connection
        // closes, so two benchmarks must not have the same file open at once.
        sqlite3_exec(handle, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
        sqlite3_exec(handle, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(handle, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        sqlite3_exec(handle, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
        // The persistent flag tells SQLite that the statement will be kept and reused many times.
        Check(sqlite3_prepare_v3(handle, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr), handle);
    }
    ~Raw() {
        sqlite3_finalize(statement);
        sqlite3_close(handle);
    }
    sqlite3* handle = nullptr;
    sqlite3_stmt* statement = nullptr;
};

// Reads every column of the row, as the layer does.
void ReadRow(sqlite3_stmt* statement) {
    // Text is copied into a string and everything else is read as an integer. DoNotOptimize keeps
    // these reads from being removed as unused, which would make the raw side look cheaper than it
    // is.
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (sqlite3_column_type(statement, i) == SQLITE_TEXT)
            benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                                                 static_cast<size_t>(sqlite3_column_bytes(statement, i))));
        else benchmark::DoNotOptimize(sqlite3_column_int64(statement, i));
    }
}

// Folder, table name and index are all set before Open. An empty index name leaves the index
// unset; the pointer itself must not be null.
void OpenTable(db::TTable& table, const Fixture& fixture, const char* name, const char* index = "") {
    table.SetDatabaseName(fixture.Folder);
    table.SetTableName(name);
    if (*index) table.SetIndexName(index);
    table.Open();
}

void LayerPrimarySeek(benchmark::State& state) {
    Fixture& fixture = FixtureOf(state.range(0));
    db::TTable users(nullptr);
    OpenTable(users, fixture, "USERS.DB");
    Keys keys(fixture.Users);
    for (auto _ : state) {
        // The value assigned to Id between SetKey and GotoKey is the key to look for, not a change
        // to the row.
        users.SetKey();
        users.FieldByName("Id").SetAsInteger(static_cast<int32_t>(keys.Next()));
        // SkipWithError stops further iterations but not the current one, and marks the run as
        // failed, so the summary leaves it out.
        if (!users.GotoKey()) state.SkipWithError("key not found");
        benchmark::DoNotOptimize(users.FieldByName("Secret").AsString());
    }
    state.SetItemsProcessed(state.iterations());
}

void RawPrimarySeek(benchmark::State& state) {
    Fixture& fixture = FixtureOf(state.range(0));
    Raw raw(fixture, "USERS.DB", "SELECT rowid, Id, Name, Secret FROM USERS WHERE Id = ? LIMIT 1");
    Keys keys(fixture.Users);
    for (auto _ : state) {
        sqlite3_bind_int64(raw.statement, 1, keys.Next());
        if (sqlite3_step(raw.statement) != SQLITE_ROW) state.SkipWithError("key not found");
        // The row must be read before the reset, which ends the statement's hold on its column
        // values.
        ReadRow(raw.statement);
        sqlite3_reset(raw.statement);
    }
    state.SetItemsProcessed(state.iterations());
}

void LayerSecondarySeek(benchmark::State& state) {
    Fixture& fixture = FixtureOf(state.range(0));
    db::TTable users(nullptr);
    OpenTable(users, fixture, "USERS.DB", "NameIndex");
    Keys keys(fixture.Users);
    for (auto _ : state) {
        users.SetKey();
        // NameOf is computed inside the timed loop here and in the raw version, so both sides
        // carry its cost.
        users.FieldByName("Name").SetAsString(NameOf(keys.Next()));
        if (!users.GotoKey()) state.SkipWithError("key not found");
        benchmark::DoNotOptimize(users.FieldByName("Secret").AsString());
    }
    state.SetItemsProcessed(state.iterations());
}

void RawSecondarySeek(benchmark::State& state) {
    Fixture& fixture = FixtureOf(state.range(0));
    // Index entries for equal names are already in rowid order, so this ORDER BY can be met from
    // NameIndex without a sort.
    Raw raw(fixture, "USERS.DB",
            "SELECT rowid, Id, Name, Secret FROM USERS WHERE Name = ? ORDER BY Name, rowid LIMIT 1");
    Keys keys(fixture.Users);
    for (auto _ : state) {
        std::string name = NameOf(keys.Next());
        sqlite3_bind_text(raw.statement, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(raw.statement) != SQLITE_ROW) state.SkipWithError("key not found");
        ReadRow(raw.statement);
        sqlite3_reset(raw.statement);
    }
    state.SetItemsProcessed(state.iterations());
}

// A master seek, then the ten rows that its detail table shows.
void LayerDetailRange(benchmark::State& state) {
    Fixture& fixture = FixtureOf(state.range(0));
    db::TTable users(nullptr), rows(nullptr);
    db::TDataSource source(nullptr);
    OpenTable(users, fixture, "USERS.DB");
    // The source ties the two tables together: the Id of the current USERS row selects the ROWS
    // rows whose Owner matches. Moving the master in the loop is therefore all that is needed
    // before walking the detail rows.
    source.SetDataSet(&users);
    rows.SetDatabaseName(fixture.Folder);
    rows.SetTableName("ROWS.DB");
    rows.SetIndexFieldNames("Owner");
    rows.SetMasterSource(&source);
    rows.SetMasterFields("Id");
    rows.Open();
    Keys keys(fixture.Users);
    for (auto _ : state) {
        users.FindKey({keys.Next()});
        int seen = 0;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            benchmark::DoNotOptimize(rows.FieldByName("Value").AsString());
            ++seen;
        }
        // The count would show a detail table that did not follow its master or ran past the
        // owner's last row.
        if (seen != DetailRows) state.SkipWithError("wrong number of detail rows");
    }
    state.SetItemsProcessed(state.iterations());
}

void RawDetailRange(benchmark::State& state) {
    Fixture& fixture = FixtureOf(state.range(0));
    Raw master(fixture, "USERS.DB", "SELECT rowid, Id, Name, Secret FROM USERS WHERE Id = ? LIMIT 1");
    Raw detail(fixture, "ROWS.DB", "SELECT rowid, Owner, Value FROM ROWS WHERE Owner = ? ORDER BY Owner, rowid");
    Keys keys(fixture.Users);
    for (auto _ : state) {
        sqlite3_bind_int64(master.statement, 1, keys.Next());
        if (sqlite3_step(master.statement) != SQLITE_ROW) state.SkipWithError("key not found");
        ReadRow(master.statement);
        // Column 1 is Id, as column 0 is the rowid. It has to be taken before the master statement
        // is reset on the next line.
        sqlite3_bind_int64(detail.statement, 1, sqlite3_column_int64(master.statement, 1));
        sqlite3_reset(master.statement);
        int seen = 0;
        while (sqlite3_step(detail.statement) == SQLITE_ROW) {
            ReadRow(detail.statement);
            ++seen;
        }
        sqlite3_reset(detail.statement);
        if (seen != DetailRows) state.SkipWithError("wrong number of detail rows");
    }
    state.SetItemsProcessed(state.iterations());
}

void LayerInsertPost(benchmark::State& state) {
    Fixture& fixture = FixtureOf(state.range(0));
    db::TTable log(nullptr);
    OpenTable(log, fixture, "LOG.DB");
    rtl::TDateTime now = rtl::EncodeDate(2027, 1, 2) + rtl::EncodeTime(10, 0, 0, 0);
    for (auto _ : state) {
        log.Insert();
        log.FieldByName("Time").SetAsDateTime(now);
        log.FieldByName("Port").SetAsInteger(1645);
        log.FieldByName("IPAddr").SetAsString("10.1.2.3");
        log.FieldByName("UserName").SetAsString("someone");
        // The inserted rows stay in LOG.DB, so the table grows during the run; the seek benchmarks
        // do not read that file.
        log.FieldByName("RequestID").SetAsInteger(static_cast<int32_t>(fixture.NextRequest++));
        log.Post();
    }
    state.SetItemsProcessed(state.iterations());
}

void RawInsertPost(benchmark::State& state) {
    Fixture& fixture = FixtureOf(state.range(0));
    Raw raw(fixture, "LOG.DB", "INSERT INTO LOG (Time, Port, IPAddr, UserName, RequestID) VALUES (?, ?, ?, ?, ?)");
    rtl::TDateTime now = rtl::EncodeDate(2027, 1, 2) + rtl::EncodeTime(10, 0, 0, 0);
    for (auto _ : state) {
        // No transaction is opened around the loop, so every insert commits by itself. The time is
        // formatted in each iteration and counts towards the raw cost. Its text is local and must
        // be copied, while the literals below outlive the statement and can be bound as static.
        std::string time = rtl::DateTimeToIso(now);
        sqlite3_bind_text(raw.statement, 1, time.data(), static_cast<int>(time.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(raw.statement, 2, 1645);
        sqlite3_bind_text(raw.statement, 3, "10.1.2.3", -1, SQLITE_STATIC);
        sqlite3_bind_text(raw.statement, 4, "someone", -1, SQLITE_STATIC);
        sqlite3_bind_int64(raw.statement, 5, fixture.NextRequest++);
        if (sqlite3_step(raw.statement) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(raw.handle));
        sqlite3_reset(raw.statement);
    }
    state.SetItemsProcessed(state.iterations());
}

// The minimum time becomes part of each benchmark's name as /min_time:0.500. The summary in main
// looks results up by that name, so a change here must be made there too.
#define DB_BENCH(name) BENCHMARK(name)->Arg(1000)->Arg(1000000)->MinTime(0.5)
DB_BENCH(LayerPrimarySeek);
DB_BENCH(RawPrimarySeek);
DB_BENCH(LayerSecondarySeek);
DB_BENCH(RawSecondarySeek);
DB_BENCH(LayerDetailRange);
DB_BENCH(RawDetailRange);
DB_BENCH(LayerInsertPost);
DB_BENCH(RawInsertPost);

// Keeps each run's time per operation for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Prints the usual console lines first, then stores the time per iteration under the run's
    // full name. Failed runs are left out. No benchmark here sets a unit, so the values are in
    // nanoseconds, as the summary's headings say.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-16s %12s %12s %12s %12s %14s\n", "operation", "rows", "layer ns", "raw ns", "layer/raw",
                "1M vs 1k cost");
    for (const char* operation : {"PrimarySeek", "SecondarySeek", "DetailRange", "InsertPost"}) {
        for (const char* rows : {"1000", "1000000"}) {
            // Gives names such as LayerPrimarySeek/1000/min_time:0.500.
            std::string suffix = std::string(operation) + "/" + rows + "/min_time:0.500";
            auto layer = reporter.times.find("Layer" + suffix);
            auto raw = reporter.times.find("Raw" + suffix);
            // A pair is printed only if both sides ran without error, so a command-line filter
            // simply shortens the table.
            if (layer == reporter.times.end() || raw == reporter.times.end()) continue;
            std::string scale = "";
            // Only the 1,000,000-row line shows this growth factor: 3000 ns against 2000 ns at
            // 1,000 rows becomes 1.500x.
            auto small = reporter.times.find("Layer" + std::string(operation) + "/1000/min_time:0.500");
            if (std::string(rows) == "1000000" && small != reporter.times.end())
                scale = std::to_string(layer->second / small->second).substr(0, 5) + "x";
            // The ratio compares times and the percentage compares rates: 3000 ns for the layer
            // and 2000 ns raw print as 1.50x and 67%.
            std::printf("%-16s %12s %12.0f %12.0f %11.2fx %14s  (the layer's rate is %.0f%% of raw)\n",
                        operation, rows, layer->second, raw->second, layer->second / raw->second, scale.c_str(),
                        100.0 * raw->second / layer->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
