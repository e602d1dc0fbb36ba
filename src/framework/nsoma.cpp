/*
 * Ties a numeric kernel to a component on the breadboard. BuildKernel makes the kernel, on
 * creation or after loading, and hands it the access points and random range held here; Connect
 * and Disconnect then link it to the kernels of neighbouring somas, once AcceptsConnection has
 * judged the pair. Weights read by Serialize wait in loadedWeights until ApplyLoadedWeights passes
 * them on, so that call must come after the kernel is built. Where there is no kernel, the kernel
 * step is skipped and the base class still does its part.
 */
#include "framework/nsoma.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "framework/access.h"
#include "framework/connector.h"
#include "framework/firing_role.h"
#include "framework/npalette_view.h"
#include "kernels/memory_budget.h"
#include "platform/host.h"
#include "platform/messages.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NSoma, NLatticeEngine, 0);

NSoma::NSoma() = default;

// The kernel goes first: it unlinks itself from every kernel it feeds or is fed by.
NSoma::~NSoma() {
    // Left to the implicit teardown, the kernel would outlast the members declared after it, since
    // members are destroyed in reverse order.
    kernel.reset();
}

void NSoma::Serialize(Archive& ar) {
    NLatticeEngine::Serialize(ar);
    SerializeReference(ar, activityAccess);
    SerializeReference(ar, weightsAccess);
    ar.TransferFlag(fixWeights);
    ar.TransferFlag(saveWeights);
    ar.Transfer(variance);
    // The flag was transferred just above, so a reader knows whether a weight count follows or the
    // record ends here.
    if (!saveWeights) return;
    if (ar.IsStoring()) {
        // Before a kernel exists, the weights still waiting from a load are written, so that
        // saving at that moment does not lose them.
        const std::span<const float> weights =
            kernel ? kernel->parameters() : std::span<const float>(loadedWeights);
        ar.WriteU32(static_cast<std::uint32_t>(weights.size()));
        for (float w : weights) ar.WriteF32(w);
        return;
    }
    const std::uint32_t count = ar.ReadU32();
    // Each weight takes four bytes. The count is checked before the resize, which allocates by it.
    ar.CheckCount(count, 4);
    loadedWeights.resize(count);
    for (float& w : loadedWeights) w = ar.ReadF32();
}

void NSoma::BuildKernel() {
    kernel = CreateKernel();
    // The callback holds a bare this, which stays valid because the soma owns the kernel and
    // destroys it in its own destructor.
    kernel->onNonFinite = [this] { ReportNonFinite(); };
    kernel->randomRange = variance;
    kernel->setActivityAccess(activityAccess);
    kernel->setWeightsAccess(weightsAccess);
    // The hook runs after the common settings and before the size is refreshed, so a derived class
    // can override the former and have its own settings in place for the latter.
    ConfigureKernel();
    kernel->refreshSize();
}

NObject* NSoma::OnCreate() {
    // The points must exist before BuildKernel, which copies these pointers into the kernel; a
    // loaded soma gets them from Serialize instead.
    activityAccess = AddAccessPoint("Activity", 2);
    weightsAccess = AddAccessPoint("Weights", 1);
    BuildKernel();
    return NLatticeEngine::OnCreate();
}

void NSoma::OnLoaded() {
    BuildKernel();
    NLatticeEngine::OnLoaded();
}

void NSoma::RepairReferences() {
    NLatticeEngine::RepairReferences();
    // The kernel writes through these: only points of this soma's own list,
    // which live exactly as long as the soma, may stay.
    if (!HasAccessPoint(activityAccess)) activityAccess = nullptr;
    if (!HasAccessPoint(weightsAccess)) weightsAccess = nullptr;
    // One point shows one variable: the kernel would describe both blocks to it in turn.
    if (weightsAccess == activityAccess) weightsAccess = nullptr;
}

void NSoma::Jog() {
    // Only the kernel's weights are held back by fixWeights; the base class is jogged regardless.
    if (!fixWeights && kernel) kernel->jog();
    NLatticeEngine::Jog();
}

void NSoma::Randomize() {
    if (!fixWeights && kernel) kernel->randomize();
    NLatticeEngine::Randomize();
}

void NSoma::ResetState() {
    if (kernel) kernel->reset();
    NLatticeEngine::ResetState();
}

void NSoma::Reset() {
    // The cast gives null for a missing kernel or one of another kind, and there are then no
    // arrivals to clear.
    if (auto* axon = dynamic_cast<NAxonKernel*>(kernel.get())) axon->clearArrivals();
    NLatticeEngine::Reset();
}

void NSoma::ApplyLoadedWeights() {
    // An empty vector means that no weights were read, and the kernel keeps those it has.
    if (saveWeights && kernel && !loadedWeights.empty()) kernel->setParameters(loadedWeights);
    loadedWeights.clear();
    // clear() keeps the capacity, so this asks for the memory back. The weights are dropped even
    // when they were not applied, and a second call changes nothing.
    loadedWeights.shrink_to_fit();
}

namespace {
// The first weights, each exact to the last bit, and how many more there are.
std::string WeightsText(const NKernel& k) {
    constexpr std::size_t kShown = 8;
    const std::span<const float> w = k.parameters();
    std::string text = "[";
    for (std::size_t i = 0; i < w.size() && i < kShown; ++i) {
        char number[32];
        // Nine significant digits restore any finite float exactly. The longest such text, like
        // ",-1.17549435e-38", has 16 characters and fits the buffer.
        std::snprintf(number, sizeof number, "%s%.9g", i ? "," : "", static_cast<double>(w[i]));
        text += number;
    }
    // With 10 weights, eight are printed and ",... 2 more" follows.
    if (w.size() > kShown) text += ",... " + std::to_string(w.size() - kShown) + " more";
    return text + "]";
}
}  // namespace

std::string NSoma::SizeCaption() const {
    if (!kernel || !kernel->isSynapse() || kernel->parameterCount() <= 0) return {};
    const auto n = kernel->parameterCount();
    return std::to_string(n) + (n == 1 ? " weight" : " weights");
}

void NSoma::Describe(Description& out) const {
    NLatticeEngine::Describe(out);
    if (kernel) {
        out.emplace_back("pes", std::to_string(kernel->peCount()));
        out.emplace_back("fan-in", std::to_string(kernel->fanIn()));
        out.emplace_back("fan-out", std::to_string(kernel->outputCount()));
        out.emplace_back("parameters", std::to_string(kernel->parameterCount()));
        if (kernel->isSynapse() && kernel->depth() != 0)
            out.emplace_back("delay", std::to_string(kernel->depth()));
        if (kernel->parameterCount() > 0) out.emplace_back("weights", WeightsText(*kernel));
    }
    if (fixWeights) out.emplace_back("fix", "yes");
    if (!saveWeights) out.emplace_back("save", "no");
}

void NSoma::ListAccessNames(NAccess& access) {
    // Set anew before the base class lists the names, because the number of weights can change as
    // links are made and removed.
    if (weightsAccess) weightsAccess->enabled = kernel && kernel->parameterCount() > 0;
    NLatticeEngine::ListAccessNames(access);
}

void NSoma::Connect(NConnector& own) {
    // Only another soma has a kernel to link; for any other engine the cast gives null and the
    // base class alone handles the connection.
    auto* across = DynamicCast<NSoma>(EngineAcross(&own));
    if (across && across->kernel && kernel) {
        if (IsInput(own)) kernel->addInput(*across->kernel);
        if (IsOutput(own)) kernel->addOutput(*across->kernel);
    }
    NLatticeEngine::Connect(own);
}

void NSoma::Disconnect(NConnector& own, NConnector* formerMate) {
    // The mate link may be gone already: look in the former mate's owner instead.
    auto* across = DynamicCast<NSoma>(SamePlaneEngineIn(formerMate ? formerMate->owner : nullptr));
    if (across && across->kernel && kernel) {
        if (IsInput(own)) kernel->removeInput(*across->kernel);
        if (IsOutput(own)) kernel->removeOutput(*across->kernel);
    }
    NLatticeEngine::Disconnect(own, formerMate);
}

bool NSoma::IsSynapse() const {
    return kernel && kernel->isSynapse();
}

// A delayed synapse reads an earlier sample: the activation controller fires it.
bool NSoma::IsFedByDataFlow() {
    return !BreaksLoops() && NLatticeEngine::IsFedByDataFlow();
}

bool NSoma::BreaksLoops() const {
    // A depth of 0 is no delay, so such a synapse stays in the data flow; a kernel that is not a
    // synapse never breaks a loop, whatever its depth.
    return kernel && kernel->isSynapse() && kernel->depth() != 0;
}

Verdict NSoma::AcceptsConnection(NConnector& own, NLatticeEngine& across) {
    auto* other = DynamicCast<NSoma>(&across);
    if (!other || !other->kernel || !kernel) return NLatticeEngine::AcceptsConnection(own, across);
    // Either end may be asked, so the pair is put in order of signal flow and the tests below read
    // the same from both sides.
    const bool sending = IsOutput(own);
    NKernel& sender = sending ? *kernel : *other->kernel;
    NKernel& receiver = sending ? *other->kernel : *kernel;
    const auto* readingSynapse = dynamic_cast<const NSynapseKernel*>(&receiver);
    const auto* writingSynapse = dynamic_cast<const NSynapseKernel*>(&sender);
    if (!NKernel::canLink(sender, receiver)) {
        NSoma* senderSoma = sending ? this : other;
        NSoma* receiverSoma = sending ? other : this;
        // canLink only says no; these tests look for the reason, and the refusal names the soma
        // whose kernel is at its limit. CannotLink is left for when none of them applies.
        if (!sender.hasRoomForOutput())
            return Verdict::Refuse(RefusalReason::TooManyOutputs, senderSoma);
        if (readingSynapse && !readingSynapse->weightsFitInput(sender))
            return Verdict::Refuse(RefusalReason::TooManyWeights, receiverSoma);
        if (writingSynapse && !writingSynapse->weightsFitOutput(receiver))
            return Verdict::Refuse(RefusalReason::TooManyWeights, senderSoma);
        return Verdict::Refuse(RefusalReason::CannotLink, this);
    }
    // The weights the link would size must fit the memory budget, or the
    // cable would mate with a synapse that holds none.
    if (const NSynapseKernel* synapse = readingSynapse ? readingSynapse : writingSynapse) {
        // The count is computed as if the link were already made. A synapse with nothing on its
        // far side yet passes 0 for that side.
        const std::int64_t weights =
            readingSynapse
                ? readingSynapse->weightCountFor(
                      readingSynapse->outputAxon() ? readingSynapse->inputCount() : 0,
                      sender.peCount())
                : writingSynapse->weightCountFor(
                      receiver.inputCount(), writingSynapse->inputAxon() ? writingSynapse->peCount() : 0);
        // A negative count would become a huge unsigned number, so it is raised to 0 first; 1000
        // weights come to 4000 bytes. What the synapse holds already is passed along as well.
        const auto bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(weights, 0)) * sizeof(float);
        const std::uint64_t held = static_cast<std::uint64_t>(synapse->parameterCount()) * sizeof(float);
        if (!MemoryBudget::Admit(bytes, held))
            return Verdict::Refuse(RefusalReason::OverBudget, sending ? this : other);
    }
    return NLatticeEngine::AcceptsConnection(own, across);
}

// A layer whose output is its summed input.
std::unique_ptr<NKernel> NSoma::CreateKernel() {
    return std::make_unique<NAxonKernel>();
}

void NSoma::SetVariance(float v) {
    // With 0.5 held, 0.5000005 counts as unchanged and leaves the weights alone, while 0.6 draws
    // new ones.
    const bool changed = std::fabs(double{v} - variance) > 1e-6;
    variance = v;
    if (changed && kernel) {
        // The range is set before the draw that uses it. With fixWeights on, the range still
        // changes but Randomize leaves the weights.
        kernel->randomRange = v;
        Randomize();
    }
}

void NSoma::ReportNonFinite() {
    // Only a controller runs a network; without one there is nothing to stop.
    if (NPaletteView* root = FindRoot()) {
        if (NFiringRole* control = FindFiringRole(*root)) {
            // The stop is requested on every report, while the result decides only whether the
            // user is told.
            const bool first = control->ResetAfterBlowUp();
            control->RequestStop();
            // Told once per run: the kernels downstream blow up in the same sample.
            if (!first) return;
        }
    }
    ShowMessage(
        "blew up.\nAll of the demos are live, and certain random seeds can cause them to be "
        "unstable. Try resetting the network and running again.");
}

}  // namespace velmora
