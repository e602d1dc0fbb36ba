// What watching a run costs: a 64-32-10 network (tanh hidden layer, sigmoid
// output) run by its activation controller, headless, against the same run
// with a Data Storage and a MegaScope on its output while a stand-in for the
// desktop takes a snapshot and draws the scope's screen 60 times a second.
// The ratio of the two is what a user pays for an open scope window.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/families.h"
#include "breadboard/kwdoc.h"
#include "components/activation/axons.h"
#include "components/activation/synapses.h"
#include "control/ncontrol.h"
#include "framework/assembly.h"
#include "framework/connector.h"
#include "platform/device_context.h"
#include "platform/display_window.h"
#include "platform/messages.h"
#include "probes/megascope.h"
#include "probes/scope_window.h"

namespace {

using namespace velmora;

constexpr int kBatch = 4096;  // samples per Run(): one epoch of this many exemplars

struct Board {
    explicit Board(bool watched) {
        RegisterAllFamilies();
        doc.New();
        NObject& root = *doc.GetRoot();
        control = PlaceAt<NStaticControl>(root, 100, 100);
        control->SetExemplarsPerEpoch(kBatch);
        auto* input = PlaceAt<NAxon>(root, 100, 300);
        auto* s1 = PlaceAt<NFullSynapse>(root, 200, 300);
        auto* hidden = PlaceAt<NTanhAxon>(root, 300, 300);
        auto* s2 = PlaceAt<NFullSynapse>(root, 400, 300);
        auto* out = PlaceAt<NSigmoidAxon>(root, 500, 300);
        ok = input->SetRows(64) && hidden->SetRows(32) && out->SetRows(10) &&
             CableTo(*input, *s1) && CableTo(*s1, *hidden) && CableTo(*hidden, *s2) &&
             CableTo(*s2, *out);
        if (!watched || !ok) return;
        storage = PlaceAt<NDataStorage>(*out, 500, 300);
        storage->SelectAccessName("Activity");
        storage->SetBufferLength(1000);
        scope = PlaceAt<NMegaScope>(*storage, 500, 300);
        scope->ShowWindow(nullptr);
        ok = storage->accessName == "Activity" && storage->Buffer().ChannelCount() == 10 &&
             storage->attachedDisplay == scope;
    }
    RecordingMessageSink sink;
    FakeClock clock;
    MessageReporter reporter{sink, clock};
    HeadlessWindowFactory windows;
    KWdoc doc{reporter, windows};
    NStaticControl* control = nullptr;
    NDataStorage* storage = nullptr;
    NMegaScope* scope = nullptr;
    bool ok = false;
};

void Headless(benchmark::State& state) {
    Board b(false);
    if (!b.ok) {
        state.SkipWithError("network not built");
        return;
    }
    for (auto _ : state)
        if (!b.control->Run()) state.SkipWithError("run refused");
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void WithScopeWindow(benchmark::State& state) {
    Board b(true);
    if (!b.ok) {
        state.SkipWithError("network not built");
        return;
    }
    // The desktop: a repaint from a snapshot whenever there is news, at most 60 a second.
    std::atomic<bool> stop{false};
    std::atomic<long> repaints{0};
    std::thread desktop([&] {
        NullDeviceContext dc;
        std::uint64_t shown = 0;
        while (!stop) {
            if (const std::uint64_t now = b.scope->Generation(); now != shown) {
                shown = now;
                b.scope->Content().Paint(dc, {300, 300});
                ++repaints;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    });
    for (auto _ : state)
        if (!b.control->Run()) state.SkipWithError("run refused");
    stop = true;
    desktop.join();
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["repaints"] = static_cast<double>(repaints);
}

BENCHMARK(Headless)->Unit(benchmark::kMillisecond);
BENCHMARK(WithScopeWindow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
