// The backpropagation and cross-validation controllers on a whole network:
// building the plane, which duals are fired, the update schedule, learning
// on and off, the stored forms and the test set.
#include <gtest/gtest.h>

#include <utility>

#include "framework/run_protocol.h"
#include "kernels/random.h"
#include "learning/learning_board.h"

namespace velmora {
namespace {

using Board = test::LearningBoard<>;

// Joins the weight updates at each run start and notes when each came.
class UpdateRecorder : public NObject {
    VELMORA_DECLARE_CLASS()
public:
    // Must be set before the first run, since OnWeightUpdate follows it without a null check.
    NStaticControl* control = nullptr;
    std::vector<std::pair<std::int32_t, std::int32_t>> updates;  // (epoch, exemplar)
    void Reset() override {
        // With no root or no learning role the recorder joins nothing and reports no error;
        // updates then simply stays empty.
        if (NPaletteView* root = FindRoot())
            if (NLearningRole* r = FindLearningRole(*root)) r->JoinWeightUpdates(*this);
    }
    // Both counters start at zero, so (0, 3) is the fourth exemplar of the first epoch.
    void OnWeightUpdate() override { updates.emplace_back(control->EpochCounter(), control->ExemplarCounter()); }
};
VELMORA_IMPLEMENT_CLASS(UpdateRecorder, NObject, 0);

// The exclusive-or of two inputs. The targets stop at 0.9 because tanh only approaches 1 and -1,
// so an output can reach them with finite weights.
void Fill(test::Table& t) {
    t.inputs = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    t.desired = {{-0.9f}, {0.9f}, {0.9f}, {-0.9f}};
}

std::size_t CountInPlane(NObject& root, const char* plane) {
    std::size_t n = 0;
    // The string_view makes this compare the characters, not the pointers; each match adds 1.
    root.ForEach([&](NObject& o) { n += std::string_view(o.GetPlaneName()) == plane; });
    return n;
}

TEST(BackpropPlane, AddStacksOneDualPerComponentAndOneRuleOnEachDualWithWeights) {
    Board b(2, 2, 1);
    // Six duals: three axon layers, two synapses and the criterion. Four rules: the two synapses
    // and the two tanh layers with their biases; the plain input axon and the criterion have no
    // weights to step.
    EXPECT_EQ(b.backprop->AddPlane(), 6 + 4);
    EXPECT_EQ(CountInPlane(b.d.root(), "Backprop"), 6u);
    EXPECT_EQ(CountInPlane(b.d.root(), "Gradient"), 4u);
    // Back() finds the dual because AddPlane has just appended it; another child added in between
    // would break this lookup.
    EXPECT_NE(DynamicCast<NBackTanhAxon>(b.output->Children().Back()), nullptr);
    EXPECT_NE(DynamicCast<NBackCriteriaControl>(b.criterion->Children().Back()), nullptr);
    EXPECT_EQ(b.backprop->AddPlane(), 0) << "pressing Add twice adds nothing";
    // The result counts the six duals only, although the four rules disappear as well.
    EXPECT_EQ(b.backprop->RemovePlane(), 6);
    EXPECT_EQ(CountInPlane(b.d.root(), "Backprop"), 0u);
    EXPECT_EQ(CountInPlane(b.d.root(), "Gradient"), 0u) << "the rules go with their duals";
    // The forward kernel has to let go of the removed dual's kernel, or it would keep pointing at
    // an object that is gone.
    EXPECT_EQ(b.first->kernel->follower(), nullptr);
    EXPECT_EQ(b.backprop->AddPlane(), 6 + 4) << "and can be built again";
}

TEST(BackpropPlane, EveryDualIsFedByDataFlowButTheCriterionsWhichTheControllerFires) {
    Board b(2, 2, 1);
    b.backprop->AddPlane();
    // On failure the first message shown is printed; the empty check keeps the index valid when
    // there is none.
    ASSERT_TRUE(PrepareNetwork(b.d.root())) << (b.d.sink.shown.empty() ? "" : b.d.sink.shown[0].text);
    // One criterion gives one dual to fire. The plane list below holds all six, this one included.
    ASSERT_EQ(b.backprop->BackFireList().size(), 1u);
    EXPECT_NE(DynamicCast<NBackCriteriaControl>(b.backprop->BackFireList()[0]), nullptr);
    EXPECT_EQ(b.backprop->PlaneList().size(), 6u);
    EndNetworkRun(b.d.root());
    // Two synapses from the input layer: its dual waits for both duals and computes once.
    auto* extra = test::Place<NFullSynapse>(b.d.root(), 200, 700);
    // The board's own cables already leave the input and enter the hidden layer, so each gets one
    // more connector for the parallel path.
    b.input->CreateOutputConnector();
    b.hiddenLayer->CreateInputConnector();
    ASSERT_TRUE(test::Cable(*b.input, *extra) && test::Cable(*extra, *b.hiddenLayer));
    EXPECT_EQ(b.backprop->AddPlane(), 2) << "a dual and a rule for the new synapse only";
    auto* inputDual = DynamicCast<NBackAxon>(b.input->Children().Back());
    ASSERT_NE(inputDual, nullptr);
    EXPECT_EQ(inputDual->kernel->fanIn(), 2);
    ASSERT_TRUE(PrepareNetwork(b.d.root()));
    EndNetworkRun(b.d.root());
    // The dual of a layer whose output goes nowhere is fed by nothing.
    auto* spare = test::Place<NTanhAxon>(b.d.root(), 700, 700);
    test::Cable(*b.input, *spare);
    b.backprop->AddPlane();
    EXPECT_FALSE(PrepareNetwork(b.d.root()));
    EndNetworkRun(b.d.root());
}

TEST(BackpropPlane, RefusesToRunWithoutACriterionDual) {
    Board b(2, 2, 1);
    // The board places a backpropagation controller but AddPlane has not been called, so there is
    // no dual to fire.
    b.control->Run();
    ASSERT_FALSE(b.d.sink.shown.empty());
    EXPECT_NE(b.d.sink.shown.back().text.find("can't find any NBackCriteriaControl objects to fire."),
              std::string::npos);
}

TEST(BackpropController, FourExemplarsPerUpdateRunOnAcrossEpochsAndRuns) {
    Board b(2, 2, 1);
    Fill(b.table);
    b.backprop->AddPlane();
    auto* recorder = new UpdateRecorder;
    recorder->control = b.control;
    b.d.root().AddChild(recorder);
    b.backprop->SetExemplarsPerUpdate(4);
    b.control->SetExemplarsPerEpoch(10);
    b.control->SetEpochs(2);
    ASSERT_TRUE(b.control->Run());
    using U = std::pair<std::int32_t, std::int32_t>;
    // Twenty samples in batches of four update after samples 3, 7, 11, 15 and 19, counted from
    // zero. With ten per epoch, sample 11 is epoch 1, exemplar 1: batches run across the epoch
    // boundary.
    EXPECT_EQ(recorder->updates, (std::vector<U>{{0, 3}, {0, 7}, {1, 1}, {1, 5}, {1, 9}}));
    recorder->updates.clear();
    b.control->SetEpochs(1);
    ASSERT_TRUE(b.control->Run());
    EXPECT_EQ(recorder->updates, (std::vector<U>{{0, 3}, {0, 7}})) << "the batch goes on in the next run";
    b.control->SetEpochs(1);
    b.control->SetExemplarsPerEpoch(3);
    b.control->Run();
    // The run of ten left 2 samples over; 3 more make 5, of which 4 went into an update and 1
    // remains.
    EXPECT_EQ(b.backprop->UpdateCounter(), 3 + 2 - 4);
    b.control->ResetNetwork();
    EXPECT_EQ(b.backprop->UpdateCounter(), 0) << "a network reset starts the batch afresh";
}

TEST(BackpropController, LearningOffFiresNothingBackwardsAndChangesNoWeight) {
    Board b(2, 2, 1);
    Fill(b.table);
    b.backprop->AddPlane();
    b.backprop->PerformAction("Turn learning off", nullptr);
    EXPECT_EQ(b.backprop->GetIconId(), NBackStaticControl::kLearningOffIcon);
    // Copied into a vector, because a view of the kernel's own weights would change along with
    // them and always compare equal.
    const std::vector<float> before(b.second->kernel->parameters().begin(), b.second->kernel->parameters().end());
    b.control->SetExemplarsPerEpoch(4);
    ASSERT_TRUE(b.control->Run());
    EXPECT_EQ(std::vector<float>(b.second->kernel->parameters().begin(), b.second->kernel->parameters().end()),
              before);
    EXPECT_EQ(b.backprop->UpdateCounter(), 0);
    b.backprop->PerformAction("Toggle learning", nullptr);
    EXPECT_TRUE(b.backprop->learning);
    EXPECT_EQ(b.backprop->GetIconId(), NBackStaticControl::kIcon);
    // Learning was switched on just above, so finding it off afterwards can only come from the
    // reset.
    b.backprop->learnAfterReset = false;
    b.control->ResetNetwork();
    EXPECT_FALSE(b.backprop->learning) << "Learn after RESET off";
}

TEST(BackpropController, StoredFormsKeepEverySettingAndCountsAreNeverBelowOne) {
    test::Doc d;
    auto* dynamicControl = test::Place<NDynamicControl>(d.root(), 10, 10);
    auto* dynamic = test::Place<NBackDynamicControl>(*dynamicControl, 10, 10);
    dynamic->SetExemplarsPerUpdate(7);
    dynamic->SetLearning(false);
    dynamic->learnAfterReset = false;
    dynamic->SetBackpropSamples(5);
    std::unique_ptr<NObject> copy(dynamic->Duplicate());
    auto* read = DynamicCast<NBackDynamicControl>(copy.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->exemplarsPerUpdate, 7);
    EXPECT_FALSE(read->learning);
    EXPECT_FALSE(read->learnAfterReset);
    // Compares the stored field, not GetBackpropSamples(), whose result also depends on the
    // activation controller.
    EXPECT_EQ(read->backpropSamples, 5);
    dynamicControl->SetSamplesPerExemplar(3);
    // The setting of 5 is capped by the 3 samples of the controller it sits on.
    EXPECT_EQ(dynamic->GetBackpropSamples(), 3) << "never more than the activation controller's samples";
    dynamic->SetExemplarsPerUpdate(-2);
    EXPECT_EQ(dynamic->exemplarsPerUpdate, 1);

    auto* test = test::Place<NStaticTestSetControl>(*dynamic, 10, 10);
    test->epochsPerTest = 0;  // as a file may hold it
    test->testExemplars = -3;
    // The bad values were written straight to the fields, past any setter, so the correction must
    // happen while copying: 0 epochs become 1 and -3 exemplars become 0.
    std::unique_ptr<NObject> testCopy(test->Duplicate());
    auto* readTest = DynamicCast<NStaticTestSetControl>(testCopy.get());
    ASSERT_NE(readTest, nullptr);
    EXPECT_EQ(readTest->epochsPerTest, 1);
    EXPECT_EQ(readTest->testExemplars, 0);
}

TEST(CrossValidation, TheTestSetRunsAfterTheFirstEpochAndEveryEpochsPerTest) {
    const struct {
        std::int32_t testExemplars;
        bool learning;
        std::int32_t wantRuns, wantTestSamples;
    } cases[] = {
        {2, true, 3, 3 * 2},
        {0, true, 3, 0},   // a test set of none fires nothing
        {2, false, 0, 0},  // no test while learning is off
    };
    for (const auto& c : cases) {
        // A new board for each case, so test runs, weights and the table row all start afresh.
        Board b(2, 2, 1);
        Fill(b.table);
        b.backprop->AddPlane();
        b.backprop->SetLearning(c.learning);
        auto* cv = test::Place<NStaticTestSetControl>(*b.backprop, 900, 200);
        // Reads the hidden layer only while a test set runs.
        auto* tested = test::AttachTo<test::CostReader>(*b.hiddenLayer, "Activity");
        tested->SetAccessDuringTesting(true);
        // Only values reported during the run are to count, so the number already held is
        // subtracted later.
        const std::size_t before = tested->costs.size();
        cv->SetEpochsPerTest(10);
        cv->testExemplars = c.testExemplars;
        b.control->SetExemplarsPerEpoch(4);
        // 25 epochs with a test every 10 give one test after the first epoch and two more, hence
        // 3; at 2 exemplars each the reader gets 6 values.
        b.control->SetEpochs(25);
        ASSERT_TRUE(b.control->Run());
        EXPECT_EQ(cv->TestRuns(), c.wantRuns) << c.testExemplars;
        EXPECT_EQ(tested->costs.size() - before, static_cast<std::size_t>(c.wantTestSamples)) << c.testExemplars;
        // Training takes 25 * 4 = 100 rows, which wraps round the four-row table to 0. Six test
        // samples drawing from it as well would leave the row at 2.
        EXPECT_EQ(b.table.row, 0) << "the training inputs do not feed the test set";
    }
}

TEST(Training, XorLearnsInBatch) {
    // Seeded before the board is built, so that anything drawn from this generator during
    // construction is repeatable too.
    ProcessGenerator().Seed(7);
    Board b(2, 2, 1);
    Fill(b.table);
    // Chosen before AddPlane, which is what creates the rules.
    b.backprop->SetGradientClass(&NMomentum::classRecord);
    b.backprop->AddPlane();
    // The batch equals the epoch and the table, so each of the 150 epochs makes one update from
    // all four rows.
    b.backprop->SetExemplarsPerUpdate(4);
    b.control->SetExemplarsPerEpoch(4);
    b.control->SetEpochs(150);
    ASSERT_TRUE(b.control->Run());
    // The cost is the mean squared error: an output stuck at 0 would score 0.9 * 0.9 = 0.81, while
    // 0.01 means a typical error below 0.1.
    EXPECT_LT(b.criterion->criterionKernel().averageCost(), 0.01f);
}

}  // namespace
}  // namespace velmora
