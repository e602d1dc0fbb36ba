// Writes the bundled breadboards through the core. examples/sine.bb: a Function
// Input (one sine period over 20 samples) feeding a 1-3-1 network with fixed
// weights under an Activation Controller that runs one epoch of 20 exemplars.
// examples/scope.bb: the same network run for ten epochs, with the input and
// the output gathered on a 2-PE axon whose Data Storage a MegaScope shows, the
// sine in black and the network's output in red.
// examples/clusters.bb: a File Input reading the four measurements of
// clusters.csv (beside it; its class columns are not selected) into a 4-3
// network with fixed weights, one epoch of its 150 rows.
// examples/xor.bb: a 2-2-1 tanh network that learns XOR on-line from
// square-wave function inputs, with the backpropagation plane built by its
// controller's "Add" and momentum learning.
// examples/iris.bb: a 4-4-3 classifier (tanh hidden layer, sigmoid outputs)
// that learns Fisher's Iris data from iris.csv (beside it): one File Input
// reads the four measurements into the input axon, normalised into -1 .. 1,
// another the three one-of-three class columns into the criterion's desired
// signal; a Backprop Controller with momentum trains on-line, a Bar Chart
// shows the outputs and a Hinton graph the hidden layer's weights.
// Usage: make_examples FOLDER
#include <cstdio>
#include <filesystem>

#include "app/families.h"
#include "breadboard/kwdoc.h"
#include "components/activation/axons.h"
#include "components/activation/synapses.h"
#include "components/learning/criteria.h"
#include "components/learning/gradient_search.h"
#include "control/back_control.h"
#include "control/ncontrol.h"
#include "framework/assembly.h"
#include "framework/connector.h"
#include "input/file_input.h"
#include "input/sources.h"
#include "kernels/random.h"
#include "platform/display_window.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "probes/megascope.h"
#include "probes/numeric_displays.h"

namespace velmora {
namespace {

struct SineNetwork {
    NStaticControl* control;
    NAxon* in;
    NTanhAxon* hidden;
    NLinearAxon* out;
    NFunction* function;
};

bool BuildSine(NObject& root, SineNetwork& net) {
    auto* control = PlaceAt<NStaticControl>(root, 100, 150);
    control->SetEpochs(1);
    control->SetExemplarsPerEpoch(20);
    auto* in = PlaceAt<NAxon>(root, 100, 300);
    auto* s1 = PlaceAt<NFullSynapse>(root, 200, 300);
    auto* hidden = PlaceAt<NTanhAxon>(root, 300, 300);
    auto* s2 = PlaceAt<NFullSynapse>(root, 400, 300);
    auto* out = PlaceAt<NLinearAxon>(root, 500, 300);
    if (!hidden->SetRows(3)) return false;
    if (!CableTo(*in, *s1) || !CableTo(*s1, *hidden) || !CableTo(*hidden, *s2) ||
        !CableTo(*s2, *out))
        return false;
    // Fixed weights, so that every run computes the same numbers.
    s1->kernel->setParameters(std::vector<float>{0.5f, -1.0f, 1.5f});
    hidden->kernel->setParameters(std::vector<float>{0.0f, 0.1f, -0.1f});
    s2->kernel->setParameters(std::vector<float>{1.0f, 0.5f, -0.25f});
    out->kernel->setParameters(std::vector<float>{0.2f});
    auto* function = new NFunction;
    function->OnCreate();
    in->AddChild(function);
    function->SelectAccessName("Activity");
    function->SetLength(20);
    if (function->channels != 1) return false;
    net = {control, in, hidden, out, function};
    return true;
}

struct Document {
    RecordingMessageSink sink;
    FakeClock clock;
    MessageReporter reporter{sink, clock};
    HeadlessWindowFactory windows;
    KWdoc doc{reporter, windows};
    Document() { doc.New(); }
    bool Write(const std::filesystem::path& path) {
        const std::vector<std::uint8_t> bytes = doc.SaveBytes();
        return WriteFileAtomically(path, bytes) == 0;
    }
};

bool Sine(const std::filesystem::path& path) {
    Document d;
    SineNetwork net;
    if (!BuildSine(*d.doc.GetRoot(), net)) return false;
    std::printf("controller %d, input %d, hidden %d, output %d, function input %d\n",
                net.control->magicNumber, net.in->magicNumber, net.hidden->magicNumber,
                net.out->magicNumber, net.function->magicNumber);
    return d.Write(path);
}

bool Scope(const std::filesystem::path& path) {
    Document d;
    NObject& root = *d.doc.GetRoot();
    SineNetwork net;
    if (!BuildSine(root, net)) return false;
    net.control->SetEpochs(10);
    // PE 0 takes the input, PE 1 the output: both on one scope.
    auto* fromIn = PlaceAt<NFullSynapse>(root, 300, 450);
    auto* fromOut = PlaceAt<NFullSynapse>(root, 500, 450);
    auto* both = PlaceAt<NAxon>(root, 400, 550);
    if (!both->SetRows(2)) return false;
    if (!CableTo(*net.in, *fromIn) || !CableTo(*fromIn, *both) || !CableTo(*net.out, *fromOut) ||
        !CableTo(*fromOut, *both))
        return false;
    fromIn->kernel->setParameters(std::vector<float>{1.0f, 0.0f});
    fromOut->kernel->setParameters(std::vector<float>{0.0f, 1.0f});
    auto* storage = new NDataStorage;
    storage->OnCreate();
    both->AddChild(storage);
    storage->SelectAccessName("Activity");
    if (storage->Buffer().ChannelCount() != 2) return false;
    storage->SetBufferLength(100);
    storage->SetMessageEvery(10);
    auto* scope = new NMegaScope;
    scope->OnCreate();
    storage->AddChild(scope);
    if (storage->attachedDisplay != scope) return false;
    // A quarter unit a division: the sine spans eight of the ten divisions.
    scope->SetChangeAll(true);
    scope->SetVerticalScale(0.25f);
    scope->SetChangeAll(false);
    scope->windowRect = {600, 120, 900, 420};
    std::printf("controller %d, both %d, data storage %d, megascope %d\n", net.control->magicNumber,
                both->magicNumber, storage->magicNumber, scope->magicNumber);
    return d.Write(path);
}

bool Clusters(const std::filesystem::path& path) {
    RecordingMessageSink sink;
    FakeClock clock;
    MessageReporter reporter{sink, clock};
    HeadlessWindowFactory windows;
    KWdoc doc{reporter, windows};
    doc.New();
    NObject& root = *doc.GetRoot();
    auto* control = PlaceAt<NStaticControl>(root, 100, 150);
    control->SetEpochs(1);
    control->SetExemplarsPerEpoch(150);
    auto* in = PlaceAt<NAxon>(root, 100, 300);
    auto* s1 = PlaceAt<NFullSynapse>(root, 250, 300);
    auto* out = PlaceAt<NSigmoidAxon>(root, 400, 300);
    if (!in->SetRows(4) || !out->SetRows(3)) return false;
    if (!CableTo(*in, *s1) || !CableTo(*s1, *out)) return false;
    s1->kernel->setParameters(std::vector<float>{0.4f, -0.3f, -0.2f, -0.5f, -0.1f, 0.3f, 0.1f, 0.2f,
                                                 -0.4f, 0.1f, 0.4f, 0.6f});
    out->kernel->setParameters(std::vector<float>{0.5f, -0.2f, -1.5f});
    auto* file = new NFile;
    file->OnCreate();
    in->AddChild(file);
    file->SelectAccessName("Activity");
    // Stored as it is given: relative, so found beside the breadboard wherever it is run from.
    NFileSource* csv = file->AddFile("clusters.csv", "clusters.csv");
    auto* columns = csv ? DynamicCast<NColumnTranslator>(csv->Translator()) : nullptr;
    if (file->channels != 4 || !columns) return false;
    for (std::size_t c = 4; c < 7; ++c) columns->SetSelected(c, false);
    std::printf("controller %d, input %d, output %d, file input %d\n", control->magicNumber,
                in->magicNumber, out->magicNumber, file->magicNumber);
    const std::vector<std::uint8_t> bytes = doc.SaveBytes();
    return WriteFileAtomically(path, bytes) == 0;
}

// Channel `channel` of the function input: a square wave of `period`
// samples between -amplitude and amplitude, shifted by `shift` degrees.
bool Square(NFunction& f, std::uint32_t channel, std::uint32_t period, float amplitude,
            std::int32_t shift) {
    f.SetCurrentChannel(channel);
    f.ApplySource(NSquareWaveFunction::classRecord);
    if (channel >= f.ChannelSources().size()) return false;
    auto* source = DynamicCast<NFunctionSource>(f.ChannelSources()[channel]);
    if (!source) return false;
    source->SetSamples(period);
    source->SetAmplitude(amplitude);
    source->SetOffset(0.0f);
    source->SetPhaseShift(shift);
    return true;
}

bool Xor(const std::filesystem::path& path) {
    RecordingMessageSink sink;
    FakeClock clock;
    MessageReporter reporter{sink, clock};
    HeadlessWindowFactory windows;
    KWdoc doc{reporter, windows};
    doc.New();
    NObject& root = *doc.GetRoot();
    // The weights drawn here are saved with the breadboard: every run starts from them.
    ProcessGenerator().Seed(1);
    auto* control = PlaceAt<NStaticControl>(root, 100, 100);
    control->SetEpochs(100);
    control->SetExemplarsPerEpoch(4);
    auto* backprop = PlaceAt<NBackStaticControl>(*control, 100, 100);
    auto* in = PlaceAt<NAxon>(root, 100, 300);
    auto* s1 = PlaceAt<NFullSynapse>(root, 200, 300);
    auto* hidden = PlaceAt<NTanhAxon>(root, 300, 300);
    auto* s2 = PlaceAt<NFullSynapse>(root, 400, 300);
    auto* out = PlaceAt<NTanhAxon>(root, 500, 300);
    auto* criterion = PlaceAt<NL2Criterion>(root, 600, 300);
    if (!in->SetRows(2) || !hidden->SetRows(2)) return false;
    if (!CableTo(*in, *s1) || !CableTo(*s1, *hidden) || !CableTo(*hidden, *s2) ||
        !CableTo(*s2, *out) || !CableTo(*out, *criterion))
        return false;
    // One cost report per epoch of four exemplars.
    criterion->SetSamplesPerReport(4);
    // x0: + - + -, x1: + + - -, and the desired x0 x1: + - - +, scaled to 0.9.
    auto* inputs = new NFunction;
    inputs->OnCreate();
    in->AddChild(inputs);
    inputs->SelectAccessName("Activity");
    inputs->SetLength(4);
    auto* desired = new NFunction;
    desired->OnCreate();
    criterion->AddChild(desired);
    desired->SelectAccessName("Desired Signal");
    desired->SetLength(4);
    if (inputs->channels != 2 || desired->channels != 1) return false;
    if (!Square(*inputs, 0, 2, 1.0f, 0) || !Square(*inputs, 1, 4, 1.0f, 0) ||
        !Square(*desired, 0, 4, 0.9f, 270))
        return false;
    backprop->SetGradientClass(&NMomentum::classRecord);
    if (backprop->AddPlane() != 6 + 4) return false;
    std::printf("controller %d, backprop controller %d, criterion %d\n", control->magicNumber,
                backprop->magicNumber, criterion->magicNumber);
    const std::vector<std::uint8_t> bytes = doc.SaveBytes();
    return WriteFileAtomically(path, bytes) == 0;
}

// A File Input on `on` at its access point `name`, reading iris.csv with only
// the columns first .. last selected.
NFile* IrisColumns(NEngine& on, const char* name, std::size_t first, std::size_t last) {
    auto* file = new NFile;
    file->OnCreate();
    on.AddChild(file);
    file->SelectAccessName(name);
    NFileSource* csv = file->AddFile("iris.csv", "iris.csv");
    auto* columns = csv ? DynamicCast<NColumnTranslator>(csv->Translator()) : nullptr;
    if (!columns) return nullptr;
    for (std::size_t c = 0; c < 7; ++c) columns->SetSelected(c, c >= first && c <= last);
    return file->channels == last - first + 1 ? file : nullptr;
}

bool Refused(const char* what) {
    std::fprintf(stderr, "iris.bb: %s\n", what);
    return false;
}

bool Iris(const std::filesystem::path& path) {
    Document d;
    NObject& root = *d.doc.GetRoot();
    ProcessGenerator().Seed(7);
    auto* control = PlaceAt<NStaticControl>(root, 100, 100);
    control->SetEpochs(100);
    control->SetExemplarsPerEpoch(150);
    auto* backprop = PlaceAt<NBackStaticControl>(*control, 100, 100);
    auto* in = PlaceAt<NAxon>(root, 100, 300);
    auto* s1 = PlaceAt<NFullSynapse>(root, 200, 300);
    auto* hidden = PlaceAt<NTanhAxon>(root, 300, 300);
    auto* s2 = PlaceAt<NFullSynapse>(root, 400, 300);
    auto* out = PlaceAt<NSigmoidAxon>(root, 500, 300);
    auto* criterion = PlaceAt<NL2Criterion>(root, 600, 300);
    // The criterion takes the outputs' size before it is cabled to them.
    if (!in->SetRows(4) || !hidden->SetRows(4) || !out->SetRows(3) || !criterion->SetRows(3))
        return Refused("a layer refused its size");
    if (!CableTo(*in, *s1) || !CableTo(*s1, *hidden) || !CableTo(*hidden, *s2) ||
        !CableTo(*s2, *out) || !CableTo(*out, *criterion))
        return Refused("a cable was refused");
    criterion->SetSamplesPerReport(150);
    NFile* measurements = IrisColumns(*in, "Activity", 0, 3);
    NFile* classes = IrisColumns(*criterion, "Desired Signal", 4, 6);
    if (!measurements || !classes) return Refused("iris.csv did not give its columns");
    measurements->normalize = true;
    measurements->lower = -1.0f;
    measurements->upper = 1.0f;
    backprop->SetGradientClass(&NMomentum::classRecord);
    if (backprop->AddPlane() == 0) return Refused("no backpropagation plane");
    auto* chart = PlaceAt<NBarChart>(*out, 500, 300);
    chart->SelectAccessName("Activity");
    chart->SetMinimum(0.0f);
    chart->windowRect = {700, 80, 1000, 260};
    auto* hinton = PlaceAt<NHinton>(*s1, 200, 300);
    hinton->SelectAccessName("Weights");
    hinton->windowRect = {700, 300, 1000, 560};
    if (chart->rows * chart->columns != 3 || hinton->rows * hinton->columns != 16)
        return Refused("a display did not take its access point");
    std::printf("controller %d, output %d, criterion %d, bar chart %d, hinton %d\n",
                control->magicNumber, out->magicNumber, criterion->magicNumber, chart->magicNumber,
                hinton->magicNumber);
    return d.Write(path);
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples FOLDER\n");
        return 2;
    }
    velmora::RegisterAllFamilies();
    const std::filesystem::path folder(argv[1]);
    return velmora::Sine(folder / "sine.bb") && velmora::Scope(folder / "scope.bb") &&
                   velmora::Clusters(folder / "clusters.bb") && velmora::Xor(folder / "xor.bb") &&
                   velmora::Iris(folder / "iris.bb")
               ? 0
               : 1;
}
