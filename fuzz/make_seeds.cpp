// Writes the archive fuzzer's own seeds through the core: breadboards that
// hold every class the program has (every axon kind, every synapse, a delayed
// and an arbitrary synapse, cables with bend points, stacked access
// components, a controller, an arrow, a data storage with a MegaScope and a
// second scope on its selection). Usage: make_fuzz_seeds FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/families.h"
#include "breadboard/file_io.h"
#include "breadboard/kwdoc.h"
#include "components/activation/axons.h"
#include "components/activation/synapses.h"
#include "control/ncontrol.h"
#include "framework/access.h"
#include "framework/connector.h"
#include "input/sources.h"
#include "platform/display_window.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "probes/megascope.h"

namespace velmora {
namespace {

template <class T>
T* Place(NObject& on, std::int32_t x, std::int32_t y) {
    auto* made = new T;
    made->OnCreate();
    on.AddChild(made);
    made->MoveBy(x - made->rect.left, y - made->rect.top);
    return made;
}

// Plugs from's free output into to's free input; with bends, the cable runs
// through that many bend points on the breadboard.
bool Cable(NLatticeEngine& from, NLatticeEngine& to, int bends = 0) {
    NMaleConnector* male = nullptr;
    for (NConnector* c : from.outputConnectors)
        if (!c->mate && !male) male = DynamicCast<NMaleConnector>(c);
    NConnector* female = nullptr;
    for (NConnector* c : to.inputConnectors)
        if (!c->mate && !female) female = c;
    if (!male || !female) return false;
    male->GetDraggable(false);  // takes it off its owner: the owner makes a new one
    male->MoveToRoot();
    for (int i = 0; i < bends; ++i) {
        male->MoveBy(40, 30 * (i % 2 ? -1 : 1));
        male->GetDraggable(true);  // leaves a bend point behind
    }
    female->AddChild(male);
    return male->mate == female;
}

template <class T = NAccess>
T* StackAccess(NEngine& on, const std::string& name) {
    auto* access = new T;
    access->OnCreate();
    on.AddChild(access);
    access->SelectAccessName(name);
    return access;
}

struct Headless {
    RecordingMessageSink sink;
    FakeClock clock;
    MessageReporter reporter{sink, clock};
    HeadlessWindowFactory windows;
    KWdoc doc{reporter, windows};
};

bool Write(const std::filesystem::path& path, KWdoc& doc) {
    const std::vector<std::uint8_t> bytes = doc.SaveBytes();
    if (WriteFileAtomically(path, bytes) != 0) return false;
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
    return true;
}

// Every axon kind in a chain, joined by every kind of synapse.
bool EveryClass(const std::filesystem::path& path) {
    Headless h;
    h.doc.New();
    NObject& root = *h.doc.GetRoot();
    NAxon* axons[] = {
        Place<NAxon>(root, 100, 100),           Place<NBiasAxon>(root, 200, 100),
        Place<NThresholdAxon>(root, 300, 100),  Place<NLinearAxon>(root, 400, 100),
        Place<NTanhAxon>(root, 500, 100),       Place<NLinearTanhAxon>(root, 600, 100),
        Place<NSigmoidAxon>(root, 100, 300),    Place<NLinearSigmoidAxon>(root, 200, 300),
        Place<NSoftMaxAxon>(root, 300, 300),    Place<NGaussianAxon>(root, 400, 300),
        Place<NWinnerTakeAllAxon>(root, 500, 300),
    };
    for (std::size_t i = 0; i < std::size(axons); ++i) axons[i]->SetRows(2 + i % 3);
    int bends = 0;
    for (std::size_t i = 0; i + 1 < std::size(axons); ++i) {
        NSynapse* s = nullptr;
        const std::int32_t x = axons[i]->rect.left + 50, y = axons[i]->rect.top + 80;
        switch (i % 3) {
            case 0: s = Place<NFullSynapse>(root, x, y); break;
            case 1: s = Place<NArbitrarySynapse>(root, x, y); break;
            default: s = Place<NSynapse>(root, x, y); break;
        }
        if (!Cable(*axons[i], *s, bends++ % 3) || !Cable(*s, *axons[i + 1], 1)) return false;
        if (auto* a = DynamicCast<NArbitrarySynapse>(s)) {
            a->SetPattern(NArbitrarySynapse::kRandom);
            a->SetConnectionsPerPe(2);
        }
    }
    // A delayed synapse feeding back from the last axon to the first.
    auto* back = Place<NFullSynapse>(root, 700, 400);
    back->SetDelay(2);
    if (!Cable(*axons[std::size(axons) - 1], *back, 2) || !Cable(*back, *axons[0], 1)) return false;

    // Access components: one on each published variable of the first axon,
    // a stacked one above the first.
    NAccess* activity = StackAccess(*axons[0], "Activity");
    StackAccess(*activity, NAccess::kStackedAccess);
    StackAccess(*axons[1], "Weights");
    StackAccess(*axons[2], "Pre-Activity");
    Place<NStaticControl>(root, 100, 500);
    auto* dynamic = Place<NDynamicControl>(root, 100, 600);
    dynamic->SetSamplesPerExemplar(3);
    dynamic->SetFixedPoint(true);
    StackAccess(*dynamic, "Epoch");
    // Input streams whose channels hold every kind of source, one shared by two channels.
    auto* function = StackAccess<NFunction>(*axons[5], "Activity");
    function->SetRangeMode(false);
    const ClassRecord* waves[] = {&NSquareWaveFunction::classRecord, &NTriangleWaveFunction::classRecord,
                                  &NSawToothFunction::classRecord};
    for (std::uint32_t i = 0; i < std::size(waves); ++i) {
        function->SetCurrentChannel(i + 1);
        function->ApplySource(*waves[i]);
    }
    function->SetChannelSource(0, function->ChannelSources()[1]);
    ++function->ChannelSources()[1]->refCount;
    auto* impulses = StackAccess<NFunction>(*axons[6], "Activity");
    impulses->SetCurrentChannel(1);
    impulses->SetRangeMode(false);
    impulses->ApplySource(NImpulse2Function::classRecord);
    impulses->SetCurrentChannel(0);
    impulses->ApplySource(NImpulseFunction::classRecord);
    auto* noise = StackAccess<NNoise>(*axons[7], "Activity");
    noise->SetRangeMode(false);
    noise->SetCurrentChannel(1);
    noise->ApplySource(NGaussianNoise::classRecord);
    noise->accumulate = true;
    Place<ArrowObject>(*axons[3], 0, 0);
    // A data storage with a MegaScope on it, and a second scope on the first's selection.
    auto* storage = StackAccess<NDataStorage>(*axons[4], "Activity");
    storage->SetBufferLength(30);
    storage->SetMessageEvery(7);
    auto* scope = StackAccess<NMegaScope>(*storage, NDataStorage::kBufferedActivity);
    scope->SetSweepPosition(0.5f);
    scope->SetSelection(4, 20);
    StackAccess<NMegaScope>(*scope, NMegaScope::kSelection);
    scope->SelectionChanged(4, 20);
    return Write(path, h.doc);
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
        return 2;
    }
    velmora::RegisterAllFamilies();
    const std::filesystem::path folder(argv[1]);
    return velmora::EveryClass(folder / "every_class.bb") ? 0 : 1;
}
