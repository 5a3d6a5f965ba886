// The log window's cost of one more line: a memo already holding 10, 10,000
// (and 100,000) lines, shown in a form, takes a line at the end (as a status
// line) and a block of 20 lines in one update (as the processor's lines of a
// datagram). What grows with the lines is the text widget's own tree of
// blocks, not a reload. Run on the offscreen platform unless a display is named.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace {

constexpr size_t kRoomyCapacity = 64 * 1024 * 1024;
const std::string kLine = "Calling Winsock function \"recvfrom\" 0123456789ABCDEF";

struct TLogWindow {
    explicit TLogWindow(int lines) {
        form.SetBounds(0, 0, 600, 400);
        memo = new vcl::TMemo(&form);
        memo->SetParent(&form);
        memo->SetAlign(vcl::alClient);
        memo->SetReadOnly(true);
        memo->SetCapacity(kRoomyCapacity);
        form.Show();
        for (int i = 0; i < lines; ++i) memo->Lines().Add(kLine);
    }
    // Keeps the memo at its size: the lines added last go once it holds twice as many.
    void Trim(int lines) {
        if (memo->Lines().Count() < 2 * lines) return;
        memo->Lines().BeginUpdate();
        while (memo->Lines().Count() > lines) memo->Lines().Delete(memo->Lines().Count() - 1);
        memo->Lines().EndUpdate();
    }
    vcl::TForm form{nullptr};
    vcl::TMemo* memo = nullptr;
};

void AddOneLine(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    TLogWindow window(lines);
    for (auto _ : state) {
        window.memo->Lines().Add(kLine);
        state.PauseTiming();
        window.Trim(lines);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}

void AddBlockOfTwenty(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    TLogWindow window(lines);
    for (auto _ : state) {
        window.memo->Lines().BeginUpdate();
        for (int i = 0; i < 20; ++i) window.memo->Lines().Add(kLine);
        window.memo->Lines().EndUpdate();
        state.PauseTiming();
        window.Trim(lines);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 20);
}

BENCHMARK(AddOneLine)->Arg(10)->Arg(10000)->Arg(100000);
BENCHMARK(AddBlockOfTwenty)->Arg(10)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::Application();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
