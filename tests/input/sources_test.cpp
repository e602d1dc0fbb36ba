// Signal and noise sources against values computed from their formulas by the
// committed NumPy script (make_source_vectors.py), and the streams made of them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/ncontrol.h"
#include "framework/class_record.h"
#include "input/sources.h"
#include "kernels/random.h"
#include "support/test_support.h"

namespace velmora {
namespace {

float FromBits(const std::string& hex) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)));
}

// Within a few float steps of the reference: the two sides may use different
// sine and logarithm routines before rounding to float.
void ExpectClose(float got, float want, const std::string& where) {
    EXPECT_NEAR(got, want, 4e-7 * std::max(1.0f, std::fabs(want))) << where;
}

TEST(Sources, EveryWaveformAndNoiseMatchesTheIndependentReference) {
    std::ifstream in(std::string(VELMORA_TESTS_DIR) + "/input/source_vectors.txt");
    ASSERT_TRUE(in);
    NFunction stream;  // the owner the sources prepare for
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string kind, cls;
        words >> kind >> cls;
        const ClassRecord* record = FindClass(cls);
        ASSERT_NE(record, nullptr) << cls;
        std::unique_ptr<Persistent> made = record->create();
        auto* source = static_cast<NDataSource*>(made.get());
        int count = 0;
        if (kind == "fn") {
            auto* f = static_cast<NFunctionSource*>(source);
            std::uint32_t spc;
            std::int32_t shift;
            float a, c;
            words >> spc >> shift >> a >> c >> count;
            f->SetSamples(spc);
            f->phaseShift = shift;
            f->amplitude = a;
            f->offset = c;
        } else {
            auto* n = static_cast<NNoiseSource*>(source);
            std::uint32_t state;
            words >> state >> n->variance >> n->mean >> count;
            ProcessGenerator().Seed(state);
        }
        source->PrepareSource(stream);
        for (int i = 0; i < count; ++i) {
            std::string hex;
            words >> hex;
            const float got = source->NextValue();
            EXPECT_FALSE(std::isnan(got)) << line;
            ExpectClose(got, FromBits(hex), cls + " value " + std::to_string(i) + " of: " + line.substr(0, 60));
            EXPECT_EQ(source->output, got);
        }
        ++lines;
    }
    EXPECT_EQ(lines, 22);
    ProcessGenerator().Seed(UniformGenerator::kInitialState);
}

// The exact phase: a float phase of 1/100 steps would give 51 high samples.
TEST(Sources, ASquareWaveOfAHundredSamplesIsHighForExactlyFifty) {
    NFunction stream;
    NSquareWaveFunction square;
    square.SetSamples(100);
    square.offset = 0.0f;
    square.PrepareSource(stream);
    int high = 0;
    for (int cycle = 0; cycle < 3; ++cycle)
        for (int i = 0; i < 100; ++i) high += square.NextValue() > 0.0f;
    EXPECT_EQ(high, 150);
}

TEST(Sources, ParametersCarryOverAndZeroSamplesPerCycleIsRefused) {
    NTriangleWaveFunction from;
    from.amplitude = 3.0f;
    from.offset = -2.0f;
    from.phaseShift = 45;
    from.SetSamples(12);
    NSinWaveFunction to;
    to.CopyParameters(from);
    EXPECT_EQ(to.amplitude, 3.0f);
    EXPECT_EQ(to.offset, -2.0f);
    EXPECT_EQ(to.phaseShift, 45);
    EXPECT_EQ(to.samplesPerCycle, 12u);
    to.SetSamples(0);
    EXPECT_EQ(to.samplesPerCycle, 1u);

    NGaussianNoise noise;
    noise.mean = 1.0f;
    noise.variance = 0.5f;
    NUniformNoise uniform;
    uniform.CopyParameters(noise);
    EXPECT_EQ(uniform.mean, 1.0f);
    EXPECT_EQ(uniform.variance, 0.5f);
    uniform.CopyParameters(from);  // another kind: nothing to take over
    EXPECT_EQ(uniform.mean, 1.0f);
}

}  // namespace
}  // namespace velmora
