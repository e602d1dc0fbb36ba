/*
 * Tests engines on the breadboard: which component may stand on which, how cables link kernels,
 * and how a network is prepared, jogged, reset, saved and read back. Each test builds its own Doc,
 * so boards, messages and clocks are not shared. Place() and Cable() set up the tree, and a cable
 * shows up as a linked output of the sending kernel and a linked input of the receiving one.
 * Refusals are checked through return values, the sink's messages and the view's selection.
 * PrepareNetwork() has to run after the cabling, since the activation list depends on which
 * components are fed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "control/ncontrol.h"
#include "framework/run_protocol.h"
#include "platform/device_context.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using test::Cable;
using test::Doc;
using test::Place;
using test::TestAxon;
using test::TestBackAxon;
using test::TestGradient;
using test::TestProbe;
using test::TestSynapse;

// The soma and its kernel must both exist, since the pointers are dereferenced directly.
NKernel& K(NSoma* s) {
    return *s->kernel;
}

TEST(Stacking, EachClassStandsWhereItsPlaneAllows) {
    Doc d;
    auto* axon = Place<TestAxon>(d.root(), 100, 500);
    auto* synapse = Place<TestSynapse>(d.root(), 200, 500);
    // This axon already carries a back axon with a gradient on it, so the table can ask about
    // occupied places.
    auto* backed = Place<TestAxon>(d.root(), 300, 500);
    auto* back = Place<TestBackAxon>(*backed, 332, 468);
    auto* graded = Place<TestGradient>(*back, 364, 436);
    auto* control = Place<NStaticControl>(d.root(), 500, 500);
    auto* probe = Place<TestProbe>(*axon, 132, 468);
    auto* bare = Place<test::TestWindowEngine>(d.root(), 700, 500);

    struct Case {
        const char* what;
        const ClassRecord& dragged;
        NObject* target;
        bool expected;
    };
    const Case cases[] = {
        {"axon on the breadboard", TestAxon::classRecord, &d.root(), true},
        {"axon on an axon", TestAxon::classRecord, axon, false},
        {"back axon on its axon", TestBackAxon::classRecord, axon, true},
        {"back axon on a synapse", TestBackAxon::classRecord, synapse, false},
        {"back axon on an axon that has one", TestBackAxon::classRecord, backed, false},
        {"back axon on the breadboard", TestBackAxon::classRecord, &d.root(), false},
        {"gradient on a back axon", TestGradient::classRecord, back, false},
        {"gradient on an axon", TestGradient::classRecord, axon, false},
        {"controller on the breadboard", NStaticControl::classRecord, &d.root(), true},
        {"controller on a controller", NStaticControl::classRecord, control, false},
        {"probe on an axon", TestProbe::classRecord, axon, true},
        {"probe on a probe", TestProbe::classRecord, probe, true},
        {"probe on the breadboard", TestProbe::classRecord, &d.root(), false},
        {"probe on a controller (its \"Epoch\")", TestProbe::classRecord, control, true},
        {"probe on an engine without access points", TestProbe::classRecord, bare, false},
    };
    for (const Case& c : cases) {
        // Each row makes a fresh object from its class record and just asks whether it may drop;
        // nothing is added to the board, so the rows do not influence each other.
        auto object = c.dragged.create();
        auto* view = DynamicCast<NImageView>(object.get());
        ASSERT_NE(view, nullptr) << c.what;
        if (auto* s = DynamicCast<NSoma>(view)) s->OnCreate();
        EXPECT_EQ(view->CanDropOn(c.target), c.expected) << c.what;
    }
    // A second gradient component is refused, a fresh back axon takes one.
    auto fresh = std::make_unique<TestGradient>();
    // The same object is asked before and after the gradient is removed, so the answer must come
    // from the stack's present state.
    EXPECT_FALSE(fresh->CanDropOn(back)) << "the stack already has a gradient";
    graded->Destroy();
    delete graded;
    EXPECT_TRUE(fresh->CanDropOn(back));
    EXPECT_FALSE(axon->CanDropOn(axon)) << "not on itself";
}

TEST(Stacking, SuperEnginesFollowTheTree) {
    Doc d;
    auto* axon = Place<TestAxon>(d.root(), 100, 500);
    auto* back = Place<TestBackAxon>(*axon, 132, 468);
    EXPECT_EQ(back->superEngine, axon);
    EXPECT_EQ(axon->superEngine, nullptr);

    back->fixToSuperEngine = true;
    // A component fixed to its super engine cannot be dragged by itself: null means there is
    // nothing to drag.
    EXPECT_EQ(back->GetDraggable(false), nullptr);
    axon->MoveBy(10, 0);
    EXPECT_EQ(back->rect.left, 142) << "it moves with what it stands on";

    back->Detach();
    EXPECT_EQ(back->superEngine, nullptr);
    // Standing on the breadboard counts as standing on no engine, so superEngine stays null.
    d.root().AddChild(back);
    EXPECT_EQ(back->superEngine, nullptr);
}

TEST(Connections, CablingLinksKernelsOnceAndUnpluggingUnlinks) {
    Doc d;
    auto* a = Place<TestAxon>(d.root(), 100, 500);
    auto* b = Place<TestAxon>(d.root(), 300, 500);
    ASSERT_TRUE(Cable(*a, *b));
    // Both directions are checked because each kernel keeps its own list of the other.
    EXPECT_EQ(K(b).linkedInputs(), std::vector<NKernel*>{&K(a)});
    EXPECT_EQ(K(a).linkedOutputs(), std::vector<NKernel*>{&K(b)});

    // Linking again (the load passes, a reconnect) changes nothing.
    d.root().Link();
    a->outputConnectors[0]->Reconnect();
    EXPECT_EQ(K(b).fanIn(), 1);
    EXPECT_EQ(K(a).linkedOutputs().size(), 1u);

    a->outputConnectors[0]->Unmate();
    EXPECT_EQ(K(b).fanIn(), 0);
    EXPECT_TRUE(K(a).linkedOutputs().empty());
}

TEST(Connections, LinesRunFromTheSendersOutputPortsToTheReceiversInputPorts) {
    Doc d;
    auto* a = Place<TestAxon>(d.root(), 100, 500);  // one port at (0, 16)
    auto* b = Place<TestAxon>(d.root(), 300, 500);
    ASSERT_TRUE(Cable(*a, *b));
    RecordingDeviceContext dc;
    a->DrawLinks(dc);
    // The icon is 32 units wide and high and is placed by its bottom-left corner, so a spans x 100
    // to 132 and y 468 to 500. The port offset of 16 from the top gives y 484; the line leaves at
    // the right edge, 132, and arrives at b's left edge, 300.
    EXPECT_EQ(dc.calls.back(), "line (132,484) (300,484)");
    dc.calls.clear();
    b->DrawLinks(dc);
    // Without bend points the sender alone draws the line; b's own free output
    // is drawn to where its connector is parked.
    EXPECT_EQ(dc.calls, std::vector<std::string>{"line (332,484) (332,484)"});
}

TEST(Connections, ALoopIsRefusedInTheReceiversNameAndLeavesNoLink) {
    Doc d;
    auto* a = Place<TestAxon>(d.root(), 100, 500);
    auto* s = Place<TestSynapse>(d.root(), 200, 500);
    ASSERT_TRUE(Cable(*a, *s));

    // a already feeds s, so this cable would make a depend on itself.
    EXPECT_FALSE(Cable(*s, *a));
    ASSERT_EQ(d.sink.shown.size(), 1u);
    EXPECT_EQ(d.sink.shown[0].text, "TestAxon 1 has detected an infinite loop in the data flow.");
    EXPECT_EQ(d.view.selected.back(), a);
    // The refused pair must end up unmated at both connectors and unlinked in both kernels.
    EXPECT_EQ(s->outputConnectors[0]->mate, nullptr);
    EXPECT_EQ(a->inputConnectors[0]->mate, nullptr);
    EXPECT_EQ(K(a).fanIn(), 0);
    EXPECT_EQ(K(s).linkedOutputs().size(), 0u);
    EXPECT_EQ(K(s).fanIn(), 1) << "the first connection stands";

    // A component cabled to itself is a loop too.
    auto* c = Place<TestAxon>(d.root(), 400, 500);
    EXPECT_FALSE(Cable(*c, *c));
    EXPECT_EQ(K(c).fanIn(), 0);
}

TEST(Connections, DiamondsAreWalkedOnceAndAreNoLoop) {
    // a feeds b and c, both feed e; e gets a second input.
    Doc d;
    auto* a = Place<TestAxon>(d.root(), 100, 500);
    auto* b = Place<TestAxon>(d.root(), 200, 400);
    auto* c = Place<TestAxon>(d.root(), 200, 600);
    auto* e = Place<TestAxon>(d.root(), 300, 500);
    a->CreateOutputConnector();
    e->CreateInputConnector();
    ASSERT_TRUE(Cable(*a, *b));
    ASSERT_TRUE(Cable(*a, *c));
    ASSERT_TRUE(Cable(*b, *e));
    ASSERT_TRUE(Cable(*c, *e));
    EXPECT_EQ(K(e).fanIn(), 2);
    // e reaches a by two paths, through b and through c; meeting a twice is a shared source, not a
    // cycle.
    EXPECT_TRUE(e->DependsOn(*a));
    EXPECT_FALSE(a->DependsOn(*e)) << "nothing feeds a";
    EXPECT_TRUE(e->AllInputsConnected());
}

TEST(EntryPoints, UnfedComponentsRegisterSynapsesFirst) {
    Doc d;
    auto* control = Place<NStaticControl>(d.root(), 600, 200);
    auto* fedAxon = Place<TestAxon>(d.root(), 300, 500);
    auto* x = Place<TestAxon>(d.root(), 100, 500);
    auto* s = Place<TestSynapse>(d.root(), 200, 500);
    ASSERT_TRUE(Cable(*s, *fedAxon));

    ASSERT_TRUE(PrepareNetwork(d.root()));
    // x was placed before s, yet s comes first because synapses are registered ahead of axons;
    // fedAxon is left out because s feeds it.
    EXPECT_EQ(control->ActivationList(), (std::vector<NObject*>{s, x}));
    ASSERT_TRUE(PrepareNetwork(d.root()));
    EXPECT_EQ(control->ActivationList().size(), 2u) << "rebuilt, not doubled, at every start";
    EXPECT_TRUE(d.sink.shown.empty());
}

TEST(EntryPoints, WithoutAControllerNothingIsFired) {
    Doc d;
    auto* x = Place<TestAxon>(d.root(), 100, 500);
    // x has no fed input and there is no controller to fire it, so preparation fails and x is
    // named and selected.
    EXPECT_FALSE(PrepareNetwork(d.root()));
    ASSERT_EQ(d.sink.shown.size(), 1u);
    EXPECT_EQ(d.sink.shown[0].text, "TestAxon 1 is not being fired within data flow.");
    EXPECT_EQ(d.view.selected.back(), x);

    // A controller with nothing to fire refuses the run.
    Doc e;
    Place<NStaticControl>(e.root(), 100, 100);
    EXPECT_FALSE(PrepareNetwork(e.root()));
    ASSERT_EQ(e.sink.shown.size(), 1u);
    EXPECT_EQ(e.sink.shown[0].text, "Activation Controller 1 hasn't located any components to fire.");
}

TEST(Weights, FixKeepsThemOnJogAndReset) {
    Doc d;
    auto* loose = Place<TestAxon>(d.root(), 100, 500);
    auto* fixed = Place<TestAxon>(d.root(), 200, 500);
    fixed->fixWeights = true;
    // The test kernel starts at 0.25 and jogging moves its first weight to 0.75, so a fixed axon
    // is recognised by still reading 0.25.
    JogNetwork(d.root());
    EXPECT_EQ(K(loose).parameters()[0], 0.75f);
    EXPECT_EQ(K(fixed).parameters()[0], 0.25f);
    loose->SetVariance(0.125f);
    EXPECT_EQ(K(loose).parameters()[1], 0.125f) << "a new variance re-randomizes";
    ResetNetwork(d.root());
    EXPECT_EQ(K(fixed).parameters()[1], 0.25f);
}

TEST(Weights, SavedWithTheBreadboardAndHandedToTheKernelAfterReading) {
    Doc d;
    auto* saved = Place<TestAxon>(d.root(), 100, 500);
    auto* unsaved = Place<TestAxon>(d.root(), 200, 500);
    // NaN and infinity have to survive the file; since NaN compares unequal to itself, it is
    // checked with isnan() and by comparing the saved bytes.
    const float odd[2] = {std::numeric_limits<float>::quiet_NaN(),
                          -std::numeric_limits<float>::infinity()};
    saved->kernel->setParameters(odd);
    unsaved->saveWeights = false;
    // Jogging moves the weights off their starting values, so reading 0.25 after loading shows
    // that the jogged ones were not carried over.
    unsaved->kernel->jog();
    const std::vector<std::uint8_t> bytes = d.doc.SaveBytes();

    Doc e;
    ASSERT_EQ(e.doc.OpenBytes(bytes), std::nullopt);
    auto* saved2 = DynamicCast<NSoma>(e.root().Children()[0]);
    auto* unsaved2 = DynamicCast<NSoma>(e.root().Children()[1]);
    EXPECT_TRUE(std::isnan(saved2->kernel->parameters()[0]));
    EXPECT_EQ(saved2->kernel->parameters()[1], -std::numeric_limits<float>::infinity());
    EXPECT_EQ(unsaved2->kernel->parameters()[0], 0.25f) << "not saved: the kernel's own values";
    EXPECT_EQ(e.doc.SaveBytes(), bytes);
}

TEST(Windows, OpenedAfterReadingAtTheirSavedPlace) {
    Doc d;
    auto* engine = Place<test::TestWindowEngine>(d.root(), 100, 500);
    engine->windowRect = {40, 50, 240, 150};
    auto* closed = Place<test::TestWindowEngine>(d.root(), 200, 500);
    // With the flag off, reading leaves this window shut, so one opened window is the expected
    // count for two engines.
    closed->openWindowAfterArchive = false;
    const std::vector<std::uint8_t> bytes = d.doc.SaveBytes();

    Doc e;
    ASSERT_EQ(e.doc.OpenBytes(bytes), std::nullopt);
    ASSERT_EQ(e.windows.opened.size(), 1u);
    auto* reopened = DynamicCast<NEngine>(e.root().Children()[0]);
    ASSERT_TRUE(reopened->displayWindow);
    EXPECT_EQ(reopened->displayWindow->WindowRect(), (Rect{40, 50, 240, 150}));

    // An engine without a window of its own brings nothing up, not even the Inspector.
    Doc f;
    Place<TestAxon>(f.root(), 100, 500);
    const std::vector<std::uint8_t> windowless = f.doc.SaveBytes();
    Doc g;
    ASSERT_EQ(g.doc.OpenBytes(windowless), std::nullopt);
    EXPECT_EQ(g.view.inspectorShows, 0);

    // Never placed: it opens below the component's bottom-left corner.
    e.view.screenOffset = {1000, 2000};
    auto* fresh = Place<test::TestWindowEngine>(e.root(), 300, 400);
    fresh->ShowWindow(nullptr);
    // Left is 300 + 1000 and top is 400 + 2000: the component's corner on the breadboard shifted
    // by the view's screen offset.
    EXPECT_EQ(fresh->windowRect.left, 1300);
    EXPECT_EQ(fresh->windowRect.top, 2400);
}

TEST(Messages, NameTheComponentByPaletteNameAndNumberAndRespectTheRepeatRule) {
    Doc d;
    auto* x = Place<TestAxon>(d.root(), 100, 500);
    x->ShowMessage("blew up.");
    x->ShowMessage("blew up.");
    // Three calls give two messages: the second repeats the text with no time passed and is held
    // back, while the clock's advance of 6 lets the third through.
    d.clock.Advance(6);
    x->ShowMessage("blew up.");
    ASSERT_EQ(d.sink.shown.size(), 2u);
    EXPECT_EQ(d.sink.shown[0].text, "TestAxon 1 blew up.");
}

}  // namespace
}  // namespace velmora
