// The learning rules: each turns the gradients a dual accumulated into
// changes of its forward kernel's weights, then clears the gradients. Every
// step works on whole arrays sized when the weight count changes, so an
// update (each sample in on-line learning) allocates nothing.
#pragma once

#include <cstdint>

#include "kernels/kernel.h"
#include "kernels/memory_budget.h"

namespace velmora {

class NGradientRule {
public:
    virtual ~NGradientRule() = default;

    // The dual whose parameters hold the gradients; its count sizes the arrays.
    void attach(NKernel* dual);
    NKernel* dual() const { return dual_; }
    std::int32_t weightCount() const { return n_; }
    // The dual's count changed: the arrays follow (false when memory refused them).
    bool follow();
    // History cleared, rates back to their defaults, gradients cleared.
    virtual void reset();
    // Applies the rule to forward's weights (the dual's count of them).
    void update(NKernel& forward);

protected:
    virtual bool resize(std::int64_t n) = 0;
    // w and g hold n values each. True when the rule has also set every
    // non-finite weight to 0 and cleared g, in the same pass.
    virtual bool apply(float* w, float* g, std::int32_t n) = 0;
    // Whether the rule can step on gradient terms the dual held aside
    // (applyHeld), which must then give the weights apply would give.
    virtual bool takesHeld() const { return false; }
    // How a step on held terms left forward's weights.
    enum class Stepped {
        rows,         // row by row
        rowsPacked,   // and the packed copy too (NKernel::packedInStep)
        packedOrder,  // in the packed order alone (NKernel::orderedInStep)
    };
    // Steps forward's weights on the held terms (of n_ gradients that were
    // clear) and sets every non-finite weight to 0.
    virtual Stepped applyHeld(NKernel& /*forward*/, const NHeldOuter& /*held*/) {
        return Stepped::rows;
    }
    virtual void publish() {}

    NKernel* dual_ = nullptr;
    std::int32_t n_ = 0;
};

// w[k] := w[k] + G[k] eta[0]
class NStepRule : public NGradientRule {
public:
    float defaultStep = 0.1f;
    bool perWeightSteps = false;
    NFrameSink* learningRateAccess = nullptr;

    void reset() override;
    // Every step size, shared or per weight.
    void setStep(float eta);
    // "Add to step size" and "Multiply by step size".
    void addToSteps(float increment);
    void multiplySteps(float factor);
    const FloatBlock& steps() const { return steps_; }
    float step(std::int32_t k) const { return steps_[perWeightSteps ? k : 0]; }

protected:
    bool resize(std::int64_t n) override;
    bool apply(float* w, float* g, std::int32_t n) override;
    void publish() override;
    void describeAll();
    virtual void describeAccess();

    FloatBlock steps_;
};

// Delta[k] := Delta[k] mu[k] + G[k] eta[k]; w[k] := w[k] + Delta[k]
class NMomentumRule : public NStepRule {
public:
    float defaultMomentum = 0.9f;
    bool perWeightMomentum = false;
    NFrameSink* momentumAccess = nullptr;
    NFrameSink* deltaAccess = nullptr;

    void reset() override;
    void setMomentum(float mu);
    void addToMomenta(float increment);
    void multiplyMomenta(float factor);
    const FloatBlock& momenta() const { return momenta_; }
    const FloatBlock& deltas() const {
        deltasInRows();
        return deltas_;
    }

protected:
    bool resize(std::int64_t n) override;
    bool apply(float* w, float* g, std::int32_t n) override;
    // Shared rates only, as the vector step.
    bool takesHeld() const override;
    Stepped applyHeld(NKernel& forward, const NHeldOuter& held) override;
    void publish() override;
    void describeAccess() override;
    float momentum(std::int32_t k) const { return momenta_[perWeightMomentum ? k : 0]; }
    void momentumStep(float* w, const float* g, std::int32_t n);
    // Delta row by row again, after steps in the packed order.
    void deltasInRows() const;

    FloatBlock momenta_;
    FloatBlock deltas_;
    // Delta in the packed order of orderedOutputs_ x orderedInputs_, while
    // the weights are stepped so (deltas_ is then behind it).
    FloatBlock orderedDeltas_;
    bool deltasOrdered_ = false;
    std::int32_t orderedOutputs_ = 0, orderedInputs_ = 0;
    // Whether this rule's last step was in the packed order and left every
    // weight and Delta there finite (the weights are only ever made there
    // again after steps in rows).
    bool orderedFinite_ = false;
};

// mu[k] := G/(P - G) clipped to the momentum rate (0 when P = G = 0);
// Delta[k] := 0 when P G + Delta mu < 0, else G eta; w += Delta; P := G.
class NQuickpropRule : public NMomentumRule {
public:
    NFrameSink* sensitivityAccess = nullptr;

    NQuickpropRule() { perWeightMomentum = true; }
    void reset() override;
    const FloatBlock& previous() const { return previous_; }

protected:
    bool resize(std::int64_t n) override;
    bool apply(float* w, float* g, std::int32_t n) override;
    // Its step needs the gradients themselves.
    bool takesHeld() const override { return false; }
    void publish() override;
    void describeAccess() override;

    FloatBlock previous_;  // P: the last gradients, or the smoothed ones
};

// s := G P: s > 0 raises eta[k] by kappa, s < 0 lowers it by beta eta[k];
// P := (1 - theta) G + theta P; then the momentum step with these rates.
class NDeltaBarDeltaRule : public NQuickpropRule {
public:
    float kappa = 0.01f;
    float beta = 0.05f;
    float theta = 0.1f;

    NDeltaBarDeltaRule() { perWeightSteps = true; }

protected:
    bool apply(float* w, float* g, std::int32_t n) override;
};

}  // namespace velmora
