// What the run loop costs per sample: a 64-32-10 network (tanh hidden layer,
// sigmoid output) on a breadboard, run by its activation controller, against
// firing the same kernels directly. Both sides compute the same samples.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/families.h"
#include "breadboard/kwdoc.h"
#include "components/activation/axons.h"
#include "components/activation/synapses.h"
#include "control/ncontrol.h"
#include "framework/assembly.h"
#include "framework/connector.h"
#include "platform/display_window.h"
#include "platform/messages.h"

namespace {

using namespace velmora;

constexpr int kBatch = 4096;  // samples per Run(): one epoch of this many exemplars

struct Board {
    Board() {
        RegisterAllFamilies();
        doc.New();
        NObject& root = *doc.GetRoot();
        control = PlaceAt<NStaticControl>(root, 100, 100);
        control->SetExemplarsPerEpoch(kBatch);
        input = PlaceAt<NAxon>(root, 100, 300);
        auto* s1 = PlaceAt<NFullSynapse>(root, 200, 300);
        auto* hidden = PlaceAt<NTanhAxon>(root, 300, 300);
        auto* s2 = PlaceAt<NFullSynapse>(root, 400, 300);
        auto* out = PlaceAt<NSigmoidAxon>(root, 500, 300);
        ok = input->SetRows(64) && hidden->SetRows(32) && out->SetRows(10) &&
             CableTo(*input, *s1) && CableTo(*s1, *hidden) && CableTo(*hidden, *s2) &&
             CableTo(*s2, *out);
    }
    RecordingMessageSink sink;
    FakeClock clock;
    MessageReporter reporter{sink, clock};
    HeadlessWindowFactory windows;
    KWdoc doc{reporter, windows};
    NStaticControl* control = nullptr;
    NAxon* input = nullptr;
    bool ok = false;
};

void RunLoop(benchmark::State& state) {
    Board b;
    if (!b.ok) {
        state.SkipWithError("network not built");
        return;
    }
    for (auto _ : state)
        if (!b.control->Run()) state.SkipWithError("run refused");
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void DirectKernels(benchmark::State& state) {
    Board b;
    if (!b.ok) {
        state.SkipWithError("network not built");
        return;
    }
    NKernel& k = *b.input->kernel;
    for (auto _ : state)
        for (int i = 0; i < kBatch; ++i) k.fire();
    state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(RunLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectKernels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
