// Whole networks that learn: the backpropagation plane built in one action,
// run by the activation controller as a user runs it.
#include <gtest/gtest.h>

#include "kernels/random.h"
#include "learning/learning_board.h"

namespace velmora {
namespace {

using test::LearningBoard;

void Xor(test::Table& t) {
    t.inputs = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    t.desired = {{-0.9f}, {0.9f}, {0.9f}, {-0.9f}};
}

TEST(Training, XorLearnsOnline) {
    ProcessGenerator().Seed(7);
    LearningBoard<> b(2, 2, 1);
    Xor(b.table);
    b.backprop->SetGradientClass(&NMomentum::classRecord);
    EXPECT_GT(b.backprop->AddPlane(), 0);
    b.control->SetExemplarsPerEpoch(4);
    b.control->SetEpochs(150);
    b.criterion->SetSamplesPerReport(4);
    ASSERT_TRUE(b.control->Run()) << (b.d.sink.shown.empty() ? "" : b.d.sink.shown[0].text);
    ASSERT_FALSE(b.cost->costs.empty());
    EXPECT_LT(b.cost->costs.back(), 0.01f);
}

}  // namespace
}  // namespace velmora
