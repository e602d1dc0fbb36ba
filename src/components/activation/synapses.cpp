#include "components/activation/synapses.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "components/activation/axons.h"
#include "framework/component_description.h"
#include "framework/connector.h"
#include "kernels/random.h"
#include "platform/host.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NSynapse, NSoma, 0);
VELMORA_IMPLEMENT_CLASS(NFullSynapse, NSynapse, 0);
VELMORA_IMPLEMENT_CLASS(NArbitrarySynapse, NSynapse, 0);

// ---------------------------------------------------------------- NSynapse

void NSynapse::Serialize(Archive& ar) {
    NSoma::Serialize(ar);
    ar.Transfer(delay);
    if (ar.IsLoading() && (delay < 0 || delay > kMaxDelay)) ar.Fail("delay out of range");
}

std::unique_ptr<NKernel> NSynapse::CreateKernel() {
    return std::make_unique<NSynapseKernel>();
}

void NSynapse::ConfigureKernel() {
    synapseKernel().setDepth(delay);
    NSoma::ConfigureKernel();
}

Verdict NSynapse::AcceptsConnection(NConnector& own, NLatticeEngine& across) {
    if (IsOutput(own) && !DynamicCast<NAxon>(&across))
        return Verdict::Refuse(RefusalReason::SynapseFeedsSynapse, this);
    return NSoma::AcceptsConnection(own, across);
}

NLatticeEngine* NSynapse::CreateDual() {
    if (IsKindOf(NFullSynapse::classRecord)) return CreateNamedDual("NBackFullSynapse");
    if (IsKindOf(NArbitrarySynapse::classRecord)) return CreateNamedDual("NBackArbitrarySynapse");
    return CreateNamedDual("NBackSynapse");
}

NObject* NSynapse::Validate() {
    if (!synapseKernel().inputAxon() || !synapseKernel().outputAxon()) {
        ShowMessage("must be connected between two axons.");
        if (ViewHost* view = View()) view->Select(*this);
        return nullptr;
    }
    return NSoma::Validate();
}

bool NSynapse::SetDelay(std::int64_t d) {
    if (d < 0 || d > kMaxDelay) return false;
    if (d == delay) return true;
    if (d == 0) {
        // Without its delay this synapse would close any loop that runs through it.
        NLatticeEngine* in = inputConnectors.empty() ? nullptr : EngineAcross(inputConnectors[0]);
        NLatticeEngine* out =
            outputConnectors.empty() ? nullptr : EngineAcross(outputConnectors[0]);
        if (in && out && in->DependsOn(*out)) {
            ShowRefusal(Verdict::Refuse(RefusalReason::Loop, out));
            return false;
        }
    }
    if (!synapseKernel().setDepth(d)) {
        ShowMessage("cannot keep that many samples.");
        return false;
    }
    delay = static_cast<std::int32_t>(d);
    Invalidate();  // the icon shows whether it is delayed
    MarkModified();
    return true;
}

void NSynapse::DefinePorts() {
    // Halfway up each side, as on an axon: the lines from and to the layers stay level.
    AddPort(0, GetSize().height / 2);
}

std::uint16_t NSynapse::PaletteId() const {
    return DescribedIconId(GetRuntimeClass(), kDefaultIconId);
}

std::uint16_t NSynapse::GetIconId() const {
    return static_cast<std::uint16_t>(PaletteId() + (delay != 0 ? kDelayedIconOffset : 0));
}

std::unique_ptr<NKernel> NFullSynapse::CreateKernel() {
    return std::make_unique<NFullSynapseKernel>();
}

// ------------------------------------------------------- NArbitrarySynapse

void NArbitrarySynapse::Serialize(Archive& ar) {
    NSynapse::Serialize(ar);
    ar.Transfer(connectionsPerPe);
    ar.Transfer(pattern);
    std::uint16_t dir = static_cast<std::uint16_t>(direction);
    ar.Transfer(dir);
    if (ar.IsStoring()) {
        ar.WriteU32(static_cast<std::uint32_t>(table.lists().size()));
        for (const NConnectionList& l : table.lists()) {
            ar.WriteU32(static_cast<std::uint32_t>(l.source));
            ar.WriteU32(static_cast<std::uint32_t>(l.targets.size()));
            for (std::int32_t t : l.targets) ar.WriteU32(static_cast<std::uint32_t>(t));
        }
        return;
    }
    if (connectionsPerPe < 0) ar.Fail("bad connection count");
    if (pattern < kNear || pattern > kManual) ar.Fail("bad pattern");
    direction = dir != 0 ? 1 : 0;
    const std::uint32_t lists = ar.ReadU32();
    ar.CheckCount(lists, 8);
    table.clear();
    std::int64_t total = 0;
    for (std::uint32_t n = 0; n < lists; ++n) {
        const std::uint32_t source = ar.ReadU32();
        const std::uint32_t count = ar.ReadU32();
        ar.CheckCount(count, 4);
        total += count;
        if (source > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ||
            total > NKernel::kMaxFloats)
            ar.Fail("bad connection table");
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint32_t target = ar.ReadU32();
            if (target > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
                ar.Fail("bad connection table");
            table.connect(static_cast<std::int32_t>(source), static_cast<std::int32_t>(target));
        }
    }
}

std::unique_ptr<NKernel> NArbitrarySynapse::CreateKernel() {
    return std::make_unique<NArbitrarySynapseKernel>();
}

void NArbitrarySynapse::ConfigureKernel() {
    auto& k = static_cast<NArbitrarySynapseKernel&>(*kernel);
    k.table = &table;
    k.onEndsChanged = [this] { AxonsResized(); };
    NSynapse::ConfigureKernel();
}

void NArbitrarySynapse::Describe(Description& out) const {
    NSynapse::Describe(out);
    out.emplace_back("pattern", kPatternNames[pattern]);
    out.emplace_back("connections", std::to_string(table.total()));
}

std::int32_t NArbitrarySynapse::InputPes() const {
    return kernel && synapseKernel().inputAxon() ? synapseKernel().peCount() : 0;
}

std::int32_t NArbitrarySynapse::OutputPes() const {
    return kernel && synapseKernel().outputAxon() ? synapseKernel().inputCount() : 0;
}

void NArbitrarySynapse::TableChanged() {
    if (kernel) kernel->deliver();
    MarkModified();
}

void NArbitrarySynapse::AxonsResized() {
    const std::int32_t inputs = InputPes(), outputs = OutputPes();
    const bool knownBefore = !inputMarks.empty() && !outputMarks.empty();
    const bool changed = static_cast<std::int32_t>(inputMarks.size()) != inputs ||
                         static_cast<std::int32_t>(outputMarks.size()) != outputs;
    if (!changed) return;
    inputMarks.assign(static_cast<std::size_t>(inputs), 0);
    outputMarks.assign(static_cast<std::size_t>(outputs), 0);
    if (inputs == 0 || outputs == 0) return;  // half attached: keep the table for later
    // Pairs that no longer fit are never read or written.
    table.prune(inputs, outputs);
    // A table read from a file, or drawn by hand, is kept when the axons first attach.
    if (pattern != kManual && (knownBefore || table.total() == 0)) Regenerate();
}

void NArbitrarySynapse::SetPattern(std::int32_t p) {
    if (p < kNear || p > kManual) return;
    pattern = p;
    Regenerate();
}

void NArbitrarySynapse::SetDirection(std::int32_t d) {
    direction = d != 0 ? 1 : 0;
    Regenerate();
}

void NArbitrarySynapse::SetConnectionsPerPe(std::int32_t c) {
    if (c >= 0) connectionsPerPe = c;
    Regenerate();
}

bool NArbitrarySynapse::ConnectPair(std::int32_t s, std::int32_t t, std::int64_t& pairs) {
    // No more pairs than there can be weights. The count is kept by the
    // caller: summing the table at every pair would take as long as the table
    // has sources, each time.
    if (pairs >= NKernel::kMaxFloats) return false;
    const std::int32_t input = direction == 1 ? s : t, output = direction == 1 ? t : s;
    if (table.contains(input, output) || !table.connect(input, output)) return false;
    ++pairs;
    return true;
}

void NArbitrarySynapse::Regenerate() {
    const std::int32_t sources = direction == 1 ? InputPes() : OutputPes();
    const std::int32_t targets = direction == 1 ? OutputPes() : InputPes();
    std::int64_t pairs = 0;  // every pattern starts from an empty table
    const PairSink add = [this, &pairs](std::int32_t s, std::int32_t t) {
        ConnectPair(s, t, pairs);
    };
    switch (pattern) {
        case kNear:
            table.clear();
            NearPattern(sources, targets, connectionsPerPe, add);
            break;
        case kSparse:
            table.clear();
            SparsePattern(sources, targets, connectionsPerPe, add);
            break;
        case kRandom: {
            UniformGenerator& u = ProcessGenerator();
            u.Seed(
                static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count()));
            table.clear();
            RandomPattern(sources, targets, connectionsPerPe, u, add);
            break;
        }
        default:
            return;
    }
    TableChanged();
}

void NearPattern(std::int32_t sources, std::int32_t targets, std::int32_t c, const PairSink& add) {
    for (std::int32_t s = 0; s < sources; ++s) {
        std::int64_t t = s < c / 2 ? 0 : (c / 2 < targets - s ? s - c / 2 : targets - c);
        // Once a test fails t stays, so every later one fails too: stop there.
        for (std::int64_t k = 0; k < c; ++k) {
            if (!(t >= 0 && t < targets && c + t >= s)) break;
            add(s, static_cast<std::int32_t>(t));
            ++t;
        }
    }
}

void SparsePattern(std::int32_t sources, std::int32_t targets, std::int32_t c,
                   const PairSink& add) {
    if (c <= 0 || targets <= 0) return;
    // More connections than targets connect every target, as a step of 1 does;
    // a smaller step only repeats pairs (and with no targets would never end).
    const float step = static_cast<float>(targets) / static_cast<float>(std::min(c, targets));
    for (std::int32_t s = 0; s < sources; ++s) {
        float x = static_cast<float>(s);
        while (std::trunc(x) < targets) {
            add(s, static_cast<std::int32_t>(std::trunc(x)));
            x += step;
        }
        x = static_cast<float>(s) - step;
        while (std::trunc(x) >= 0) {
            if (std::trunc(x) < targets) add(s, static_cast<std::int32_t>(std::trunc(x)));
            x -= step;
        }
    }
}

void RandomPattern(std::int32_t sources, std::int32_t targets, std::int32_t c, UniformGenerator& u,
                   const PairSink& add) {
    if (sources <= 0 || c <= 0) return;
    constexpr float kScale = 1.0f / 32767.0f;
    const auto target = [targets](std::int32_t r) {
        return static_cast<std::int64_t>(std::trunc(double(r) * double{kScale} * double(targets)));
    };
    // Every source draws c times. Once a source holds every target a draw can
    // reach, its further draws only repeat pairs (which are dropped): they are
    // skipped in one jump, so that the generator ends where c draws leave it
    // and a huge c takes no longer than a small one.
    std::int32_t reachable = 0;
    for (std::int32_t r = 0, last = -1; r <= 0x7FFF; ++r)
        if (const std::int64_t t = target(r); t < targets && t != last) {
            ++reachable;
            last = static_cast<std::int32_t>(t);
        }
    const bool tracked = c > reachable;
    const std::size_t heldSize = tracked && targets > 0 ? static_cast<std::size_t>(targets) : 0;
    std::vector<std::uint8_t> held(heldSize, 0);  // by the source being drawn for
    std::vector<std::int32_t> taken;
    for (std::int32_t s = 0; s < sources; ++s) {
        std::int32_t k = 0;
        for (; k < c && !(tracked && static_cast<std::int32_t>(taken.size()) == reachable); ++k) {
            const std::int64_t t = target(u.NextRaw());
            if (t < 0 || t >= targets) continue;
            add(s, static_cast<std::int32_t>(t));
            if (tracked && !held[static_cast<std::size_t>(t)]) {
                held[static_cast<std::size_t>(t)] = 1;
                taken.push_back(static_cast<std::int32_t>(t));
            }
        }
        u.Skip(static_cast<std::uint64_t>(c - k));
        for (std::int32_t t : taken) held[static_cast<std::size_t>(t)] = 0;
        taken.clear();
    }
}

namespace {
// The marked PEs: visiting every (input, output) pair of a large synapse
// would take as long as the weight matrix it avoids.
std::vector<std::int32_t> Marked(const std::vector<std::int32_t>& marks) {
    std::vector<std::int32_t> marked;
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) marked.push_back(static_cast<std::int32_t>(i));
    return marked;
}
}  // namespace

void NArbitrarySynapse::ConnectMarked() {
    const std::vector<std::int32_t> outputs = Marked(outputMarks);
    // No more pairs than there can be weights, however many PEs are marked.
    std::int64_t pairs = table.total();
    for (std::int32_t i : Marked(inputMarks))
        for (std::size_t k = 0; k < outputs.size() && pairs < NKernel::kMaxFloats; ++k)
            if (!table.contains(i, outputs[k]) && table.connect(i, outputs[k])) ++pairs;
    std::fill(inputMarks.begin(), inputMarks.end(), 0);
    std::fill(outputMarks.begin(), outputMarks.end(), 0);
    TableChanged();
}

void NArbitrarySynapse::RemoveMarked() {
    // Only pairs in the table can go: walk the table, not every marked pair.
    const auto marked = [](const std::vector<std::int32_t>& marks, std::int32_t pe) {
        return pe >= 0 && static_cast<std::size_t>(pe) < marks.size() && marks[pe] != 0;
    };
    table.removeWhere([&](std::int32_t i, std::int32_t o) {
        return marked(inputMarks, i) && marked(outputMarks, o);
    });
    std::fill(inputMarks.begin(), inputMarks.end(), 0);
    std::fill(outputMarks.begin(), outputMarks.end(), 0);
    TableChanged();
}

void NArbitrarySynapse::ClearTable() {
    table.clear();
    TableChanged();
}

void NArbitrarySynapse::ToggleInputMark(std::int32_t pe) {
    if (pe >= 0 && static_cast<std::size_t>(pe) < inputMarks.size())
        inputMarks[static_cast<std::size_t>(pe)] ^= 1;
}

void NArbitrarySynapse::ToggleOutputMark(std::int32_t pe) {
    if (pe >= 0 && static_cast<std::size_t>(pe) < outputMarks.size())
        outputMarks[static_cast<std::size_t>(pe)] ^= 1;
}

}  // namespace velmora
