// What watching a run costs: the 64-32-10 network of two_layer_network.h run by
// its activation controller, headless, against the same run with a Data
// Storage and a MegaScope on its output while a stand-in for the desktop takes
// a snapshot and draws each scope's screen 60 times a second; forward only,
// and trained (with a second pair on the criterion's "Average Cost"). The
// ratio of each pair is what a user pays for open scope windows;
// probe_window_bench measures the same with the desktop's real windows.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "app/families.h"
#include "platform/device_context.h"
#include "platform/display_window.h"
#include "platform/messages.h"
#include "probes/scope_window.h"
#include "two_layer_network.h"

namespace {

using namespace velmora;

constexpr int kBatch = 4096;  // samples per Run(): one epoch of this many exemplars

struct Board {
    Board(bool supervised, bool watched) : net(doc, kBatch, supervised) {
        if (!net.ok || !watched) return;
        scopes.push_back(net.Watch(*net.output, "Activity", 1000));
        if (supervised) scopes.push_back(net.Watch(*net.criterion, "Average Cost", 1000));
    }
    bool registered = (RegisterAllFamilies(), true);
    RecordingMessageSink sink;
    FakeClock clock;
    MessageReporter reporter{sink, clock};
    HeadlessWindowFactory windows;
    KWdoc doc{reporter, windows};
    bench::TwoLayerNetwork net;
    std::vector<NMegaScope*> scopes;
};

void Headless(benchmark::State& state, bool supervised) {
    Board b(supervised, false);
    if (!b.net.ok) {
        state.SkipWithError("network not built");
        return;
    }
    for (auto _ : state)
        if (!b.net.control->Run()) state.SkipWithError("run refused");
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void WithScopeWindows(benchmark::State& state, bool supervised) {
    Board b(supervised, true);
    if (!b.net.ok) {
        state.SkipWithError("network not built");
        return;
    }
    // The desktop: a repaint from a snapshot whenever there is news, at most 60 a second.
    std::atomic<bool> stop{false};
    std::atomic<long> repaints{0};
    std::thread desktop([&] {
        NullDeviceContext dc;
        std::vector<std::uint64_t> shown(b.scopes.size(), 0);
        while (!stop) {
            for (std::size_t i = 0; i < b.scopes.size(); ++i)
                if (const std::uint64_t now = b.scopes[i]->Generation(); now != shown[i]) {
                    shown[i] = now;
                    b.scopes[i]->Content().Paint(dc, {300, 300});
                    ++repaints;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    });
    for (auto _ : state)
        if (!b.net.control->Run()) state.SkipWithError("run refused");
    stop = true;
    desktop.join();
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["repaints"] = static_cast<double>(repaints);
}

BENCHMARK_CAPTURE(Headless, forward, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WithScopeWindows, forward, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Headless, trained, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WithScopeWindows, trained, true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
