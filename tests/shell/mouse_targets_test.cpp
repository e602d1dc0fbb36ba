// Forgiving mouse targets on the desktop's breadboard, driven with real mouse
// events: connectors sitting on a component's icon, drags past the edges,
// and plugs that a socket refused.
#include <QMessageBox>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

#include "editing_fixture.h"
#include "framework/connector.h"
#include "shell/qt_message_sink.h"

namespace velmora::test {
namespace {

using MouseTargets = EditingTest;

NMaleConnector* Output(NLatticeEngine& e, std::size_t i = 0) {
    return DynamicCast<NMaleConnector>(e.outputConnectors.at(i));
}

TEST_F(MouseTargets, AFreshAxonMovesByItsBodyAndGivesACableOnlyWhenPulled) {
    auto* axon = Place<TestAxon>(Root(), 200, 300);
    NMaleConnector* male = Output(*axon);
    const Rect icon = axon->IconRect();

    // Its input disc is most of its left half: a press there takes the axon.
    const Point left{icon.left + 5, icon.top + 16};
    Drag(left, {left.x + 100, left.y + 50});
    EXPECT_EQ(axon->IconRect(), icon.Offset(100, 50));
    EXPECT_EQ(View().Selection(), std::vector<NObject*>{axon});

    for (int i = 0; i < 3; ++i) Click(Centre(*male));
    EXPECT_EQ(axon->outputConnectors.size(), 1u) << "clicks leave no parked outputs behind";
    EXPECT_EQ(male->Parent(), axon);

    const Point from = Centre(*male);
    Drag(from, {from.x + 150, from.y});
    EXPECT_EQ(male->Parent(), &Root()) << "pulled away, it is a cable";
    EXPECT_EQ(axon->outputConnectors.size(), 2u) << "with a new free output behind it";
}

TEST_F(MouseTargets, ACabledSynapseMovesByItsLeftHalfAndUnplugsWithCtrl) {
    auto* axon = Place<TestAxon>(Root(), 100, 300);
    auto* synapse = Place<TestSynapse>(Root(), 400, 300);
    Click(Grip(*axon));
    RightClick(Grip(*synapse));
    NMaleConnector* plug = Output(*axon);
    ASSERT_EQ(plug->mate, synapse->inputConnectors[0]);

    const Point edge{plug->rect.left + 1, plug->rect.top + 8};
    Drag(edge, {edge.x + 60, edge.y + 80});
    EXPECT_EQ(plug->mate, synapse->inputConnectors[0]) << "still cabled";
    EXPECT_EQ(synapse->IconRect().left, 460) << "the synapse moved";

    const Point moved{plug->rect.left + 1, plug->rect.top + 8};
    Drag(moved, {moved.x - 100, moved.y + 100}, Qt::ControlModifier);
    EXPECT_EQ(plug->mate, nullptr);
    EXPECT_EQ(plug->Parent(), &Root());
}

TEST_F(MouseTargets, DragsPastTheEdgesLandOnTheBreadboardAndScrollTheView) {
    auto* axon = Place<TestAxon>(Root(), 100, 100);
    QScrollBar* down = Canvas().verticalScrollBar();
    ASSERT_EQ(down->value(), 0);
    ASSERT_GT(down->maximum(), 0) << "the breadboard is taller than the view";

    // Past the top-left corner: it stops at the breadboard's.
    QTest::mousePress(Surface(), Qt::LeftButton, {}, Client(Centre(*axon)));
    QTest::mouseMove(Surface(), QPoint(40, 40));
    QTest::mouseMove(Surface(), QPoint(-300, -200));
    QTest::mouseRelease(Surface(), Qt::LeftButton, {}, QPoint(-300, -200));
    EXPECT_EQ(axon->IconRect(), (Rect{0, 0, 32, 32}));
    EXPECT_EQ(down->value(), 0);

    // Held below the bottom edge, the view scrolls on by itself to the end.
    QTest::mousePress(Surface(), Qt::LeftButton, {}, Client(Centre(*axon)));
    const QPoint below(200, Surface()->height() + 30);
    QTest::mouseMove(Surface(), QPoint(200, 100));
    QTest::mouseMove(Surface(), below);
    EXPECT_TRUE(QTest::qWaitFor([&] { return down->value() == down->maximum(); }, 5000));
    QTest::mouseRelease(Surface(), Qt::LeftButton, {}, below);
    const Rect board = View().Board();
    EXPECT_EQ(axon->IconRect().bottom, board.bottom) << "dropped at the breadboard's bottom";
    const int scrolled = down->value();
    QTest::qWait(100);
    EXPECT_EQ(down->value(), scrolled) << "the release stops the scrolling";

    // Zoomed in, the view scrolls by the pointer's overshoot in breadboard
    // units, and the drop lands under the pointer, again at the bottom.
    Canvas().SetZoom(2.0);
    down->setValue(0);
    Canvas().horizontalScrollBar()->setValue(0);
    auto* zoomed = Place<TestAxon>(Root(), 100, 100);
    QTest::mousePress(Surface(), Qt::LeftButton, {}, Client(Centre(*zoomed)));
    QTest::mouseMove(Surface(), QPoint(200, 100));
    QTest::mouseMove(Surface(), below);
    EXPECT_TRUE(QTest::qWaitFor([&] { return down->value() == down->maximum(); }, 5000));
    QTest::mouseRelease(Surface(), Qt::LeftButton, {}, below);
    EXPECT_EQ(zoomed->IconRect().bottom, board.bottom);
}

TEST_F(MouseTargets, ARefusedPlugTellsWhyUnderThePointer) {
    auto* a = Place<TestAxon>(Root(), 100, 300);
    auto* c = Place<TestAxon>(Root(), 400, 300);
    Click(Grip(*a));
    RightClick(Grip(*c));
    Click(Grip(*c));
    RightClick(Grip(*a));  // back round: a loop
    Settle();
    for (auto* box : app->Sink().OpenBoxes()) box->close();
    NMaleConnector* refused = Output(*c);
    ASSERT_TRUE(refused->PluggedUnmated());

    QTest::mouseMove(Surface(), Client(Centre(*refused)));
    EXPECT_EQ(Frame().statusBar()->currentMessage(),
              "Not connected: TestAxon 1 has detected an infinite loop in the data flow.");
    EXPECT_EQ(Viewport().Cursor(), CursorShape::Refuse);
    QTest::mouseMove(Surface(), Client({700, 500}));
    EXPECT_EQ(Frame().statusBar()->currentMessage(), "Ready");
    EXPECT_EQ(Viewport().Cursor(), CursorShape::Arrow);
}

}  // namespace
}  // namespace velmora::test
