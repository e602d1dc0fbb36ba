// Axon and synapse components: cabling, sizing, saving, the Gaussian
// assignments and the connection table, and a small network that computes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "components/activation/axons.h"
#include "components/activation/synapses.h"
#include "framework/access.h"
#include "kernels/random.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using test::Cable;
using test::Doc;
using test::Place;

// Builds small networks in in-memory documents, cables them, and checks what the kernels compute
// and what the user is told. The usual path is to place components under the root, set their
// sizes, cable them, write a frame and fire the first kernel, which carries the sample on through
// the cabled ones. Several cases save a document to bytes, sometimes patch those bytes, and open
// them in a second document. Order matters throughout: children are read back by the order in
// which they were placed, and refusal messages are read as the latest entry in the document's
// sink.
NAxonKernel& AK(NAxon* a) {
    return a->axonKernel();
}

// in -> full synapse -> out, cabled; rows of each layer as given.
struct Net {
    // Placing input, synapse and output in this order makes them children 0, 1 and 2 of the root,
    // which the saving case relies on. Failures are only expectations because an ASSERT returns
    // from its function, which a constructor does not allow.
    explicit Net(Doc& d, std::int32_t inPes = 3, std::int32_t outPes = 2) {
        in = Place<NTanhAxon>(d.root(), 100, 500);
        syn = Place<NFullSynapse>(d.root(), 200, 500);
        out = Place<NSigmoidAxon>(d.root(), 300, 500);
        EXPECT_TRUE(in->SetRows(inPes) && out->SetRows(outPes));
        EXPECT_TRUE(Cable(*in, *syn) && Cable(*syn, *out));
    }
    // Borrowed pointers: Net frees nothing, and the components sit under the root of the document
    // passed in, so a Net must not be used after that Doc is gone.
    NTanhAxon* in;
    NFullSynapse* syn;
    NSigmoidAxon* out;
};

// The bundled example, written and evaluated by the fixture script's own
// encoder and arithmetic: read, linked and fired, it gives the script's floats.
TEST(Network, TheExampleFileComputesAsTheIndependentEncoderSays) {
    std::map<std::string, std::vector<float>> expected;
    {
        // Each line is a key followed by hexadecimal words, and each word is the bit pattern of
        // one float: 3f800000 becomes 1.0f. Passing bits instead of decimal text keeps rounding
        // out of the comparison.
        std::ifstream in(test::FixturePath("feedforward.txt"));
        ASSERT_TRUE(in);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string key, hex;
            // Blank lines give no key and are skipped. A comment needs its # standing alone as the
            // first word, since "#note" would be taken for a key.
            if (!(words >> key) || key == "#") continue;
            while (words >> hex)
                expected[key].push_back(
                    std::bit_cast<float>(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16))));
        }
    }
    Doc d;
    ASSERT_FALSE(d.doc.Open(test::FixturePath("feedforward.bb")));
    NAxon* input = nullptr;
    NSigmoidAxon* output = nullptr;
    for (NObject* c : d.root().Children()) {
        // Other axon classes derive from NAxon, so a cast alone would accept them too. Comparing
        // the class record picks the plain axon that serves as the input.
        if (&c->GetRuntimeClass() == &NAxon::classRecord) input = DynamicCast<NAxon>(c);
        if (auto* o = DynamicCast<NSigmoidAxon>(c)) output = o;
    }
    ASSERT_TRUE(input && output);
    // A missing key makes at() throw and fails the test, where operator[] would quietly hand back
    // an empty list.
    const std::vector<float>& x = expected.at("input");
    // The size must be settled before the copy, which would otherwise write past the input's
    // frame.
    ASSERT_EQ(input->kernel->peCount(), static_cast<std::int32_t>(x.size()));
    std::copy(x.begin(), x.end(), input->kernel->currentFrame());
    input->kernel->fire();
    const std::vector<float>& y = expected.at("output");
    ASSERT_EQ(output->kernel->peCount(), static_cast<std::int32_t>(y.size()));
    // Comparing bits demands the very same float: unlike a comparison with ==, it tells 0.0 from
    // -0.0 and lets equal NaN patterns match.
    for (std::size_t j = 0; j < y.size(); ++j)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(AK(output).frame(1)[j]),
                  std::bit_cast<std::uint32_t>(y[j]))
            << j;
}

TEST(Network, ComputesSampleBySampleThroughTheKernels) {
    Doc d;
    Net n(d);
    ASSERT_EQ(n.syn->kernel->parameterCount(), 6) << "outputs x inputs";
    // Weights lie row by row, one row per output, so the weight from input i to output j is at j *
    // 3 + i.
    const std::vector<float> w = {0.1f, -0.2f, 0.3f, 0.4f, 0.5f, -0.6f};
    n.syn->kernel->setParameters(w);
    // With the biases of both axons at zero, the expected output depends on the weights and the
    // two squashing functions alone.
    std::fill(n.in->kernel->parameters().begin(), n.in->kernel->parameters().end(), 0.0f);
    std::fill(n.out->kernel->parameters().begin(), n.out->kernel->parameters().end(), 0.0f);

    const float x[3] = {0.5f, -1.0f, 2.0f};
    std::copy(x, x + 3, n.in->kernel->currentFrame());
    n.in->kernel->fire();
    const float* y = AK(n.out).frame(1);  // the sample just computed
    // For output 0 the sum is 0.1 * 0.462 + 0.2 * 0.762 + 0.3 * 0.964 = 0.488, and the sigmoid of
    // that is about 0.620. Output 1 sums to -0.774 and gives about 0.316. The tolerance covers the
    // kernels' float results against this double arithmetic.
    for (int j = 0; j < 2; ++j) {
        double s = 0.0;
        for (int i = 0; i < 3; ++i) s += double{w[j * 3 + i]} * std::tanh(double{x[i]});
        EXPECT_NEAR(y[j], 1.0 / (1.0 + std::exp(-s)), 1e-6) << j;
    }
    // Weight 4 joins input 1 to output 1.
    EXPECT_EQ(n.syn->kernel->parameters()[1 * 3 + 1], 0.5f);
}

TEST(Network, SavedAndReadWithItsSettingsAndWeights) {
    Doc d;
    Net n(d, 4, 2);
    // Changed after cabling, so the synapse has to resize with it: 4 x 2 input PEs times 2 output
    // PEs give the 16 weights asserted below.
    n.in->SetCols(2);
    n.in->SetBeta(0.5f);
    // The present state and the after-reset state are separate settings. Both are off here, so the
    // reset at the end can show that it takes its value from the second one.
    n.in->SetDataFlow(false);
    n.in->SetOnAfterReset(false);
    n.syn->SetDelay(2);
    auto* wta = Place<NWinnerTakeAllAxon>(d.root(), 500, 500);
    wta->SetMaximumIsWinner(false);
    // A copy, taken before saving, to hold against the weights that the second document reads.
    const std::vector<float> weights(n.syn->kernel->parameters().begin(),
                                     n.syn->kernel->parameters().end());
    ASSERT_EQ(weights.size(), 16u);
    const std::vector<std::uint8_t> bytes = d.doc.SaveBytes();

    Doc e;
    ASSERT_EQ(e.doc.OpenBytes(bytes), std::nullopt);
    auto* in = DynamicCast<NTanhAxon>(e.root().Children()[0]);
    auto* syn = DynamicCast<NFullSynapse>(e.root().Children()[1]);
    auto* out = DynamicCast<NSigmoidAxon>(e.root().Children()[2]);
    auto* wta2 = DynamicCast<NWinnerTakeAllAxon>(e.root().Children()[3]);
    ASSERT_TRUE(in && syn && out && wta2);
    EXPECT_EQ(in->rows, 4);
    EXPECT_EQ(in->cols, 2);
    EXPECT_EQ(in->kernel->peCount(), 8);
    EXPECT_EQ(in->beta, 0.5f);
    // The setting must have reached the kernel as well as the component, because the kernel does
    // the computing.
    EXPECT_EQ(in->linearKernel().beta, 0.5f);
    EXPECT_FALSE(in->on);
    EXPECT_FALSE(AK(in).dataFlowOn());
    EXPECT_EQ(syn->delay, 2);
    // A delay of 2 makes the feeding axon keep three frames: the current one and the two before
    // it.
    EXPECT_EQ(AK(in).depth(), 3);
    EXPECT_EQ(
        std::vector<float>(syn->kernel->parameters().begin(), syn->kernel->parameters().end()),
        weights);
    EXPECT_FALSE(wta2->maximumIsWinner);
    // Saving what was read must give the same bytes, which also catches a setting lost on reading
    // that no line above looks at.
    EXPECT_EQ(e.doc.SaveBytes(), bytes);

    // A reset turns the data flow to its after-reset state.
    in->SetOnAfterReset(true);
    // Only the after-reset setting was changed before this, so the flow that comes on here was
    // switched by the reset.
    in->ResetState();
    EXPECT_TRUE(in->on && AK(in).dataFlowOn());
}

TEST(Axons, SizesFromTheUserOrAFileAreChecked) {
    Doc d;
    auto* a = Place<NBiasAxon>(d.root(), 100, 500);
    // Zero is not refused but raised to one, so the call still reports success.
    EXPECT_TRUE(a->SetRows(0));
    EXPECT_EQ(a->rows, 1) << "at least one row";
    // A million rows may pass alone, but a million by a million is 10^12 PEs, beyond a 32-bit
    // count, so at least one of the two calls has to fail.
    EXPECT_FALSE(a->SetRows(1000000) && a->SetCols(1000000));
    // Whichever call was refused, the component's sizes, the kernel's PEs and the biases must
    // still agree.
    EXPECT_EQ(a->kernel->peCount(), a->rows * a->cols);
    EXPECT_EQ(a->kernel->parameterCount(), a->rows * a->cols) << "one bias per PE";
    ASSERT_FALSE(d.sink.shown.empty());
    EXPECT_EQ(d.sink.shown.back().text, "Bias Axon 1 cannot hold that many PEs.");

    // The same absurd layer in a file is refused as a bad file.
    a->SetRows(3);
    a->SetCols(5);
    std::vector<std::uint8_t> bytes = d.doc.SaveBytes();
    // Searches the saved bytes for rows 3, columns 5 and the two 16-bit ones that follow, and
    // swaps in a million for each size. Both patterns are 12 bytes long, so everything after them
    // keeps its offset.
    ASSERT_TRUE(test::ReplaceOnce(bytes, test::Bytes{}.u32(3).u32(5).u16(1).u16(1),
                                  test::Bytes{}.u32(1000000).u32(1000000).u16(1).u16(1)));
    Doc e;
    EXPECT_EQ(e.doc.OpenBytes(bytes), "Unexpected file format.");
}

TEST(Connections, AreCheckedAtBothEnds) {
    Doc d;
    auto* a = Place<NAxon>(d.root(), 100, 500);
    auto* b = Place<NAxon>(d.root(), 300, 500);
    auto* s = Place<NSynapse>(d.root(), 200, 700);
    auto* t = Place<NFullSynapse>(d.root(), 300, 700);
    // An axon feeding an axon directly needs equal sizes, and here 1 PE would feed 4. The refusal
    // is told in the name of the feeding axon.
    b->SetRows(4);
    EXPECT_FALSE(Cable(*a, *b));
    EXPECT_EQ(d.sink.shown.back().text,
              "Axon 1 does not match the dimensions of the axon it is trying to feed.");
    b->SetRows(1);
    EXPECT_TRUE(Cable(*a, *b)) << "the same size may feed directly";

    d.clock.Advance(10);
    EXPECT_FALSE(Cable(*s, *t));
    EXPECT_EQ(d.sink.shown.back().text, "Synapse 3 cannot feed another synapse.");

    // A synapse without both axons does not let a run start.
    EXPECT_EQ(s->Validate(), nullptr);
    EXPECT_EQ(d.sink.shown.back().text, "Synapse 3 must be connected between two axons.");
    EXPECT_EQ(d.view.selected.back(), s);
}

TEST(Connections, SizesChangingAfterCablingNeverReachPastAFrame) {
    // The sanitizers watch every case: each end grows and shrinks after cabling.
    Doc d;
    Net n(d, 3, 3);
    auto* direct = Place<NAxon>(d.root(), 300, 800);
    direct->SetRows(3);
    // The first output of the input axon is taken by the full synapse, so the direct cable needs
    // another one.
    n.in->CreateOutputConnector();
    ASSERT_TRUE(Cable(*n.in, *direct));
    auto* plain = Place<NSynapse>(d.root(), 400, 800);
    auto* last = Place<NAxon>(d.root(), 500, 800);
    ASSERT_TRUE(Cable(*direct, *plain) && Cable(*plain, *last));
    // The first round makes 7 x 2 = 14 weights, the second 1 x 9 = 9 and the third 5 x 5 = 25, so
    // each end both grows and shrinks.
    for (auto [inRows, outRows] : {std::pair{7, 2}, {1, 9}, {5, 5}}) {
        n.in->SetRows(inRows);
        n.out->SetRows(outRows);
        // The direct cable required equal sizes when it was made, but not afterwards: in the first
        // round an axon of 7 PEs feeds one of 2. Firing must cope with the difference.
        direct->SetRows(outRows);
        last->SetRows(inRows);
        EXPECT_EQ(n.syn->kernel->parameterCount(), inRows * outRows);
        for (int sample = 0; sample < 3; ++sample) n.in->kernel->fire();
    }
}

// 5000 x 5000 weights are more than one kernel holds: the cable or the
// resize that would need them is refused, named, and changes nothing.
TEST(Connections, AFullSynapseTooLargeToHoldIsRefusedByName) {
    Doc d;
    auto* in = Place<NAxon>(d.root(), 100, 500);
    auto* out = Place<NAxon>(d.root(), 500, 500);
    ASSERT_TRUE(in->SetRows(5000) && out->SetRows(5000));
    // The weights are needed only once both ends are known, so the second cable is the refused
    // one, whichever end comes first.
    for (bool inputFirst : {true, false}) {
        SCOPED_TRACE(inputFirst ? "input cabled first" : "output cabled first");
        d.clock.Advance(10);
        auto* s = Place<NFullSynapse>(d.root(), 300, inputFirst ? 500 : 700);
        ASSERT_TRUE(inputFirst ? Cable(*in, *s) : Cable(*s, *out));
        EXPECT_FALSE(inputFirst ? Cable(*s, *out) : Cable(*in, *s));
        ASSERT_FALSE(d.sink.shown.empty());
        EXPECT_EQ(d.sink.shown.back().text, "Full Synapse " + std::to_string(s->magicNumber) +
                                                " cannot hold that many weights.");
        // With one end still open there is nothing to size, so the synapse holds no weights after
        // the refusal.
        EXPECT_EQ(s->kernel->parameterCount(), 0);
        EXPECT_EQ(inputFirst ? s->synapseKernel().outputAxon() : s->synapseKernel().inputAxon(),
                  nullptr);
        // In the first round the output axon is the refused end and counts no feed. In the second
        // its cable was made first and stays.
        EXPECT_EQ(out->kernel->fanIn(), inputFirst ? 0 : 1);
        EXPECT_EQ(in->kernel->linkedOutputs().size(), 1u) << "only the first synapse";
        in->CreateOutputConnector();  // for the next cable
    }

    // Cabled at 5000 x 1000, neither end may grow past what the weights allow.
    Doc e;
    // Five million weights are accepted. Each resize below would need 25 or 20 million.
    Net n(e, 5000, 1000);
    ASSERT_EQ(n.syn->kernel->parameterCount(), 5000 * 1000);
    // The first and last weights stand for the whole block: a refused resize must not reallocate
    // or redraw them.
    const float first = n.syn->kernel->parameters()[0];
    const float last = n.syn->kernel->parameters().back();
    const struct {
        const char* what;
        NAxon* axon;
        std::int32_t rows, cols;
    } resizes[] = {
        {"output rows", n.out, 5000, 1},
        {"output cols", n.out, 1000, 5},
        {"input rows", n.in, 20000, 1},
    };
    // The cases share one network, so each also relies on the refusal before it having left the
    // sizes unchanged.
    for (const auto& r : resizes) {
        e.clock.Advance(10);
        EXPECT_FALSE(r.axon->SetRows(r.rows) && r.axon->SetCols(r.cols)) << r.what;
        ASSERT_FALSE(e.sink.shown.empty());
        // The axon is asked to grow, but the synapse that cannot hold the weights is the one
        // named.
        EXPECT_EQ(e.sink.shown.back().text, "Full Synapse 2 cannot hold that many weights.")
            << r.what;
        EXPECT_EQ(n.in->PeCount(), 5000) << r.what;
        EXPECT_EQ(n.out->PeCount(), 1000) << r.what;
        EXPECT_EQ(n.out->kernel->peCount(), 1000) << r.what;
        ASSERT_EQ(n.syn->kernel->parameterCount(), 5000 * 1000) << r.what;
        EXPECT_EQ(n.syn->kernel->parameters()[0], first) << r.what;
        EXPECT_EQ(n.syn->kernel->parameters().back(), last) << r.what;
    }
}

TEST(Synapses, ADelayThatWouldCloseALoopIsRefused) {
    Doc d;
    auto* a = Place<NAxon>(d.root(), 100, 500);
    auto* s = Place<NSynapse>(d.root(), 200, 500);
    auto* b = Place<NAxon>(d.root(), 300, 500);
    // The delay must be set before the cables: a to s to b and back to a is a ring, accepted only
    // because the delay holds the sample back.
    ASSERT_TRUE(s->SetDelay(1));
    EXPECT_EQ(s->GetIconId(), 1031 + NSynapse::kDelayedIconOffset);
    ASSERT_TRUE(Cable(*a, *s) && Cable(*s, *b) && Cable(*b, *a));
    EXPECT_FALSE(s->SetDelay(0));
    EXPECT_EQ(s->delay, 1);
    EXPECT_EQ(d.sink.shown.back().text, "Axon 3 has detected an infinite loop in the data flow.");
    EXPECT_FALSE(s->SetDelay(-1));
    // Delays run from 0 to kMaxDelay. The sum is done in 64 bits so that adding one cannot
    // overflow, whatever the limit.
    EXPECT_FALSE(s->SetDelay(std::int64_t{NSynapse::kMaxDelay} + 1));

    // Firing the delayed synapse, as the controller does, runs round the loop once.
    s->kernel->fire();
    EXPECT_EQ(AK(a).arrivals(), 0) << "a completed its sample";
}

// The centres of the inputs: on the left edge, evenly spaced from top to
// bottom, as far from the edges as from each other.
void ExpectEvenlyDownTheLeftEdge(const NAxon& a) {
    const Rect icon = a.IconRect();
    const std::size_t n = a.inputConnectors.size();
    // n inputs divide the height into n + 1 equal gaps: on an icon 48 high, two inputs are centred
    // 16 and 32 below the top. Half a unit of difference is accepted.
    const double gap = double(icon.Height()) / double(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        const Rect r = a.inputConnectors[i]->rect;
        EXPECT_EQ(r.left, icon.left) << "input " << i << " of " << n;
        EXPECT_NEAR((r.top + r.bottom) / 2.0, icon.top + gap * double(i + 1), 0.5)
            << "input " << i << " of " << n;
    }
}

// An axon keeps one free input: each cable plugged in makes a new one at the
// tail, each one unplugged takes its spare away, and the inputs stay evenly
// down the left edge. Saved and read, the inputs are as they were.
TEST(Axons, KeepOneFreeInputWhateverIsCabledToThem) {
    Doc d;
    auto* out = Place<NAxon>(d.root(), 500, 500);
    std::vector<NAxon*> sources;
    std::vector<NSynapse*> synapses;
    for (std::int32_t i = 0; i < 3; ++i) {
        sources.push_back(Place<NAxon>(d.root(), 100, 300 + 200 * i));
        synapses.push_back(Place<NSynapse>(d.root(), 300, 300 + 200 * i));
        ASSERT_TRUE(Cable(*sources[i], *synapses[i]) && Cable(*synapses[i], *out)) << i;
        // After i + 1 cables there are that many plugged inputs plus the free one, so i + 2.
        EXPECT_EQ(out->inputConnectors.size(), std::size_t(i) + 2);
    }
    EXPECT_EQ(out->kernel->fanIn(), 3);
    EXPECT_EQ(test::FreeInputCount(*out), 1u);
    EXPECT_TRUE(NLatticeEngine::IsFreeInput(*out->inputConnectors.back())) << "at the tail";
    ExpectEvenlyDownTheLeftEdge(*out);
    EXPECT_TRUE(out->IsFedByDataFlow());

    // Unplugging the middle cable takes its female away and lays the rest out again.
    auto* male = DynamicCast<NMaleConnector>(synapses[1]->outputConnectors[0]);
    // Asking a plugged male for its draggable unplugs it as a side effect, as when the user picks
    // it up. The kernel link goes with it.
    ASSERT_EQ(male->GetDraggable(false), male);
    EXPECT_EQ(out->kernel->fanIn(), 2);
    EXPECT_EQ(out->inputConnectors.size(), 3u);
    EXPECT_EQ(test::FreeInputCount(*out), 1u);
    ExpectEvenlyDownTheLeftEdge(*out);
    // Plugged into the free one again.
    out->inputConnectors.back()->AddChild(male);
    EXPECT_EQ(out->kernel->fanIn(), 3);
    EXPECT_EQ(out->inputConnectors.size(), 4u);
    EXPECT_EQ(test::FreeInputCount(*out), 1u);

    // A loop or a mismatch leaves the refused male plugged in, and a free input beside it.
    auto* back = Place<NSynapse>(d.root(), 700, 500);
    ASSERT_TRUE(Cable(*out, *back));
    // The ring would run from out through back, sources[0] and synapses[0] to out again, with no
    // delay anywhere in it.
    EXPECT_FALSE(Cable(*back, *sources[0]));
    EXPECT_EQ(d.sink.shown.back().text, "Axon 2 has detected an infinite loop in the data flow.");
    EXPECT_EQ(sources[0]->inputConnectors.size(), 2u);
    EXPECT_EQ(test::FreeInputCount(*sources[0]), 1u);
    // The refused male occupies a connector but makes no kernel link, so inputs on screen and
    // fan-in may differ.
    EXPECT_EQ(sources[0]->kernel->fanIn(), 0);
    auto* wide = Place<NAxon>(d.root(), 300, 900);
    wide->SetRows(4);
    EXPECT_FALSE(Cable(*wide, *out));
    // Three linked inputs, the refused one and the free one. One PE cannot be fed by the wide
    // axon's four.
    EXPECT_EQ(out->inputConnectors.size(), 5u);
    EXPECT_EQ(test::FreeInputCount(*out), 1u);
    EXPECT_EQ(out->kernel->fanIn(), 3);
    // Taken off again, the refused male takes its female along.
    auto* refused = DynamicCast<NMaleConnector>(wide->outputConnectors[0]);
    // The refused male sits at index 3, after the three linked inputs and before the free one at
    // the tail.
    ASSERT_EQ(refused->Parent(), out->inputConnectors[3]);
    refused->GetDraggable(false);
    EXPECT_EQ(out->inputConnectors.size(), 4u);
    EXPECT_EQ(test::FreeInputCount(*out), 1u);
    ExpectEvenlyDownTheLeftEdge(*out);

    Doc e;
    const std::vector<std::uint8_t> bytes = d.doc.SaveBytes();
    ASSERT_EQ(e.doc.OpenBytes(bytes), std::nullopt);
    EXPECT_EQ(e.doc.SaveBytes(), bytes);
    // Children come back in the order they were placed: out first, then each source followed by
    // its synapse, which puts the first synapse at index 2.
    auto* out2 = DynamicCast<NAxon>(e.root().Children()[0]);
    ASSERT_NE(out2, nullptr);
    EXPECT_EQ(out2->inputConnectors.size(), 4u);
    EXPECT_EQ(out2->kernel->fanIn(), 3);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(out2->inputConnectors[i]->rect, out->inputConnectors[i]->rect) << i;
    // Destroying a sender takes its spare female away too.
    NObject* firstSynapse = e.root().Children()[2];
    ASSERT_TRUE(firstSynapse->IsKindOf(NSynapse::classRecord));
    firstSynapse->Destroy();
    // Destroy unplugs the component but does not free it, so the test deletes the object
    // afterwards.
    delete firstSynapse;
    EXPECT_EQ(out2->kernel->fanIn(), 2);
    EXPECT_EQ(out2->inputConnectors.size(), 3u);
    EXPECT_EQ(test::FreeInputCount(*out2), 1u);
}

TEST(Axons, DataFlowActionsAndTheOffIcon) {
    Doc d;
    auto* a = Place<NTanhAxon>(d.root(), 100, 500);
    a->PerformAction(NAxon::kTurnOff, nullptr);
    EXPECT_FALSE(a->on);
    EXPECT_EQ(a->GetIconId(), 1025 + NAxon::kOffIconOffset);
    a->PerformAction(NAxon::kToggle, nullptr);
    EXPECT_TRUE(a->on);
    // The flow is already on here, so turning it on must leave it on, where a toggle would switch
    // it off.
    a->PerformAction(NAxon::kTurnOn, nullptr);
    EXPECT_TRUE(a->on && AK(a).dataFlowOn());
}

TEST(Axons, SoftMaxOverflowAnywhereIsReported) {
    Doc d;
    auto* a = Place<NSoftMaxAxon>(d.root(), 100, 500);
    a->SetRows(2);
    std::fill(a->kernel->parameters().begin(), a->kernel->parameters().end(), 0.0f);
    a->kernel->currentFrame()[0] = 0.0f;
    // The exponential of 1000 is beyond the range of a float, and of a double too. The large value
    // is in the second PE, so looking only at the first would miss it.
    a->kernel->currentFrame()[1] = 1000.0f;
    a->kernel->fire();
    ASSERT_EQ(d.sink.shown.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(d.sink.shown[0].text.rfind("SoftMaxAxon 1 blew up.", 0), 0u);
}

TEST(Gaussian, CentersAndWidthsFromTheFeedingFullSynapse) {
    Doc d;
    auto* in = Place<NAxon>(d.root(), 100, 500);
    auto* syn = Place<NFullSynapse>(d.root(), 200, 500);
    auto* g = Place<NGaussianAxon>(d.root(), 300, 500);
    in->SetRows(2);
    g->SetRows(3);
    ASSERT_TRUE(Cable(*in, *syn) && Cable(*syn, *g));
    // Rows 0 and 2 are the same centre.
    const std::vector<float> w = {1.0f, 2.0f, 4.0f, 6.0f, 1.0f, 2.0f};
    syn->kernel->setParameters(w);

    ASSERT_TRUE(g->AssignCenters());
    const std::span<const float> b = std::as_const(*g->kernel).parameters();
    // Each bias is minus the squared length of its row: -(1 + 4) = -5 and -(16 + 36) = -52.
    EXPECT_EQ(std::vector<float>(b.begin(), b.end()), (std::vector<float>{-5.0f, -52.0f, -5.0f}));

    ASSERT_TRUE(g->AssignVariance());
    const std::span<const float> widths = g->gaussianKernel().variance.data();
    // The nearest other row of each is at squared distance 9 + 16 = 25; the
    // identical row does not count (it would make the width infinite).
    for (float v : widths) EXPECT_EQ(v, 1.0f / 25.0f);
    // The access point must expose the kernel's own widths, not a copy, so the addresses are
    // compared.
    EXPECT_EQ(g->FindAccessPoint("Variance")->data, widths.data());

    // One PE: the width is 1e-10.
    g->SetRows(1);
    ASSERT_TRUE(g->AssignVariance());
    EXPECT_EQ(g->gaussianKernel().variance.data()[0], 1e-10f);

    // Fed by anything else: a message, and nothing changes.
    auto* lone = Place<NGaussianAxon>(d.root(), 300, 800);
    EXPECT_FALSE(lone->AssignCenters());
    EXPECT_EQ(d.sink.shown.back().text,
              "GaussianAxon 7 can only assign centers when fed by a FullSynapse.\n");
}

TEST(ArbitrarySynapse, TheTableFollowsTheAxonsAndIsSavedWithTheWeights) {
    Doc d;
    auto* in = Place<NAxon>(d.root(), 100, 500);
    auto* s = Place<NArbitrarySynapse>(d.root(), 200, 500);
    auto* out = Place<NAxon>(d.root(), 300, 500);
    in->SetRows(4);
    out->SetRows(8);
    ASSERT_TRUE(Cable(*in, *s) && Cable(*s, *out));
    s->SetConnectionsPerPe(2);
    s->SetPattern(NArbitrarySynapse::kSparse);
    // Four inputs with two connections each make 8 pairs. Input 1 goes to outputs 1 and 5, half of
    // the eight outputs apart.
    EXPECT_EQ(s->table.total(), 8);
    EXPECT_TRUE(s->table.contains(1, 1) && s->table.contains(1, 5));
    EXPECT_EQ(s->kernel->parameterCount(), 8);
    s->SetConnectionsPerPe(-1);
    EXPECT_EQ(s->connectionsPerPe, 2) << "ignored, but regenerated";

    // By hand: marked pairs.
    s->SetPattern(NArbitrarySynapse::kManual);
    // The sparse pairs are still in the table, so they are cleared before the marked ones are
    // joined.
    s->ClearTable();
    s->ToggleInputMark(3);
    s->ToggleOutputMark(7);
    s->ToggleOutputMark(0);
    // Joins the marked input to both marked outputs, giving the pairs (3, 7) and (3, 0) with one
    // weight each.
    s->ConnectMarked();
    EXPECT_EQ(s->table.total(), 2);
    EXPECT_EQ(s->kernel->parameterCount(), 2);
    const std::vector<std::uint8_t> bytes = d.doc.SaveBytes();

    Doc e;
    ASSERT_EQ(e.doc.OpenBytes(bytes), std::nullopt);
    auto* s2 = DynamicCast<NArbitrarySynapse>(e.root().Children()[1]);
    ASSERT_TRUE(s2);
    EXPECT_TRUE(s2->table.contains(3, 7) && s2->table.contains(3, 0));
    EXPECT_EQ(std::vector<float>(s2->kernel->parameters().begin(), s2->kernel->parameters().end()),
              std::vector<float>(s->kernel->parameters().begin(), s->kernel->parameters().end()));
    EXPECT_EQ(e.doc.SaveBytes(), bytes);

    // The axons shrink: pairs that no longer fit are dropped, never read.
    in->SetRows(2);
    EXPECT_EQ(s->table.total(), 0);
    EXPECT_EQ(s->kernel->parameterCount(), 0);
    in->kernel->fire();
}

TEST(ArbitrarySynapse, PatternsEndWithoutAnOutputAxonOrWithAbsurdCounts) {
    Doc d;
    auto* in = Place<NAxon>(d.root(), 100, 500);
    auto* s = Place<NArbitrarySynapse>(d.root(), 200, 500);
    in->SetRows(5);
    ASSERT_TRUE(Cable(*in, *s));
    for (std::int32_t p : {0, 1, 2}) {
        s->SetPattern(p);
        // The largest count would overflow if it were multiplied by the PEs, or loop for very long
        // if it were not limited by the output size.
        s->SetConnectionsPerPe(std::numeric_limits<std::int32_t>::max());
        EXPECT_EQ(s->table.total(), 0) << "no output axon, no pairs";
    }
    auto* out = Place<NAxon>(d.root(), 300, 500);
    out->SetRows(3);
    ASSERT_TRUE(Cable(*s, *out));
    for (std::int32_t p : {0, 1, 2}) {
        s->SetPattern(p);
        // The huge count is still set, yet 5 inputs and 3 outputs allow at most 15 pairs and 3
        // targets in a list.
        EXPECT_LE(s->table.total(), 5 * 3) << p;
        for (const NConnectionList& l : s->table.lists()) EXPECT_LE(l.targets.size(), 3u);
    }
}

TEST(ArbitrarySynapse, AnAbsurdTableInAFileIsRefused) {
    Doc d;
    auto* s = Place<NArbitrarySynapse>(d.root(), 200, 500);
    // No axon is cabled, so the pair comes straight from the table and is saved as it stands.
    s->table.connect(1, 2);
    std::vector<std::uint8_t> bytes = d.doc.SaveBytes();
    // One list: source 1, one target 2.
    const test::Bytes list = test::Bytes{}.u32(1).u32(1).u32(1).u32(2);
    // One field is spoiled at a time: the target count, then a source that is negative as a signed
    // number, then the number of lists. Reading must refuse them rather than allocate or index by
    // them.
    for (const test::Bytes& bad : {test::Bytes{}.u32(1).u32(1).u32(0xFFFFFFFF).u32(2),
                                   test::Bytes{}.u32(1).u32(0x80000000).u32(1).u32(2),
                                   test::Bytes{}.u32(0x7FFFFFFF).u32(1).u32(1).u32(2)}) {
        std::vector<std::uint8_t> patched = bytes;
        ASSERT_TRUE(test::ReplaceOnce(patched, list, bad));
        Doc e;
        EXPECT_NE(e.doc.OpenBytes(patched), std::nullopt);
    }
}

}  // namespace
}  // namespace velmora
