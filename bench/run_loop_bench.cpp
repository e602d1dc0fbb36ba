// What the run loop costs per sample: a 64-32-10 network (tanh hidden layer,
// sigmoid output) on a breadboard, run by its activation controller, against
// firing the same kernels directly. Both sides compute the same samples.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/families.h"
#include "platform/display_window.h"
#include "platform/messages.h"
#include "two_layer_network.h"

namespace {

using namespace velmora;

constexpr int kBatch = 4096;  // samples per Run(): one epoch of this many exemplars

struct Board {
    bool registered = (RegisterAllFamilies(), true);
    RecordingMessageSink sink;
    FakeClock clock;
    MessageReporter reporter{sink, clock};
    HeadlessWindowFactory windows;
    KWdoc doc{reporter, windows};
    bench::TwoLayerNetwork net{doc, kBatch, false};
};

void RunLoop(benchmark::State& state) {
    Board b;
    if (!b.net.ok) {
        state.SkipWithError("network not built");
        return;
    }
    for (auto _ : state)
        if (!b.net.control->Run()) state.SkipWithError("run refused");
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void DirectKernels(benchmark::State& state) {
    Board b;
    if (!b.net.ok) {
        state.SkipWithError("network not built");
        return;
    }
    NKernel& k = *b.net.input->kernel;
    for (auto _ : state)
        for (int i = 0; i < kBatch; ++i) k.fire();
    state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(RunLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectKernels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
