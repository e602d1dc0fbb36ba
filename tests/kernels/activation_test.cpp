// The axon and synapse kernels against golden vectors computed by an
// independent NumPy mirror (make_activation_vectors.py), bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "components/activation/synapses.h"
#include "kernels/axon_kernels.h"
#include "kernels/random.h"
#include "kernels/simd.h"
#include "kernels/synapse_kernels.h"

namespace velmora {
namespace {

// A case's header holds the words after "case": the kind first, then its settings. The map holds
// the case's rows by name, such as x for the inputs and y for the expected results.
struct Case {
    std::vector<std::string> header;
    std::map<std::string, std::vector<float>> v;
};

using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Filled once by Load and then only read, so pointers into either vector stay valid for a whole
// test.
struct Vectors {
    std::vector<Case> cases;
    std::vector<std::vector<std::string>> patterns;  // the words of each pattern line
};

// Splits on any run of white space. A blank line gives an empty vector, which Load tests for
// before it looks at the first word.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The file is parsed on the first call and the tests share the result. If it cannot be opened, the
// expectation fails and the vectors come back empty. The tests' closing counts then fail too,
// rather than passing with nothing compared.
const Vectors& Load() {
    static const Vectors vectors = [] {
        Vectors out;
        std::ifstream in(std::string(VELMORA_TESTS_DIR) + "/kernels/activation_vectors.txt");
        EXPECT_TRUE(in) << "missing activation_vectors.txt";
        // Points into out.cases, where a push_back may move the elements. It is therefore set
        // again right after each push and cleared at "end", so a stale pointer is never followed.
        Case* open = nullptr;
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> w = Words(line);
            // A comment needs the # as a word of its own; a line starting with "#text" would be
            // read as data.
            if (w.empty() || w[0] == "#") continue;
            if (w[0] == "case") {
                out.cases.push_back({{w.begin() + 1, w.end()}, {}});
                open = &out.cases.back();
            } else if (w[0] == "end") {
                open = nullptr;
            } else if (open) {
                // Makes the row even when no values follow. The values begin at word 2, so word 1
                // is not read. Each is the hexadecimal bit pattern of a float: 3f800000 becomes
                // exactly 1.0f, with no decimal rounding, and signed zeros and NaNs survive.
                std::vector<float>& values = open->v[w[0]];
                for (std::size_t i = 2; i < w.size(); ++i)
                    values.push_back(std::bit_cast<float>(
                        static_cast<std::uint32_t>(std::stoul(w[i], nullptr, 16))));
            } else {
                // A line outside a case is kept whole, first word included, because the tests pick
                // their lines by that word.
                out.patterns.push_back(w);
            }
        }
        return out;
    }();
    return vectors;
}

// Comparing bits is stricter than comparing floats: 0.0f and -0.0f differ, and a NaN equals a NaN
// of the same pattern.
std::vector<std::uint32_t> Bits(const float* p, std::size_t n) {
    std::vector<std::uint32_t> bits(n);
    for (std::size_t i = 0; i < n; ++i) bits[i] = std::bit_cast<std::uint32_t>(p[i]);
    return bits;
}

std::vector<std::uint32_t> Bits(const std::vector<float>& v) {
    return Bits(v.data(), v.size());
}

// An unknown kind gives null, which the caller asserts against. The cast of a null kernel also
// gives null, so the beta step is skipped then, as it is for kernels not derived from
// NLinearAxonKernel.
std::unique_ptr<NAxonKernel> MakeAxon(const std::string& kind, float beta) {
    std::unique_ptr<NAxonKernel> k;
    if (kind == "bias") k = std::make_unique<NBiasAxonKernel>();
    if (kind == "threshold") k = std::make_unique<NThresholdAxonKernel>();
    if (kind == "linear") k = std::make_unique<NLinearAxonKernel>();
    if (kind == "tanh") k = std::make_unique<NTanhAxonKernel>();
    if (kind == "sigmoid") k = std::make_unique<NSigmoidAxonKernel>();
    if (kind == "lineartanh") k = std::make_unique<NLinearTanhAxonKernel>();
    if (kind == "linearsigmoid") k = std::make_unique<NLinearSigmoidAxonKernel>();
    if (kind == "softmax") k = std::make_unique<NSoftMaxAxonKernel>();
    if (kind == "gaussian") k = std::make_unique<NGaussianAxonKernel>();
    if (kind == "winner") k = std::make_unique<NWinnerTakeAllAxonKernel>();
    if (auto* linear = dynamic_cast<NLinearAxonKernel*>(k.get())) linear->beta = beta;
    return k;
}

TEST(GoldenVectors, EveryAxonKernel) {
    // Counted so that a file that is empty or cut short cannot pass unnoticed.
    int checked = 0;
    for (const Case& c : Load().cases) {
        const std::string& kind = c.header[0];
        if (kind == "full" || kind == "pass" || kind == "arbitrary") continue;
        SCOPED_TRACE(kind + " " + c.header[1]);
        // The second header word is parsed as a number for every kind, so it has to start with one
        // even where no beta is used. For "winner" the same word is the flag read just below.
        std::unique_ptr<NAxonKernel> k = MakeAxon(kind, std::stof(c.header[1]));
        ASSERT_TRUE(k) << kind;
        if (kind == "winner")
            static_cast<NWinnerTakeAllAxonKernel&>(*k).maximumIsWinner = c.header[1] == "1";
        const std::vector<float>& x = c.v.at("x");
        // The size comes first, because the bias count checked below has to match it.
        ASSERT_TRUE(k->setSize(static_cast<std::int64_t>(x.size())));
        if (c.v.count("b")) {
            ASSERT_EQ(k->parameterCount(), static_cast<std::int32_t>(x.size()));
            k->setParameters(c.v.at("b"));
        }
        // Among the kinds that get this far, a w row must belong to a Gaussian, since the cast is
        // not checked.
        if (c.v.count("w")) static_cast<NGaussianAxonKernel&>(*k).variance.copyIn(c.v.at("w"));
        // The kernel works in place: the current frame holds the inputs before compute and the
        // results after it.
        std::copy(x.begin(), x.end(), k->currentFrame());
        k->compute();
        EXPECT_EQ(Bits(k->currentFrame(), x.size()), Bits(c.v.at("y")));
        if (kind == "tanh" || kind == "sigmoid") {
            // Every processor path's transfer, from the same stored sums.
            const float beta = std::stof(c.header[1]);
            for (const SimdPath* path : AvailablePaths()) {
                std::vector<float> s(x.size());
                // The path functions apply only the curve, so gain and bias are applied here
                // first, in float.
                for (std::size_t i = 0; i < x.size(); ++i) s[i] = beta * x[i] + c.v.at("b")[i];
                (kind == "tanh" ? path->tanhInPlace : path->sigmoidInPlace)(
                    s.data(), static_cast<std::int32_t>(s.size()));
                EXPECT_EQ(Bits(s), Bits(c.v.at("y"))) << path->name;
            }
        }
        ++checked;
    }
    EXPECT_EQ(checked, 9 * 3 + 4 + 4);
}

// The fast transfers are our own evaluation of exp; wherever their result
// could round to another float they ask the library. Over a spread of every
// float's bit patterns and the awkward values, each path gives exactly the
// library's floats.
TEST(Transfers, EveryPathRoundsAsTheLibrary) {
    std::vector<float> s;
    // The counter is 64 bits wide because a 32-bit one could never reach the bound of 2^32 and
    // would wrap for ever. The stride of 2011 yields about 2.1 million floats.
    for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 2011)
        s.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    // The stride meets only patterns that are multiples of 2011. It therefore misses negative zero
    // (0x80000000) and infinity (0x7f800000), so such values are listed by hand, along with
    // subnormals, a NaN and the largest finite float.
    for (float v : {0.0f,
                    -0.0f,
                    1e-45f,
                    -1e-45f,
                    1e-38f,
                    0.5f,
                    -0.5f,
                    0.54930614f,
                    9.010913f,
                    -9.010913f,
                    20.0f,
                    88.72284f,
                    -88.72284f,
                    -103.97208f,
                    700.0f,
                    -700.0f,
                    701.0f,
                    -701.0f,
                    std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::max()})
        s.push_back(v);
    // Dense around where the series meets exp and where results saturate.
    for (float v = 0.49f; v < 0.51f; v = std::nextafter(v, 1.0f)) s.push_back(v);
    // Floats between 8 and 16 lie about 9.5e-7 apart, so each step passes over roughly ten of
    // them.
    for (float v = 8.9f; v < 9.2f; v += 1e-5f) s.push_back(v);

    // The expected results, worked out one value at a time through TanhOf and SigmoidOf and shared
    // by all paths and lengths.
    std::vector<float> tanh = s, sigmoid = s;
    for (float& v : tanh) v = TanhOf(v);
    for (float& v : sigmoid) v = SigmoidOf(v);
    const auto n = static_cast<std::int32_t>(s.size());
    for (const SimdPath* path : AvailablePaths()) {
        for (std::int32_t length : {n, 1, 3, 7, 13}) {  // whole vectors and every tail
            // The second vector is copied from the first before either transfer runs, so both
            // start from the same inputs. Short lengths take the front of the list and are
            // compared with the front of the expected results.
            std::vector<float> t(s.begin(), s.begin() + length), g = t;
            path->tanhInPlace(t.data(), length);
            path->sigmoidInPlace(g.data(), length);
            EXPECT_EQ(Bits(t), Bits(tanh.data(), t.size())) << path->name;
            EXPECT_EQ(Bits(g), Bits(sigmoid.data(), g.size())) << path->name;
        }
    }
}

TEST(GoldenVectors, SynapsesSumInTheirOrderOnEveryProcessorPath) {
    int checked = 0;
    for (const Case& c : Load().cases) {
        const std::string& kind = c.header[0];
        if (kind != "full" && kind != "pass") continue;
        SCOPED_TRACE(kind + " " + c.header[1] + " " + c.header[2]);
        const std::vector<float>& x = c.v.at("x");
        const std::vector<float>& a = c.v.at("a");
        NAxonKernel in, out;
        ASSERT_TRUE(in.setSize(static_cast<std::int64_t>(x.size())));
        ASSERT_TRUE(out.setSize(static_cast<std::int64_t>(a.size())));
        // A "pass" case uses the base class, which has no weights to load here; a "full" case has
        // a w row.
        std::unique_ptr<NSynapseKernel> s;
        if (kind == "full")
            s = std::make_unique<NFullSynapseKernel>();
        else
            s = std::make_unique<NSynapseKernel>();
        // Linking has to precede the weight check, because the weight count follows from the sizes
        // of the two axons.
        ASSERT_TRUE(in.addOutput(*s) && s->addOutput(out));
        if (kind == "full") {
            ASSERT_EQ(s->parameterCount(), static_cast<std::int32_t>(c.v.at("w").size()));
            s->setParameters(c.v.at("w"));
        }
        std::copy(x.begin(), x.end(), in.currentFrame());
        // The output frame starts from a rather than zero, so y is a plus the synapse's
        // contribution. Float addition depends on its order, so a different order of summing could
        // change the bits.
        std::copy(a.begin(), a.end(), out.currentFrame());
        // Only compute is called, so the output axon does not fire and its current frame is still
        // the one filled above.
        s->compute();
        EXPECT_EQ(Bits(out.currentFrame(), a.size()), Bits(c.v.at("y")));

        if (kind == "full") {
            // Each path of the product on its own, whichever the machine picks.
            const auto outputs = static_cast<std::int32_t>(a.size());
            const auto inputs = static_cast<std::int32_t>(x.size());
            // The product is added into its target, so each evaluation needs a fresh copy of a.
            std::vector<float> plain = a;
            AccumulateProduct(c.v.at("w").data(), x.data(), plain.data(), outputs, inputs);
            EXPECT_EQ(Bits(plain), Bits(c.v.at("y")));
            // One buffer is handed from path to path. It is empty for the first and may hold
            // leftovers for the next, and neither may affect the result.
            std::vector<double> scratch;
            for (const SimdPath* fast : AvailablePaths()) {
                std::vector<float> y = a;
                AccumulateProductOn(*fast, c.v.at("w").data(), x.data(), y.data(), outputs, inputs,
                                    scratch);
                EXPECT_EQ(Bits(y), Bits(c.v.at("y"))) << fast->name;
            }
        }
        ++checked;
    }
    EXPECT_EQ(checked, 10 + 3);
}

// Reads words such as "3:7" as the pair (3, 7), starting at index from. Each word must contain a
// colon.
Pairs ParsePairs(const std::vector<std::string>& words, std::size_t from) {
    Pairs pairs;
    for (std::size_t i = from; i < words.size(); ++i) {
        const std::size_t colon = words[i].find(':');
        pairs.emplace_back(std::stoi(words[i].substr(0, colon)),
                           std::stoi(words[i].substr(colon + 1)));
    }
    return pairs;
}

// The stored pairs (input, output) of a pattern run in one direction.
Pairs Stored(std::int32_t inputs, std::int32_t outputs, std::int32_t direction,
             const std::function<void(std::int32_t, std::int32_t, const PairSink&)>& run) {
    // A pattern runs from sources to targets. When direction is not 1, the outputs act as sources
    // and the sink swaps each pair back. With 3 inputs and 5 outputs, the pattern then sees 5
    // sources and 3 targets, and its pair (4, 2) is stored as input 2, output 4.
    NConnectionTable table;
    const std::int32_t sources = direction == 1 ? inputs : outputs;
    const std::int32_t targets = direction == 1 ? outputs : inputs;
    run(sources, targets, [&](std::int32_t s, std::int32_t t) {
        direction == 1 ? table.connect(s, t) : table.connect(t, s);
    });
    Pairs pairs;
    // The pairs are read in the table's own order, so the comparison covers the order as well as
    // the contents.
    for (const NConnectionList& l : table.lists())
        for (std::int32_t t : l.targets) pairs.emplace_back(l.source, t);
    return pairs;
}

TEST(GoldenVectors, TheFourConnectionPatterns) {
    int checked = 0;
    for (const std::vector<std::string>& w : Load().patterns) {
        if (w[0] != "pattern" && w[0] != "random") continue;
        std::ostringstream line;
        for (const std::string& s : w) line << s << ' ';
        SCOPED_TRACE(line.str());
        if (w[0] == "pattern") {
            // A "pattern" line holds the name, inputs, outputs, c and direction, with the expected
            // pairs from word 6. Any name but "near" runs SparsePattern.
            const std::int32_t inputs = std::stoi(w[2]), outputs = std::stoi(w[3]);
            const std::int32_t c = std::stoi(w[4]), direction = std::stoi(w[5]);
            auto run = [&](std::int32_t s, std::int32_t t, const PairSink& add) {
                if (w[1] == "near")
                    NearPattern(s, t, c, add);
                else
                    SparsePattern(s, t, c, add);
            };
            EXPECT_EQ(Stored(inputs, outputs, direction, run), ParsePairs(w, 6));
        } else {
            const std::int32_t inputs = std::stoi(w[1]), outputs = std::stoi(w[2]);
            const std::int32_t c = std::stoi(w[3]), direction = std::stoi(w[4]);
            // A "random" line has no name; it adds a seed in word 5 and the generator's expected
            // final state in word 6. The lambda takes the generator by reference, so its state
            // after the run can be checked; a copy would leave it at the seed.
            UniformGenerator u;
            u.Seed(static_cast<std::uint32_t>(std::stoul(w[5])));
            auto run = [&](std::int32_t s, std::int32_t t, const PairSink& add) {
                RandomPattern(s, t, c, u, add);
            };
            EXPECT_EQ(Stored(inputs, outputs, direction, run), ParsePairs(w, 7));
            // Every source drew c times, however many of its draws were repeats.
            EXPECT_EQ(u.State(), static_cast<std::uint32_t>(std::stoul(w[6])));
        }
        ++checked;
    }
    EXPECT_EQ(checked, 6 * 2 * 2 + 5 * 2);
}

TEST(GoldenVectors, AnArbitrarySynapseWeighsItsPairsInTableOrder) {
    const Vectors& v = Load();
    const std::vector<std::string>* line = nullptr;
    // Should several lines or cases match, the last one is used.
    for (const auto& w : v.patterns)
        if (w[0] == "arbitrary") line = &w;
    const Case* c = nullptr;
    for (const Case& k : v.cases)
        if (k.header[0] == "arbitrary") c = &k;
    ASSERT_TRUE(line && c);
    NConnectionTable table;
    // Words 1 and 2 of the line are the axon sizes, so the pairs start at word 3.
    for (auto [s, t] : ParsePairs(*line, 3)) table.connect(s, t);

    NAxonKernel in, out;
    ASSERT_TRUE(in.setSize(std::stoi((*line)[1])) && out.setSize(std::stoi((*line)[2])));
    NArbitrarySynapseKernel s;
    // The kernel is given the address of the table. The table is declared earlier and so is
    // destroyed after the kernel.
    s.table = &table;
    ASSERT_TRUE(in.addOutput(s) && s.addOutput(out));
    // There is one weight for each value of the w row, and which pair a weight belongs to depends
    // on the table's order.
    ASSERT_EQ(s.parameterCount(), static_cast<std::int32_t>(c->v.at("w").size()));
    s.setParameters(c->v.at("w"));
    std::copy(c->v.at("x").begin(), c->v.at("x").end(), in.currentFrame());
    std::copy(c->v.at("a").begin(), c->v.at("a").end(), out.currentFrame());
    s.compute();
    EXPECT_EQ(Bits(out.currentFrame(), c->v.at("a").size()), Bits(c->v.at("y")));
}

}  // namespace
}  // namespace velmora
