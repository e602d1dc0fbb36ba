// NSoma: a processing component. It owns a numeric kernel, publishes its
// "Activity" and "Weights", and keeps its weights in the breadboard file.
#pragma once

#include <memory>
#include <vector>

#include "framework/nengine.h"
#include "kernels/kernel.h"

namespace velmora {

class NSoma : public NLatticeEngine {
    VELMORA_DECLARE_CLASS()
public:
    NSoma();
    ~NSoma() override;

    std::unique_ptr<NKernel> kernel;
    NSpatialAccess* activityAccess = nullptr;
    NSpatialAccess* weightsAccess = nullptr;
    std::vector<float> loadedWeights;  // read from the file, waiting for the kernel
    float variance = 0.5f;             // "Variance": range of random weights
    bool fixWeights = false;           // "Fix": jogging and randomizing leave the weights
    bool saveWeights = true;           // "Save": weights are written to the file

    // --- NObject ---
    void Serialize(Archive& ar) override;
    NObject* OnCreate() override;
    void OnLoaded() override;
    void RepairReferences() override;
    void Jog() override;
    void Randomize() override;
    void ResetState() override;
    void Reset() override;
    void ApplyLoadedWeights() override;
    const char* GetPlaneName() const override { return "Activity"; }
    void Describe(Description& out) const override;

    // --- NEngine / NLatticeEngine ---
    // A synapse's weights; a layer's size is its own class's to tell.
    std::string SizeCaption() const override;
    void ListAccessNames(NAccess& access) override;
    void Connect(NConnector& own) override;
    void Disconnect(NConnector& own, NConnector* formerMate) override;
    bool IsSynapse() const override;
    bool IsFedByDataFlow() override;
    bool BreaksLoops() const override;
    Verdict AcceptsConnection(NConnector& own, NLatticeEngine& across) override;

    // --- NSoma, in their order ---
    virtual std::unique_ptr<NKernel> CreateKernel();
    virtual void ConfigureKernel() {}

    // A change above 1e-6 becomes the kernel's random range and re-randomizes.
    void SetVariance(float v);
    // The kernel produced a value that is not a finite number: a running
    // network is reset and stopped, and the user is told.
    void ReportNonFinite();

private:
    void BuildKernel();
};

}  // namespace velmora
