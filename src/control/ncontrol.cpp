#include "control/ncontrol.h"

#include <algorithm>
#include <cstring>

#include "platform/host.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NControl, NLevelEngine, 0);
VELMORA_IMPLEMENT_CLASS(NStaticControl, NControl, 0);

void NControl::EndRun() {
    epochList_.clear();
    exemplarList_.clear();
    updateList_.clear();
    NLevelEngine::EndRun();
}

bool NControl::RegisterForEpochEnd(NObject& o) {
    epochList_.push_back(&o);
    return true;
}

bool NControl::RegisterForExemplarEnd(NObject& o) {
    exemplarList_.push_back(&o);
    return true;
}

bool NControl::RegisterForUpdate(NObject& o) {
    updateList_.push_back(&o);
    return true;
}

void NStaticControl::Serialize(Archive& ar) {
    NControl::Serialize(ar);
    ar.Transfer(epochsPerExperiment);
    ar.Transfer(exemplarsPerEpoch);
}

void NStaticControl::Reset() {
    activationList_.clear();
    NControl::Reset();
}

NObject* NStaticControl::PrepareRun() {
    if (activationList_.empty()) {
        ShowMessage("hasn't located any components to fire.");
        if (ViewHost* view = View()) view->Select(*this);
        return nullptr;
    }
    stopRequested = false;
    return NControl::PrepareRun();
}

void NStaticControl::Describe(Description& out) const {
    NControl::Describe(out);
    out.emplace_back("epochs", std::to_string(epochsPerExperiment));
    out.emplace_back("exemplars", std::to_string(exemplarsPerEpoch));
}

bool NStaticControl::AttachComponent(NObject& component) {
    // Other planes go to the backpropagation controller stacked on this one,
    // which comes with the learning components.
    if (std::strcmp(component.GetPlaneName(), "Activity") != 0) return false;
    if (std::find(activationList_.begin(), activationList_.end(), &component) !=
        activationList_.end())
        return true;
    const auto* engine = DynamicCast<NLatticeEngine>(&component);
    if (engine && engine->IsSynapse())
        activationList_.insert(activationList_.begin(), &component);
    else
        activationList_.push_back(&component);
    return true;
}

NStaticControl* FindStaticControl(NObject& root) {
    return static_cast<NStaticControl*>(root.FindFirst(
        [](NObject& o) { return o.IsKindOf(NStaticControl::classRecord) ? &o : nullptr; }));
}

}  // namespace velmora
