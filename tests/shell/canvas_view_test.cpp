// The breadboard edited through the real main window: mouse and keys on the
// canvas after it was scrolled, commands from the menus and toolbars.
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QWheelEvent>

#include "breadboard/kwdoc.h"
#include "editing_fixture.h"
#include "shell/qt_message_sink.h"

namespace velmora::test {
namespace {

// Drives the breadboard canvas with simulated wheel, mouse, key, menu and toolbar input, then
// checks what came of it: the component tree, the selection, cabled connectors and kernels, the
// cursor and mouse capture, frame counts and command states. SetUp scrolls the view and keeps in
// origin the logical point under the window's corner; At and Put measure from it, so small offsets
// stay in view while events still pass through the scroll conversion. Input goes to the surface,
// and results are read back from the view, the viewport and the document's root. Frame counts are
// compared as differences around a single action, because the counter keeps running between
// actions.
Point Offset(Point p, std::int32_t dx, std::int32_t dy) {
    return {p.x + dx, p.y + dy};
}

Point TopLeft(const NView& v) {
    return {v.rect.left, v.rect.top};
}

// Counts the paints of a widget.
class PaintCounter final : public QObject {
public:
    // Returning false lets the event go on to the widget, so counting a paint does not suppress
    // it.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

class Editing : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        // Scrolled with the wheel, as a person would, so that every event
        // goes through the client-to-breadboard conversion.
        Wheel({-240, 0});
        // Wheel angles are in eighths of a degree, so 240 is two notches of an ordinary wheel.
        // Negative values scroll toward larger logical coordinates, right and down.
        Wheel({0, -240});
        // Without a real scroll, client and logical coordinates could coincide and a missing
        // conversion would go unnoticed. A fatal failure in SetUp also keeps the test body from
        // running with an unset origin.
        ASSERT_GT(View().ClientToLogical({0, 0}).x, 0);
        ASSERT_GT(View().ClientToLogical({0, 0}).y, 0);
        // Read after both scrolls. If a test scrolled again this would be stale, and At would no
        // longer measure from the window's corner.
        origin = View().ClientToLogical({0, 0});
    }

    // A point of the breadboard this far from the window's top-left corner.
    Point At(std::int32_t dx, std::int32_t dy) const { return Offset(origin, dx, dy); }
    // A component made as a palette would, its icon's bottom-left corner at At(dx, dy).
    template <class T>
    T* Put(NObject& on, std::int32_t dx, std::int32_t dy) {
        return Place<T>(on, At(dx, dy).x, At(dx, dy).y);
    }

    void Wheel(QPoint angle) {
        const QPointF at(100, 100);
        QWheelEvent wheel(at, Surface()->mapToGlobal(at), {}, angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers synchronously and does not take ownership, so the event can live on
        // the stack and the view has handled it when this returns.
        QApplication::sendEvent(Surface(), &wheel);
    }

    // A synapse cabled to an axon with the right button, both then band-selected.
    std::pair<TestSynapse*, TestAxon*> CabledPair(Point at) {
        auto* sender = Place<TestSynapse>(Root(), at.x, at.y);
        auto* receiver = Place<TestAxon>(Root(), at.x + 200, at.y);
        // The left click selects the sender, because the right press cables from whatever is
        // selected.
        Click(Grip(*sender));
        RightClick(Grip(*receiver));
        // Cabling leaves just the receiver selected, hence the band. Relative to the given point
        // it covers x -20 to 260 and y -60 to 20; the axon's icon, 32 square, takes x 200 to 232
        // and y -32 to 0, inside it.
        Drag(Offset(at, -20, -60), Offset(at, 260, 20));
        return {sender, receiver};
    }

    Point origin;
};

void ExpectConnected(TestSynapse* sender, TestAxon* receiver, const char* what) {
    // The null check comes first because the lines below dereference both. A failed ASSERT here
    // leaves this helper but not the calling test, so the label in what tells which call failed.
    ASSERT_TRUE(sender && receiver) << what;
    ASSERT_EQ(sender->outputConnectors.size(), 1u) << what;
    EXPECT_EQ(sender->outputConnectors[0]->mate, receiver->inputConnectors[0]) << what;
    // Comparing whole lists, not looking for one entry, also catches a kernel linked twice or a
    // leftover link to another one. Both directions are checked since each kernel is asked for its
    // own side.
    EXPECT_EQ(LinkedInputs(*receiver), std::vector<NKernel*>{sender->kernel.get()}) << what;
    EXPECT_EQ(LinkedOutputs(*sender), std::vector<NKernel*>{receiver->kernel.get()}) << what;
}

// The pair a paste selected, in the order it selected them.
std::pair<TestSynapse*, TestAxon*> Pasted(const KWview& view) {
    const std::vector<NObject*>& s = view.Selection();
    // Anything but two selected objects gives a pair of nulls, which ExpectConnected reports as a
    // failure before touching them.
    if (s.size() != 2) return {nullptr, nullptr};
    return {DynamicCast<TestSynapse>(s[0]), DynamicCast<TestAxon>(s[1])};
}

TEST_F(Editing, AnArmedPalettePlacesAtEveryClickUntilTheSelectionCursor) {
    // The item lives on the test's stack while the view points at it, so the view has to be
    // disarmed before the test ends; the Escape below does that last time.
    ClassPaletteItem axons("TestAxon");
    View().SetArmedPaletteItem(&axons);
    Frame().UpdateViewCommands();
    EXPECT_FALSE(Action(CMainFrame::kIdSelectionCursor)->isChecked());

    Click(At(200, 150));
    Click(At(400, 150));
    ASSERT_EQ(Root().Children().size(), 2u);
    auto* first = DynamicCast<TestAxon>(Root().Children()[0]);
    ASSERT_NE(first, nullptr);
    // A 32 by 32 icon centred on (200, 150) reaches 16 each way: 200 - 16 = 184 to 200 + 16 = 216
    // across, and 150 - 16 = 134 to 150 + 16 = 166 down.
    EXPECT_EQ(first->IconRect(),
              (Rect{At(184, 134).x, At(184, 134).y, At(216, 166).x, At(216, 166).y}))
        << "centred on the click, in breadboard units";
    EXPECT_TRUE(Frame().windowTitle().startsWith("Untitled*"));

    ClickToolButton(CMainFrame::kIdSelectionCursor);
    EXPECT_EQ(View().ArmedPaletteItem(), nullptr);
    EXPECT_EQ(axons.releases, 1) << "the palette's button comes up";
    EXPECT_TRUE(Action(CMainFrame::kIdSelectionCursor)->isChecked());
    Click(Grip(*first));
    EXPECT_EQ(Root().Children().size(), 2u) << "a disarmed view only selects";
    EXPECT_EQ(View().Selection(), std::vector<NObject*>{first});

    View().SetArmedPaletteItem(&axons);
    Key(Qt::Key_Escape);
    EXPECT_EQ(View().ArmedPaletteItem(), nullptr) << "Escape puts it down too";
    // Windows that open beside a component find it on the screen.
    const Point screen = View().ToScreen(At(10, 20));
    // At(10, 20) lies 10 and 20 units from the logical point under client (0, 0). One unit spans
    // one pixel here, so the same numbers serve as client coordinates.
    EXPECT_EQ(QPoint(screen.x, screen.y), Surface()->mapToGlobal(QPoint(10, 20)));
}

TEST_F(Editing, BandsSelectAndTheCommandsFollowTheSelection) {
    auto* a = Put<TestAxon>(Root(), 100, 200);
    auto* c = Put<TestAxon>(Root(), 200, 200);
    auto* far = Put<TestAxon>(Root(), 500, 200);
    Frame().UpdateViewCommands();
    for (int id : {CMainFrame::kIdCut, CMainFrame::kIdCopy, CMainFrame::kIdPaste,
                   CMainFrame::kIdAlignTop, CMainFrame::kIdToFront})
        EXPECT_FALSE(Action(id)->isEnabled()) << id << " with nothing selected";

    // The band covers x 80 to 260 and y 140 to 230. The icons stand on y 200 and reach up to 168,
    // at x 100 to 132 and 200 to 232, so both are inside and the one at 500 is not. The selection
    // lists a before c although the drag began nearer to c.
    Drag(At(260, 230), At(80, 140));  // drawn from the bottom right
    EXPECT_EQ(View().Selection(), (std::vector<NObject*>{a, c}));
    for (int id : {CMainFrame::kIdCut, CMainFrame::kIdCopy, CMainFrame::kIdAlignTop,
                   CMainFrame::kIdAlignLeft, CMainFrame::kIdToFront, CMainFrame::kIdClear})
        EXPECT_TRUE(Action(id)->isEnabled()) << id << " with two selected";
    EXPECT_FALSE(Action(CMainFrame::kIdPaste)->isEnabled()) << "nothing copied yet";

    Drag(At(480, 140), At(560, 230), Qt::ShiftModifier);
    EXPECT_EQ(View().Selection(), (std::vector<NObject*>{a, c, far})) << "Shift adds";
    Click(At(700, 400));
    EXPECT_TRUE(View().Selection().empty());
    EXPECT_FALSE(Action(CMainFrame::kIdCut)->isEnabled());
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(View().Selection().size(), 3u) << "Ctrl+A selects all";
}

TEST_F(Editing, DraggingOntoAStackAndOffItHoldsTheMouse) {
    auto* axon = Put<TestAxon>(Root(), 100, 300);
    auto* link = Put<TestLink>(Root(), 300, 300);

    const Point onto = Grip(*axon);
    // Press, move and release are sent one by one, since the cursor and the capture have to be
    // checked while the button is still down.
    QTest::mousePress(Surface(), Qt::LeftButton, {}, Client(Grip(*link)));
    QTest::mouseMove(Surface(), Client(onto));
    EXPECT_EQ(Viewport().Cursor(), CursorShape::Drag);
    EXPECT_TRUE(Viewport().IsCaptured()) << "the drag holds the mouse";
    QTest::mouseRelease(Surface(), Qt::LeftButton, {}, Client(onto));
    EXPECT_EQ(link->Parent(), axon);
    EXPECT_FALSE(Viewport().IsCaptured());
    EXPECT_EQ(Viewport().Cursor(), CursorShape::Arrow);

    // Taken after the drop, so it is the link's place on the stack, not where it was first put.
    const Rect before = link->IconRect();
    const Point from = Grip(*link);
    Drag(from, Offset(from, 250, 100));
    EXPECT_EQ(link->Parent(), &Root()) << "off the stack onto the breadboard";
    EXPECT_EQ(link->IconRect(), before.Offset(250, 100)) << "where it was dropped";
}

TEST_F(Editing, ADropWhereItIsRefusedPutsTheComponentBackAndSaysWhy) {
    auto* axon = Put<TestAxon>(Root(), 100, 300);
    auto* synapse = Put<TestSynapse>(Root(), 300, 300);
    auto* back = Put<TestBackAxon>(*axon, 110, 290);
    const Rect before = back->rect;
    // Counted after the components are placed, so a slide back to the axon would show up as a
    // difference.
    const int frames = Viewport().Frames();

    QTest::mousePress(Surface(), Qt::LeftButton, {}, Client(Grip(*back)));
    QTest::mouseMove(Surface(), Client(Grip(*synapse)));
    EXPECT_EQ(Viewport().Cursor(), CursorShape::Refuse);
    QTest::mouseRelease(Surface(), Qt::LeftButton, {}, Client(Grip(*synapse)));
    EXPECT_EQ(back->Parent(), axon);
    EXPECT_EQ(back->rect, before) << "back where it came from";
    EXPECT_EQ(View().Selection(), std::vector<NObject*>{back});
    EXPECT_EQ(Viewport().Frames(), frames) << "nothing slides away";
    EXPECT_EQ(Viewport().Cursor(), CursorShape::Arrow);
    // The refusal is told in the status bar, and it stays there until the next mouse press
    // restores the idle text.
    EXPECT_EQ(Frame().statusBar()->currentMessage(),
              "TestBackAxon 3 was not put there: it belongs on another kind of component.");

    Click(At(700, 400));
    EXPECT_EQ(Frame().statusBar()->currentMessage(), "Ready") << "the next press gives it back";
}

TEST_F(Editing, ARightPressCablesTheSelectedComponent) {
    auto* synapse = Put<TestSynapse>(Root(), 100, 300);
    auto* axon = Put<TestAxon>(Root(), 400, 300);
    Click(Grip(*synapse));
    // Taken after the selecting click, so that the difference below holds just the frames of the
    // cable being drawn.
    const int frames = Viewport().Frames();
    RightClick(Grip(*axon));
    ExpectConnected(synapse, axon, "after the right press");
    EXPECT_EQ(Viewport().Frames() - frames, KWview::kCableSteps);
    // The selection has passed from the synapse to the axon, which is why CabledPair has to band
    // both afterwards.
    EXPECT_EQ(View().Selection(), std::vector<NObject*>{axon});
}

TEST_F(Editing, CutAndPasteWithKeysRestoreTheConnectionWithKernelsLinkedOnce) {
    const auto [sender, receiver] = CabledPair(At(150, 300));
    ASSERT_EQ(View().Selection().size(), 2u);
    // Copied before the cut, because the pasted components are new objects, found through the
    // selection, and the old pointers should not be used once their components are off the
    // breadboard.
    const Rect senderAt = sender->IconRect();
    const Rect receiverAt = receiver->IconRect();

    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(Root().Children().empty());
    EXPECT_TRUE(Action(CMainFrame::kIdPaste)->isEnabled());
    Key(Qt::Key_V, Qt::ControlModifier);
    const auto [pastedSender, pastedReceiver] = Pasted(View());
    ExpectConnected(pastedSender, pastedReceiver, "after cut and paste");
    EXPECT_EQ(pastedSender->IconRect(), senderAt) << "back where it was cut, no slide";
    EXPECT_EQ(pastedReceiver->IconRect(), receiverAt);
    EXPECT_EQ(Root().Children().size(), 2u);
}

TEST_F(Editing, TwoPastesFromTheEditMenuGiveIndependentCopies) {
    // Placed low and to the right to leave room for the slides: the second paste goes 160 up and
    // left, so the sender's corner moves from (300, 350) to (140, 190), still inside the window.
    const auto [sender, receiver] = CabledPair(At(300, 350));
    const Point senderAt = TopLeft(*sender);
    ChooseMenuItem("Edit", "Copy");
    std::vector<std::pair<TestSynapse*, TestAxon*>> copies;
    for (int i = 1; i <= 2; ++i) {
        ChooseMenuItem("Edit", "Paste");
        copies.push_back(Pasted(View()));
        ASSERT_TRUE(copies.back().first) << "paste " << i;
        // The shift is counted from the original: 80 for the first paste, 160 for the second. Two
        // pastes at the same place would lie on top of each other and the later click could hit
        // the wrong copy.
        EXPECT_EQ(TopLeft(*copies.back().first), Offset(senderAt, -80 * i, -80 * i))
            << "paste " << i << " slides up and left";
    }
    // The original pair and two pasted pairs: 2 + 2 * 2 = 6.
    EXPECT_EQ(Root().Children().size(), 6u);
    ExpectConnected(sender, receiver, "original");
    ExpectConnected(copies[0].first, copies[0].second, "first paste");
    ExpectConnected(copies[1].first, copies[1].second, "second paste");
    EXPECT_NE(copies[0].first->kernel.get(), copies[1].first->kernel.get());

    // Taking one copy away leaves the others as they were.
    Click(At(650, 450));
    // The click before this one hit empty breadboard and cleared the second paste's selection, so
    // Delete takes this one axon. Of three axons two remain, and the synapse it was cabled to must
    // lose its kernel link.
    Click(Grip(*copies[0].second));
    Key(Qt::Key_Delete);
    EXPECT_EQ(CountOf(Root(), TestAxon::classRecord), 2u);
    EXPECT_TRUE(LinkedOutputs(*copies[0].first).empty());
    ExpectConnected(sender, receiver, "original after the delete");
    ExpectConnected(copies[1].first, copies[1].second, "second paste after the delete");
}

TEST_F(Editing, AlignTopFromTheToolbarMovesAStackAsOne) {
    auto* first = Put<TestLink>(Root(), 100, 142);   // top 110
    auto* stack = Put<TestAxon>(Root(), 200, 182);   // top 150
    auto* probe = Put<TestProbe>(*stack, 232, 150);  // stands on it
    auto* third = Put<TestLink>(Root(), 400, 222);   // top 190
    ASSERT_EQ(probe->Parent(), stack);
    Click(Grip(*first));
    // The casts give the list a single element type; three different pointer types would not
    // deduce one.
    for (NView* v :
         {static_cast<NView*>(stack), static_cast<NView*>(probe), static_cast<NView*>(third)})
        Click(Grip(*v), Qt::ShiftModifier);
    ASSERT_EQ(View().Selection().size(), 4u);
    // The probe is selected along with the stack it stands on. If it were aligned on its own as
    // well, this distance would change.
    const std::int32_t probeAbove = probe->rect.top - stack->rect.top;
    const int frames = Viewport().Frames();

    // The first component selected sets the line, top 110: the stack rises by 40 and the third by
    // 80.
    ClickToolButton(CMainFrame::kIdAlignTop);
    EXPECT_EQ(stack->rect.top, first->rect.top);
    EXPECT_EQ(third->rect.top, first->rect.top);
    EXPECT_EQ(probe->rect.top - stack->rect.top, probeAbove) << "moved once, with its stack";
    EXPECT_EQ(probe->Parent(), stack);
    // Three components are selected besides the first, but the probe rides on its stack, so there
    // are two moves of kAlignSteps frames each.
    EXPECT_EQ(Viewport().Frames() - frames, 2 * KWview::kAlignSteps);

    ChooseMenuItem("Layout", "To Back");
    // Index 0 is the back. The selection is taken in order, first, stack, probe, third, and each
    // one goes behind those before it, so the last ends up rearmost.
    EXPECT_EQ(Root().Children()[0], third) << "each selected one to the back in turn";
}

TEST_F(Editing, TheInspectorShowsWhatIsSelectedAndForgetsWhatIsDeleted) {
    auto* axon = Put<TestAxon>(Root(), 100, 300);
    Click(Grip(*axon));
    EXPECT_FALSE(Inspector().isVisible());
    EXPECT_FALSE(Action(CMainFrame::kIdInspector)->isChecked());

    ChooseMenuItem("View", "Inspector");
    ASSERT_TRUE(Inspector().isVisible());
    EXPECT_EQ(Inspector().windowTitle(), "Velmora Inspector");
    EXPECT_TRUE(Action(CMainFrame::kIdInspector)->isChecked());
    EXPECT_EQ(Inspector().Component(), axon) << "the selection is shown at once";
    EXPECT_EQ(Tabs(), (QStringList{"Soma", "Engine"}));

    // The inspector is a window of its own and may have become the active one; the main window is
    // made active again so that Delete reaches the canvas.
    QApplication::setActiveWindow(&Frame());
    Click(Grip(*axon));
    Key(Qt::Key_Delete);
    EXPECT_TRUE(Root().Children().empty());
    // The inspector holds a plain pointer to the component, so it has to let go when the component
    // is deleted and fall back to its placeholder page.
    EXPECT_EQ(Inspector().Component(), nullptr);
    EXPECT_EQ(Inspector().Sheet().currentWidget(), Inspector().PlaceholderPage());

    Inspector().close();  // the window's own close button
    EXPECT_FALSE(Inspector().isVisible());
    EXPECT_FALSE(Action(CMainFrame::kIdInspector)->isChecked()) << "the menu follows the window";
}

TEST_F(Editing, AnimationsPaintAtOnceWithoutRunningTheEventLoop) {
    EXPECT_GT(QtViewport::kFramePause.count(), 0) << "the desktop shows every frame";
    auto* axon = Put<TestAxon>(Root(), 100, 300);
    Click(Grip(*axon));
    // Settling first flushes the paints the click left pending, which the counter would otherwise
    // include. It has to come before deleteLater, since running events could already delete the
    // victim.
    Settle();
    // Something the event loop would delete, as it would a component.
    auto* victim = new QObject;
    // A QPointer turns null when its object is destroyed, so it tells whether the deferred delete
    // was carried out.
    QPointer<QObject> watch(victim);
    victim->deleteLater();
    PaintCounter counter;
    Surface()->installEventFilter(&counter);
    const int frames = Viewport().Frames();

    Key(Qt::Key_Delete);
    EXPECT_EQ(Viewport().Frames() - frames, KWview::kRemovalSteps);
    // At least, not exactly: the platform may add paints of its own. Fewer would mean that updates
    // were merged and some frames not seen.
    EXPECT_GE(counter.paints, KWview::kRemovalSteps) << "each frame is painted as it comes";
    EXPECT_FALSE(watch.isNull()) << "a nested event loop ran inside the animation";
    Surface()->removeEventFilter(&counter);
    // Carrying out the deferred delete by hand shows that it really was pending, so the check
    // above did not pass for lack of a queued event.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

TEST_F(Editing, ADragCutShortByAnotherWindowPutsTheComponentBack) {
    auto* axon = Put<TestAxon>(Root(), 100, 300);
    const Rect before = axon->rect;
    const Point from = Grip(*axon);
    QTest::mousePress(Surface(), Qt::LeftButton, {}, Client(from));
    QTest::mouseMove(Surface(), Client(Offset(from, 120, 40)));
    // Makes sure a drag is under way and has moved the axon; otherwise the checks after the
    // interruption would hold without anything being undone.
    ASSERT_EQ(View().Mode(), DragMode::SingleMove);
    ASSERT_NE(axon->rect, before);

    QWidget other;  // a window of its own comes up and takes the focus
    other.show();
    QApplication::setActiveWindow(&other);
    // No mouse release has been sent, so losing the active window is what ended the drag.
    EXPECT_EQ(View().Mode(), DragMode::None);
    EXPECT_EQ(axon->rect, before);
    EXPECT_FALSE(Viewport().IsCaptured());
    EXPECT_EQ(Root().Children().size(), 1u) << "nothing is deleted";
}

TEST_F(Editing, EscapeInTheMiddleOfAGroupDragPutsTheGroupBack) {
    auto* a = Put<TestAxon>(Root(), 100, 300);
    auto* c = Put<TestAxon>(Root(), 300, 300);
    Click(Grip(*a));
    Click(Grip(*c), Qt::ShiftModifier);
    const Rect aBefore = a->rect;
    const Rect cBefore = c->rect;
    const Point from = Grip(*c);
    // Pressing on one member of the selection drags all of it, so a must move although the mouse
    // holds c.
    QTest::mousePress(Surface(), Qt::LeftButton, {}, Client(from));
    QTest::mouseMove(Surface(), Client(Offset(from, 120, 40)));
    ASSERT_EQ(View().Mode(), DragMode::GroupMove);
    ASSERT_NE(a->rect, aBefore);

    Key(Qt::Key_Escape);
    EXPECT_EQ(View().Mode(), DragMode::None);
    EXPECT_EQ(a->rect, aBefore);
    EXPECT_EQ(c->rect, cBefore);
    EXPECT_FALSE(Viewport().IsCaptured());
    // The button is still down after Escape, so its release arrives at a view with no drag and
    // must not drop anything at the mouse's position.
    QTest::mouseRelease(Surface(), Qt::LeftButton, {}, Client(Offset(from, 120, 40)));
    EXPECT_EQ(c->rect, cBefore) << "the release ends nothing";
    EXPECT_EQ(View().Selection().size(), 2u);
}

TEST_F(Editing, TheWizardCommandsWaitAndNeverEmptyTheBreadboardUnasked) {
    EXPECT_FALSE(Action(CMainFrame::kIdNeuralWizard)->isEnabled());
    EXPECT_FALSE(Action(CMainFrame::kIdRunDemo)->isEnabled());
    // Placing a component marks the document as modified, without which there would be no reason
    // to ask about saving.
    Put<TestAxon>(Root(), 100, 300);
    ASSERT_TRUE(Doc().IsModified());

    dialogs.saveQuestionAnswer = DialogProvider::SaveAnswer::Cancel;
    // Both menu actions are disabled, so the commands are executed on the view directly.
    // Cancelling the question makes Execute return false before anything is removed.
    EXPECT_FALSE(View().Execute(ViewCommand::NeuralWizard));
    EXPECT_EQ(dialogs.askedAbout, std::vector<QString>{"Untitled"});
    EXPECT_EQ(Root().Children().size(), 1u) << "the user kept the breadboard";

    dialogs.saveQuestionAnswer = DialogProvider::SaveAnswer::Discard;
    // With Discard the command goes through and empties the breadboard, and the user then learns
    // from a box that there is nothing to run.
    EXPECT_TRUE(View().Execute(ViewCommand::RunDemo));
    EXPECT_TRUE(Root().Children().empty());
    Settle();
    ASSERT_EQ(app->Sink().OpenBoxes().size(), 1);
    EXPECT_EQ(app->Sink().OpenBoxes()[0]->text(), "Run Demo is not available yet.");
}

}  // namespace
}  // namespace velmora::test
