// The memoryless transfer functions. Each computes in place on the current
// frame, in double, rounding to float at each value that is stored.
#pragma once

#include <cstdint>

#include "kernels/kernel.h"
#include "kernels/named_vector.h"

namespace velmora {

// Each transfer function sits beside its derivative. transfer works in place
// on the first n PEs of a frame, PE i with its own bias (n at most the
// parameter count); derivative gives, for the same PEs, dy/dx from the input
// x and the output y that transfer made of it. compute is the transfer of the
// current frame.

// y = x + bias; one bias per PE, resized with the frames.      dy/dx = 1
class NBiasAxonKernel : public NAxonKernel {
public:
    bool allocateFrames() override;
    void compute() override;

    virtual void transfer(float* a, std::int32_t n);
    virtual void derivative(const float* x, const float* y, float* d, std::int32_t n) const;

    // One PE with this bias, nothing drawn from the random generator: a
    // scratch kernel whose transfer is sampled (the Nonlinearity graph).
    virtual void sampleOnePe(float bias);

protected:
    // The PEs that have a bias (all of them, unless a resize was refused).
    std::int32_t biasedPes() const;
};

// y = 1 when x + bias > 0, else -1.                             dy/dx = 0
class NThresholdAxonKernel : public NBiasAxonKernel {
public:
    void transfer(float* a, std::int32_t n) override;
    void derivative(const float* x, const float* y, float* d, std::int32_t n) const override;
};

// y = beta x + bias; biases are drawn around the bias mean.     dy/dx = beta
class NLinearAxonKernel : public NBiasAxonKernel {
public:
    float beta = 1.0f;
    float biasMean = 0.0f;

    float betaFactor() const override { return beta; }

    void transfer(float* a, std::int32_t n) override;
    void derivative(const float* x, const float* y, float* d, std::int32_t n) const override;
    void randomize() override;
};

// y = tanh(beta x + bias).                                      dy/dx = beta (1 - y^2)
class NTanhAxonKernel : public NLinearAxonKernel {
public:
    void transfer(float* a, std::int32_t n) override;
    void derivative(const float* x, const float* y, float* d, std::int32_t n) const override;
};

// y = 1 / (1 + exp(-(beta x + bias))).                          dy/dx = beta y (1 - y)
class NSigmoidAxonKernel : public NLinearAxonKernel {
public:
    void transfer(float* a, std::int32_t n) override;
    void derivative(const float* x, const float* y, float* d, std::int32_t n) const override;
};

// Piecewise-linear tanh: (x + bias) beta clamped to [-1, 1].    dy/dx = beta inside, else 0
class NLinearTanhAxonKernel : public NLinearAxonKernel {
public:
    void transfer(float* a, std::int32_t n) override;
    void derivative(const float* x, const float* y, float* d, std::int32_t n) const override;
};

// Piecewise-linear sigmoid: (x + bias) beta clamped to [0, 1].  dy/dx = beta inside, else 0
class NLinearSigmoidAxonKernel : public NLinearAxonKernel {
public:
    void transfer(float* a, std::int32_t n) override;
    void derivative(const float* x, const float* y, float* d, std::int32_t n) const override;
};

// exp(beta x + bias), normalised to sum 1 (the maximum is not subtracted).
// derivative: the diagonal of the Jacobian, dy_i/dx_i = beta y_i (1 - y_i).
class NSoftMaxAxonKernel : public NLinearAxonKernel {
public:
    void transfer(float* a, std::int32_t n) override;
    void derivative(const float* x, const float* y, float* d, std::int32_t n) const override;
};

// exp(-((x + bias) w)^2), w the per-PE "Variance" vector, filled with beta
// whenever the frames are allocated.                            dy/dx = -2 (x + bias) w^2 y
class NGaussianAxonKernel : public NLinearAxonKernel {
public:
    NGaussianAxonKernel() : variance("Variance") {}
    NNamedVector variance;

    bool allocateFrames() override;
    void transfer(float* a, std::int32_t n) override;
    void derivative(const float* x, const float* y, float* d, std::int32_t n) const override;
    // Its one width is beta until set.
    void sampleOnePe(float bias) override;
};

// 1 for the first PE with the largest (or smallest) value, 0 elsewhere.
class NWinnerTakeAllAxonKernel : public NAxonKernel {
public:
    bool maximumIsWinner = true;
    void compute() override;
};

}  // namespace velmora
