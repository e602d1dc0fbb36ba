/*
 * Checks the random generator, and the kernel's randomize and jog, bit for bit against a table of
 * reference vectors read from a text file. The kernel test reseeds the shared process generator
 * before each pass, so that parameter i lines up with row i. Skipping needs no table: it is
 * compared with drawing as many values.
 */
#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <sstream>

#include "kernels/kernel.h"
#include "kernels/random.h"

namespace velmora {
namespace {

struct Vector {
    std::int32_t r;
    std::uint32_t u;
    std::uint32_t half;  // randomize with range 0.5
};

std::vector<Vector> Vectors() {
    std::ifstream in(std::string(VELMORA_TESTS_DIR) + "/kernels/random_vectors.txt");
    std::vector<Vector> v;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        Vector x{};
        // The first column is decimal; std::hex stays in force for both bit patterns after it.
        s >> x.r >> std::hex >> x.u >> x.half;
        v.push_back(x);
    }
    return v;
}

TEST(UniformGenerator, MatchesTheReferenceFromStateOne) {
    const std::vector<Vector> vectors = Vectors();
    // An unreadable file gives an empty table, which would otherwise pass without comparing
    // anything.
    ASSERT_EQ(vectors.size(), 64u);
    // Two generators, so that each sequence advances by one draw per row.
    UniformGenerator raw;
    UniformGenerator uniform;
    for (const Vector& v : vectors) {
        EXPECT_EQ(raw.NextRaw(), v.r);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(uniform.NextUniform()), v.u);
    }
}

// A kernel with n parameters, as the component kernels size theirs.
TEST(UniformGenerator, SkippingLeavesTheStateThatDrawingWould) {
    // Skipping 0 must leave the seeded state as it was.
    for (std::uint64_t n : {0u, 1u, 2u, 3u, 64u, 1000u, 123457u}) {
        UniformGenerator drawn, skipped;
        drawn.Seed(0xDEADBEEFu);
        skipped.Seed(0xDEADBEEFu);
        for (std::uint64_t i = 0; i < n; ++i) drawn.NextRaw();
        skipped.Skip(n);
        EXPECT_EQ(skipped.State(), drawn.State()) << n;
    }
}

class Sized : public NAxonKernel {
public:
    // Starting from zeros lets jog's result be compared with the bare draws.
    explicit Sized(std::size_t n) { parameters_.assign(n, 0.0f); }
};

TEST(UniformGenerator, RandomizeAndJogScaleByTheRange) {
    const std::vector<Vector> vectors = Vectors();
    ProcessGenerator().Seed(UniformGenerator::kInitialState);
    Sized k(vectors.size());
    k.randomize();
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(k.parameters()[i]), vectors[i].half) << i;
        EXPECT_LE(std::abs(k.parameters()[i]), 0.5f);
    }
    // Jogging a zero vector draws the same values.
    ProcessGenerator().Seed(UniformGenerator::kInitialState);
    Sized zero(vectors.size());
    zero.jog();
    for (std::size_t i = 0; i < vectors.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(zero.parameters()[i]), vectors[i].half) << i;
}

}  // namespace
}  // namespace velmora
