#include "framework/nsoma.h"

#include <algorithm>
#include <cmath>

#include "framework/access.h"
#include "framework/connector.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NSoma, NLatticeEngine, 0);

NSoma::NSoma() = default;

// The kernel goes first: it unlinks itself from every kernel it feeds or is fed by.
NSoma::~NSoma() {
    kernel.reset();
}

void NSoma::Serialize(Archive& ar) {
    NLatticeEngine::Serialize(ar);
    SerializeReference(ar, activityAccess);
    SerializeReference(ar, weightsAccess);
    ar.TransferFlag(fixWeights);
    ar.TransferFlag(saveWeights);
    ar.Transfer(variance);
    if (!saveWeights) return;
    if (ar.IsStoring()) {
        const std::span<const float> weights =
            kernel ? kernel->parameters() : std::span<const float>(loadedWeights);
        ar.WriteU32(static_cast<std::uint32_t>(weights.size()));
        for (float w : weights) ar.WriteF32(w);
        return;
    }
    const std::uint32_t count = ar.ReadU32();
    ar.CheckCount(count, 4);
    loadedWeights.resize(count);
    for (float& w : loadedWeights) w = ar.ReadF32();
}

void NSoma::BuildKernel() {
    kernel = CreateKernel();
    kernel->owner = this;
    kernel->randomRange = variance;
    ConfigureKernel();
}

NObject* NSoma::OnCreate() {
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
    // The file may point these at another engine's access points.
    if (activityAccess && activityAccess->owner != this) activityAccess = nullptr;
    if (weightsAccess && weightsAccess->owner != this) weightsAccess = nullptr;
}

void NSoma::Jog() {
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

void NSoma::ApplyLoadedWeights() {
    if (saveWeights && kernel && !loadedWeights.empty()) kernel->setParameters(loadedWeights);
    loadedWeights.clear();
    loadedWeights.shrink_to_fit();
}

void NSoma::AddInspectorPages(std::vector<std::string>& pages) {
    pages.push_back("Soma");
    NLatticeEngine::AddInspectorPages(pages);
}

void NSoma::Describe(Description& out) const {
    NLatticeEngine::Describe(out);
    if (kernel) {
        out.emplace_back("fan-in", std::to_string(kernel->FanIn()));
        out.emplace_back("fan-out", std::to_string(kernel->Outputs().size()));
        out.emplace_back("parameters", std::to_string(kernel->parameterCount()));
    }
    if (fixWeights) out.emplace_back("fix", "yes");
    if (!saveWeights) out.emplace_back("save", "no");
}

void NSoma::ListAccessNames(NAccess& access) {
    if (weightsAccess) weightsAccess->enabled = kernel && kernel->parameterCount() > 0;
    NLatticeEngine::ListAccessNames(access);
}

void NSoma::Connect(NConnector& own) {
    auto* across = DynamicCast<NSoma>(EngineAcross(&own));
    if (across && across->kernel && kernel) {
        if (IsInput(own)) kernel->AddInput(*across->kernel);
        if (IsOutput(own)) kernel->AddOutput(*across->kernel);
    }
    NLatticeEngine::Connect(own);
}

void NSoma::Disconnect(NConnector& own, NConnector* formerMate) {
    // The mate link may be gone already: look in the former mate's owner instead.
    auto* across = DynamicCast<NSoma>(SamePlaneEngineIn(formerMate ? formerMate->owner : nullptr));
    if (across && across->kernel && kernel) {
        if (IsInput(own)) kernel->RemoveInput(*across->kernel);
        if (IsOutput(own)) kernel->RemoveOutput(*across->kernel);
    }
    NLatticeEngine::Disconnect(own, formerMate);
}

std::unique_ptr<NKernel> NSoma::CreateKernel() {
    return std::make_unique<NKernel>();
}

void NSoma::SetVariance(float v) {
    const bool changed = std::fabs(double{v} - variance) > 1e-6;
    variance = v;
    if (changed && kernel) {
        kernel->randomRange = v;
        Randomize();
    }
}

}  // namespace velmora
