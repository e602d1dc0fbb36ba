/*
 * Checks how kernels fire, share frames, delay, resize and unlink, first with bare kernels and
 * then with somas cabled in a document. Firing a kernel passes its frame along its output links,
 * and an axon with several inputs computes once they have all arrived. Synapses read frames kept
 * by their input axon, so a change to the axon's size or depth has to reach its readers. A delayed
 * synapse leaves the axon's output list and must be fired separately, which the tests do before
 * firing the source. Layer and Pass record what they see and the order in which they run.
 */
#include "kernels/kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "control/ncontrol.h"
#include "framework/run_protocol.h"
#include "kernels/named_vector.h"
#include "kernels/random.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using test::Cable;
using test::Doc;
using test::Place;
using test::TestAxon;
using test::TestProbe;
using test::TestSynapse;

// While null, nothing is logged. A test points it at a local vector and has to clear it before
// that vector goes away.
std::vector<std::string>* fireLog = nullptr;

// An axon that writes `value` into element 0 of each frame it computes and
// notes what it saw.
class Layer : public NAxonKernel {
public:
    explicit Layer(std::string n, std::int64_t pes = 1) : name(std::move(n)) { setSize(pes); }
    void compute() override {
        if (fireLog) fireLog->push_back(name);
        // Taken before value is written, so seen holds the sums that arrived and not what the
        // layer passed on.
        seen.push_back(frame(0)[0]);
        // A NaN in value means "not set" and needs isnan, since a NaN compares unequal even to
        // itself. A test can therefore not use value to write a NaN.
        if (!std::isnan(value)) frame(0)[0] = value;
    }
    std::string name;
    float value = std::numeric_limits<float>::quiet_NaN();  // NaN: leave the frame as summed
    std::vector<float> seen;
};

// A synapse that passes PE i to PE i and, like the weighted ones, keeps
// output x input weights.
class Pass : public NSynapseKernel {
public:
    explicit Pass(std::string n = "synapse") : name(std::move(n)) {}
    void compute() override {
        if (fireLog) fireLog->push_back(name);
        // The base class does the passing; this override only adds the log entry.
        NSynapseKernel::compute();
    }
    // peCount is the size of the axon being read and inputCount that of the axon being fed:
    // reading 8 PEs and feeding 2 gives 16 weights. One factor is widened first so the product
    // cannot overflow 32 bits.
    std::int64_t weightCount() const override { return std::int64_t{inputCount()} * peCount(); }
    std::string name;
};

TEST(Firing, AnAxonWithTwoInputSynapsesComputesOnceOnTheSum) {
    Layer a("a"), b("b"), sum("sum");
    a.value = 2.0f;
    b.value = 5.0f;
    Pass sa, sb;
    ASSERT_TRUE(a.addOutput(sa) && sa.addOutput(sum));
    // The second synapse is linked in the reverse order and from the receiving side, which must
    // have the same effect.
    ASSERT_TRUE(sum.addInput(sb) && b.addOutput(sb));
    EXPECT_EQ(sum.fanIn(), 2);

    a.fire();
    EXPECT_TRUE(sum.seen.empty()) << "waits for the second input";
    EXPECT_EQ(sum.arrivals(), 1);
    b.fire();
    // One computation on 2 + 5, after which the arrival count starts again from zero.
    EXPECT_EQ(sum.seen, std::vector<float>{7.0f});
    EXPECT_EQ(sum.arrivals(), 0);

    // Linking again from either side changes nothing.
    sa.addInput(a);
    sum.addInput(sa);
    EXPECT_EQ(sum.fanIn(), 2);
    EXPECT_EQ(a.outputCount(), 1);
}

TEST(Firing, FanInZeroFiresEveryCallAndOutputsRunLastAddedFirst) {
    std::vector<std::string> log;
    fireLog = &log;
    Layer source("source"), first("first"), second("second"), third("third");
    source.value = 3.0f;
    Pass viaSynapse("via synapse");
    // Outputs run depth first: the synapse added second also fires the axon behind it before the
    // output added first gets its turn.
    source.addOutput(first);  // axon to axon: delivered, then fired
    source.addOutput(viaSynapse);
    viaSynapse.addOutput(second);
    source.addOutput(third);

    source.fire();
    source.fire();
    // Cleared while the local log still exists, so later tests do not write to a destroyed vector.
    fireLog = nullptr;
    const std::vector<std::string> sample = {"source", "third", "via synapse", "second", "first"};
    std::vector<std::string> twice = sample;
    twice.insert(twice.end(), sample.begin(), sample.end());
    EXPECT_EQ(log, twice);
    EXPECT_EQ(first.seen, (std::vector<float>{3.0f, 3.0f})) << "delivered before it fired";
    EXPECT_EQ(second.seen, (std::vector<float>{3.0f, 3.0f}));
    EXPECT_EQ(source.currentFrame()[0], 0.0f) << "advanced to a zeroed frame";
}

// One sample: the delayed synapse first (it is an entry point), then the source.
std::vector<float> RunDelayed(std::int32_t delay, int samples) {
    Layer source("source"), out("out");
    Pass s;
    EXPECT_TRUE(s.setDepth(delay));
    source.addOutput(s);
    s.addOutput(out);
    // Only an undelayed synapse stands in the source's output list. A delayed one makes the source
    // keep its current frame and as many earlier ones as the delay, hence delay + 1.
    EXPECT_EQ(source.outputCount(), delay == 0 ? 1 : 0);
    EXPECT_GE(source.depth(), delay == 0 ? 1 : delay + 1);
    for (int t = 0; t < samples; ++t) {
        // Sample t carries 10 * (t + 1). With a delay of 2 the receiver sees 0, 0, 10, 20, 30:
        // zeroed frames until the first sample is two samples old.
        source.value = static_cast<float>(10 * (t + 1));
        if (delay != 0) s.fire();
        source.fire();
    }
    return out.seen;
}

TEST(Delays, ASynapseReadsTheFrameOfDSamplesBefore) {
    EXPECT_EQ(RunDelayed(0, 4), (std::vector<float>{10, 20, 30, 40}));
    EXPECT_EQ(RunDelayed(1, 4), (std::vector<float>{0, 10, 20, 30}));
    EXPECT_EQ(RunDelayed(2, 5), (std::vector<float>{0, 0, 10, 20, 30}));
}

// X -> S1 -> A -> S2 -> B, both synapses delayed by d, X fed 1, 2, 3, ...:
// B sees X 2d samples late whichever synapse was linked first and whichever
// the controller fires first (each sample: the two synapses, then X).
TEST(Delays, AChainOfDelayedSynapsesLagsTheSumOfItsDelaysInEveryOrder) {
    const struct {
        std::int32_t delay;
        std::vector<float> b;
    } cases[] = {
        {1, {0, 0, 1, 2, 3, 4}},
        {2, {0, 0, 0, 0, 1, 2, 3}},
    };
    for (const auto& c : cases)
        for (bool s2LinkedFirst : {false, true})
            for (bool s2FiredFirst : {false, true}) {
                SCOPED_TRACE("delay " + std::to_string(c.delay) +
                             (s2LinkedFirst ? ", S2 linked first" : ", S1 linked first") +
                             (s2FiredFirst ? ", S2 fired first" : ", S1 fired first"));
                // Built anew for every combination, so no frames or links carry over.
                Layer x("x"), a("a"), b("b");
                Pass s1("s1"), s2("s2");
                ASSERT_TRUE(s1.setDepth(c.delay) && s2.setDepth(c.delay));
                auto link1 = [&] { return x.addOutput(s1) && s1.addOutput(a); };
                auto link2 = [&] { return a.addOutput(s2) && s2.addOutput(b); };
                // && evaluates from left to right, so the links are made in the order written.
                ASSERT_TRUE(s2LinkedFirst ? link2() && link1() : link1() && link2());
                // The length of the expected list sets the number of samples: six for a delay of
                // 1, seven for a delay of 2.
                for (std::size_t t = 0; t < c.b.size(); ++t) {
                    x.value = static_cast<float>(t + 1);
                    (s2FiredFirst ? s2 : s1).fire();
                    (s2FiredFirst ? s1 : s2).fire();
                    x.fire();
                }
                EXPECT_EQ(b.seen, c.b);
            }
}

// The backward pass walks a reader back in time on its own, while its axon is
// walked by another: saving, stepping back and restoring move only the reader.
TEST(Delays, AReaderStepsBackAndReturnsOnItsOwn) {
    Layer x("x"), out("out");
    Pass s;
    // The source is given more frames than a delay of 1 needs, leaving earlier ones to walk back
    // to.
    ASSERT_TRUE(s.setDepth(1) && x.setDepth(4));
    ASSERT_TRUE(x.addOutput(s) && s.addOutput(out));
    for (float v : {1.0f, 2.0f, 3.0f}) {
        x.value = v;
        s.fire();
        x.fire();
    }
    ASSERT_EQ(out.seen, (std::vector<float>{0, 1, 2}));
    // The reader stands on the frame it will read next, which holds 3. One step back gives 2, the
    // next gives 1, and restoring returns it to 3.
    s.saveFrame();
    s.stepBack();
    EXPECT_EQ(s.currentFrame()[0], 2.0f) << "the frame it read last";
    s.stepBack();
    EXPECT_EQ(s.currentFrame()[0], 1.0f);
    x.saveFrame();
    x.stepBack();  // the axon's own walk does not move the reader
    EXPECT_EQ(s.currentFrame()[0], 1.0f);
    x.stepBack();
    s.restoreFrame();
    x.restoreFrame();
    EXPECT_EQ(s.currentFrame()[0], 3.0f) << "the next frame it reads";
}

// frame(back) is the frame `back` samples before the current one, modulo the
// frames kept, for any back; advancing and stepping back wrap around.
TEST(Delays, FramesCountBackFromTheCurrentOneWhateverTheDistance) {
    Layer a("a", 2);
    // A depth of 2 asks for two earlier frames, so three are kept in all.
    ASSERT_TRUE(a.setDepth(2));
    const float* base = a.frame(0);
    // Nothing has advanced yet, so base is the start of the buffer. Frames are spaced by
    // frameSize, which need not be assumed equal to the PE count.
    const auto at = [&](int index) { return base + std::ptrdiff_t{index} * a.frameSize(); };
    for (int current = 0; current < 4; ++current) {
        // The remainder in C++ keeps the sign of its left side, so 3 is added before a second
        // remainder. With current 0 and back 1, -1 % 3 is -1, and (-1 + 3) % 3 selects frame 2. A
        // negative back looks ahead.
        for (int back = -7; back <= 7; ++back)
            EXPECT_EQ(a.frame(back), at((((current - back) % 3) + 3) % 3)) << current << ", " << back;
        a.advance();
    }
    // Four advances over three frames end at index 1, so two steps back pass 0 and reach 2.
    ASSERT_EQ(a.frame(0), at(1));
    a.stepBack();
    a.stepBack();
    EXPECT_EQ(a.frame(0), at(2)) << "stepping back from the first frame wraps to the last";
}

TEST(Delays, ChangingTheDelayMovesTheSynapseInAndOutOfTheOutputList) {
    Layer source("source"), out("out");
    Pass s;
    source.addOutput(s);
    s.addOutput(out);
    ASSERT_EQ(source.outputCount(), 1);
    // The delay takes the synapse out of the firing list but leaves it linked as a reader, so the
    // source now keeps 2 + 1 frames.
    ASSERT_TRUE(s.setDepth(2));
    EXPECT_EQ(source.outputCount(), 0);
    EXPECT_EQ(source.depth(), 3);
    EXPECT_EQ(out.fanIn(), 1) << "the delayed synapse still completes the sample";
    ASSERT_TRUE(s.setDepth(0));
    EXPECT_EQ(source.outputCount(), 1);
    // The request succeeds although fewer frames than needed were asked for; the depth settles at
    // what the readers require.
    EXPECT_TRUE(source.setDepth(0));
    EXPECT_EQ(source.depth(), 1) << "a reader keeps the frame it reads";

    // A reader keeps the frames it needs when the axon is asked for fewer.
    ASSERT_TRUE(s.setDepth(4));
    // The reader with a delay of 4 holds the depth at 4 + 1.
    EXPECT_TRUE(source.setDepth(1));
    EXPECT_EQ(source.depth(), 5);
}

TEST(Sharing, ReadersFollowEveryReallocationAndNothingWritesPastAFrame) {
    Layer in("in", 4), out("out", 3), direct("direct", 4);
    Pass s;
    s.setDepth(1);
    in.addOutput(s);
    s.addOutput(out);
    in.addOutput(direct);
    ASSERT_EQ(s.parameterCount(), 12);
    // A copy, because the resizing below may replace the kernel's own storage.
    const std::vector<float> weights(s.parameters().begin(), s.parameters().end());

    // More frames, same PE count: the weights are kept.
    ASSERT_TRUE(in.setDepth(6));
    EXPECT_EQ(std::vector<float>(s.parameters().begin(), s.parameters().end()), weights);
    // With a delay of 1 the reader stands one frame behind the axon's current one, wherever the
    // buffer now lies.
    EXPECT_EQ(s.currentFrame(), in.frame(1));

    // Both ends resize: the synapse reads the new buffer and its weights follow.
    ASSERT_TRUE(in.setSize(8));
    ASSERT_TRUE(out.setSize(2));
    EXPECT_EQ(s.peCount(), 8);
    EXPECT_EQ(s.inputCount(), 2);
    EXPECT_EQ(s.parameterCount(), 16);
    EXPECT_EQ(s.currentFrame(), in.frame(1));

    // The directly cabled axon shrank: delivering stops at its frame (the sanitizers watch).
    ASSERT_TRUE(direct.setSize(2));
    in.value = 1.0f;
    s.fire();
    in.fire();
    EXPECT_EQ(direct.seen.back(), 1.0f);

    // Unlinking the input frees the weights and forgets the buffer.
    in.removeOutput(s);
    EXPECT_EQ(s.currentFrame(), nullptr);
    EXPECT_EQ(s.parameterCount(), 0);
}

TEST(Sharing, AbsurdSizesAreRefusedAndChangeNothing) {
    Layer a("a", 3);
    EXPECT_FALSE(a.setSize(-1));
    EXPECT_FALSE(a.setSize(NKernel::kMaxFloats));  // two frames of it
    EXPECT_FALSE(a.setRows(std::int64_t{1} << 40));
    EXPECT_FALSE(a.setDepth(std::numeric_limits<std::int32_t>::max()));
    EXPECT_FALSE(a.setParameterCount(-5));
    EXPECT_EQ(a.peCount(), 3);
    EXPECT_EQ(a.rows(), 1);
    EXPECT_EQ(a.depth(), 1);
    // Zero rows is accepted but raised to one, unlike the negative sizes above, which are refused.
    EXPECT_TRUE(a.setRows(0) && a.rows() == 1) << "at least one row";

    Layer wide("wide", 1000);
    Pass s;
    EXPECT_FALSE(s.setDepth(-1));
    // Such a delay is accepted while the synapse has no input, because no frames are needed yet.
    // Linking it to 1000 PEs would multiply the frames by 1000 and pass the limit, so the link is
    // refused as a whole.
    ASSERT_TRUE(s.setDepth(NKernel::kMaxFloats / 2));
    EXPECT_FALSE(wide.addOutput(s)) << "the axon could not keep that many frames";
    EXPECT_TRUE(wide.linkedOutputs().empty());
}

TEST(DataFlow, WhileOffNothingPassesAndReadersStayInStep) {
    Layer source("source"), out("out");
    Pass s;
    source.addOutput(s);
    s.addOutput(out);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) {
        // The flow is off for the second and third samples, so those values never reach the
        // receiver.
        source.setDataFlowOn(v != 2.0f && v != 3.0f);
        source.value = v;
        source.fire();
    }
    EXPECT_EQ(out.seen, (std::vector<float>{1.0f, 4.0f}));
    // The source and its reader moved on together while the flow was off, so they still share one
    // current frame.
    EXPECT_EQ(s.currentFrame(), source.currentFrame());
}

TEST(Reset, ClearsEveryFrameAndAPartialSample) {
    Layer a("a"), b("b"), sum("sum");
    a.value = 1.0f;
    Pass sa, sb;
    a.addOutput(sa);
    sa.addOutput(sum);
    b.addOutput(sb);
    sb.addOutput(sum);
    // Leaves the sum waiting with one of its two inputs delivered.
    a.fire();
    ASSERT_EQ(sum.arrivals(), 1);
    sum.reset();
    a.reset();
    EXPECT_EQ(sum.arrivals(), 0);
    for (std::int32_t i = 0; i < sum.frameCount(); ++i) EXPECT_EQ(sum.frame(i)[0], 0.0f);
    // Had the earlier arrival survived the reset, this one would complete the sample and the sum
    // would compute.
    a.fire();
    EXPECT_TRUE(sum.seen.empty()) << "a new sample waits for both inputs again";
}

TEST(Parameters, RandomizedOnFirstSizingSanitizedOnRequest) {
    // Seeded before linking, since the weights are drawn as soon as both ends give them a size.
    ProcessGenerator().Seed(UniformGenerator::kInitialState);
    Layer in("in", 2), out("out", 3);
    Pass s;
    in.addOutput(s);
    s.addOutput(out);
    ASSERT_EQ(s.parameterCount(), 6);
    UniformGenerator reference;
    for (float w : s.parameters()) {
        // Each weight takes one draw, in storage order, halved in double and then narrowed to
        // float. The exact comparison therefore fixes the number and order of draws too.
        EXPECT_EQ(w, static_cast<float>(double{reference.NextUniform()} * 0.5));
        EXPECT_LE(std::abs(w), 0.5f);
    }
    s.parameters()[1] = std::numeric_limits<float>::infinity();
    s.parameters()[4] = std::numeric_limits<float>::quiet_NaN();
    // Replaces infinities and NaNs with zero.
    s.sanitizeParameters();
    EXPECT_EQ(s.parameters()[1], 0.0f);
    EXPECT_EQ(s.parameters()[4], 0.0f);
}

TEST(Outputs, TheHundredAndTwentyNinthIsRefused) {
    Doc d;
    auto* a = Place<TestAxon>(d.root(), 100, 500);
    // Owned through pointers, so the linked kernels keep their addresses while the vector grows.
    std::vector<std::unique_ptr<Layer>> fed;
    for (std::size_t i = 0; i < NKernel::kMaxOutputs; ++i) {
        fed.push_back(std::make_unique<Layer>("fed"));
        ASSERT_TRUE(a->kernel->addOutput(*fed.back()));
    }
    Layer extra("extra");
    EXPECT_FALSE(a->kernel->addOutput(extra));
    // The limit also holds when the link is requested from the receiving side.
    EXPECT_FALSE(extra.addInput(*a->kernel));

    auto* b = Place<TestAxon>(d.root(), 300, 500);
    // The refusal has to leave nothing half done: one message is shown, and neither the kernel
    // link nor the connector's mate is set.
    EXPECT_FALSE(Cable(*a, *b));
    ASSERT_EQ(d.sink.shown.size(), 1u);
    EXPECT_EQ(d.sink.shown[0].text, "TestAxon 1 cannot feed more than 128 components.");
    EXPECT_EQ(b->kernel->fanIn(), 0);
    EXPECT_EQ(b->inputConnectors[0]->mate, nullptr);
}

// A soma whose kernel writes a value, to make it blow up on demand.
class Source : public NSoma {
public:
    // The kernel of this class is a Layer, which is what makes the unchecked cast below valid.
    std::unique_ptr<NKernel> CreateKernel() override { return std::make_unique<Layer>("src", 3); }
    Layer& layer() { return static_cast<Layer&>(*kernel); }
};

TEST(NonFinite, ElementZeroIsReportedOnceOtherElementsNever) {
    Doc d;
    auto* soma = Place<Source>(d.root(), 100, 500);
    Layer& k = soma->layer();
    // Leaves element 0 as summed, so the infinity written to element 1 is the only value that is
    // not finite.
    k.value = std::numeric_limits<float>::quiet_NaN();
    k.currentFrame()[1] = std::numeric_limits<float>::infinity();
    k.fire();
    EXPECT_TRUE(d.sink.shown.empty()) << "only element 0 is checked";

    k.value = std::numeric_limits<float>::infinity();
    k.fire();
    ASSERT_EQ(d.sink.shown.size(), 1u);
    EXPECT_EQ(d.sink.shown[0].text,
              "NSoma 1 blew up.\nAll of the demos are live, and certain random seeds can cause them "
              "to be unstable. Try resetting the network and running again.");
    // The fired frame is one back, since firing has already advanced.
    EXPECT_TRUE(std::isinf(k.frame(1)[0])) << "without a run the values stay";
    k.value = 1.0f;
    k.fire();
    EXPECT_EQ(d.sink.shown.size(), 1u);

    // During a run the network is reset and the controller told to stop.
    auto* control = Place<NStaticControl>(d.root(), 600, 200);
    // Starts a run. From here a blow-up also resets the frames and asks the controller to stop,
    // where before it was only reported.
    ASSERT_TRUE(PrepareNetwork(d.root()));
    ASSERT_FALSE(control->StopRequested());
    d.clock.Advance(10);  // past the repeat rule
    k.value = -std::numeric_limits<float>::infinity();
    k.fire();
    EXPECT_TRUE(control->StopRequested());
    EXPECT_EQ(d.sink.shown.size(), 2u);
    // The reset covers all the kept frames, not just the one that blew up.
    for (std::int32_t i = 0; i < k.frameCount(); ++i) EXPECT_EQ(k.frame(i)[0], 0.0f);
}

TEST(EntryPoints, ADelayedSynapseIsFiredByTheControllerAndBreaksALoop) {
    Doc d;
    auto* control = Place<NStaticControl>(d.root(), 600, 200);
    auto* a = Place<TestAxon>(d.root(), 100, 500);
    auto* s = Place<TestSynapse>(d.root(), 200, 500);
    auto* b = Place<TestAxon>(d.root(), 300, 500);
    // Set before cabling, so that the last cable below closes a loop that already contains a
    // delay.
    ASSERT_TRUE(s->kernel->setDepth(1));
    ASSERT_TRUE(Cable(*a, *s));
    ASSERT_TRUE(Cable(*s, *b));
    ASSERT_TRUE(Cable(*b, *a)) << "the delay breaks the loop";
    EXPECT_TRUE(d.sink.shown.empty());
    EXPECT_EQ(a->kernel->outputCount(), 0);
    EXPECT_EQ(a->kernel->fanIn(), 1);
    EXPECT_EQ(b->kernel->fanIn(), 1);

    ASSERT_TRUE(PrepareNetwork(d.root()));
    // The axons are fed by other kernels, so the delayed synapse is the only entry point left for
    // the controller.
    EXPECT_EQ(control->ActivationList(), std::vector<NObject*>{s});

    // Without the delay it is fed by its input axon again.
    ASSERT_TRUE(s->kernel->setDepth(0));
    EXPECT_TRUE(s->IsFedByDataFlow());
    EXPECT_EQ(a->kernel->outputCount(), 1);
    // A second chain with no delay anywhere, so the cable back to its start has to be refused.
    auto* x = Place<TestAxon>(d.root(), 100, 800);
    auto* y = Place<TestSynapse>(d.root(), 200, 800);
    auto* z = Place<TestAxon>(d.root(), 300, 800);
    ASSERT_TRUE(Cable(*x, *y) && Cable(*y, *z));
    EXPECT_FALSE(Cable(*z, *x)) << "an undelayed loop";
}

TEST(Links, SurviveSavingReadingAndDestroyingEitherEnd) {
    Doc d;
    auto* a = Place<TestAxon>(d.root(), 100, 500);
    auto* s = Place<TestSynapse>(d.root(), 200, 500);
    auto* b = Place<TestAxon>(d.root(), 300, 500);
    ASSERT_TRUE(Cable(*a, *s) && Cable(*s, *b));
    auto* probe = new TestProbe;
    probe->OnCreate();
    s->AddChild(probe);
    ASSERT_EQ(probe->accessName, "Activity");

    Doc e;
    // An empty optional means that the document opened without an error.
    ASSERT_EQ(e.doc.OpenBytes(d.doc.SaveBytes()), std::nullopt);
    // Children are looked up by index, in the order in which they were placed.
    auto soma = [&](int i) { return DynamicCast<NSoma>(e.root().Children()[i]); };
    ASSERT_TRUE(soma(0) && soma(1) && soma(2));
    EXPECT_EQ(soma(0)->kernel->outputCount(), 1);
    EXPECT_EQ(soma(1)->kernel->fanIn(), 1);
    EXPECT_EQ(soma(2)->kernel->fanIn(), 1);
    // After reading, the synapse must again share the axon's buffer and not hold one of its own.
    EXPECT_EQ(soma(1)->kernel->currentFrame(), soma(0)->kernel->currentFrame());

    // The sanitizers see to it that no kernel keeps a pointer to a destroyed one.
    NSoma* a2 = soma(0);
    NSoma* s2 = soma(1);
    NSoma* b2 = soma(2);
    // Destroy returns the object to be deleted. Losing its input has to clear the synapse's frame
    // pointer as well as the link.
    delete a2->Destroy();
    EXPECT_EQ(s2->kernel->fanIn(), 0);
    EXPECT_EQ(s2->kernel->currentFrame(), nullptr);
    delete b2->Destroy();
    EXPECT_EQ(s2->kernel->outputCount(), 0);
    EXPECT_EQ(s2->kernel->parameterCount(), 0);
    // A kernel with neither input nor output must still be able to fire.
    s2->kernel->fire();
}

TEST(NamedVector, PublishesItsDataUnderItsName) {
    Doc d;
    auto* a = Place<TestAxon>(d.root(), 100, 500);
    NSpatialAccess* point = a->AddAccessPoint("Variance", 3);
    NNamedVector v("Variance");
    // A vector attaches only to an access point of its own name.
    EXPECT_FALSE(v.attach(a->FindAccessPoint("Activity")));
    ASSERT_TRUE(v.setDimensions(2, 3));
    ASSERT_TRUE(v.attach(point));
    EXPECT_EQ(point->rows, 2);
    EXPECT_EQ(point->columns, 3);
    v.fill(0.75f);
    // The access point refers to the vector's own storage, so a fill is visible through it without
    // any copying.
    EXPECT_EQ(point->data, v.data().data());
    EXPECT_EQ(point->data[5], 0.75f);

    EXPECT_TRUE(v.resize(4));
    EXPECT_EQ(v.count(), 6) << "fewer than rows x cols: kept";
    // Growing may move the data, so the access point has to be given the new address.
    EXPECT_TRUE(v.resize(8));
    EXPECT_EQ(v.count(), 8);
    EXPECT_EQ(point->data, v.data().data());
    // 2^20 x 2^20 is 2^40 elements, which is refused.
    EXPECT_FALSE(v.setDimensions(std::int64_t{1} << 20, std::int64_t{1} << 20));

    // Seeded again so that the draws match a fresh generator, with the same halving as for kernel
    // weights.
    ProcessGenerator().Seed(UniformGenerator::kInitialState);
    v.randomize();
    UniformGenerator reference;
    for (float x : v.data())
        EXPECT_EQ(x, static_cast<float>(double{reference.NextUniform()} * 0.5));
}

}  // namespace
}  // namespace velmora
