// Controllers: NControl keeps the registration lists, NStaticControl (the
// activation controller) collects the entry points of the data flow.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/firing_role.h"
#include "framework/nengine.h"

namespace velmora {

class NControl : public NLevelEngine {
    VELMORA_DECLARE_CLASS()
public:
    const char* GetPlaneName() const override { return "Control"; }
    void EndRun() override;

    bool RegisterForEpochEnd(NObject& o);
    bool RegisterForExemplarEnd(NObject& o);
    bool RegisterForUpdate(NObject& o);

    const std::vector<NObject*>& EpochList() const { return epochList_; }
    const std::vector<NObject*>& ExemplarList() const { return exemplarList_; }
    const std::vector<NObject*>& UpdateList() const { return updateList_; }

private:
    std::vector<NObject*> epochList_;
    std::vector<NObject*> exemplarList_;
    std::vector<NObject*> updateList_;
};

class NStaticControl : public NControl, public NFiringRole {
    VELMORA_DECLARE_CLASS()
public:
    std::int32_t epochsPerExperiment = 1;  // "Epochs / Experiment"
    std::int32_t exemplarsPerEpoch = 1;    // "Exemplars / Epoch"

    void Serialize(Archive& ar) override;
    void Reset() override;
    NObject* PrepareRun() override;
    void Describe(Description& out) const override;

    // An unfed activation component asks to be fired: it joins the entry list
    // once, synapses at the head, everything else at the tail.
    bool AttachComponent(NObject& component) override;
    const std::vector<NObject*>& ActivationList() const { return activationList_; }

    // The run ends at its next check (not archived).
    bool stopRequested = false;
    void RequestStop() override { stopRequested = true; }

private:
    std::vector<NObject*> activationList_;
};

// The first activation controller of the breadboard (pre-order), or null.
NStaticControl* FindStaticControl(NObject& root);

}  // namespace velmora
