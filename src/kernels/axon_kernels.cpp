#include "kernels/axon_kernels.h"

#include <algorithm>
#include <cmath>

#include "kernels/random.h"
#include "kernels/simd.h"

// One float operation on two floats rounds exactly as the same operation in
// double rounded to float, so single additions and products are written in
// float; everything longer is evaluated in double.
namespace velmora {

namespace {
// a[i] := f(a[i], b[i]) for the first n PEs.
template <class F>
void EachPe(float* a, const float* b, std::int32_t n, F f) {
    for (std::int32_t i = 0; i < n; ++i) a[i] = f(a[i], b[i]);
}
}  // namespace

bool NBiasAxonKernel::allocateFrames() {
    return setParameterCount(std::max(inputCount_, peCount_)) && NAxonKernel::allocateFrames();
}

std::int32_t NBiasAxonKernel::biasedPes() const {
    return std::min(peCount_, parameterCount());
}

void NBiasAxonKernel::compute() {
    EachPe(currentFrame(), parameters_.data(), biasedPes(), [](float x, float b) { return x + b; });
}

void NThresholdAxonKernel::compute() {
    EachPe(currentFrame(), parameters_.data(), biasedPes(),
           [](float x, float b) { return double{x} + double{b} > 0.0 ? 1.0f : -1.0f; });
}

void NLinearAxonKernel::compute() {
    EachPe(currentFrame(), parameters_.data(), biasedPes(),
           [beta = beta](float x, float b) { return beta * x + b; });
}

void NLinearAxonKernel::randomize() {
    UniformGenerator& u = ProcessGenerator();
    for (float& b : parameters_) {
        const float drawn = u.NextUniform() * randomRange;
        b = drawn + biasMean;
    }
    notifyWeights();
}

void NTanhAxonKernel::compute() {
    NLinearAxonKernel::compute();
    TanhInPlace(currentFrame(), biasedPes());
}

void NSigmoidAxonKernel::compute() {
    NLinearAxonKernel::compute();
    SigmoidInPlace(currentFrame(), biasedPes());
}

void NLinearTanhAxonKernel::compute() {
    EachPe(currentFrame(), parameters_.data(), biasedPes(),
           [beta = double{beta}](float x, float b) {
               const double v = double{x + b} * beta;
               return v < -1.0 ? -1.0f : v > 1.0 ? 1.0f : static_cast<float>(v);
           });
}

void NLinearSigmoidAxonKernel::compute() {
    EachPe(currentFrame(), parameters_.data(), biasedPes(),
           [beta = double{beta}](float x, float b) {
               const double v = double{x + b} * beta;
               return v < 0.0 ? 0.0f : v > 1.0 ? 1.0f : static_cast<float>(v);
           });
}

void NSoftMaxAxonKernel::compute() {
    float* a = currentFrame();
    const float* b = parameters_.data();
    const float beta_ = beta;
    const std::int32_t n = biasedPes();
    double sum = 0.0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double e = std::exp(double{beta_ * a[i] + b[i]});
        a[i] = static_cast<float>(e);
        sum += e;
    }
    const float total = static_cast<float>(sum);
    for (std::int32_t i = 0; i < n; ++i) a[i] = a[i] / total;
    // An overflow anywhere spoils every PE, not only the first one that the
    // advance checks.
    if (!std::isfinite(total)) reportNonFinite();
}

bool NGaussianAxonKernel::allocateFrames() {
    if (!NLinearAxonKernel::allocateFrames()) return false;
    variance.setDimensions(peCount_, 1);
    variance.fill(beta);
    return true;
}

void NGaussianAxonKernel::compute() {
    float* a = currentFrame();
    const float* b = parameters_.data();
    const float* w = variance.data().data();
    const std::int32_t n = std::min(biasedPes(), variance.count());
    for (std::int32_t i = 0; i < n; ++i) {
        const float v = (a[i] + b[i]) * w[i];
        a[i] = static_cast<float>(std::exp(-(double{v} * double{v})));
    }
}

void NWinnerTakeAllAxonKernel::compute() {
    float* a = currentFrame();
    const std::int32_t n = peCount_;
    if (!a || n <= 0) return;
    std::int32_t winner = 0;
    for (std::int32_t i = 1; i < n; ++i)
        if (maximumIsWinner ? a[i] > a[winner] : a[i] < a[winner]) winner = i;
    std::fill_n(a, n, 0.0f);
    a[winner] = 1.0f;
}

}  // namespace velmora
