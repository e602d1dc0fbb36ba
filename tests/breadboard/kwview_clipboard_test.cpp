/*
 * Cuts, copies and pastes components on a test board, through keys, commands and direct calls, and
 * checks what the copies are connected to, where they land and which parent they get. A paste
 * leaves the new objects selected, which is how the tests find their copies. Connections are
 * checked on two levels, the mated connectors and the links between kernels, because a copy needs
 * both. Several cases copy only part of a connected pair and check that what is left over is
 * dropped or replaced by a free connector.
 */
#include <gtest/gtest.h>

#include <map>

#include "breadboard/board.h"

namespace velmora {
namespace {

using test::Board;
using test::Centre;
using test::CountOf;
using test::LinkedInputs;
using test::LinkedOutputs;
using test::Place;
using test::TestAxon;
using test::TestProbe;
using test::TestSynapse;

constexpr Modifiers kCtrl{.shift = false, .ctrl = true};

// Positions are compared at the icon's top left corner: an axon placed with left 10 and bottom 60
// has it at (10, 28), 32 above the bottom.
Point IconCorner(const NView& v) {
    const Rect icon = v.IconRect();
    return {icon.left, icon.top};
}

// A synapse cabled to an axon with the right button, both then band-selected.
struct Pair {
    // Built with the mouse, so the order matters: the click selects the sender, the right press
    // cables the selected sender to the receiver, and the drag starts on empty breadboard to band
    // both. For (100, 500) the band runs from (90, 460) to (350, 510), around icons that begin at
    // x = 100 and x = 300.
    Pair(Board& b, std::int32_t left, std::int32_t bottom)
        : sender(Place<TestSynapse>(b.root(), left, bottom)),
          receiver(Place<TestAxon>(b.root(), left + 200, bottom)) {
        b.Click(Centre(*sender));
        b.RightPress(Centre(*receiver));
        b.Drag({left - 10, bottom - 40}, {left + 250, bottom + 10});
    }
    TestSynapse* sender;
    TestAxon* receiver;
};

// The pasted pair, in the order the paste selected it.
std::pair<TestSynapse*, TestAxon*> Pasted(const Board& b) {
    const std::vector<NObject*>& s = b.view.Selection();
    // A wrong count gives two null pointers, and an object of the wrong class gives null for its
    // half; ExpectConnected reports either as a failure.
    if (s.size() != 2) return {nullptr, nullptr};
    return {DynamicCast<TestSynapse>(s[0]), DynamicCast<TestAxon>(s[1])};
}

// Checks the cable and the kernels' links from both ends. The link lists are compared whole, so a
// kernel linked twice fails just like one not linked at all.
void ExpectConnected(TestSynapse* sender, TestAxon* receiver, const char* what) {
    ASSERT_TRUE(sender && receiver) << what;
    ASSERT_EQ(sender->outputConnectors.size(), 1u) << what;
    EXPECT_EQ(sender->outputConnectors[0]->mate, receiver->inputConnectors[0]) << what;
    EXPECT_EQ(LinkedInputs(*receiver), std::vector<NKernel*>{sender->kernel.get()}) << what;
    EXPECT_EQ(LinkedOutputs(*sender), std::vector<NKernel*>{receiver->kernel.get()}) << what;
}

// No two objects on the breadboard share a number, pasted ones and what came
// along inside them included (0 is no number).
void ExpectUniqueMagicNumbers(NObject& root) {
    std::map<std::int32_t, int> seen;
    root.ForEach([&seen, &root](NObject& o) {
        // The root is passed over, because only what stands on the breadboard is compared.
        // Counting by number finds a clash at whatever depth the objects are nested.
        if (&o != &root && o.magicNumber != 0) ++seen[o.magicNumber];
    });
    for (const auto& [number, count] : seen) EXPECT_EQ(count, 1) << "magic number " << number;
}

TEST(Clipboard, CutAndPasteRestoreTheConnectionWithKernelsLinkedOnce) {
    Board b;
    Pair pair(b, 100, 500);
    ASSERT_EQ(b.view.Selection().size(), 2u);
    // Taken before the cut, which destroys both objects; the pointers in pair must not be followed
    // after it.
    const Point senderAt = IconCorner(*pair.sender);
    const Point receiverAt = IconCorner(*pair.receiver);
    const int framesBefore = b.viewport.frames;

    EXPECT_TRUE(b.view.OnKeyDown(Key::X, kCtrl));
    EXPECT_TRUE(b.root().Children().empty());
    // The two objects leave one after the other, each with kRemovalSteps frames of its own.
    EXPECT_EQ(b.viewport.frames - framesBefore, 2 * KWview::kRemovalSteps);

    EXPECT_TRUE(b.view.OnKeyDown(Key::V, kCtrl));
    auto [sender, receiver] = Pasted(b);
    ExpectConnected(sender, receiver, "after cut and paste");
    EXPECT_EQ(IconCorner(*sender), senderAt) << "back where it was cut, no slide";
    EXPECT_EQ(IconCorner(*receiver), receiverAt);
    EXPECT_EQ(b.root().Children().size(), 2u);
}

TEST(Clipboard, EveryPasteIsAnIndependentCopyOneSlideFurther) {
    Board b;
    Pair pair(b, 300, 700);
    const Point senderAt = IconCorner(*pair.sender);

    ASSERT_TRUE(b.view.Execute(ViewCommand::Copy));
    EXPECT_TRUE(b.view.QueryCommand(ViewCommand::Paste).enabled)
        << "Paste right after Copy, with the copied objects still selected";

    std::vector<std::pair<TestSynapse*, TestAxon*>> copies;
    for (int i = 1; i <= 2; ++i) {
        const int framesBefore = b.viewport.frames;
        ASSERT_TRUE(b.view.Execute(ViewCommand::Paste));
        copies.push_back(Pasted(b));
        // The pasted pair slides as one group, so the frames are those of a single slide, not one
        // slide for each object.
        EXPECT_EQ(b.viewport.frames - framesBefore, KWview::kPasteSteps - 1) << "paste " << i;
        // Distances are measured from the original: the first copy ends 80 up and 80 left of it,
        // the second 160, so repeated pastes do not cover each other.
        EXPECT_EQ(IconCorner(*copies.back().first),
                  (Point{senderAt.x - 80 * i, senderAt.y - 80 * i}))
            << "paste " << i;
    }
    // The original pair and two pasted pairs, all standing directly on the breadboard.
    EXPECT_EQ(b.root().Children().size(), 6u);
    ExpectConnected(pair.sender, pair.receiver, "original");
    ExpectConnected(copies[0].first, copies[0].second, "first paste");
    ExpectConnected(copies[1].first, copies[1].second, "second paste");
    EXPECT_EQ(IconCorner(*pair.sender), senderAt) << "the original stays";
    ExpectUniqueMagicNumbers(b.root());
}

TEST(Clipboard, PastesNeverLeaveTheBreadboard) {
    Board b;
    auto* corner = Place<TestAxon>(b.root(), 10, 60);  // icon at (10, 28)
    b.view.Select(corner, false);
    ASSERT_TRUE(b.view.Copy());
    // Sliding 80 up and left from (10, 28) would end at (-70, -52), outside the breadboard. The
    // paste goes the other way instead, to (90, 108), and the next one a further 80 to (170, 188).
    for (const Point expected : {Point{90, 108}, Point{170, 188}}) {
        ASSERT_TRUE(b.view.Paste());
        ASSERT_EQ(b.view.Selection().size(), 1u);
        EXPECT_EQ(IconCorner(*DynamicCast<NView>(b.view.Selection()[0])), expected)
            << "no room up and left: down and right, and on in that direction";
    }
}

TEST(Clipboard, AComponentAndWhatStandsOnItAreCopiedOnce) {
    Board b;
    auto* axon = Place<TestAxon>(b.root(), 100, 500);
    auto* probe = Place<TestProbe>(*axon, 132, 468);
    b.Click({105, 475});
    b.Click({140, 484}, {.shift = true});
    // The probe stands on the axon and is also selected itself. Copying each selected object with
    // its contents would therefore copy the probe twice.
    ASSERT_EQ(b.view.Selection(), (std::vector<NObject*>{axon, probe}));

    ASSERT_TRUE(b.view.OnKeyDown(Key::C, kCtrl));
    ASSERT_TRUE(b.view.QueryCommand(ViewCommand::Paste).enabled);
    ASSERT_TRUE(b.view.OnKeyDown(Key::V, kCtrl));
    // Only the axon's copy joins the original at the top level; a second copy of the probe would
    // show up here or in the counts below.
    ASSERT_EQ(b.root().Children().size(), 2u);
    auto* copy = DynamicCast<TestAxon>(b.root().Children()[1]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(CountOf(*copy, TestProbe::classRecord), 1u);
    EXPECT_EQ(CountOf(b.root(), TestProbe::classRecord), 2u);
    ExpectUniqueMagicNumbers(b.root());
}

TEST(Clipboard, ConnectorsAndBendPointsWithoutTheirComponentAreNotPasted) {
    Board b;
    auto* synapse = Place<TestSynapse>(b.root(), 100, 500);
    Place<TestAxon>(b.root(), 500, 500);
    b.Drag({132, 484}, {232, 584});                   // its output onto the breadboard
    b.Drag({232, 584}, {332, 584}, {.shift = true});  // leaving a bend point behind
    ASSERT_EQ(synapse->outputConnectors[0]->Parent(), &b.root());
    ASSERT_EQ(CountOf(b.root(), NCable::classRecord), 1u);

    // The band starts at x = 200, right of the synapse, and so takes in its connector and bend
    // point but not the component they belong to.
    b.Drag({200, 470}, {540, 600});
    ASSERT_EQ(b.view.Selection().size(), 3u) << "the axon, the connector and its bend point";
    ASSERT_TRUE(b.view.Copy());
    // Clicking empty breadboard drops the selection, so that the paste has no selected component
    // to go onto.
    b.Click({900, 900});
    const std::size_t males = CountOf(b.root(), NMaleConnector::classRecord);
    ASSERT_TRUE(b.view.Paste());
    // Four were there before: the synapse, the axon, the connector and the bend point. The fifth
    // is the pasted axon.
    EXPECT_EQ(b.root().Children().size(), 5u) << "only the axon came";
    EXPECT_EQ(CountOf(b.root(), TestAxon::classRecord), 2u);
    EXPECT_EQ(CountOf(b.root(), NCable::classRecord), 1u);
    EXPECT_EQ(CountOf(b.root(), NMaleConnector::classRecord), males + 1) << "the axon's own";
}

// A file may leave an output connector lying on the breadboard while mated;
// copied with its receiver but not its sender, it goes while the copies are
// brought to life, and must not be touched after.
TEST(Clipboard, ACopyTakenApartWhileComingToLifeIsNotPasted) {
    Board b;
    auto* sender = Place<TestSynapse>(b.root(), 100, 500);
    auto* receiver = Place<TestAxon>(b.root(), 300, 500);
    ASSERT_TRUE(test::Cable(*sender, *receiver));
    NConnector* male = sender->outputConnectors[0];
    // Moves the mated connector onto the breadboard directly, which gives the state described
    // above without needing a file for it.
    male->MoveToRoot();
    ASSERT_EQ(male->mate, receiver->inputConnectors[0]);
    b.view.Select(receiver, false);
    b.view.Select(male, true);
    ASSERT_TRUE(b.view.Copy());
    ASSERT_TRUE(b.view.Paste());
    // The connector's copy is gone by now, so the selection may hold the axon's copy alone and no
    // pointer to the destroyed one.
    ASSERT_EQ(b.view.Selection().size(), 1u);
    auto* copy = DynamicCast<TestAxon>(b.view.Selection()[0]);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->inputConnectors.size(), 1u) << "a free input instead of the one that went";
    EXPECT_EQ(copy->inputConnectors[0]->mate, nullptr);
    EXPECT_EQ(CountOf(b.root(), NMaleConnector::classRecord), 3u)
        << "the two axons' and the original";
}

// The usual case of the one above: a receiver copied without its sender,
// while it keeps a spare input, as components that take several inputs do.
TEST(Clipboard, AReceiverCopiedWithoutItsSenderKeepsItsSpareInput) {
    Board b;
    auto* sender = Place<TestSynapse>(b.root(), 100, 500);
    auto* receiver = Place<TestAxon>(b.root(), 300, 500);
    ASSERT_TRUE(test::Cable(*sender, *receiver));
    // Gives the receiver a second, free input besides the cabled one. The copy then has an input
    // left after losing the cabled one and needs no new one made.
    receiver->CreateInputConnector();
    b.view.Select(receiver, false);
    ASSERT_TRUE(b.view.Copy());
    ASSERT_TRUE(b.view.Paste());
    auto* copy = DynamicCast<TestAxon>(b.view.Selection().at(0));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->inputConnectors.size(), 1u) << "the spare, the cabled one went";
    EXPECT_TRUE(NLatticeEngine::IsFreeInput(*copy->inputConnectors[0]));
    EXPECT_TRUE(LinkedInputs(*copy).empty());
    // Copying must not disturb the original, which keeps its one link to the sender.
    EXPECT_EQ(LinkedInputs(*receiver), std::vector<NKernel*>{sender->kernel.get()});
}

TEST(Clipboard, ASynapseCopiedWithoutItsReceiverGetsAFreeOutput) {
    Board b;
    Pair pair(b, 100, 500);
    // Pair leaves both components selected; the selection is dropped first so that the next click
    // selects the sender alone.
    b.Click({900, 900});
    b.Click(Centre(*pair.sender));
    ASSERT_EQ(b.view.Selection(), std::vector<NObject*>{pair.sender});
    ASSERT_TRUE(b.view.Copy());
    ASSERT_TRUE(b.view.Paste());
    auto* copy = DynamicCast<TestSynapse>(b.view.Selection().at(0));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->outputConnectors.size(), 1u);
    EXPECT_EQ(copy->outputConnectors[0]->Parent(), copy) << "parked, ready for a cable";
    EXPECT_EQ(copy->outputConnectors[0]->mate, nullptr);
    EXPECT_EQ(copy->inputConnectors.size(), 1u);
    EXPECT_TRUE(LinkedOutputs(*copy).empty());
}

TEST(Clipboard, PasteGoesOntoTheOneSelectedComponent) {
    Board b;
    auto* axon = Place<TestAxon>(b.root(), 100, 500);
    auto* other = Place<TestAxon>(b.root(), 300, 500);
    Place<TestProbe>(*axon, 132, 468);
    b.Click({140, 484});
    ASSERT_TRUE(b.view.Copy());
    b.Click(Centre(*other));
    ASSERT_TRUE(b.view.Paste());
    auto* copy = DynamicCast<TestProbe>(b.view.Selection().at(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Parent(), other);
    // Being the child of the axon is not enough: the probe must also be attached to the axon's
    // activity access, as if it had been placed there by hand.
    EXPECT_EQ(other->activityAccess->attached, copy);

    // Neither of the two is the copied probe, so this is not a paste in place, and a paste onto
    // the selection needs exactly one target.
    b.view.Select(axon, false);
    b.view.Select(other, true);
    EXPECT_FALSE(b.view.QueryCommand(ViewCommand::Paste).enabled)
        << "two components that were not copied: no single place to paste";
}

// The clipboard remembers what it was copied from, to tell a paste in place
// from a paste onto the selection. A deleted original is forgotten: a new
// object that the allocator puts at its address is not taken for it.
TEST(Clipboard, ADeletedOriginalIsForgotten) {
    Board b;
    auto* axon = Place<TestAxon>(b.root(), 100, 500);
    auto* other = Place<TestAxon>(b.root(), 300, 500);
    b.view.Select(Place<TestProbe>(*axon, 132, 468), false);
    ASSERT_TRUE(b.view.Copy());
    ASSERT_TRUE(b.view.Clear());
    auto* again = Place<TestProbe>(*other, 332, 468);  // often where the deleted one was
    b.view.Select(again, false);
    ASSERT_TRUE(b.view.Paste());
    ASSERT_EQ(b.view.Selection().size(), 1u);
    // If the new probe reuses the old address and the clipboard still held it, the selection would
    // look like the copied original and the copy would go back onto the first axon.
    EXPECT_EQ(b.view.Selection()[0]->Parent(), again)
        << "onto the one selected component, not back where the original stood";
}

}  // namespace
}  // namespace velmora
