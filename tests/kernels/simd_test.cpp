// Every processor path of the hot loops against the plain loop, bit for bit,
// over every remainder of the vector widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kernels/simd.h"
#include "kernels/synapse_kernels.h"

namespace velmora {
namespace {

std::vector<std::uint32_t> Bits(const std::vector<float>& v) {
    std::vector<std::uint32_t> out;
    for (float f : v) out.push_back(std::bit_cast<std::uint32_t>(f));
    return out;
}

// Values over many magnitudes, so that the sums round at every step.
std::vector<float> Spread(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_int_distribution<int> e(-12, 6);
    std::vector<float> v(n);
    for (float& f : v) f = std::ldexp(u(rng), e(rng));
    return v;
}

// Where weight (j, i) lies in the packed order (ToPackedOrder).
std::size_t PackedOrderIndex(const SimdPath& path, std::int32_t outputs, std::int32_t inputs,
                             std::int32_t j, std::int32_t i) {
    std::vector<float> rows(std::size_t(outputs) * inputs, 0.0f), ordered(
        std::size_t(PackedOrderSize(path, outputs, inputs)));
    rows[std::size_t(j) * inputs + i] = 1.0f;
    ToPackedOrder(path, rows.data(), outputs, inputs, ordered.data());
    return std::size_t(std::find(ordered.begin(), ordered.end(), 1.0f) - ordered.begin());
}

// The path's product from the weights in the packed order, where it has one.
bool AccumulateOrderedOn(const SimdPath& path, const std::vector<float>& w, const float* x,
                         float* a, std::int32_t outputs, std::int32_t inputs) {
    if (!path.accumulateOrdered) return false;
    std::vector<float> ordered(std::size_t(PackedOrderSize(path, outputs, inputs)));
    ToPackedOrder(path, w.data(), outputs, inputs, ordered.data());
    path.accumulateOrdered(ordered.data(), x, a, outputs, inputs);
    return true;
}

// The path's product as the full synapse picks it: the version for weights
// of normal size where they are so and the path has one.
void AccumulateAsTheSynapse(const SimdPath& path, const std::vector<float>& w, const float* x,
                            float* a, std::int32_t outputs, std::int32_t inputs,
                            std::vector<double>& scratch) {
    scratch.resize(std::size_t(PackedSize(path, outputs, inputs)));
    PackWeights(path, w.data(), outputs, inputs, scratch.data());
    const bool normal = path.accumulatePackedNormal && NormalMagnitudes(w.data(), std::ssize(w));
    (normal ? path.accumulatePackedNormal : path.accumulatePacked)(scratch.data(), x, a, outputs,
                                                                   inputs);
}

// Output counts 1 to 130 cover every remainder of the vector widths and more
// than one whole group on every path (the widest holds 128 outputs); the input counts cover a
// single input, odd counts, whole tiles and tails after them. The same from
// the weights in the packed order.
TEST(SimdPaths, ProductMatchesThePlainLoopForEveryOutputCount) {
    std::vector<double> scratch;
    for (const std::int32_t inputs : {1, 3, 8, 13, 64, 67}) {
        for (std::int32_t outputs = 1; outputs <= 130; ++outputs) {
            const std::vector<float> w =
                Spread(std::size_t(outputs) * inputs, outputs * 131 + inputs);
            const std::vector<float> x = Spread(std::size_t(inputs), inputs + 7);
            const std::vector<float> start = Spread(std::size_t(outputs), outputs + 3);
            std::vector<float> plain = start;
            AccumulateProduct(w.data(), x.data(), plain.data(), outputs, inputs);
            for (const SimdPath* path : AvailablePaths()) {
                std::vector<float> a = start;
                AccumulateProductOn(*path, w.data(), x.data(), a.data(), outputs, inputs, scratch);
                ASSERT_EQ(Bits(a), Bits(plain))
                    << path->name << ", " << outputs << " outputs, " << inputs << " inputs";
                a = start;
                AccumulateAsTheSynapse(*path, w, x.data(), a.data(), outputs, inputs, scratch);
                ASSERT_EQ(Bits(a), Bits(plain)) << path->name << " as the synapse picks it, "
                                                << outputs << " outputs, " << inputs << " inputs";
                a = start;
                if (AccumulateOrderedOn(*path, w, x.data(), a.data(), outputs, inputs)) {
                    ASSERT_EQ(Bits(a), Bits(plain)) << path->name << " in the packed order, "
                                                    << outputs << " outputs, " << inputs << " inputs";
                }
            }
        }
    }
}

// The case the skipped remainder block showed: 64 inputs of 1 and weights of
// 0.25 give 16 in every output.
TEST(SimdPaths, ProductReachesTheLastOutputs) {
    std::vector<double> scratch;
    for (const std::int32_t outputs : {25, 31, 57, 60, 63, 121, 127}) {
        const std::vector<float> w(std::size_t(outputs) * 64, 0.25f), x(64, 1.0f);
        for (const SimdPath* path : AvailablePaths()) {
            std::vector<float> a(std::size_t(outputs), 0.0f);
            AccumulateProductOn(*path, w.data(), x.data(), a.data(), outputs, 64, scratch);
            EXPECT_EQ(a, std::vector<float>(std::size_t(outputs), 16.0f))
                << path->name << ", " << outputs << " outputs";
        }
    }
}

// One weight w of the last output, one input x between inputs of 0.5, that
// output starting at `start` and the others at 0.25: where the sum rounded to
// double lands on a float tie the plain loop goes to the even float, while
// rounding once would not; paths that sum few outputs in float must notice.
// Below the normal floats the ties lie elsewhere. Non-finite inputs give
// the plain loop's NaN or infinity.
TEST(SimdPaths, ProductRoundsAsThePlainLoopWhereSumsAreTiesTinyOrNotFinite) {
    struct Case {
        const char* name;
        float start, w, x, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float units = std::ldexp(1.0f, -149);  // the least float
    const std::vector<Case> cases = {
        // 1 + 2^-24 + 2^-57 rounds to the tie 1 + 2^-24, which goes to 1.
        {"a tie of normal floats", 1.0f, std::ldexp(1.0f + std::ldexp(1.0f, -11), -24),
         1.0f - std::ldexp(1.0f, -11) + std::ldexp(1.0f, -22), 1.0f},
        // 513 units + 2^-150 (1 - 2^-44) rounds to the tie 513.5 units, which
        // goes to 514; rounding once gives 513. Small weights, then small inputs.
        {"a tie below the normal floats (small weight)", 513 * units,
         std::ldexp(1.0f + std::ldexp(1.0f, -22), -75),
         std::ldexp(1.0f - std::ldexp(1.0f, -22), -75), 514 * units},
        {"a tie below the normal floats (small input)", 513 * units,
         std::ldexp(1.0f + std::ldexp(1.0f, -22), -50),
         std::ldexp(1.0f - std::ldexp(1.0f, -22), -100), 514 * units},
        {"a NaN input", 1.0f, 0.5f, nan, nan},
        {"an infinite input times a zero weight", 1.0f, 0.0f, inf, nan},
        {"a sum past the largest float", std::numeric_limits<float>::max(), 2.0f, 0x1p126f, inf},
    };
    std::vector<double> scratch;
    for (const Case& c : cases) {
        for (const std::int32_t outputs : {1, 10, 32, 60}) {
            for (const std::int32_t inputs : {1, 5}) {
                std::vector<float> weights(std::size_t(outputs) * inputs, 0.0f),
                    xs(std::size_t(inputs), 0.5f), start(std::size_t(outputs), 0.25f);
                const std::int32_t j = outputs - 1, i = inputs / 2;
                weights[std::size_t(j) * inputs + i] = c.w;
                xs[std::size_t(i)] = c.x;
                start[std::size_t(j)] = c.start;
                std::vector<float> plain = start;
                AccumulateProduct(weights.data(), xs.data(), plain.data(), outputs, inputs);
                if (std::isnan(c.expected)) {
                    ASSERT_TRUE(std::isnan(plain[std::size_t(j)])) << c.name;
                } else {
                    ASSERT_EQ(plain[std::size_t(j)], c.expected) << c.name;
                }
                for (const SimdPath* path : AvailablePaths()) {
                    const auto where = [&](const char* how) {
                        return std::string(c.name) + ", " + path->name + how + ", " +
                               std::to_string(outputs) + " outputs, " + std::to_string(inputs) +
                               " inputs";
                    };
                    std::vector<float> a = start;
                    AccumulateProductOn(*path, weights.data(), xs.data(), a.data(), outputs,
                                        inputs, scratch);
                    EXPECT_EQ(Bits(a), Bits(plain)) << where("");
                    a = start;
                    AccumulateAsTheSynapse(*path, weights, xs.data(), a.data(), outputs, inputs,
                                           scratch);
                    EXPECT_EQ(Bits(a), Bits(plain)) << where(" as the synapse picks it");
                    a = start;
                    if (AccumulateOrderedOn(*path, weights, xs.data(), a.data(), outputs, inputs)) {
                        EXPECT_EQ(Bits(a), Bits(plain)) << where(" in the packed order");
                    }
                }
            }
        }
    }
}

// The full synapse multiplies from a packed copy of its weights. Every way
// of changing the weights or the sizes makes the next product use the new
// ones: the kernel sums what the plain loop sums from its weights now.
TEST(SimdPaths, FullSynapseFollowsEveryChangeOfItsWeights) {
    struct Change {
        std::string name;
        std::function<void(NFullSynapseKernel&, NAxonKernel& in, NAxonKernel& out)> apply;
    };
    const std::vector<Change> changes = {
        {"written through parameters()",
         [](NFullSynapseKernel& s, NAxonKernel&, NAxonKernel&) { s.parameters()[7] = 3.5f; }},
        {"loaded with setParameters",
         [](NFullSynapseKernel& s, NAxonKernel&, NAxonKernel&) {
             s.setParameters(Spread(std::size_t(s.parameterCount()), 99));
         }},
        {"randomized", [](NFullSynapseKernel& s, NAxonKernel&, NAxonKernel&) { s.randomize(); }},
        // A learning rule writes in place and repacks where the copy lies.
        {"updated in place by a learning step",
         [](NFullSynapseKernel& s, NAxonKernel&, NAxonKernel&) {
             std::span<float> w = s.parametersInPlace();
             for (std::size_t k = 0; k < w.size(); k += 5) w[k] = -w[k] * 0.5f;
             s.weightsUpdated();
         }},
        {"jogged", [](NFullSynapseKernel& s, NAxonKernel&, NAxonKernel&) { s.jog(); }},
        {"non-finite weights cleared",
         [](NFullSynapseKernel& s, NAxonKernel&, NAxonKernel&) {
             s.parameters()[0] = std::numeric_limits<float>::infinity();
             s.sanitizeParameters();
         }},
        // 6 x 12 becomes 12 x 6: as many weights, kept, in another shape.
        {"axons resized to the same weight count",
         [](NFullSynapseKernel&, NAxonKernel& in, NAxonKernel& out) {
             in.setSize(6);
             out.setSize(12);
         }},
    };
    for (const Change& change : changes) {
        NAxonKernel in, out;
        NFullSynapseKernel s;
        ASSERT_TRUE(in.setSize(12) && out.setSize(6));
        ASSERT_TRUE(in.addOutput(s) && s.addOutput(out));
        const auto fire = [&] {
            const std::vector<float> x = Spread(std::size_t(in.peCount()), 5);
            std::copy(x.begin(), x.end(), in.currentFrame());
            std::fill(out.currentFrame(), out.currentFrame() + out.peCount(), 0.0f);
            std::vector<float> expected(std::size_t(out.peCount()), 0.0f);
            AccumulateProduct(std::as_const(s).parameters().data(), x.data(), expected.data(),
                              out.peCount(), in.peCount());
            s.compute();
            return std::pair{
                Bits(std::vector<float>(out.currentFrame(), out.currentFrame() + out.peCount())),
                Bits(expected)};
        };
        fire();
        change.apply(s, in, out);
        ASSERT_EQ(s.parameterCount(), 72) << change.name;
        const auto [got, expected] = fire();
        EXPECT_EQ(got, expected) << change.name;
    }
}

// The backward loops work across the inputs, so input counts 1 to 130 cover
// every remainder and more than one whole group on every path; the output
// counts are the terms of each sum.
TEST(SimdPaths, BackwardProductsMatchThePlainLoopsForEveryInputCount) {
    for (const std::int32_t outputs : {1, 2, 10, 33}) {
        for (std::int32_t inputs = 1; inputs <= 130; ++inputs) {
            const std::size_t size = std::size_t(outputs) * inputs;
            const std::vector<float> w = Spread(size, outputs * 131 + inputs);
            const std::vector<float> x = Spread(std::size_t(inputs), inputs + 11);
            const std::vector<float> delta = Spread(std::size_t(outputs), outputs + 5);
            const std::vector<float> d0 = Spread(std::size_t(inputs), inputs + 2);
            const std::vector<float> g0 = Spread(size, inputs * 7 + outputs);
            std::vector<float> d = d0, g = g0;
            BackProduct(w.data(), delta.data(), d.data(), outputs, inputs);
            AccumulateOuter(x.data(), delta.data(), g.data(), outputs, inputs);
            for (const SimdPath* path : AvailablePaths()) {
                std::vector<float> pd = d0, pg = g0;
                path->backProduct(w.data(), delta.data(), pd.data(), outputs, inputs);
                path->accumulateOuter(x.data(), delta.data(), pg.data(), outputs, inputs);
                ASSERT_EQ(Bits(pd), Bits(d))
                    << path->name << ", " << outputs << " outputs, " << inputs << " inputs";
                ASSERT_EQ(Bits(pg), Bits(g))
                    << path->name << ", " << outputs << " outputs, " << inputs << " inputs";
            }
        }
    }
}

// The momentum step over every length to 130, with weights driven past the
// largest float and a NaN gradient: those weights become 0, the gradients
// are cleared, and Delta keeps what the rule computed.
TEST(SimdPaths, MomentumStepMatchesThePlainLoopForEveryLength) {
    constexpr float kHuge = std::numeric_limits<float>::max();
    for (std::int32_t n = 1; n <= 130; ++n) {
        const std::vector<float> w0 = Spread(std::size_t(n), n), delta0 = Spread(std::size_t(n), n + 1);
        std::vector<float> g0 = Spread(std::size_t(n), n + 2);
        std::vector<float> wStart = w0, deltaStart = delta0;
        wStart[std::size_t(n - 1)] = kHuge;
        deltaStart[std::size_t(n - 1)] = kHuge;
        if (n > 3) g0[3] = std::numeric_limits<float>::quiet_NaN();
        std::vector<float> w = wStart, delta = deltaStart, g = g0;
        MomentumStep(w.data(), delta.data(), g.data(), 0.7f, 0.01f, n);
        ASSERT_EQ(w[std::size_t(n - 1)], 0.0f);
        ASSERT_EQ(g, std::vector<float>(std::size_t(n), 0.0f));
        for (const SimdPath* path : AvailablePaths()) {
            std::vector<float> pw = wStart, pdelta = deltaStart, pg = g0;
            path->momentumStep(pw.data(), pdelta.data(), pg.data(), 0.7f, 0.01f, n);
            ASSERT_EQ(Bits(pw), Bits(w)) << path->name << ", " << n << " weights";
            ASSERT_EQ(Bits(pdelta), Bits(delta)) << path->name << ", " << n << " weights";
            ASSERT_EQ(Bits(pg), Bits(g)) << path->name << ", " << n << " weights";
        }
    }
}

// The momentum step on one sample's outer product, never stored, against the
// product added to cleared gradients and the plain step: bit for bit, with
// products of -0 (which the cleared gradient makes +0) meeting Deltas of -0,
// a weight driven past the largest float and a NaN input. Where a path also
// packs the new weights in the same pass, its packed copy is the one
// PackWeights makes of them (output counts past one group and its few-vector
// form on every path). The same in the packed order, where a path steps so.
TEST(SimdPaths, MomentumOnHeldTermsMatchesTheStoredGradientsForEveryInputCount) {
    constexpr float kHuge = std::numeric_limits<float>::max();
    for (const std::int32_t outputs : {1, 2, 3, 10, 33, 130}) {
        for (std::int32_t inputs = 1; inputs <= 130; ++inputs) {
            const std::size_t size = std::size_t(outputs) * inputs;
            std::vector<float> x = Spread(std::size_t(inputs), inputs + 3);
            std::vector<float> d = Spread(std::size_t(outputs), outputs + 7);
            std::vector<float> w0 = Spread(size, inputs * 5 + outputs);
            std::vector<float> delta0 = Spread(size, inputs * 3 + outputs);
            w0[size - 1] = kHuge;
            delta0[size - 1] = kHuge;
            // 0 x (-2^-60) is -0, which the cleared gradient makes +0; 2^-100 x
            // (-2^-60) rounds to -0 from below, which it keeps.
            x[0] = 0.0f;
            d[0] = -0x1p-60f;
            delta0[0] = -0.0f;
            if (inputs > 1) {
                x[1] = 0x1p-100f;
                delta0[1] = -0.0f;
            }
            if (inputs > 2) x[2] = std::numeric_limits<float>::quiet_NaN();
            std::vector<float> w = w0, delta = delta0, g(size, 0.0f);
            AccumulateOuter(x.data(), d.data(), g.data(), outputs, inputs);
            MomentumStep(w.data(), delta.data(), g.data(), 0.7f, 0.01f, std::int32_t(size));
            ASSERT_EQ(std::bit_cast<std::uint32_t>(delta[0]), 0u) << "-0 mu + +0 eta is +0";
            if (inputs > 1) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(delta[1]), 0x80000000u) << "-0 mu + -0 eta";
            }
            for (const SimdPath* path : AvailablePaths()) {
                std::vector<float> pw = w0, pdelta = delta0;
                path->momentumOuter(pw.data(), pdelta.data(), x.data(), d.data(), 0.7f, 0.01f,
                                    outputs, inputs);
                ASSERT_EQ(Bits(pw), Bits(w)) << path->name << ", " << outputs << "x" << inputs;
                ASSERT_EQ(Bits(pdelta), Bits(delta)) << path->name << ", " << outputs << "x" << inputs;
                const auto packedSize = std::size_t(PackedSize(*path, outputs, inputs));
                std::vector<double> want(packedSize), got(packedSize, -1.0);
                PackWeights(*path, w.data(), outputs, inputs, want.data());
                if (path->momentumOuterPacked) {
                    pw = w0;
                    pdelta = delta0;
                    path->momentumOuterPacked(pw.data(), pdelta.data(), x.data(), d.data(), 0.7f,
                                              0.01f, outputs, inputs, got.data());
                    ASSERT_EQ(Bits(pw), Bits(w)) << path->name << " packing, " << outputs << "x" << inputs;
                    ASSERT_EQ(Bits(pdelta), Bits(delta)) << path->name << " packing, " << outputs << "x" << inputs;
                    ASSERT_EQ(0, std::memcmp(got.data(), want.data(), packedSize * sizeof(double)))
                        << path->name << " packing, " << outputs << "x" << inputs;
                }
                if (!path->momentumPackedOrder) continue;
                // In the packed order, padding included, and back row by row.
                const auto orderSize = std::size_t(PackedOrderSize(*path, outputs, inputs));
                std::vector<float> ow(orderSize), odelta(orderSize), wantW(orderSize),
                    wantDelta(orderSize);
                ToPackedOrder(*path, w0.data(), outputs, inputs, ow.data());
                ToPackedOrder(*path, delta0.data(), outputs, inputs, odelta.data());
                ToPackedOrder(*path, w.data(), outputs, inputs, wantW.data());
                ToPackedOrder(*path, delta.data(), outputs, inputs, wantDelta.data());
                // Told or not that every weight and Delta is finite (the largest weight's
                // sum overflows from 3 weights on; from 3 inputs on x holds a NaN): the
                // same floats, and known finite afterwards only where they all are.
                for (const bool finite : {false, true}) {
                    std::vector<float> fw = ow, fdelta = odelta;
                    const bool known = path->momentumPackedOrder(fw.data(), fdelta.data(), x.data(),
                                                                 d.data(), 0.7f, 0.01f, outputs,
                                                                 inputs, finite);
                    const std::string where = std::string(path->name) + (finite ? " told" : "") +
                                              " in order, " + std::to_string(outputs) + "x" +
                                              std::to_string(inputs);
                    ASSERT_EQ(Bits(fw), Bits(wantW)) << where;
                    ASSERT_EQ(Bits(fdelta), Bits(wantDelta)) << where;
                    const auto finiteOnly = [](const std::vector<float>& v) {
                        return std::all_of(v.begin(), v.end(), [](float f) { return std::isfinite(f); });
                    };
                    ASSERT_TRUE(!known || (finiteOnly(fw) && finiteOnly(fdelta))) << where;
                    if (size > 2) ASSERT_FALSE(known) << where;
                    std::vector<float> rows(size, -1.0f);
                    FromPackedOrder(*path, fw.data(), outputs, inputs, rows.data());
                    ASSERT_EQ(Bits(rows), Bits(w)) << where << ", back in rows";
                }
                // Tame values: known finite afterwards either way.
                std::vector<float> tw = ow, tdelta = odelta, tx = x;
                tw[PackedOrderIndex(*path, outputs, inputs, outputs - 1, inputs - 1)] = 0.5f;
                tdelta[PackedOrderIndex(*path, outputs, inputs, outputs - 1, inputs - 1)] = 0.5f;
                if (inputs > 2) tx[2] = 1.0f;
                std::vector<float> tameW(size), tameDelta(size), tameG(size, 0.0f);
                FromPackedOrder(*path, tw.data(), outputs, inputs, tameW.data());
                FromPackedOrder(*path, tdelta.data(), outputs, inputs, tameDelta.data());
                AccumulateOuter(tx.data(), d.data(), tameG.data(), outputs, inputs);
                MomentumStep(tameW.data(), tameDelta.data(), tameG.data(), 0.7f, 0.01f,
                             std::int32_t(size));
                for (const bool finite : {false, true}) {
                    std::vector<float> fw = tw, fdelta = tdelta, rows(size), rowDeltas(size);
                    EXPECT_TRUE(path->momentumPackedOrder(fw.data(), fdelta.data(), tx.data(),
                                                          d.data(), 0.7f, 0.01f, outputs, inputs,
                                                          finite))
                        << path->name << ", " << outputs << "x" << inputs;
                    FromPackedOrder(*path, fw.data(), outputs, inputs, rows.data());
                    FromPackedOrder(*path, fdelta.data(), outputs, inputs, rowDeltas.data());
                    ASSERT_EQ(Bits(rows), Bits(tameW)) << path->name << " tame, " << outputs << "x" << inputs;
                    ASSERT_EQ(Bits(rowDeltas), Bits(tameDelta))
                        << path->name << " tame, " << outputs << "x" << inputs;
                }
            }
        }
    }
}

// A synapse whose weights were all of normal size takes the quicker product;
// once a weight is too small for it (written through parameters()), the sums
// below the normal floats round as the plain loop's again: 513 units plus
// 2^-150 (1 - 2^-44) go to 514 units, not 513.
TEST(SimdPaths, FullSynapseNoticesAWeightTooSmallForTheQuickProduct) {
    const float units = std::ldexp(1.0f, -149);
    NAxonKernel in, out;
    NFullSynapseKernel s;
    ASSERT_TRUE(in.setSize(2) && out.setSize(10));
    ASSERT_TRUE(in.addOutput(s) && s.addOutput(out));
    const std::vector<float> x = {1.0f, std::ldexp(1.0f - std::ldexp(1.0f, -22), -50)};
    const auto fire = [&] {
        std::copy(x.begin(), x.end(), in.currentFrame());
        std::fill(out.currentFrame(), out.currentFrame() + out.peCount(), 0.0f);
        s.compute();
        std::vector<float> expected(10, 0.0f);
        AccumulateProduct(std::as_const(s).parameters().data(), x.data(), expected.data(), 10, 2);
        return std::pair{Bits(std::vector<float>(out.currentFrame(), out.currentFrame() + 10)),
                         Bits(expected)};
    };
    std::fill(s.parameters().begin(), s.parameters().end(), 0.5f);
    const auto [normalGot, normalExpected] = fire();
    EXPECT_EQ(normalGot, normalExpected);
    s.parameters()[9 * 2] = 513 * units;
    s.parameters()[9 * 2 + 1] = std::ldexp(1.0f + std::ldexp(1.0f, -22), -100);
    const auto [got, expected] = fire();
    ASSERT_EQ(expected[9], std::bit_cast<std::uint32_t>(514 * units));
    EXPECT_EQ(got, expected);
}

// Each length from 1 to 40 runs whole vectors and then every tail; the PEs
// beyond the length are left alone. The same after a linear axon's step,
// whose product and sum round to float each (beta 1 leaves -0 + 0 = +0).
TEST(SimdPaths, TransfersMatchTheLibraryForEveryTailLength) {
    for (std::int32_t n = 1; n <= 40; ++n) {
        std::vector<float> s = Spread(std::size_t(n) + 3, n);
        s[0] = std::numeric_limits<float>::quiet_NaN();
        if (n > 2) s[2] = 800.0f;
        if (n > 3) s[3] = -0.0f;
        const std::vector<float> bias = Spread(std::size_t(n), n + 50);
        std::vector<float> tanh = s, sigmoid = s;
        for (std::int32_t i = 0; i < n; ++i) {
            tanh[i] = TanhOf(s[i]);
            sigmoid[i] = SigmoidOf(s[i]);
        }
        for (const SimdPath* path : AvailablePaths()) {
            std::vector<float> t = s, g = s;
            path->tanhInPlace(t.data(), n);
            path->sigmoidInPlace(g.data(), n);
            EXPECT_EQ(Bits(t), Bits(tanh)) << path->name << ", " << n << " PEs";
            EXPECT_EQ(Bits(g), Bits(sigmoid)) << path->name << ", " << n << " PEs";
            for (const float beta : {1.0f, -0.75f, 3e30f}) {
                std::vector<float> linearTanh = s, linearSigmoid = s;
                for (std::int32_t i = 0; i < n; ++i) {
                    const float pre = beta * s[i] + bias[i];
                    linearTanh[i] = TanhOf(pre);
                    linearSigmoid[i] = SigmoidOf(pre);
                }
                t = s;
                g = s;
                path->linearTanh(t.data(), bias.data(), beta, n);
                path->linearSigmoid(g.data(), bias.data(), beta, n);
                EXPECT_EQ(Bits(t), Bits(linearTanh))
                    << path->name << ", beta " << beta << ", " << n << " PEs";
                EXPECT_EQ(Bits(g), Bits(linearSigmoid))
                    << path->name << ", beta " << beta << ", " << n << " PEs";
            }
        }
    }
}

// The back tanh and back sigmoid steps and the sum into the bias gradient
// over every tail length, with activities of 1, -0, NaN and infinity, a
// Delta past the largest float and betas that overflow the product.
TEST(SimdPaths, BackTransfersMatchThePlainLoopsForEveryTailLength) {
    constexpr float kHuge = std::numeric_limits<float>::max();
    for (std::int32_t n = 1; n <= 40; ++n) {
        std::vector<float> y = Spread(std::size_t(n), n + 70), delta = Spread(std::size_t(n), n + 90);
        const std::vector<float> g0 = Spread(std::size_t(n), n + 110);
        const float specials[] = {1.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity()};
        for (std::int32_t i = 0; i < n && i < 4; ++i) y[std::size_t(i)] = specials[i];
        delta[std::size_t(n - 1)] = kHuge;
        for (const float beta : {1.0f, -0.75f, 3e30f}) {
            std::vector<float> tanh = delta, sigmoid = delta, g = g0;
            BackTanh(tanh.data(), y.data(), beta, n);
            BackSigmoid(sigmoid.data(), y.data(), beta, n);
            AddInto(g.data(), tanh.data(), n);
            for (const SimdPath* path : AvailablePaths()) {
                std::vector<float> t = delta, s = delta, pg = g0;
                path->backTanh(t.data(), y.data(), beta, n);
                path->backSigmoid(s.data(), y.data(), beta, n);
                path->addInto(pg.data(), t.data(), n);
                EXPECT_EQ(Bits(t), Bits(tanh)) << path->name << ", beta " << beta << ", " << n;
                EXPECT_EQ(Bits(s), Bits(sigmoid)) << path->name << ", beta " << beta << ", " << n;
                EXPECT_EQ(Bits(pg), Bits(g)) << path->name << ", beta " << beta << ", " << n;
            }
        }
    }
}

}  // namespace
}  // namespace velmora
