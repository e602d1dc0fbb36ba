// Writes the archive fuzzer's own seeds through the core: breadboards that
// hold every class the program has (every axon kind, every synapse, a delayed
// and an arbitrary synapse, cables with bend points, stacked access
// components, a controller, input streams of every source kind, a File Input
// with two blocks and a file of every translator, an arrow, a data storage with
// a MegaScope and a second scope on its selection, every numeric display).
// Usage: make_fuzz_seeds FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/families.h"
#include "breadboard/file_io.h"
#include "breadboard/kwdoc.h"
#include "components/activation/axons.h"
#include "components/activation/synapses.h"
#include "components/learning/back_components.h"
#include "components/learning/criteria.h"
#include "components/learning/gradient_search.h"
#include "control/back_control.h"
#include "control/ncontrol.h"
#include "framework/access.h"
#include "framework/assembly.h"
#include "framework/connector.h"
#include "input/file_input.h"
#include "input/sources.h"
#include "platform/display_window.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "probes/megascope.h"
#include "probes/numeric_displays.h"

namespace velmora {
namespace {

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
        PlaceAt<NAxon>(root, 100, 100),
        PlaceAt<NBiasAxon>(root, 200, 100),
        PlaceAt<NThresholdAxon>(root, 300, 100),
        PlaceAt<NLinearAxon>(root, 400, 100),
        PlaceAt<NTanhAxon>(root, 500, 100),
        PlaceAt<NLinearTanhAxon>(root, 600, 100),
        PlaceAt<NSigmoidAxon>(root, 100, 300),
        PlaceAt<NLinearSigmoidAxon>(root, 200, 300),
        PlaceAt<NSoftMaxAxon>(root, 300, 300),
        PlaceAt<NGaussianAxon>(root, 400, 300),
        PlaceAt<NWinnerTakeAllAxon>(root, 500, 300),
    };
    for (std::size_t i = 0; i < std::size(axons); ++i) axons[i]->SetRows(2 + i % 3);
    int bends = 0;
    for (std::size_t i = 0; i + 1 < std::size(axons); ++i) {
        NSynapse* s = nullptr;
        const std::int32_t x = axons[i]->rect.left + 50, y = axons[i]->rect.top + 80;
        switch (i % 3) {
            case 0:
                s = PlaceAt<NFullSynapse>(root, x, y);
                break;
            case 1:
                s = PlaceAt<NArbitrarySynapse>(root, x, y);
                break;
            default:
                s = PlaceAt<NSynapse>(root, x, y);
                break;
        }
        if (!CableTo(*axons[i], *s, bends++ % 3) || !CableTo(*s, *axons[i + 1], 1)) return false;
        if (auto* a = DynamicCast<NArbitrarySynapse>(s)) {
            a->SetPattern(NArbitrarySynapse::kRandom);
            a->SetConnectionsPerPe(2);
        }
    }
    // A delayed synapse feeding back from the last axon to the first.
    auto* back = PlaceAt<NFullSynapse>(root, 700, 400);
    back->SetDelay(2);
    if (!CableTo(*axons[std::size(axons) - 1], *back, 2) || !CableTo(*back, *axons[0], 1))
        return false;

    // Access components: one on each published variable of the first axon,
    // a stacked one above the first.
    NAccess* activity = StackAccess(*axons[0], "Activity");
    StackAccess(*activity, NAccess::kStackedAccess);
    StackAccess(*axons[1], "Weights");
    StackAccess(*axons[2], "Pre-Activity");
    auto* control = PlaceAt<NStaticControl>(root, 100, 500);
    auto* dynamic = PlaceAt<NDynamicControl>(root, 100, 600);
    dynamic->SetSamplesPerExemplar(3);
    dynamic->SetFixedPoint(true);
    StackAccess(*dynamic, "Epoch");
    // Learning: a criterion of each kind on the last axon, the controllers,
    // and the whole backpropagation plane with every rule in turn.
    const ClassRecord* criteria[] = {&NL1Criterion::classRecord, &NL2Criterion::classRecord,
                                     &NLpCriterion::classRecord, &NLinfinityCriterion::classRecord};
    for (std::size_t i = 0; i < std::size(criteria); ++i) {
        auto* c = static_cast<NCriterion*>(static_cast<NObject*>(criteria[i]->create().release()));
        c->OnCreate();
        c->MoveBy(static_cast<std::int32_t>(100 * i) + 100 - c->rect.left, 800 - c->rect.top);
        root.AddChild(c);
        c->SetRows(axons[std::size(axons) - 1]->PeCount());
        if (!CableTo(*axons[std::size(axons) - 1], *c, 0)) return false;
        c->SetSamplesPerReport(static_cast<std::int32_t>(i) + 1);
    }
    auto* backprop = PlaceAt<NBackStaticControl>(*control, 100, 500);
    backprop->SetExemplarsPerUpdate(2);
    auto* crossValidation = PlaceAt<NStaticTestSetControl>(*backprop, 100, 500);
    crossValidation->SetTestExemplars(2);
    crossValidation->SetEpochsPerTest(3);
    auto* dynamicBackprop = PlaceAt<NBackDynamicControl>(*dynamic, 100, 600);
    dynamicBackprop->SetBackpropSamples(2);
    auto* fast = new NFastBackFullSynapse;
    fast->OnCreate();
    back->AddChild(fast);
    const ClassRecord* rules[] = {&NStep::classRecord, &NMomentum::classRecord,
                                  &NQuickprop::classRecord, &NDeltaBarDelta::classRecord};
    std::size_t next = 0;
    backprop->AddPlane([&](NObject&) -> NObject* {
        auto* rule = static_cast<NObject*>(rules[next++ % std::size(rules)]->create().release());
        rule->OnCreate();
        return rule;
    });
    // Input streams whose channels hold every kind of source, one shared by two channels.
    auto* function = StackAccess<NFunction>(*axons[5], "Activity");
    function->SetRangeMode(false);
    const ClassRecord* waves[] = {&NSquareWaveFunction::classRecord,
                                  &NTriangleWaveFunction::classRecord,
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
    // A File Input of two blocks, with files of every translator (none of them
    // exists, so a fuzzed breadboard reads nothing from the disk).
    auto* file = StackAccess<NFile>(*axons[8], "Activity");
    if (file->channels != 4 || !file->SetBlockEnd(1, true)) return false;
    file->GoToBlock(0);
    for (const char* name : {"a.txt", "b.col"}) file->AddFile(name, name);
    file->GoToBlock(1);
    for (const char* name : {"c.csv", "d.npy", "e.bmp", "f.bin", "g.unknown"})
        file->AddFile(name, name);
    const auto blocks = file->Blocks();
    auto* columns = static_cast<NFileSource*>(blocks[0].source->Files()[1])->Translator();
    if (auto* c = DynamicCast<NColumnTranslator>(columns)) c->SetSelected(1, false);
    columns->segment = true;
    columns->offset = 2;
    columns->duration = 5;
    PlaceAt<ArrowObject>(*axons[3], 0, 0);
    // A data storage with a MegaScope on it, and a second scope on the first's selection.
    auto* storage = StackAccess<NDataStorage>(*axons[4], "Activity");
    storage->SetBufferLength(30);
    storage->SetMessageEvery(7);
    auto* scope = StackAccess<NMegaScope>(*storage, NDataStorage::kBufferedActivity);
    scope->SetSweepPosition(0.5f);
    scope->SetSelection(4, 20);
    StackAccess<NMegaScope>(*scope, NMegaScope::kSelection);
    scope->SelectionChanged(4, 20);
    // The numeric displays, one with its labels filled and renamed, and a
    // viewer stacked on a bar chart.
    auto* viewer = StackAccess<NMatrixViewer>(*axons[5], "Activity");
    viewer->SetLabelEditing(true);
    viewer->SetActiveLabel(1);
    viewer->SetActiveLabelText("second");
    auto* chart = StackAccess<NBarChart>(*axons[6], "Activity");
    chart->SetLabelEditing(true);
    chart->SetMaximum(2.0f);
    chart->SetDisplayEvery(3);
    StackAccess<NMatrixViewer>(*chart, NAccess::kStackedAccess);
    StackAccess<NHinton>(*axons[7], "Weights")->SetShowLabels(false);
    StackAccess<NMatrixEditor>(*axons[8], "Weights")->SetFontSize(11);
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
