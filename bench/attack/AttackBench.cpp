// The engine under an attack: 100,000 datagrams from unknown sources or with
// wrong passwords, handed over as fast as the engine takes them, with local
// logging and attack counting on (threshold 1000, period 1 minute, the clock
// moving 10 ms per datagram, so the run spans about 17 periods). Reports the
// rate, the resident memory before, halfway and after, and the most events
// ALLATKLG.DB held right after an evaluation (one period is 6,000 datagrams);
// an accepted-login case gives the rate to set them against.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/testing/EngineRig.h"
#include "engine/testing/TacacsPacket.h"
#include "platform/rtl/DateTime.h"

using radtest::Bytes;
using radtest::TEngineRig;
using radtest::TRequestBuilder;

namespace {

constexpr int kDatagrams = 100000;
constexpr const char* kSecret = "bench-secret";
constexpr uint16_t kPeriodMinutes = 1;
constexpr int kClockStepMs = 10;

long ResidentKilobytes() {
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::unique_ptr<TEngineRig> MakeRig() {
    rtl::SetNow(rtl::EncodeDate(2027, 1, 1) + rtl::EncodeTime(12, 0, 0, 0));
    auto rig = std::make_unique<TEngineRig>();
    rig->AddNAS("127.0.0.1", kSecret);
    rig->AddUser("alice");
    rig->AddUserAtt("alice", 2, "0", "secret", true);
    rig->Processor->LocalLogging = true;
    rig->Processor->AttackThreshold = 1000;
    rig->Processor->AttackCheckTime = kPeriodMinutes;
    return rig;
}

// An unknown source for datagram i: addresses in 127.16.0.0/12 (none is a
// NAS), so every datagram is its own new source for a while.
std::string UnknownSource(int i) {
    return "127." + std::to_string(16 + (i >> 16) % 16) + "." + std::to_string((i >> 8) & 0xFF) + "." +
           std::to_string(i & 0xFF);
}

Bytes TacacsLogin(uint16_t nonce, const std::string& password) {
    tacacs::Request request;
    request.nonce = nonce;
    request.user = "alice";
    request.password = password;
    return tacacs::BuildRequest(request);
}

// Runs `send(i)` for kDatagrams datagrams and reports the counters.
// `expectedReplies` says how many of the datagrams are to be answered.
void RunAttack(benchmark::State& state, const std::function<void(TEngineRig&, int)>& send,
               int expectedReplies, bool countAttacks = true) {
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = MakeRig();
        if (!countAttacks) rig->Processor->AttackThreshold = 0;
        const long residentBefore = ResidentKilobytes();
        long residentHalfway = 0;
        int mostEventsKept = 0;
        int evaluations = 0;
        state.ResumeTiming();
        for (int i = 0; i < kDatagrams; ++i) {
            rtl::AdvanceClock(kClockStepMs);
            const rtl::TDateTime lastCheck = rig->Processor->LastAttackCheck;
            send(*rig, i);
            if (rig->Processor->LastAttackCheck != lastCheck) {
                state.PauseTiming();
                ++evaluations;
                mostEventsKept = std::max(mostEventsKept, rig->RowCount(*rig->AllAttackTable));
                state.ResumeTiming();
            }
            if (i == kDatagrams / 2) residentHalfway = ResidentKilobytes();
        }
        state.PauseTiming();
        if (static_cast<int>(rig->Replies.size()) != expectedReplies)
            state.SkipWithError("a datagram was not answered or dropped as it should be");
        state.counters["replies"] = static_cast<double>(rig->Replies.size());
        state.counters["rss_before_kB"] = static_cast<double>(residentBefore);
        state.counters["rss_halfway_kB"] = static_cast<double>(residentHalfway);
        state.counters["rss_after_kB"] = static_cast<double>(ResidentKilobytes());
        state.counters["evaluations"] = evaluations;
        state.counters["most_events_kept"] = mostEventsKept;
        state.counters["events_one_period"] = kPeriodMinutes * 60000.0 / kClockStepMs;
        rig.reset();
        rtl::UseSystemClock();
        state.ResumeTiming();
    }
    state.counters["requests_per_s"] =
        benchmark::Counter(static_cast<double>(kDatagrams) * state.iterations(), benchmark::Counter::kIsRate);
}

// RADIUS from unknown sources: every one is dropped silently (1004).
void BM_RadiusUnknownSources(benchmark::State& state) {
    RunAttack(state, [](TEngineRig& rig, int i) {
        TRequestBuilder request(1, static_cast<uint8_t>(i));
        request.AddText(1, "alice").AddUserPassword("guess", kSecret);
        rig.Send(request.Build(), UnknownSource(i), 1812);
    }, 0);
}

// XTACACS from unknown sources: dropped silently before the user is looked up.
void BM_TacacsUnknownSources(benchmark::State& state) {
    const Bytes datagram = TacacsLogin(1, "guess");
    RunAttack(state, [&](TEngineRig& rig, int i) { rig.SendTacacs(datagram, UnknownSource(i), 49); }, 0);
}

// RADIUS from the known NAS with wrong passwords: every one is rejected (1001).
void BM_RadiusWrongPasswords(benchmark::State& state) {
    RunAttack(state, [](TEngineRig& rig, int i) {
        TRequestBuilder request(1, static_cast<uint8_t>(i));
        request.AddText(1, "alice").AddUserPassword("guess" + std::to_string(i), kSecret);
        rig.Send(request.Build(), "127.0.0.1", static_cast<uint16_t>(20000 + i % 1000));
    }, kDatagrams);
}

// XTACACS from the known NAS with wrong passwords: every one is rejected (1001).
void BM_TacacsWrongPasswords(benchmark::State& state) {
    RunAttack(state, [](TEngineRig& rig, int i) {
        rig.SendTacacs(TacacsLogin(static_cast<uint16_t>(i), "guess"), "127.0.0.1",
                   static_cast<uint16_t>(20000 + i % 1000));
    }, kDatagrams);
}

// The same without attack counting: what the counting costs per rejection.
void BM_TacacsWrongPasswordsUncounted(benchmark::State& state) {
    RunAttack(state, [](TEngineRig& rig, int i) {
        rig.SendTacacs(TacacsLogin(static_cast<uint16_t>(i), "guess"), "127.0.0.1",
                   static_cast<uint16_t>(20000 + i % 1000));
    }, kDatagrams, false);
}

// The rate to set the rejections against: accepted XTACACS logins.
void BM_TacacsAccepts(benchmark::State& state) {
    RunAttack(state, [](TEngineRig& rig, int i) {
        rig.SendTacacs(TacacsLogin(static_cast<uint16_t>(i), "secret"), "127.0.0.1", 20000);
    }, kDatagrams);
}

}  // namespace

BENCHMARK(BM_RadiusUnknownSources)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TacacsUnknownSources)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RadiusWrongPasswords)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TacacsWrongPasswords)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TacacsWrongPasswordsUncounted)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TacacsAccepts)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
