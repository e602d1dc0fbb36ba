/*
 * Turns the summed input of each axon PE into its output, overwriting the frame in place. For the
 * kernels with biases, compute passes the current frame and the number of PEs that have a bias to
 * the virtual transfer, so a subclass changes its function by overriding transfer alone. Each
 * derivative has to be kept in step with its transfer, because it works out the slope from the x
 * and y of that same pass. The winner-take-all kernel uses no biases and overrides compute itself.
 */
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
    // The biases are resized before the frames, and a refusal there stops the allocation. The
    // count is the larger of inputs and PEs, so 5 inputs and 3 PEs give 5 biases.
    return setParameterCount(std::max(inputCount_, peCount_)) && NAxonKernel::allocateFrames();
}

std::int32_t NBiasAxonKernel::biasedPes() const {
    // Keeps transfer from reading past parameters_: PEs beyond the last bias are left as they are.
    return std::min(peCount_, parameterCount());
}

void NBiasAxonKernel::compute() {
    transfer(currentFrame(), biasedPes());
}

void NBiasAxonKernel::sampleOnePe(float bias) {
    parameters_.assign(1, bias);
}

void NBiasAxonKernel::transfer(float* a, std::int32_t n) {
    EachPe(a, parameters_.data(), n, [](float x, float b) { return x + b; });
}

void NBiasAxonKernel::derivative(const float*, const float*, float* d, std::int32_t n) const {
    std::fill_n(d, std::max(n, 0), 1.0f);
}

void NThresholdAxonKernel::transfer(float* a, std::int32_t n) {
    EachPe(a, parameters_.data(), n,
           [](float x, float b) { return double{x} + double{b} > 0.0 ? 1.0f : -1.0f; });
}

void NThresholdAxonKernel::derivative(const float*, const float*, float* d, std::int32_t n) const {
    std::fill_n(d, std::max(n, 0), 0.0f);
}

void NLinearAxonKernel::transfer(float* a, std::int32_t n) {
    EachPe(a, parameters_.data(), n, [beta = beta](float x, float b) { return beta * x + b; });
}

void NLinearAxonKernel::derivative(const float*, const float*, float* d, std::int32_t n) const {
    std::fill_n(d, std::max(n, 0), beta);
}

void NLinearAxonKernel::randomize() {
    UniformGenerator& u = ProcessGenerator();
    for (float& b : parameters_) {
        // One draw per bias, in index order, so the number of biases decides how far the shared
        // generator moves. The product is stored as a float before the mean is added.
        const float drawn = u.NextUniform() * randomRange;
        b = drawn + biasMean;
    }
    notifyWeights();
}

// The linear step and the transfer in one pass (NLinearAxonKernel's step).
void NTanhAxonKernel::transfer(float* a, std::int32_t n) {
    ChosenPath().linearTanh(a, parameters_.data(), beta, n);
}

void NTanhAxonKernel::derivative(const float*, const float* y, float* d, std::int32_t n) const {
    // With beta 2 and y = 0.5 the slope is 2 (1 - 0.25) = 1.5; at y = 1 or -1 it is 0.
    for (std::int32_t i = 0; i < n; ++i)
        d[i] = static_cast<float>(double{beta} * (1.0 - double{y[i]} * double{y[i]}));
}

void NSigmoidAxonKernel::transfer(float* a, std::int32_t n) {
    ChosenPath().linearSigmoid(a, parameters_.data(), beta, n);
}

namespace {
// beta y (1 - y): the sigmoid's slope, and the soft-max's own-input slope.
void LogisticSlope(double beta, const float* y, float* d, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i)
        d[i] = static_cast<float>(beta * double{y[i]} * (1.0 - double{y[i]}));
}

// beta where low < (x + bias) beta < high, else 0: the slope of a clamped line.
void ClampedSlope(double beta, double low, double high, const float* x, const float* b, float* d,
                  std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        // The sum is rounded to float and then scaled in double, as in the clamped transfers, so
        // both see the same v. The bounds are exclusive: with beta 2 and limits 0 and 1, x + bias
        // = 0.25 gives v = 0.5 and slope 2, while 0.5 gives v = 1 and slope 0.
        const double v = double{x[i] + b[i]} * beta;
        d[i] = v > low && v < high ? static_cast<float>(beta) : 0.0f;
    }
}
}  // namespace

void NSigmoidAxonKernel::derivative(const float*, const float* y, float* d, std::int32_t n) const {
    LogisticSlope(beta, y, d, n);
}

void NLinearTanhAxonKernel::transfer(float* a, std::int32_t n) {
    EachPe(a, parameters_.data(), n, [beta = double{beta}](float x, float b) {
        const double v = double{x + b} * beta;
        // A NaN fails both comparisons and is passed on as NaN, not clamped.
        return v < -1.0 ? -1.0f : v > 1.0 ? 1.0f : static_cast<float>(v);
    });
}

void NLinearTanhAxonKernel::derivative(const float* x, const float*, float* d,
                                       std::int32_t n) const {
    ClampedSlope(beta, -1.0, 1.0, x, parameters_.data(), d, n);
}

void NLinearSigmoidAxonKernel::transfer(float* a, std::int32_t n) {
    EachPe(a, parameters_.data(), n, [beta = double{beta}](float x, float b) {
        const double v = double{x + b} * beta;
        return v < 0.0 ? 0.0f : v > 1.0 ? 1.0f : static_cast<float>(v);
    });
}

void NLinearSigmoidAxonKernel::derivative(const float* x, const float*, float* d,
                                          std::int32_t n) const {
    ClampedSlope(beta, 0.0, 1.0, x, parameters_.data(), d, n);
}

void NSoftMaxAxonKernel::transfer(float* a, std::int32_t n) {
    const float* b = parameters_.data();
    const float beta_ = beta;
    double sum = 0.0;
    for (std::int32_t i = 0; i < n; ++i) {
        // The sum takes e before it is rounded for the frame. Exponents 0 and ln 3 give 1 and 3,
        // so the total is 4 and the outputs are 0.25 and 0.75. An exponent above about 88.7 no
        // longer fits a float: the total becomes infinite and the finite entries are divided down
        // to 0.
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

void NSoftMaxAxonKernel::derivative(const float*, const float* y, float* d, std::int32_t n) const {
    LogisticSlope(beta, y, d, n);
}

bool NGaussianAxonKernel::allocateFrames() {
    if (!NLinearAxonKernel::allocateFrames()) return false;
    variance.setDimensions(peCount_, 1);
    // Widths set by hand are overwritten here. transfer reads only the widths, so a later change
    // of beta does not reach it until they are filled again.
    variance.fill(beta);
    return true;
}

void NGaussianAxonKernel::sampleOnePe(float bias) {
    NLinearAxonKernel::sampleOnePe(bias);
    variance.setDimensions(1, 1);
    variance.fill(beta);
}

void NGaussianAxonKernel::transfer(float* a, std::int32_t n) {
    const float* b = parameters_.data();
    const float* w = variance.data().data();
    // The widths are a vector of their own whose length can differ from n, so the loop stops at
    // the shorter.
    n = std::min(n, variance.count());
    for (std::int32_t i = 0; i < n; ++i) {
        const float v = (a[i] + b[i]) * w[i];
        a[i] = static_cast<float>(std::exp(-(double{v} * double{v})));
    }
}

void NGaussianAxonKernel::derivative(const float* x, const float* y, float* d,
                                     std::int32_t n) const {
    const float* b = parameters_.data();
    const std::span<const float> w = variance.data();
    for (std::int32_t i = 0; i < n; ++i) {
        const double wi = i < variance.count() ? double{w[static_cast<std::size_t>(i)]} : 0.0;
        const double v = double{x[i] + b[i]} * wi;
        d[i] = static_cast<float>(-2.0 * v * wi * double{y[i]});
    }
}

void NWinnerTakeAllAxonKernel::compute() {
    float* a = currentFrame();
    const std::int32_t n = peCount_;
    if (!a || n <= 0) return;
    // Strict comparisons keep the first of equal values: 0.2, 0.7, 0.7 becomes 0, 1, 0. The winner
    // has to be found before the fill wipes the values.
    std::int32_t winner = 0;
    for (std::int32_t i = 1; i < n; ++i)
        if (maximumIsWinner ? a[i] > a[winner] : a[i] < a[winner]) winner = i;
    std::fill_n(a, n, 0.0f);
    a[winner] = 1.0f;
}

}  // namespace velmora
