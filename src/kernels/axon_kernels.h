// The memoryless transfer functions. Each computes in place on the current
// frame, in double, rounding to float at each value that is stored.
#pragma once

#include <cstdint>

#include "kernels/kernel.h"
#include "kernels/named_vector.h"

namespace velmora {

// y = x + bias; one bias per PE, resized with the frames.
class NBiasAxonKernel : public NAxonKernel {
public:
    bool allocateFrames() override;
    void compute() override;

protected:
    // The PEs that have a bias (all of them, unless a resize was refused).
    std::int32_t biasedPes() const;
};

// y = 1 when x + bias > 0, else -1.
class NThresholdAxonKernel : public NBiasAxonKernel {
public:
    void compute() override;
};

// y = beta x + bias; biases are drawn around the bias mean.
class NLinearAxonKernel : public NBiasAxonKernel {
public:
    float beta = 1.0f;
    float biasMean = 0.0f;

    void compute() override;
    void randomize() override;
};

class NTanhAxonKernel : public NLinearAxonKernel {
public:
    void compute() override;
};

class NSigmoidAxonKernel : public NLinearAxonKernel {
public:
    void compute() override;
};

// Piecewise-linear tanh: (x + bias) beta clamped to [-1, 1].
class NLinearTanhAxonKernel : public NLinearAxonKernel {
public:
    void compute() override;
};

// Piecewise-linear sigmoid: (x + bias) beta clamped to [0, 1].
class NLinearSigmoidAxonKernel : public NLinearAxonKernel {
public:
    void compute() override;
};

// exp(beta x + bias), normalised to sum 1 (the maximum is not subtracted).
class NSoftMaxAxonKernel : public NLinearAxonKernel {
public:
    void compute() override;
};

// exp(-((x + bias) w)^2), w the per-PE "Variance" vector, filled with beta
// whenever the frames are allocated.
class NGaussianAxonKernel : public NLinearAxonKernel {
public:
    NGaussianAxonKernel() : variance("Variance") {}
    NNamedVector variance;

    bool allocateFrames() override;
    void compute() override;
};

// 1 for the first PE with the largest (or smallest) value, 0 elsewhere.
class NWinnerTakeAllAxonKernel : public NAxonKernel {
public:
    bool maximumIsWinner = true;
    void compute() override;
};

}  // namespace velmora
