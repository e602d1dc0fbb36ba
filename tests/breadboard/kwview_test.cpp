/*
 * Drives the breadboard view through simulated mouse gestures and checks what each one leaves
 * behind: the object tree, the selection, the Inspector, the status-bar prompts and the kernel
 * links. Each test builds its own Board, puts components on it with Place or an armed palette
 * item, then presses, moves and releases at board coordinates. State carries over from step to
 * step within a test, so later coordinates often depend on where an earlier gesture left a
 * component. Icons are 32 x 32, and an axon placed at (100, 500) on the breadboard has its icon at
 * {100, 468, 132, 500}: Place takes the left and bottom edges there.
 */
#include <gtest/gtest.h>

#include "breadboard/board.h"
#include "components/activation/axons.h"
#include "components/activation/synapses.h"

namespace velmora {
namespace {

using test::Board;
using test::Centre;
using test::CountOf;
using test::LinkedInputs;
using test::LinkedOutputs;
using test::Place;
using test::TestAxon;
using test::TestBackAxon;
using test::TestLink;
using test::TestProbe;
using test::TestSynapse;

// Reads the whole rectangle rather than the icon, so it serves connectors as well as components.
Point TopLeft(const NView& v) {
    return {v.rect.left, v.rect.top};
}

TEST(Placing, PaletteComponentsLandCentredStackedOrNotAtAll) {
    Board b;
    ClassPaletteItem axons("TestAxon");
    ClassPaletteItem backs("TestBackAxon");
    b.view.SetArmedPaletteItem(&axons);
    b.Click({400, 500});
    b.Click({600, 500});
    ASSERT_EQ(b.root().Children().size(), 2u);
    auto* first = DynamicCast<TestAxon>(b.root().Children()[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->IconRect(), (Rect{384, 484, 416, 516})) << "centred on the press";
    EXPECT_EQ(Centre(*DynamicCast<NView>(b.root().Children()[1])), (Point{600, 500}));
    EXPECT_TRUE(b.view.Selection().empty());
    EXPECT_EQ(b.view.ArmedPaletteItem(), &axons) << "the palette stays armed";

    b.view.SetArmedPaletteItem(&backs);
    // Arming another item must release the one it replaces, exactly once; the view cannot hold on
    // to both.
    EXPECT_EQ(axons.releases, 1);
    b.Click({400, 500});
    // The axon already had its input and output connector as children, so the new component is the
    // third and sits at the back of the list.
    ASSERT_EQ(first->Children().size(), 3u);
    auto* back = DynamicCast<TestBackAxon>(first->Children().Back());
    ASSERT_NE(back, nullptr) << "stacked on the axon under the press";
    // A stacked component takes the press as its top-left corner, whereas one landing on the
    // breadboard is centred on it.
    EXPECT_EQ(TopLeft(*back), (Point{400, 500}));
    EXPECT_EQ(back->superEngine, first);

    b.Click({500, 300});  // the breadboard refuses a backpropagation component
    EXPECT_EQ(b.viewport.prompts.back(),
              "TestBackAxon was not put there: it belongs on another kind of component.");
    // (390, 490) is inside the axon's icon, which starts at (384, 484), but up and left of the
    // component stacked at (400, 500), so the press reaches the axon itself.
    b.Click({390, 490});  // and so does an axon that has one
    EXPECT_EQ(b.viewport.prompts.back(),
              "TestBackAxon was not put there: that stack already holds one of its kind.");
    // Both refusals must leave the tree as it was: still two axons on the breadboard and one
    // backpropagation component in all.
    EXPECT_EQ(b.root().Children().size(), 2u);
    EXPECT_EQ(CountOf(b.root(), TestBackAxon::classRecord), 1u);

    EXPECT_TRUE(b.view.Execute(ViewCommand::SelectionCursor));
    EXPECT_EQ(b.view.ArmedPaletteItem(), nullptr);
    // Returning to the selection cursor releases the armed item just as replacing it does.
    EXPECT_EQ(backs.releases, 1);
    b.Click({500, 300});
    EXPECT_EQ(b.root().Children().size(), 2u) << "a disarmed view only selects";
}

TEST(Selecting, ClickShiftClickAndRubberBands) {
    Board b;
    auto* a = Place<TestAxon>(b.root(), 100, 500);
    auto* c = Place<TestAxon>(b.root(), 200, 500);
    auto* d = Place<TestAxon>(b.root(), 300, 500);
    auto* probe = Place<TestProbe>(*a, 132, 468);
    ASSERT_EQ(probe->Parent(), a);

    b.Click({105, 475});
    EXPECT_EQ(b.view.Selection(), std::vector<NObject*>{a});
    EXPECT_EQ(b.inspector.component, a);
    b.Click(Centre(*c), {.shift = true});
    EXPECT_EQ(b.view.Selection(), (std::vector<NObject*>{a, c}));
    EXPECT_EQ(b.inspector.component, a) << "an added object leaves the Inspector as it is";
    // The handler is called directly and takes client coordinates, hence the conversion through
    // Board::Client.
    b.view.OnLeftDoubleClick(Board::Client(Centre(*d)), {});
    EXPECT_EQ(b.view.Selection().size(), 2u) << "a double click does nothing";

    b.Click({700, 700});
    EXPECT_TRUE(b.view.Selection().empty()) << "a click on empty breadboard clears";
    EXPECT_EQ(b.inspector.component, nullptr);

    // The band spans x from 90 to 250, which takes in the icons at 100 and 200 and leaves out the
    // one at 300. The second entry swaps the corners, so the view has to normalise the rectangle.
    const std::pair<Point, Point> bands[] = {{{250, 520}, {90, 460}}, {{90, 460}, {250, 520}}};
    for (const auto& [from, to] : bands) {
        b.Drag(from, to);
        EXPECT_EQ(b.view.Selection(), (std::vector<NObject*>{a, c}))
            << "either direction, top-level objects only";
        EXPECT_FALSE(b.viewport.captured);
    }
    // This band covers only d, so a and c can be in the result only if Shift kept the earlier
    // selection.
    b.Drag({290, 460}, {350, 520}, {.shift = true});
    EXPECT_EQ(b.view.Selection(), (std::vector<NObject*>{a, c, d})) << "Shift adds";
}

TEST(Dragging, SingleAndGroupMovesFollowThePointer) {
    Board b;
    auto* a = Place<TestAxon>(b.root(), 100, 500);
    auto* c = Place<TestAxon>(b.root(), 300, 500);
    auto* probe = Place<TestProbe>(*a, 132, 468);
    // Clears whatever the setup left in the flag, so that IsModified() after the drag can be true
    // only because of the drag.
    b.doc.SetModifiedFlag(false);

    b.Press(Centre(*c));
    b.Move({330, 500});
    EXPECT_EQ(b.viewport.cursor, CursorShape::Drag);
    EXPECT_TRUE(b.viewport.captured);
    b.Move({366, 514});
    b.Release({366, 514});
    // The press was at the icon's centre (316, 484) and the release at (366, 514), a shift of (50,
    // 30); from (300, 468) that gives (350, 498). The intermediate move must not add to it.
    EXPECT_EQ(TopLeft(*c), (Point{350, 498}));
    EXPECT_EQ(c->inputConnectors[0]->rect.left, 350) << "its connectors come along";
    EXPECT_EQ(b.viewport.cursor, CursorShape::Arrow);
    EXPECT_FALSE(b.viewport.captured);
    EXPECT_EQ(b.inspector.component, c);
    EXPECT_TRUE(b.doc.IsModified());

    // A group: the stacked probe moves with its axon, once, not by itself too.
    b.Click({105, 475});
    b.Click({140, 484}, {.shift = true});
    b.Click(Centre(*c), {.shift = true});
    ASSERT_EQ(b.view.Selection(), (std::vector<NObject*>{a, probe, c}));
    // Taken before the drag because the probe is a child of a selected axon and is selected
    // itself. Moving it for both reasons would shift it by (20, -40) instead of (10, -20).
    const Point probeAt = TopLeft(*probe);
    b.Drag(Centre(*c), {Centre(*c).x + 10, Centre(*c).y - 20});
    EXPECT_EQ(TopLeft(*a), (Point{110, 448}));
    EXPECT_EQ(TopLeft(*c), (Point{360, 478}));
    EXPECT_EQ(TopLeft(*probe), (Point{probeAt.x + 10, probeAt.y - 20}));
    EXPECT_EQ(probe->Parent(), a) << "a group move never stacks";
}

TEST(Dragging, OntoAStackAndOffIt) {
    Board b;
    auto* first = Place<TestAxon>(b.root(), 100, 500);
    auto* second = Place<TestAxon>(b.root(), 300, 500);
    auto* back = Place<TestBackAxon>(*first, 110, 490);
    auto* link = Place<TestLink>(b.root(), 500, 500);

    // From one axon's stack to another's.
    b.Drag({120, 475}, Centre(*second));
    // The drop has to change both the parent in the tree and the superEngine pointer; the two must
    // agree after every restacking.
    EXPECT_EQ(back->Parent(), second);
    EXPECT_EQ(back->superEngine, second);
    EXPECT_EQ(CountOf(*first, TestBackAxon::classRecord), 0u);

    // A plain icon stacks onto a component and comes off onto the breadboard.
    b.Drag(Centre(*link), Centre(*first));
    EXPECT_EQ(link->Parent(), first);
    // The link was dropped centred on the first axon, so (116, 484) is its centre. The drag shifts
    // it by (600, 200), taking its icon from (100, 468) to (700, 668).
    b.Drag({116, 484}, {716, 684});
    EXPECT_EQ(link->Parent(), &b.root());
    EXPECT_EQ(link->IconRect(), (Rect{700, 668, 732, 700})) << "unstacked where it was dropped";

    // A click on a stacked component, jitter included, leaves it stacked in place.
    const Rect before = back->rect;
    // The pointer strays 3 units at most from the press, which still counts as a click: no
    // restacking, no change to the rectangle, but the component is selected into the Inspector.
    b.Press({320, 480});
    b.Move({322, 483});
    b.Release({323, 482});
    EXPECT_EQ(back->Parent(), second);
    EXPECT_EQ(back->rect, before);
    EXPECT_EQ(b.inspector.component, back);

    // A drag cut short by a lost capture puts it back.
    b.Press({320, 480});
    b.Move({600, 700});
    // No release follows, so the view must undo the drag and leave its drag mode in this call
    // alone.
    b.view.OnCaptureLost();
    EXPECT_EQ(b.view.Mode(), DragMode::None);
    EXPECT_EQ(back->rect, before);
    EXPECT_EQ(back->Parent(), second);
}

// Dropped where it is refused, a component goes back where it came from and
// the status bar says why; nothing is deleted.
TEST(Dragging, ARefusedDropPutsTheComponentBackAndSaysWhy) {
    Board b;
    auto* axon = Place<TestAxon>(b.root(), 100, 500);
    auto* synapse = Place<TestSynapse>(b.root(), 300, 500);
    auto* back = Place<TestBackAxon>(*axon, 110, 490);
    const Rect before = back->rect;

    b.Press({120, 475});
    b.Move(Centre(*synapse));
    // The refusal already shows while hovering, before the button is let go.
    EXPECT_EQ(b.viewport.cursor, CursorShape::Refuse);
    b.Release(Centre(*synapse));
    EXPECT_EQ(back->Parent(), axon);
    EXPECT_EQ(back->rect, before);
    EXPECT_EQ(b.view.Selection(), std::vector<NObject*>{back});
    EXPECT_EQ(b.inspector.component, back);
    EXPECT_EQ(b.viewport.frames, 0) << "nothing slides away";
    // Exactly one prompt for the whole gesture: the press itself adds none, since there was no
    // message to clear.
    ASSERT_EQ(b.viewport.prompts.size(), 1u);
    EXPECT_EQ(b.viewport.prompts.back(),
              "TestBackAxon 3 was not put there: it belongs on another kind of component.");
    EXPECT_TRUE(b.sink.shown.empty()) << "a line in the status bar, no message box";

    // The next press gives the status bar back.
    b.Click({700, 700});
    EXPECT_EQ(b.viewport.prompts.back(), "");
}

// A press and release that hardly move are a click; neither a click nor a
// refused drag deletes, even on a component lying over one that would refuse it.
TEST(Dragging, NeitherAClickNorARefusedDropDeletes) {
    struct Case {
        const char* what;
        Point release;
    };
    // All the points lie where the two icons overlap, {110, 468} to {132, 490}, so the lower axon
    // is under the pointer at each release.
    const Case cases[] = {
        {"click", {125, 484}},
        {"click with jitter", {128, 486}},
        {"drag onto the axon below", {120, 478}},
    };
    for (const Case& c : cases) {
        // A fresh board for each case, so that one gesture's leftovers cannot affect the next.
        Board b;
        auto* below = Place<TestAxon>(b.root(), 100, 500);
        auto* above = Place<TestAxon>(b.root(), 110, 490);
        const Rect before = above->rect;
        b.Press({125, 484});
        b.Move(c.release);
        b.Release(c.release);
        EXPECT_EQ(b.root().Children().size(), 2u) << c.what;
        EXPECT_EQ(above->rect, before) << c.what << ": back where it was";
        EXPECT_EQ(above->Parent(), &b.root()) << c.what;
        EXPECT_EQ(below->Parent(), &b.root()) << c.what;
    }
}

TEST(Cabling, RightPressCablesTheSelectionWithAnAnimation) {
    Board b;
    auto* sender = Place<TestAxon>(b.root(), 100, 500);
    auto* receiver = Place<TestAxon>(b.root(), 300, 500);
    auto* male = DynamicCast<NMaleConnector>(sender->outputConnectors.back());
    NConnector* female = receiver->inputConnectors.back();
    ASSERT_EQ(TopLeft(*male), (Point{128, 480}));
    ASSERT_EQ(TopLeft(*female), (Point{300, 480}));

    b.Click(Centre(*sender));
    b.Track(*male);
    b.RightPress(Centre(*receiver));

    // (300 - 128) / 4 = 43 per step, then the last step lands exactly.
    EXPECT_EQ(b.tracked, (std::vector<Point>{{171, 480}, {214, 480}, {257, 480}, {300, 480}}));
    EXPECT_EQ(male->Parent(), female);
    EXPECT_EQ(male->mate, female);
    // The connectors being mated is not enough; the kernels must be linked too, in both
    // directions.
    EXPECT_EQ(LinkedInputs(*receiver), std::vector<NKernel*>{sender->kernel.get()});
    EXPECT_EQ(LinkedOutputs(*sender), std::vector<NKernel*>{receiver->kernel.get()});
    EXPECT_EQ(sender->outputConnectors.size(), 2u) << "the axon keeps a free output";
    // The selection passes to the receiver. The next right press relies on this: with no click in
    // between, it tries a cable from the receiver back to the sender.
    EXPECT_EQ(b.view.Selection(), std::vector<NObject*>{receiver});
    EXPECT_EQ(b.inspector.component, nullptr);

    // Cabling back would close a loop: refused with the message, nothing linked.
    b.RightPress(Centre(*sender));
    EXPECT_TRUE(LinkedInputs(*sender).empty());
    ASSERT_FALSE(b.sink.shown.empty());
    EXPECT_EQ(b.sink.shown.back().text,
              "TestAxon 1 has detected an infinite loop in the data flow.");
}

// An axon fed by several synapses: every right press finds the axon's free
// input, and the axon keeps one free after each cable, refused ones included.
TEST(Cabling, RightPressesFeedOneAxonFromSeveralSynapses) {
    Board b;
    auto* out = Place<NAxon>(b.root(), 500, 500);
    for (std::int32_t i = 0; i < 3; ++i) {
        auto* s = Place<NSynapse>(b.root(), 300, 300 + 150 * i);
        // Needed on every round, because the previous right press left the axon selected instead
        // of a synapse.
        b.Click(Centre(*s));
        b.RightPress(Centre(*out));
        // Inputs are used in the order they were added: synapse i ends up on input i. Three cables
        // therefore leave four inputs, the last one free.
        EXPECT_EQ(s->outputConnectors[0]->mate, out->inputConnectors[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(out->kernel->fanIn(), 3);
    ASSERT_EQ(out->inputConnectors.size(), 4u);
    EXPECT_EQ(test::FreeInputCount(*out), 1u);

    // Cabling back round would close a loop: refused, and a free input is left all the same.
    auto* back = Place<NSynapse>(b.root(), 700, 500);
    b.Click(Centre(*out));
    b.RightPress(Centre(*back));
    // The loop attempt below means something only if this first half, from the axon into the
    // synapse, is really linked.
    ASSERT_EQ(back->synapseKernel().inputAxon(), &out->axonKernel());
    b.Click(Centre(*back));
    b.RightPress(Centre(*out));
    EXPECT_EQ(b.sink.shown.back().text, "Axon 1 has detected an infinite loop in the data flow.");
    EXPECT_EQ(out->kernel->fanIn(), 3);
    EXPECT_EQ(test::FreeInputCount(*out), 1u);

    // An axon whose only input is taken (as a file may hold it) gets one for the next cable.
    auto* single = Place<NAxon>(b.root(), 500, 800);
    auto* first = Place<NSynapse>(b.root(), 300, 800);
    auto* second = Place<NSynapse>(b.root(), 300, 950);
    ASSERT_TRUE(test::Cable(*first, *single));
    ASSERT_EQ(single->inputConnectors.size(), 2u);
    // Cabling added a spare input behind the taken one; removing it leaves the axon with no free
    // input, so the next right press has to cause one to be made.
    single->RemoveInputConnector(*single->inputConnectors.back());
    ASSERT_EQ(single->inputConnectors.size(), 1u);
    b.Click(Centre(*second));
    b.RightPress(Centre(*single));
    EXPECT_EQ(single->kernel->fanIn(), 2);
    EXPECT_EQ(test::FreeInputCount(*single), 1u);
}

TEST(Cabling, NothingHappensUnlessBothEndsAreFree) {
    Board b;
    auto* a = Place<TestAxon>(b.root(), 100, 500);
    auto* taken = Place<TestAxon>(b.root(), 300, 500);
    auto* feeder = Place<TestAxon>(b.root(), 300, 700);
    auto* spent = Place<TestSynapse>(b.root(), 500, 700);
    auto* fed = Place<TestAxon>(b.root(), 700, 700);
    auto* free = Place<TestAxon>(b.root(), 700, 500);
    auto* stacked = Place<TestAxon>(b.root(), 500, 500);
    // (520, 480) lies in the icons of both the axon and the component stacked on it; the upper one
    // receives the press.
    auto* back = Place<TestBackAxon>(*stacked, 510, 495);  // hit at (520, 480)
    ASSERT_TRUE(test::Cable(*feeder, *taken));
    ASSERT_TRUE(test::Cable(*spent, *fed));  // a synapse keeps no spare output

    struct Case {
        const char* what;
        NObject* selected;
        Point press;
    };
    const Case cases[] = {
        {"nothing selected", nullptr, Centre(*free)},
        {"empty breadboard", a, {900, 900}},
        {"the same component", a, Centre(*a)},
        {"an input already taken", a, Centre(*taken)},
        {"a component of another plane", a, {520, 480}},
        {"an output already taken", spent, Centre(*free)},
        {"a sender of another plane", back, Centre(*free)},
    };
    // Counted after the two setup cables. A spare output created for a cable that was then not
    // made would raise this number.
    const std::size_t males = CountOf(b.root(), NMaleConnector::classRecord);
    for (const Case& c : cases) {
        b.view.ClearSelection();
        // Selects directly instead of clicking, so the case does not depend on what a click would
        // hit.
        if (c.selected) b.view.Select(c.selected, false);
        b.RightPress(c.press);
        // One board serves all the cases and this count is never reset, so a cable made in one
        // case also fails the ones after it.
        EXPECT_EQ(b.viewport.frames, 0) << c.what;
        EXPECT_EQ(CountOf(b.root(), NMaleConnector::classRecord), males) << c.what;
        EXPECT_EQ(free->inputConnectors[0]->mate, nullptr) << c.what;
        EXPECT_EQ(a->outputConnectors.size(), 1u) << c.what;
    }
}

}  // namespace
}  // namespace velmora
