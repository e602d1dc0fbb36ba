// Whole training runs against the NumPy mirror (make_training_vectors.py):
// every weight and bias after two epochs, and the last average cost, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "learning/learning_board.h"

namespace velmora {
namespace {

// One block of the vector file. The case line fills the rule, the criterion and the exemplars per
// update; the lines after it fill the map under their own first word. RunAndCompare looks up w1,
// b1, w2, b2 and cost there.
struct MirrorCase {
    std::string rule, criterion;
    std::int32_t perUpdate = 1;
    std::map<std::string, std::vector<float>> vectors;
};

// A file that cannot be opened gives an empty list rather than an error here; the count check in
// the test below turns that into a failure.
std::vector<MirrorCase> ReadCases() {
    std::ifstream in(std::string(VELMORA_TESTS_DIR) + "/learning/training_vectors.txt");
    std::vector<MirrorCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string word;
        s >> word;
        if (word == "case") {
            cases.emplace_back();
            s >> cases.back().rule >> cases.back().criterion >> cases.back().perUpdate;
        } else if (!cases.empty() && word != "end" && word[0] != '#') {
            std::size_t n = 0;
            s >> n;
            std::vector<float>& v = cases.back().vectors[word];
            for (std::size_t i = 0; i < n; ++i) {
                std::string hex;
                s >> hex;
                // Each word is the hexadecimal bit pattern of a float, so 3f800000 becomes exactly
                // 1.0f with no decimal rounding on the way. If a line holds fewer words than its
                // count says, stoul throws on the empty string.
                v.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16))));
            }
        }
    }
    return cases;
}

// Any name but the first three selects NDeltaBarDelta. The result is a reference because the
// caller hands its address to SetGradientClass.
const ClassRecord& RuleClass(const std::string& rule) {
    if (rule == "step") return NStep::classRecord;
    if (rule == "momentum") return NMomentum::classRecord;
    if (rule == "quickprop") return NQuickprop::classRecord;
    return NDeltaBarDelta::classRecord;
}

template <class Criterion>
void RunAndCompare(const MirrorCase& c) {
    test::LearningBoard<NTanhAxon, NSigmoidAxon, Criterion> b(2, 3, 2);
    b.table.inputs = {{0.5f, -1.0f}, {-0.25f, 0.75f}, {1.0f, 1.0f}};
    b.table.desired = {{1.0f, 0.0f}, {0.0f, 1.0f}, {0.25f, 0.5f}};
    b.hiddenLayer->SetBeta(1.5f);
    // The lengths follow the 2-3-2 shape: 2 x 3 = 6 weights into the hidden layer and 3 biases
    // there, then 3 x 2 = 6 weights and 2 biases at the output.
    b.first->kernel->setParameters(std::vector<float>{0.3f, -0.2f, 0.1f, 0.4f, -0.5f, 0.25f});
    b.hiddenLayer->kernel->setParameters(std::vector<float>{0.05f, -0.1f, 0.2f});
    b.second->kernel->setParameters(std::vector<float>{0.6f, -0.3f, 0.2f, -0.4f, 0.1f, 0.5f});
    b.output->kernel->setParameters(std::vector<float>{-0.2f, 0.15f});
    b.backprop->SetGradientClass(&RuleClass(c.rule));
    b.backprop->SetExemplarsPerUpdate(c.perUpdate);
    ASSERT_EQ(b.backprop->AddPlane(), 6 + 4) << "six duals, four of them with weights or biases";
    // This walk comes after AddPlane so that it also reaches the objects the plane added.
    b.d.root().ForEach([](NObject& o) {
        if (auto* step = DynamicCast<NStep>(&o)) step->SetStepSize(0.05f);
    });
    b.control->SetExemplarsPerEpoch(3);
    b.control->SetEpochs(2);
    ASSERT_TRUE(b.control->Run());
    const std::pair<const char*, NSoma*> layers[] = {
        {"w1", b.first}, {"b1", b.hiddenLayer}, {"w2", b.second}, {"b2", b.output}};
    for (const auto& [name, soma] : layers) {
        const std::vector<float>& want = c.vectors.at(name);
        const std::span<const float> got = std::as_const(*soma->kernel).parameters();
        ASSERT_EQ(got.size(), want.size()) << name;
        // Comparing bit patterns tells 0.0f from -0.0f and lets identical NaNs match, neither of
        // which a float comparison does.
        for (std::size_t k = 0; k < want.size(); ++k)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got[k]), std::bit_cast<std::uint32_t>(want[k]))
                << name << "[" << k << "] " << got[k] << " against " << want[k];
    }
    EXPECT_EQ(b.criterion->criterionKernel().averageCost(), c.vectors.at("cost")[0]);
}

TEST(TrainingMirror, EveryRuleAndCriterionMatchesTheNumPyMirror) {
    const std::vector<MirrorCase> cases = ReadCases();
    ASSERT_EQ(cases.size(), 9u);
    for (const MirrorCase& c : cases) {
        SCOPED_TRACE(c.rule + " " + c.criterion + " " + std::to_string(c.perUpdate));
        // The criterion is a template argument, so its name is matched to a type here; a new
        // criterion in the vector file needs its own line.
        if (c.criterion == "L2") RunAndCompare<NL2Criterion>(c);
        if (c.criterion == "L1") RunAndCompare<NL1Criterion>(c);
        if (c.criterion == "Lp") RunAndCompare<NLpCriterion>(c);
        if (c.criterion == "Linf") RunAndCompare<NLinfinityCriterion>(c);
    }
}

}  // namespace
}  // namespace velmora
