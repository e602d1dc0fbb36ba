// The backpropagation duals: each follows the forward kernel it is stacked on
// and runs the sample backwards, from the error at the output to the inputs.
// Its frames hold error gradients, its parameters the gradients of the
// forward parameters (laid out like them), summed over samples until a
// learning rule consumes them.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/axon_kernels.h"
#include "kernels/synapse_kernels.h"

namespace velmora {

// delta passes unchanged. Sizes follow the forward axon; its frames, stepped
// back by the controller, show the sample being propagated.
class NBackAxonKernel : public NAxonKernel {
public:
    std::int32_t gradientFlag = 1;

    NAxonKernel* forward() const;
    // The forward kernel keeps at least d frames behind its current one.
    bool setDepth(std::int64_t d) override;
    void leaderChanged() override;
    void fire() override;
    void advance() override;
    // Gradients are cleared, never drawn at random.
    void randomize() override;
    void jog() override {}

protected:
    // The number of forward parameters this dual keeps gradients of.
    virtual std::int64_t gradientCount() const { return 0; }
    // PEs both frames have.
    std::int32_t commonPes() const;
};

// if flag: G[i] := G[i] + delta[i]
class NBackBiasAxonKernel : public NBackAxonKernel {
public:
    void compute() override;

protected:
    std::int64_t gradientCount() const override;
    void accumulateBias(const float* delta, std::int32_t n);
};

// delta[i] := delta[i] beta; if flag: G[i] := G[i] + delta[i]
class NBackLinearAxonKernel : public NBackBiasAxonKernel {
public:
    void compute() override;

protected:
    float beta() const;
};

// delta[i] := ((1 - y[i] y[i]) delta[i]) beta, y the forward output
class NBackTanhAxonKernel : public NBackLinearAxonKernel {
public:
    void compute() override;
};

// delta[i] := (((1 - y[i]) y[i]) delta[i]) beta
class NBackSigmoidAxonKernel : public NBackLinearAxonKernel {
public:
    void compute() override;
};

// delta[i] := the error the criterion wrote into its frame.
class NBackCriteriaKernel : public NBackAxonKernel {
public:
    std::int32_t holdForward = 0;

    void advance() override;
    void compute() override;
};

// d[i] := d[i] + delta[i]: d is the frame of the dual downstream (of the
// forward synapse's input axon), delta the frame read from the dual upstream.
class NBackSynapseKernel : public NSynapseKernel {
public:
    std::int32_t gradientFlag = 1;

    NSynapseKernel* forward() const;
    void leaderChanged() override;
    std::int64_t weightCount() const override { return 0; }
    void fire() override;
    void advance() override;
    void randomize() override;
    void jog() override {}

protected:
    // The forward weights and the read frame x, when both ends match the
    // forward synapse's sizes; otherwise nothing is propagated.
    bool matchesForward() const;
};

// For each j in order, for each i in order: d[i] += W[j][i] delta[j] and,
// if flag, G[j][i] += x[i] delta[j] in the same inner loop. d is left alone
// when nothing reads the axon it lies in (NAxonKernel::framesRead).
//
// When the gradients are clear and nobody watches them, the sample's x and
// delta are held aside instead: a learning rule stepping right after it (on-
// line learning) uses them without the gradients being written and read
// back; otherwise they are added in as above when anything reads the
// gradients, at the latest when the sample ends.
class NBackFullSynapseKernel : public NBackSynapseKernel {
public:
    std::int64_t weightCount() const override;
    std::int64_t weightCountFor(std::int64_t outputs, std::int64_t inputs) const override {
        return outputs * inputs;
    }
    void compute() override;
    void randomize() override;
    bool takeHeld(NHeldOuter& out) override;
    void gradientsCleared() override { clearVersion_ = weightsVersion_; }
    // The backward product, when anything reads the errors it sums.
    bool readsLeaderWeights() const override;

protected:
    void settleHeld() override;

private:
    // Whether the held terms are as many as the gradients (no resize since).
    bool heldFits() const {
        return std::int64_t{std::ssize(heldDelta_)} * std::ssize(heldX_) == parameterCount();
    }
    std::vector<float> heldX_, heldDelta_;
    // weightsVersion_ when the gradients were last known to be all +0.
    std::uint64_t clearVersion_ = ~std::uint64_t{0};
};

// The same sums: each d[i] and G[j][i] takes its terms in the same order as
// above, so the results are those of the plain dual (both run the vector
// loops, which work across the inputs).
class NFastBackFullSynapseKernel : public NBackFullSynapseKernel {
public:
    void compute() override;
};

// Pairs in table order, k counting them: d[s] += delta[t] w[k]; then, if
// flag, in the same order: G[k] += x[s] delta[t].
class NBackArbitrarySynapseKernel : public NBackSynapseKernel {
public:
    std::int64_t weightCount() const override;
    void compute() override;
};

}  // namespace velmora
