/*
 * Compares the network output with the desired values, writes the error over the output and keeps
 * the running cost. For each sample compute fetches the desired values and passes both to the
 * subclass's terms, and advance then clears the desired values for the next one. cost and
 * sampleCount grow together and are started afresh by report, which publishes their average;
 * crossValidation swaps them for a second set in between.
 */
#include "kernels/criterion_kernels.h"

#include <algorithm>
#include <cmath>

namespace velmora {

void NCriterionKernel::setAverageCostAccess(NFrameSink* access) {
    averageCostAccess_ = access;
    describe(averageCostAccess_, &averageCost_, 1, 1);
}

void NCriterionKernel::setDesiredAccess(NFrameSink* access) {
    desiredAccess_ = access;
    describe(desiredAccess_, desiredBuffer(), desired_.empty() ? 0 : peCount(), desired_.empty() ? 0 : 1);
}

bool NCriterionKernel::allocateFrames() {
    if (!AllocateZeroed(desired_, peCount())) return false;
    if (!NAxonKernel::allocateFrames()) return false;
    // The desired buffer may have moved or changed size, so its access is described again.
    setDesiredAccess(desiredAccess_);
    return true;
}

void NCriterionKernel::compute() {
    float* y = currentFrame();
    if (!y) return;
    const std::int32_t n = std::min<std::int32_t>(peCount(), static_cast<std::int32_t>(desired_.size()));
    // The attached input writes this sample's desired values.
    if (desiredAccess_ && desiredAccess_->WantsFrames() && n > 0) desiredAccess_->TakeFrame(desired_.data());
    const bool summing = averageCostAccess_ && averageCostAccess_->WantsFrames();
    // Counted only while the cost is summed, so that the average divides by the samples that went
    // into it.
    if (summing) ++sampleCount;
    terms(y, desired_.data(), n, summing);
}

template <class K>
void NCriterionKernel::TermsOf(K& k, float* y, const float* d, std::int32_t n, bool summing) {
    if (!summing) {
        for (std::int32_t i = 0; i < n; ++i)
            y[i] = static_cast<float>(k.K::errorTerm(double{d[i]} - double{y[i]}));
        return;
    }
    float cost = k.cost;
    for (std::int32_t i = 0; i < n; ++i) {
        // e is taken once, before y is overwritten, because both the cost and the error need it.
        const double e = double{d[i]} - double{y[i]};
        cost = static_cast<float>(double{cost} + k.K::costTerm(e));
        y[i] = static_cast<float>(k.K::errorTerm(e));
    }
    k.cost = cost;
}

void NCriterionKernel::advance() {
    std::fill(desired_.begin(), desired_.end(), 0.0f);
    NAxonKernel::advance();
}

void NCriterionKernel::publish() {
    if (averageCostAccess_ && averageCostAccess_->WantsFrames()) averageCostAccess_->TakeFrame(&averageCost_);
}

void NCriterionKernel::report() {
    // A non-finite sum is discarded without publishing, so the last good average stays in place.
    if (!std::isfinite(cost)) {
        reportNonFinite();
        cost = 0.0f;
        sampleCount = 0;
        return;
    }
    // A cost of 6 over 3 PEs and 4 samples gives 0.5. With no samples the cost is used as it is,
    // which avoids dividing by zero.
    if (sampleCount != 0)
        averageCost_ = static_cast<float>(double{cost} / (static_cast<double>(peCount()) * static_cast<double>(sampleCount)));
    else
        averageCost_ = cost;
    publish();
    cost = 0.0f;
    sampleCount = 0;
}

void NCriterionKernel::crossValidation(bool on) {
    if (on) {
        // There is room for one saved set, so on and off have to alternate: a second on would
        // overwrite the sums put aside by the first.
        savedSampleCount = sampleCount;
        savedCost = cost;
        sampleCount = 0;
        cost = 0.0f;
        return;
    }
    report();
    sampleCount = savedSampleCount;
    cost = savedCost;
}

void NCriterionKernel::reset() {
    sampleCount = 0;
    cost = 0.0f;
    averageCost_ = 0.0f;
    publish();
    std::fill(desired_.begin(), desired_.end(), 0.0f);
    NAxonKernel::reset();
}

void NCriterionKernel::randomize() {
    sampleCount = 0;
    cost = 0.0f;
    averageCost_ = 0.0f;
    publish();
    NAxonKernel::randomize();
}

void NL2CriterionKernel::terms(float* y, const float* d, std::int32_t n, bool summing) {
    // Passing the concrete type lets TermsOf call this class's cost and error terms without a
    // virtual call per PE.
    TermsOf(*this, y, d, n, summing);
}

void NL1CriterionKernel::terms(float* y, const float* d, std::int32_t n, bool summing) {
    TermsOf(*this, y, d, n, summing);
}

void NLpCriterionKernel::terms(float* y, const float* d, std::int32_t n, bool summing) {
    TermsOf(*this, y, d, n, summing);
}

void NLinfinityCriterionKernel::terms(float* y, const float* d, std::int32_t n, bool summing) {
    TermsOf(*this, y, d, n, summing);
}

double NL1CriterionKernel::costTerm(double e) const {
    return std::fabs(e);
}

double NLpCriterionKernel::costTerm(double e) const {
    return std::pow(std::fabs(e), static_cast<double>(p));
}

double NLpCriterionKernel::errorTerm(double e) const {
    // The power is taken of |e| and the sign put back afterwards, since an even p - 1 would lose
    // it: p = 5 and e = -2 give an error of -16 and a cost of 32.
    return std::copysign(std::pow(std::fabs(e), static_cast<double>(p - 1)), e);
}

double NLinfinityCriterionKernel::errorTerm(double e) const {
    const double a = std::fabs(e);
    if (a <= 1.0) return std::tan(e);
    // tan(1) + (|e| - 1) tan'(1), tan' = 1 + tan^2.
    const double t = std::tan(1.0);
    // For e = -2, t is about 1.557 and the slope about 3.426, so the error is about -4.983. At |e|
    // = 1 the line meets tan without a jump.
    return std::copysign(t + (a - 1.0) * (1.0 + t * t), e);
}

double NLinfinityCriterionKernel::costTerm(double e) const {
    return std::fabs(errorTerm(e));
}

}  // namespace velmora
