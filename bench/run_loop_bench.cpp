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
#include "framework/connector.h"
#include "platform/display_window.h"
#include "platform/messages.h"

namespace {

using namespace velmora;

constexpr int kBatch = 4096;  // samples per Run(): one epoch of this many exemplars

template <class T>
T* Place(NObject& on, std::int32_t x, std::int32_t y) {
    auto* made = new T;
    made->OnCreate();
    made->MoveBy(x - made->rect.left, y - made->rect.top);
    on.AddChild(made);
    return made;
}

bool Cable(NLatticeEngine& from, NLatticeEngine& to) {
    NMaleConnector* male = nullptr;
    for (NConnector* c : from.outputConnectors)
        if (!c->mate && !male) male = DynamicCast<NMaleConnector>(c);
    NConnector* female = nullptr;
    for (NConnector* c : to.inputConnectors)
        if (!c->mate && !female) female = c;
    if (!male || !female) return false;
    male->GetDraggable(false);
    male->MoveToRoot();
    female->AddChild(male);
    return male->mate == female;
}

struct Board {
    Board() {
        RegisterAllFamilies();
        doc.New();
        NObject& root = *doc.GetRoot();
        control = Place<NStaticControl>(root, 100, 100);
        control->SetExemplarsPerEpoch(kBatch);
        input = Place<NAxon>(root, 100, 300);
        auto* s1 = Place<NFullSynapse>(root, 200, 300);
        auto* hidden = Place<NTanhAxon>(root, 300, 300);
        auto* s2 = Place<NFullSynapse>(root, 400, 300);
        auto* out = Place<NSigmoidAxon>(root, 500, 300);
        ok = input->SetRows(64) && hidden->SetRows(32) && out->SetRows(10) && Cable(*input, *s1) &&
             Cable(*s1, *hidden) && Cable(*hidden, *s2) && Cable(*s2, *out);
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
