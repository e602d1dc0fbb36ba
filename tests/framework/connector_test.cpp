/*
 * Tests how output connectors are dragged, bent and dropped. A Doc supplies the breadboard,
 * engines are placed on it, Male() fetches an output, and GetDraggable() picks it up, unlinking
 * the kernels if it was mated. Called with true it also leaves a bend point behind, and two tests
 * follow that chain from sender to male through drawing, deletion and saving. The last test covers
 * the arrow that can stand on a component.
 */
#include <gtest/gtest.h>

#include "platform/device_context.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using test::Cable;
using test::Doc;
using test::Place;
using test::TestAxon;
using test::TestSynapse;

// at() throws on a missing output, so a wrong index fails the test instead of reading past the
// list.
NMaleConnector* Male(NLatticeEngine& e, std::size_t i = 0) {
    return DynamicCast<NMaleConnector>(e.outputConnectors.at(i));
}

TEST(Dragging, AParkedOutputLeavesASpareOnAnAxonOnly) {
    Doc d;
    auto* axon = Place<TestAxon>(d.root(), 100, 500);
    auto* synapse = Place<TestSynapse>(d.root(), 200, 500);
    NMaleConnector* taken = Male(*axon);
    EXPECT_EQ(taken->GetDraggable(false), taken);
    EXPECT_EQ(axon->outputConnectors.size(), 2u);
    EXPECT_EQ(axon->outputConnectors[1]->Parent(), axon);

    // A synapse gets no spare here: its list stays at one although the male has been picked up.
    NMaleConnector* synapseOut = Male(*synapse);
    EXPECT_EQ(synapseOut->GetDraggable(false), synapseOut);
    EXPECT_EQ(synapse->outputConnectors.size(), 1u);

    EXPECT_EQ(axon->inputConnectors[0]->GetDraggable(false), nullptr) << "females are not dragged";
}

TEST(Dragging, UnpluggingUnlinksAndLeavesTheMaleOnTheBreadboard) {
    Doc d;
    auto* a = Place<TestAxon>(d.root(), 100, 500);
    auto* b = Place<TestAxon>(d.root(), 300, 500);
    ASSERT_TRUE(Cable(*a, *b));
    ASSERT_EQ(b->kernel->fanIn(), 1);
    NMaleConnector* male = Male(*a);
    EXPECT_EQ(male->GetDraggable(false), male);
    EXPECT_EQ(male->Parent(), &d.root());
    EXPECT_EQ(male->mate, nullptr);
    EXPECT_EQ(b->inputConnectors[0]->mate, nullptr);
    EXPECT_EQ(b->kernel->fanIn(), 0);
}

TEST(Dragging, AnUnmatedMaleLeavingASpareFemaleTakesThatFemaleAway) {
    Doc d;
    auto* a = Place<TestSynapse>(d.root(), 100, 500);
    auto* b = Place<TestAxon>(d.root(), 300, 500);
    ASSERT_TRUE(Cable(*a, *b));
    // With two inputs, one must remain after the removal, and the last check shows it is not the
    // one the male sat on.
    a->CreateInputConnector();  // a spare input
    // b's output dropped on a's first input would close a loop: it stays there, unmated.
    NConnector* female = a->inputConnectors[0];
    NMaleConnector* male = Male(*b);
    female->AddChild(male);
    ASSERT_EQ(male->Parent(), female);
    ASSERT_EQ(male->mate, nullptr);

    EXPECT_EQ(male->GetDraggable(false), male);
    EXPECT_EQ(male->Parent(), &d.root());
    ASSERT_EQ(a->inputConnectors.size(), 1u) << "the female it sat on is gone";
    EXPECT_NE(a->inputConnectors[0], female);
}

TEST(BendPoints, ShiftPressesChainThemInOrder) {
    Doc d;
    auto* a = Place<TestSynapse>(d.root(), 100, 500);
    NMaleConnector* male = Male(*a);
    male->GetDraggable(false);  // off the synapse, onto the breadboard
    male->MoveToRoot();
    std::vector<Point> places;
    for (int i = 0; i < 3; ++i) {
        male->MoveBy(100, 0);
        // The place is recorded before the press because the bend point is left where the male
        // stands at that moment.
        places.push_back({male->rect.left, male->rect.top});
        male->GetDraggable(true);
    }
    const std::vector<NCable*> chain = male->BendPoints();
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0]->previous, nullptr);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((Point{chain[i]->rect.left, chain[i]->rect.top}), places[i]);
        // The last bend point's next is the male itself, hence the common NObject type.
        EXPECT_EQ(chain[i]->next, i + 1 < 3 ? static_cast<NObject*>(chain[i + 1]) : male);
        if (i > 0) {
            EXPECT_EQ(chain[i]->previous, chain[i - 1]);
        }
    }
    EXPECT_EQ(male->cable, chain[2]);
    EXPECT_EQ(male->NeighbourFor(*a), chain[0]) << "the sender draws to the first bend point";

    // The floating cable is drawn through every bend point: one leg from each to the next.
    RecordingDeviceContext dc;
    d.root().Draw(dc);
    // rfind() at position 0 is a prefix test, so other recorded calls do not count.
    EXPECT_EQ(std::count_if(dc.calls.begin(), dc.calls.end(),
                            [](const std::string& c) { return c.rfind("line ", 0) == 0; }),
              3);

    // Taking out the middle one joins its neighbours; the last one hands the male its previous.
    chain[1]->Destroy();
    // Destroy() takes the bend point out of the chain and delete frees it afterwards, so chain[1]
    // must not be used again.
    delete chain[1];
    EXPECT_EQ(chain[0]->next, chain[2]);
    EXPECT_EQ(chain[2]->previous, chain[0]);
    chain[2]->Destroy();
    delete chain[2];
    EXPECT_EQ(male->cable, chain[0]);
    EXPECT_EQ(chain[0]->next, male);

    // The cable goes with its connector, and the synapse gets a new output.
    male->Destroy();
    delete male;
    // chain[0] was still there before the male went, so a count of zero shows the male took it
    // along.
    std::size_t bends = 0;
    d.root().ForEach([&](NObject& o) { bends += o.IsKindOf(NCable::classRecord); });
    EXPECT_EQ(bends, 0u);
    EXPECT_EQ(a->outputConnectors.size(), 1u);
    EXPECT_EQ(a->outputConnectors[0]->Parent(), a);
}

TEST(BendPoints, SurviveSavingAndReading) {
    Doc d;
    auto* a = Place<TestSynapse>(d.root(), 100, 500);
    auto* b = Place<TestAxon>(d.root(), 500, 500);
    NMaleConnector* male = Male(*a);
    male->GetDraggable(false);
    male->MoveToRoot();
    male->MoveBy(150, -100);
    male->GetDraggable(true);
    male->MoveBy(150, 0);
    male->GetDraggable(true);
    // Dropping the male on a free input mates it with both bend points in place.
    b->inputConnectors[0]->AddChild(male);
    ASSERT_EQ(male->mate, b->inputConnectors[0]);
    const std::vector<std::uint8_t> bytes = d.doc.SaveBytes();

    Doc e;
    ASSERT_EQ(e.doc.OpenBytes(bytes), std::nullopt);
    auto* a2 = DynamicCast<NLatticeEngine>(e.root().Children()[0]);
    auto* b2 = DynamicCast<NSoma>(e.root().Children()[1]);
    NMaleConnector* male2 = Male(*a2);
    ASSERT_EQ(male2->BendPoints().size(), 2u);
    EXPECT_EQ(b2->inputConnectors[0]->NeighbourFor(*b2), male2->cable)
        << "the receiver draws from the last bend point";
    EXPECT_EQ(b2->kernel->fanIn(), 1);
    // Saving what was read must give the same bytes, so no saved link or position may change on
    // the way through.
    EXPECT_EQ(e.doc.SaveBytes(), bytes);
}

TEST(Arrow, PointsAtComponentsOnly) {
    Doc d;
    auto* axon = Place<TestAxon>(d.root(), 100, 500);
    auto* arrow = new ArrowObject;
    arrow->OnCreate();
    EXPECT_FALSE(arrow->CanDropOn(&d.root()));
    EXPECT_TRUE(arrow->CanDropOn(axon));
    axon->AddChild(arrow);
    EXPECT_EQ(arrow->rect.right, axon->rect.left) << "left of the icon";
    EXPECT_EQ(arrow->GetIconId(), 22004);
    // The icon is chosen at the call from the view's colour setting, so the same arrow switches
    // from 22004 to 22003.
    d.view.sixteenColours = true;
    EXPECT_EQ(arrow->GetIconId(), 22003);
}

}  // namespace
}  // namespace velmora
