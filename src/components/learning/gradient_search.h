// Gradient search: stacked on a backpropagation dual, a component of this
// family turns the dual's gradients into changes of the forward weights at
// every weight update of the backpropagation controller.
#pragma once

#include <memory>

#include "framework/nengine.h"
#include "kernels/gradient_rules.h"

namespace velmora {

class NSoma;
class NSpatialAccess;

class NGradient : public NLevelEngine {
    VELMORA_DECLARE_CLASS()
public:
    NGradient();
    ~NGradient() override;

    // --- NObject / NLevelEngine ---
    const char* GetPlaneName() const override { return "Gradient"; }
    NObject* OnCreate() override;
    void OnLoaded() override;
    void Reset() override;
    void ResetState() override;
    void Randomize() override;
    void OnWeightUpdate() override;
    Verdict CanDropOn(const NObject* target) const override;
    const ClassRecord& GetSuperEngineClass() const override;
    const char* GetSuperEnginePlane() const override { return "Backprop"; }
    void SetSuperEngine(NEngine* engine) override;

    NGradientRule* Rule() const { return rule_.get(); }
    // The dual it stands on.
    NSoma* Dual() const;

protected:
    // The rule of the component's class, made once it is initialised or read.
    void EnsureRule();
    virtual std::unique_ptr<NGradientRule> CreateRule() { return nullptr; }
    // Access points and settings into the rule.
    virtual void ConfigureRule() {}

    std::unique_ptr<NGradientRule> rule_;
};

class NStep : public NGradient {
    VELMORA_DECLARE_CLASS()
public:
    NStep();

    NSpatialAccess* learningRateAccess = nullptr;
    bool perWeightSteps = false;
    float stepSize = 0.1f;
    float stepIncrement = 0.01f;  // "Add to step size"
    float stepFactor = 0.01f;     // "Multiply by step size"

    void Serialize(Archive& ar) override;
    NObject* OnCreate() override;
    void RepairReferences() override;
    void PerformAction(std::string_view action, NObject* argument) override;
    void Describe(Description& out) const override;

    void SetStepSize(float eta);
    NStepRule& stepRule() const { return static_cast<NStepRule&>(*rule_); }

protected:
    std::unique_ptr<NGradientRule> CreateRule() override;
    void ConfigureRule() override;
};

class NMomentum : public NStep {
    VELMORA_DECLARE_CLASS()
public:
    NSpatialAccess* momentumAccess = nullptr;
    NSpatialAccess* deltaAccess = nullptr;
    bool perWeightMomentum = false;
    float momentumRate = 0.9f;
    float momentumIncrement = 0.1f;
    float momentumFactor = 0.1f;

    void Serialize(Archive& ar) override;
    NObject* OnCreate() override;
    void RepairReferences() override;
    void Describe(Description& out) const override;

    void SetMomentumRate(float mu);
    NMomentumRule& momentumRule() const { return static_cast<NMomentumRule&>(*rule_); }

protected:
    std::unique_ptr<NGradientRule> CreateRule() override;
    void ConfigureRule() override;
};

class NQuickprop : public NMomentum {
    VELMORA_DECLARE_CLASS()
public:
    NSpatialAccess* sensitivityAccess = nullptr;

    void Serialize(Archive& ar) override;
    NObject* OnCreate() override;
    void RepairReferences() override;

protected:
    std::unique_ptr<NGradientRule> CreateRule() override;
    void ConfigureRule() override;
};

class NDeltaBarDelta : public NQuickprop {
    VELMORA_DECLARE_CLASS()
public:
    float beta = 0.05f;   // multiplicative
    float kappa = 0.01f;  // additive
    float theta = 0.1f;   // smoothing

    void Serialize(Archive& ar) override;
    void Describe(Description& out) const override;
    void SetAdjustments(float additive, float multiplicative, float smoothing);

protected:
    std::unique_ptr<NGradientRule> CreateRule() override;
    void ConfigureRule() override;
};

}  // namespace velmora
