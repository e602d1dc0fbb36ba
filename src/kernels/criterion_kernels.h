// The error criteria: each sample the network's output y (summed into the
// current frame) is compared with the desired values d; the error is written
// into the frame for the backward pass and, while something reads the
// average cost, the cost is summed for the next report.
#pragma once

#include <cstdint>

#include "kernels/kernel.h"
#include "kernels/memory_budget.h"

namespace velmora {

class NCriterionKernel : public NAxonKernel {
public:
    std::int32_t sampleCount = 0;
    std::int32_t savedSampleCount = 0;
    float cost = 0.0f;
    float savedCost = 0.0f;

    void setAverageCostAccess(NFrameSink* access);
    void setDesiredAccess(NFrameSink* access);
    const FloatBlock& desired() const { return desired_; }
    float* desiredBuffer() { return desired_.empty() ? nullptr : desired_.data(); }
    // The value last reported.
    float averageCost() const { return averageCost_; }

    bool allocateFrames() override;
    void compute() override;
    void advance() override;
    void reset() override;
    void randomize() override;
    void jog() override {}

    // Publishes cost / (PEs x samples) and starts again; a non-finite sum is reported.
    void report();
    // On: the sums so far are put aside and a separate set is summed; off:
    // that set is reported and the sums put aside come back.
    void crossValidation(bool on);

    // Per PE, e = d - y: the cost term and the error written.
    virtual double costTerm(double e) const = 0;
    virtual double errorTerm(double e) const = 0;

protected:
    // Per PE in order: the error written over y and, when summing, its cost
    // added to cost.
    virtual void terms(float* y, const float* d, std::int32_t n, bool summing) = 0;
    // terms of a criterion of type K, whose cost and error terms are called
    // directly: the sum stays in a register between PEs, rounded to float at
    // each PE as the field is.
    template <class K>
    static void TermsOf(K& k, float* y, const float* d, std::int32_t n, bool summing);

private:
    void publish();

    FloatBlock desired_;
    float averageCost_ = 0.0f;
    NFrameSink* averageCostAccess_ = nullptr;
    NFrameSink* desiredAccess_ = nullptr;
};

// cost e^2, error e
class NL2CriterionKernel final : public NCriterionKernel {
public:
    double costTerm(double e) const override { return e * e; }
    double errorTerm(double e) const override { return e; }

private:
    void terms(float* y, const float* d, std::int32_t n, bool summing) override;
};

// cost |e|, error 1 when e > 0, else -1
class NL1CriterionKernel final : public NCriterionKernel {
public:
    double costTerm(double e) const override;
    double errorTerm(double e) const override { return e > 0.0 ? 1.0 : -1.0; }

private:
    void terms(float* y, const float* d, std::int32_t n, bool summing) override;
};

// cost |e|^p, error sign(e) |e|^(p-1): the slope of |e|^p (up to the factor
// p, as e is for e^2), so that the error always points downhill.
class NLpCriterionKernel final : public NCriterionKernel {
public:
    std::int32_t p = 5;
    double costTerm(double e) const override;
    double errorTerm(double e) const override;

private:
    void terms(float* y, const float* d, std::int32_t n, bool summing) override;
};

// error tan(e) while |e| <= 1, then the tangent line of tan at 1, with e's
// sign: it grows with |e| and never turns over at pi/2; cost |error|.
class NLinfinityCriterionKernel final : public NCriterionKernel {
public:
    double costTerm(double e) const override;
    double errorTerm(double e) const override;

private:
    void terms(float* y, const float* d, std::int32_t n, bool summing) override;
};

}  // namespace velmora
