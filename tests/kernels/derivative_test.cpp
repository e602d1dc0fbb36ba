// Each axon kernel's derivative against central differences of its own
// transfer (the transfers themselves are checked bit for bit against NumPy in
// activation_test.cpp), and the scratch kernel that the Nonlinearity graph
// samples against the axon it stands for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/activation/axons.h"
#include "kernels/axon_kernels.h"

namespace velmora {
namespace {

// Must equal the length of the bias and input lists below.
constexpr std::int32_t kPes = 5;
const std::vector<float> kBiases{0.0f, -0.3f, 0.25f, 0.6f, -0.8f};
// A changed value must stay further from a kink than the step in Slopes can carry it, or the
// difference would mix two pieces of the curve.
const std::vector<float> kInputs{0.35f, -0.6f, 0.1f, 0.45f, 1.3f};  // off every kink

// Holds a factory rather than a kernel, so a test builds a fresh one for each case.
struct KernelCase {
    std::string name;
    std::function<std::unique_ptr<NBiasAxonKernel>()> make;
};

template <class K>
KernelCase Make(const char* name, float beta) {
    // The lambda runs after this function has returned, so it keeps beta by value. No setSize is
    // needed: the tests pass their own arrays to transfer and derivative.
    return {name, [beta] {
                auto k = std::make_unique<K>();
                // Has to be decided at compile time, since beta need not exist in other classes.
                // For the bias kernel the argument is ignored.
                if constexpr (std::is_base_of_v<NLinearAxonKernel, K>) k->beta = beta;
                k->setParameterCount(kPes);
                std::copy(kBiases.begin(), kBiases.end(), k->parameters().begin());
                if constexpr (std::is_same_v<K, NGaussianAxonKernel>) {
                    // The vector is sized to one variance per PE before the values are copied in.
                    k->variance.setDimensions(kPes, 1);
                    k->variance.copyIn(std::vector<float>{0.9f, 1.4f, 0.5f, 1.1f, 0.7f});
                }
                return k;
            }};
}

std::vector<KernelCase> Kernels() {
    return {
        Make<NBiasAxonKernel>("bias", 1.0f),
        Make<NThresholdAxonKernel>("threshold", 1.0f),
        Make<NLinearAxonKernel>("linear", 0.7f),
        Make<NTanhAxonKernel>("tanh", 1.3f),
        Make<NSigmoidAxonKernel>("sigmoid", 0.8f),
        Make<NLinearTanhAxonKernel>("linear tanh", 0.9f),
        Make<NLinearSigmoidAxonKernel>("linear sigmoid", 0.6f),
        Make<NSoftMaxAxonKernel>("soft max", 1.2f),
        Make<NGaussianAxonKernel>("gaussian", 1.0f),
    };
}

// dy_i/dx_i by central differences, the other inputs held.
std::vector<double> Slopes(NBiasAxonKernel& k) {
    constexpr float h = 1.0f / 512;  // exact in float: x +- h is what is evaluated
    std::vector<double> slopes;
    for (std::int32_t i = 0; i < kPes; ++i) {
        // The whole layer is evaluated although one input moves, because a soft max output depends
        // on all inputs. Only output i is used, so the result is the diagonal of the derivative.
        std::vector<float> up = kInputs, down = kInputs;
        up[i] += h;
        down[i] -= h;
        k.transfer(up.data(), kPes);
        k.transfer(down.data(), kPes);
        // Subtracting in double adds no further float rounding. The divisor is the full distance
        // between the points, 2/512.
        slopes.push_back((double{up[i]} - double{down[i]}) / (2.0 * h));
    }
    return slopes;
}

TEST(AxonDerivatives, AgreeWithCentralDifferencesOfTheTransfer) {
    for (const KernelCase& c : Kernels()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<NBiasAxonKernel> k = c.make();
        std::vector<float> y = kInputs;
        k->transfer(y.data(), kPes);
        // Filled with an impossible slope, so an element that derivative fails to write cannot
        // pass.
        std::vector<float> d(kPes, -99.0f);
        k->derivative(kInputs.data(), y.data(), d.data(), kPes);
        const std::vector<double> want = Slopes(*k);
        // The tolerance grows with the slope: for a slope of 0.5 it is 2e-4 + 5e-4 = 7e-4.
        for (std::int32_t i = 0; i < kPes; ++i)
            EXPECT_NEAR(d[i], want[i], 2e-4 + 1e-3 * std::fabs(want[i])) << "PE " << i;
    }
}

TEST(AxonDerivatives, ClampedLinesAreFlatOutsideTheirRange) {
    NLinearTanhAxonKernel tanh;
    NLinearSigmoidAxonKernel sigmoid;
    for (NLinearAxonKernel* k :
         {static_cast<NLinearAxonKernel*>(&tanh), static_cast<NLinearAxonKernel*>(&sigmoid)}) {
        k->beta = 2.0f;
        k->setParameterCount(3);
        std::fill(k->parameters().begin(), k->parameters().end(), 0.0f);
        // With a gain of 2 and no bias the sums are -6, 0.5 and 6. Only the middle one lies inside
        // both ranges, so its slope is the gain itself.
        const float x[] = {-3.0f, 0.25f, 3.0f};
        // Starts as a copy of x because transfer overwrites its array, while derivative needs both
        // the inputs and the results.
        float y[] = {-3.0f, 0.25f, 3.0f};
        k->transfer(y, 3);
        float d[3];
        k->derivative(x, y, d, 3);
        EXPECT_EQ(d[0], 0.0f);
        EXPECT_EQ(d[1], 2.0f);
        EXPECT_EQ(d[2], 0.0f);
    }
}

// The graph samples a one-PE kernel of the axon's own class set up like the
// chosen PE: it gives what the axon itself computes for that PE.
TEST(AxonTransferSample, IsWhatTheAxonComputes) {
    const std::vector<std::function<std::unique_ptr<NLinearAxon>()>> axons{
        [] { return std::make_unique<NLinearAxon>(); },
        [] { return std::make_unique<NTanhAxon>(); },
        [] { return std::make_unique<NLinearTanhAxon>(); },
        [] { return std::make_unique<NSigmoidAxon>(); },
        [] { return std::make_unique<NLinearSigmoidAxon>(); },
        [] { return std::make_unique<NGaussianAxon>(); },
    };
    for (const auto& make : axons) {
        std::unique_ptr<NLinearAxon> axon = make();
        axon->OnCreate();
        SCOPED_TRACE(axon->GetRuntimeClass().name);
        // The rows come first, because the biases and variances copied below need room for every
        // PE.
        ASSERT_TRUE(axon->SetRows(kPes));
        axon->SetBeta(0.8f);
        std::copy(kBiases.begin(), kBiases.end(), axon->kernel->parameters().begin());
        if (auto* g = DynamicCast<NGaussianAxon>(axon.get()))
            g->gaussianKernel().variance.copyIn(std::vector<float>{0.9f, 1.4f, 0.5f, 1.1f, 0.7f});
        std::vector<float> frame = kInputs;
        auto& k = static_cast<NBiasAxonKernel&>(*axon->kernel);
        // Evaluates the layer in one call. Each element must then equal, with no tolerance, what
        // the axon's Transfer gives for that PE alone.
        k.transfer(frame.data(), kPes);
        for (std::int32_t pe = 0; pe < kPes; ++pe)
            EXPECT_EQ(axon->Transfer(kInputs[pe], pe), frame[pe]) << "PE " << pe;
    }
}

}  // namespace
}  // namespace velmora
