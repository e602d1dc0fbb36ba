// The duals, criteria and learning rules on their own kernels: the cases a
// user can check by hand, and the faults mended in the criteria and quickprop.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <random>
#include <span>

#include "kernels/back_kernels.h"
#include "kernels/criterion_kernels.h"
#include "kernels/gradient_rules.h"
#include "kernels/simd.h"
#include "kernels/synapse_kernels.h"
#include "learning/learning_board.h"

namespace velmora {
namespace {

// A sink that someone reads: the criterion sums its cost only then.
class ReadSink : public NFrameSink {
public:
    explicit ReadSink(bool read = true) { SetWantsFrames(read); }
    std::string SinkName() const override { return "read"; }
    void TakeFrame(const float* block) override { last = *block; }
    void DescribeBlock(const float*, std::int32_t, std::int32_t) override {}
    float last = -1.0f;
};

struct AxonCase {
    const char* name;
    std::unique_ptr<NAxonKernel> (*forward)();
    std::unique_ptr<NBackAxonKernel> (*dual)();
    float beta, y, delta;
    std::int32_t flag;
    float wantDelta, wantGradient;
};

template <class K>
std::unique_ptr<NAxonKernel> Make() {
    return std::make_unique<K>();
}
template <class K>
std::unique_ptr<NBackAxonKernel> MakeDual() {
    return std::make_unique<K>();
}

TEST(BackAxonKernels, EachDualScalesTheArrivingGradientByItsSlope) {
    const AxonCase cases[] = {
        {"tanh", Make<NTanhAxonKernel>, MakeDual<NBackTanhAxonKernel>, 1, 0.5f, 1, 1, 0.75f, 0.75f},
        {"sigmoid", Make<NSigmoidAxonKernel>, MakeDual<NBackSigmoidAxonKernel>, 2, 0.5f, 1, 1, 0.5f, 0.5f},
        {"linear", Make<NLinearAxonKernel>, MakeDual<NBackLinearAxonKernel>, 3, 0.5f, 2, 1, 6, 6},
        {"bias", Make<NBiasAxonKernel>, MakeDual<NBackBiasAxonKernel>, 1, 0.5f, 2, 1, 2, 2},
        {"plain", Make<NAxonKernel>, MakeDual<NBackAxonKernel>, 1, 0.5f, 2, 1, 2, 0},
        {"flag off keeps the bias gradient", Make<NTanhAxonKernel>, MakeDual<NBackTanhAxonKernel>, 1, 0.5f,
         1, 0, 0.75f, 0},
    };
    for (const AxonCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NAxonKernel> forward = c.forward();
        std::unique_ptr<NBackAxonKernel> dual = c.dual();
        forward->setSize(1);
        if (auto* linear = dynamic_cast<NLinearAxonKernel*>(forward.get())) linear->beta = c.beta;
        forward->setFollower(dual.get());
        ASSERT_EQ(dual->peCount(), 1);
        EXPECT_EQ(dual->parameterCount(), forward->parameterCount());
        dual->gradientFlag = c.flag;
        forward->currentFrame()[0] = c.y;
        dual->currentFrame()[0] = c.delta;
        dual->compute();
        EXPECT_FLOAT_EQ(dual->currentFrame()[0], c.wantDelta);
        if (dual->parameterCount() > 0) {
            EXPECT_FLOAT_EQ(dual->parameters()[0], c.wantGradient);
        }
    }
}

TEST(BackAxonKernels, TheDualFollowsEveryResizeAndOutlivesItsForwardKernel) {
    auto forward = std::make_unique<NTanhAxonKernel>();
    NBackTanhAxonKernel dual;
    forward->setShape(2, 3);
    forward->setFollower(&dual);
    EXPECT_EQ(dual.rows(), 2);
    EXPECT_EQ(dual.cols(), 3);
    forward->setShape(4, 1);
    EXPECT_EQ(dual.peCount(), 4);
    EXPECT_EQ(dual.parameterCount(), 4) << "one bias gradient per PE";
    forward.reset();
    EXPECT_EQ(dual.leader(), nullptr);
    dual.compute();  // nothing to read: no crash
}

// Forward axons A (3 PEs) -> full synapse -> B (2 PEs); the duals the other way.
template <class Dual>
struct FullPair {
    explicit FullPair(std::int32_t inputs = 3, std::int32_t outputs = 2) {
        a.setSize(inputs);
        b.setSize(outputs);
        s.addInput(a);
        s.addOutput(b);
        a.setFollower(&da);
        b.setFollower(&db);
        s.setFollower(&ds);
        ds.addInput(db);
        ds.addOutput(da);
    }
    NAxonKernel a, b;
    NFullSynapseKernel s;
    NBackAxonKernel da, db;
    Dual ds;
};

template <class Dual>
void CheckFullDual() {
    FullPair<Dual> p;
    ASSERT_EQ(p.ds.parameterCount(), 6);
    // Someone reads the errors at the inputs: unread, they would not be summed.
    ReadSink reader;
    p.da.setActivityAccess(&reader);
    std::vector<float> ones(6, 1.0f);
    p.s.setParameters(ones);
    const float x[3] = {1, 2, 3};
    std::copy(x, x + 3, p.s.currentFrame());
    p.db.currentFrame()[0] = 1;
    p.db.currentFrame()[1] = 2;
    const std::uint64_t version = p.s.weightsVersion();
    p.ds.compute();
    // Marked changed, the forward weights would be packed again before every sample.
    EXPECT_EQ(p.s.weightsVersion(), version) << "the dual only reads the forward weights";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.da.currentFrame()[i], 3.0f) << i;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(p.ds.parameters()[j * 3 + i], x[i] * (j + 1)) << j << i;
    p.ds.gradientFlag = 0;
    p.ds.compute();
    EXPECT_EQ(p.da.currentFrame()[0], 6.0f) << "errors still propagate";
    EXPECT_EQ(p.ds.parameters()[5], 6.0f) << "gradients stay";
    p.da.setActivityAccess(nullptr);
    p.ds.gradientFlag = 1;
    p.ds.compute();
    EXPECT_EQ(p.da.currentFrame()[0], 6.0f) << "errors nobody reads are not summed";
    EXPECT_EQ(p.ds.parameters()[5], 12.0f) << "the gradients are";
}

TEST(BackSynapseKernels, AllOnesFromTwoOutputsToThreeInputsAddThreeToEach) {
    CheckFullDual<NBackFullSynapseKernel>();
    CheckFullDual<NFastBackFullSynapseKernel>();
}

// On-line momentum: the dual holds the sample's x and delta aside and the
// rule steps on them; the weights must be those of gradients stored and then
// stepped. Anyone reading the gradients in between, or watching them, sees
// them stored as usual.
TEST(BackSynapseKernels, GradientsHeldAsideGiveTheWeightsOfStoredOnes) {
    // The sinks outlive the kernels, which describe their blocks to them to the last.
    ReadSink watcher;
    // Nobody reads it, so the dual may hold its terms aside; it shows where the gradients lie.
    struct Peek : ReadSink {
        Peek() : ReadSink(false) {}
        void DescribeBlock(const float* b, std::int32_t, std::int32_t) override { block = b; }
        const float* block = nullptr;
    } peek;
    FullPair<NBackFullSynapseKernel> held, stored;
    stored.ds.setWeightsAccess(&watcher);
    held.ds.setWeightsAccess(&peek);
    ASSERT_NE(peek.block, nullptr);
    NMomentumRule heldRule, storedRule;
    heldRule.attach(&held.ds);
    storedRule.attach(&stored.ds);
    const std::vector<float> w0{0.5f, -0.25f, 1.0f, 0.125f, -2.0f, 0.75f};
    for (auto* p : {&held, &stored}) p->s.setParameters(w0);
    const float samples[3][5] = {{1, -2, 3, 0.5f, -1}, {0.25f, 0, -1, 2, 0.5f}, {-3, 1, 1, -0.5f, 4}};
    for (int k = 0; k < 3; ++k) {
        for (auto* p : {&held, &stored}) {
            std::copy(samples[k], samples[k] + 3, p->s.currentFrame());
            std::copy(samples[k] + 3, samples[k] + 5, p->db.currentFrame());
            p->ds.compute();
        }
        EXPECT_EQ(peek.block[0], 0.0f) << "held aside, not stored";
        if (k == 1) {
            // Read between the backward pass and the update: the terms are added in first.
            const std::span<const float> g = std::as_const(held.ds).parameters();
            EXPECT_EQ(g[0], 0.25f * 2) << "x[0] delta[0]";
            EXPECT_EQ(g[5], -1.0f * 0.5f) << "x[2] delta[1]";
            EXPECT_EQ(peek.block[0], 0.5f) << "stored once read";
        }
        heldRule.update(held.s);
        storedRule.update(stored.s);
        const std::span<const float> got = std::as_const(held.s).parameters();
        const std::span<const float> want = std::as_const(stored.s).parameters();
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin())) << "after sample " << k;
        for (float g : std::as_const(held.ds).parameters()) EXPECT_EQ(g, 0.0f);
        EXPECT_TRUE(std::equal(heldRule.deltas().begin(), heldRule.deltas().end(),
                               storedRule.deltas().begin()));
    }
    EXPECT_NE(std::as_const(held.s).parameters()[0], w0[0]) << "the weights moved";
}

std::vector<float> Values(std::int32_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> v(static_cast<std::size_t>(n));
    for (float& f : v) f = u(rng);
    return v;
}

// One sample through p: x forward, its outputs kept, then delta backward.
std::vector<float> Sample(FullPair<NBackFullSynapseKernel>& p, const std::vector<float>& x,
                          const std::vector<float>& delta) {
    const auto outputs = static_cast<std::size_t>(p.b.peCount());
    std::copy(x.begin(), x.end(), p.s.currentFrame());
    std::fill(p.b.currentFrame(), p.b.currentFrame() + outputs, 0.0f);
    p.s.compute();
    std::vector<float> out(p.b.currentFrame(), p.b.currentFrame() + outputs);
    std::copy(delta.begin(), delta.end(), p.db.currentFrame());
    p.ds.compute();
    return out;
}

// A first layer stepped on-line, nobody reading its weights row by row, is
// stepped in the packed order, where its product reads them. Against the same
// layer kept in row order by a watcher: the same outputs every sample, and
// the same weights and Deltas for every reader, whether it reads while the
// rows wait, writes new weights then, or comes back after the rows were read.
TEST(BackSynapseKernels, WeightsSteppedInThePackedOrderReadAsRows) {
    constexpr std::int32_t kIn = 20, kOut = 37;
    struct Peek : ReadSink {
        Peek() : ReadSink(false) {}
        void DescribeBlock(const float* b, std::int32_t, std::int32_t) override { block = b; }
        const float* block = nullptr;
    } peek;
    ReadSink watcher;
    FullPair<NBackFullSynapseKernel> ordered(kIn, kOut), rows(kIn, kOut);
    ordered.s.setWeightsAccess(&peek);
    rows.s.setWeightsAccess(&watcher);
    NMomentumRule orderedRule, rowsRule;
    orderedRule.attach(&ordered.ds);
    rowsRule.attach(&rows.ds);
    for (auto* p : {&ordered, &rows}) p->s.setParameters(Values(kIn * kOut, 1));
    const auto same = [](std::span<const float> a, std::span<const float> b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](float u, float v) {
            return std::bit_cast<std::uint32_t>(u) == std::bit_cast<std::uint32_t>(v);
        });
    };
    const bool vectorPath = ChosenPath().momentumPackedOrder != nullptr;
    constexpr int kRestart = NFullSynapseKernel::kRowSteps + 8;
    for (int k = 0; k < kRestart + 12; ++k) {
        const std::vector<float> x = Values(kIn, k + 2), delta = Values(kOut, k + 500);
        ASSERT_TRUE(same(Sample(ordered, x, delta), Sample(rows, x, delta)))
            << "outputs of sample " << k;
        orderedRule.update(ordered.s);
        rowsRule.update(rows.s);
        if (k == 3) {
            if (vectorPath) EXPECT_EQ(peek.block[0], Values(kIn * kOut, 1)[0]) << "the rows wait";
            EXPECT_TRUE(same(std::as_const(ordered.s).parameters(), std::as_const(rows.s).parameters()));
            EXPECT_TRUE(same(orderedRule.deltas(), rowsRule.deltas()));
        }
        if (k == kRestart) {
            // Back in the packed order by now: new weights replace the ones stepped there.
            if (vectorPath) EXPECT_NE(peek.block[0], std::as_const(rows.s).parameters()[0]);
            for (auto* p : {&ordered, &rows}) p->s.setParameters(Values(kIn * kOut, 7));
        }
    }
    EXPECT_TRUE(same(std::as_const(ordered.s).parameters(), std::as_const(rows.s).parameters()));
    EXPECT_TRUE(same(orderedRule.deltas(), rowsRule.deltas()));
    EXPECT_NE(std::as_const(ordered.s).parameters()[0], Values(kIn * kOut, 7)[0]) << "stepped";
}

// A gradient past the largest float in the packed order, as in rows: its
// weight becomes 0 and its Delta stays infinite from then on, every other
// weight steps on; the same outputs every sample, weights and Deltas after.
TEST(BackSynapseKernels, WeightsSteppedInThePackedOrderMendAnOverflowAsRowsDo) {
    constexpr std::int32_t kIn = 20, kOut = 37;
    ReadSink watcher;
    FullPair<NBackFullSynapseKernel> ordered(kIn, kOut), rows(kIn, kOut);
    rows.s.setWeightsAccess(&watcher);
    NMomentumRule orderedRule, rowsRule;
    orderedRule.attach(&ordered.ds);
    rowsRule.attach(&rows.ds);
    for (auto* p : {&ordered, &rows}) p->s.setParameters(Values(kIn * kOut, 1));
    const auto bits = [](std::span<const float> v) {
        std::vector<std::uint32_t> out;
        for (float f : v) out.push_back(std::bit_cast<std::uint32_t>(f));
        return out;
    };
    for (int k = 0; k < 12; ++k) {
        std::vector<float> x = Values(kIn, k + 2), delta = Values(kOut, k + 500);
        if (k == 5) {
            x[0] = std::numeric_limits<float>::max();
            delta[0] = 4.0f;
        }
        ASSERT_EQ(bits(Sample(ordered, x, delta)), bits(Sample(rows, x, delta)))
            << "outputs of sample " << k;
        orderedRule.update(ordered.s);
        rowsRule.update(rows.s);
    }
    EXPECT_EQ(bits(std::as_const(ordered.s).parameters()), bits(std::as_const(rows.s).parameters()));
    EXPECT_EQ(bits(orderedRule.deltas()), bits(rowsRule.deltas()));
    EXPECT_EQ(std::as_const(rows.s).parameters()[0], 0.0f);
    EXPECT_TRUE(std::isinf(rowsRule.deltas()[0]));
}

struct CriterionCase {
    const char* name;
    std::unique_ptr<NCriterionKernel> (*make)();
    std::vector<float> desired, y;
    std::vector<float> wantError;
    float wantCost;  // the average reported after one sample
};

template <class K>
std::unique_ptr<NCriterionKernel> MakeCriterion() {
    return std::make_unique<K>();
}

TEST(CriterionKernels, CostAndErrorPerCriterion) {
    const CriterionCase cases[] = {
        {"L2", MakeCriterion<NL2CriterionKernel>, {1, 0}, {0.5f, 0.5f}, {0.5f, -0.5f}, 0.25f},
        {"L1 at e = 0 writes -1", MakeCriterion<NL1CriterionKernel>, {0.5f}, {0.5f}, {-1}, 0},
        {"L1", MakeCriterion<NL1CriterionKernel>, {1, 0}, {0.25f, 0.5f}, {1, -1}, 0.625f},
        {"Linf", MakeCriterion<NLinfinityCriterionKernel>, {0.5f}, {0}, {static_cast<float>(std::tan(0.5))},
         static_cast<float>(std::tan(0.5))},
        // tan(2) < 0 would push the output away from the target.
        {"Linf keeps the sign past pi/2", MakeCriterion<NLinfinityCriterionKernel>, {2}, {0},
         {static_cast<float>(std::tan(1.0) + (1 + std::tan(1.0) * std::tan(1.0)))},
         static_cast<float>(std::tan(1.0) + (1 + std::tan(1.0) * std::tan(1.0)))},
        // e^5 and e e^3 would give -0.03125 and +0.0625: uphill.
        {"Lp of a negative error", MakeCriterion<NLpCriterionKernel>, {0}, {0.5f}, {-0.0625f}, 0.03125f},
    };
    for (const CriterionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NCriterionKernel> k = c.make();
        ReadSink cost;
        k->setAverageCostAccess(&cost);
        k->setSize(static_cast<std::int64_t>(c.y.size()));
        std::copy(c.desired.begin(), c.desired.end(), k->desiredBuffer());
        std::copy(c.y.begin(), c.y.end(), k->currentFrame());
        k->compute();
        for (std::size_t i = 0; i < c.y.size(); ++i) EXPECT_FLOAT_EQ(k->currentFrame()[i], c.wantError[i]) << i;
        k->report();
        EXPECT_FLOAT_EQ(cost.last, c.wantCost);
    }
}

TEST(CriterionKernels, TheLinfinityErrorGrowsWithTheErrorAndKeepsItsSign) {
    NLinfinityCriterionKernel k;
    double last = k.errorTerm(-10.0);
    for (double e = -10.0 + 0.01; e < 10.0; e += 0.01) {
        const double now = k.errorTerm(e);
        EXPECT_GT(now, last) << e;
        EXPECT_EQ(now > 0, e > 0) << e;
        last = now;
    }
}

TEST(CriterionKernels, CrossValidationReportsTheTestSetApartAndRestoresTheTrainingSums) {
    NL2CriterionKernel k;
    ReadSink cost;
    k.setAverageCostAccess(&cost);
    k.setSize(1);
    k.currentFrame()[0] = 1;  // e = -1
    k.compute();
    k.crossValidation(true);
    k.currentFrame()[0] = 2;  // e = -2
    k.compute();
    k.crossValidation(false);
    EXPECT_EQ(cost.last, 4.0f) << "the test set alone";
    k.report();
    EXPECT_EQ(cost.last, 1.0f) << "the training sums came back";
}

// A forward kernel and a dual, one weight each; the rule under test between them.
struct RuleBench {
    explicit RuleBench(NGradientRule& r) : rule(r) {
        forward.setSize(1);
        dual.setSize(1);
        rule.attach(&dual);
        forward.setParameters(std::vector<float>{0.0f});
    }
    float Update(float gradient) {
        const float before = forward.parameters()[0];
        dual.setParameters(std::vector<float>{gradient});
        rule.update(forward);
        EXPECT_EQ(dual.parameters()[0], 0.0f) << "the gradient is consumed";
        return forward.parameters()[0] - before;
    }
    NGradientRule& rule;
    NBiasAxonKernel forward, dual;
};

TEST(GradientRules, HandCheckedUpdates) {
    {
        NStepRule step;
        RuleBench b(step);
        EXPECT_FLOAT_EQ(b.Update(2), 0.2f);
    }
    {
        NMomentumRule momentum;
        RuleBench b(momentum);
        EXPECT_FLOAT_EQ(b.Update(1), 0.1f);
        EXPECT_FLOAT_EQ(b.Update(0), 0.09f);
    }
    {
        NDeltaBarDeltaRule dbd;
        RuleBench b(dbd);
        b.Update(1);
        EXPECT_FLOAT_EQ(dbd.steps()[0], 0.1f) << "the first compares against a zero smoothed gradient";
        b.Update(1);
        EXPECT_FLOAT_EQ(dbd.steps()[0], 0.11f);
        b.Update(-5);
        EXPECT_FLOAT_EQ(dbd.steps()[0], 0.11f * 0.95f);
    }
    {
        NQuickpropRule quick;
        RuleBench b(quick);
        EXPECT_EQ(b.Update(0), 0.0f);
        EXPECT_EQ(quick.momenta()[0], 0.0f) << "P = G = 0: no change, never NaN";
        b.Update(1);
        b.Update(1);
        EXPECT_FLOAT_EQ(quick.momenta()[0], 0.9f) << "P = G: an infinite factor, clipped";
        EXPECT_TRUE(std::isfinite(b.forward.parameters()[0]));
    }
}

TEST(GradientRules, StepActionsAndTheRateAccessPoint) {
    test::Doc d;
    auto* step = test::Place<NStep>(d.root(), 10, 10);
    step->PerformAction("Multiply by step size", nullptr);
    EXPECT_FLOAT_EQ(step->stepRule().steps()[0], 0.001f);
    step->PerformAction("Add to step size", nullptr);
    EXPECT_FLOAT_EQ(step->stepRule().steps()[0], 0.011f);
    EXPECT_NE(step->FindAccessPoint("Learning Rate"), nullptr);
    auto* momentum = test::Place<NQuickprop>(d.root(), 100, 10);
    for (const char* name : {"Learning Rate", "Momentum", "Delta Gradient", "Local Sensitivity Delta"})
        EXPECT_NE(momentum->FindAccessPoint(name), nullptr) << name;
}

}  // namespace
}  // namespace velmora
