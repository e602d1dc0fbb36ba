#include <gtest/gtest.h>

#include <functional>

#include "breadboard/board.h"
#include "platform/device_context.h"

namespace velmora {
namespace {

using test::Board;
using test::Centre;
using test::Place;
using test::TestAxon;
using test::TestBackAxon;
using test::TestLink;
using test::TestProbe;

Point TopLeft(const NView& v) {
    return {v.rect.left, v.rect.top};
}

// Turns absolute positions into distances from the start, so that a table of cases holds for an
// icon placed anywhere.
std::vector<Point> Offsets(const std::vector<Point>& frames, Point start) {
    std::vector<Point> out;
    for (Point p : frames) out.push_back({p.x - start.x, p.y - start.y});
    return out;
}

bool Has(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST(Animation, StepsMoveByTheTruncatedShareAndTheLastLandsExactly) {
    struct Case {
        std::int32_t dx, dy;
        int steps;
        std::vector<Point> offsets;  // after each frame
    };
    // Each step is the distance divided by the steps, cut toward zero: for (-7, 13) in 5 that is
    // (-1, 2), so four frames reach (-4, 8) and the last jumps to (-7, 13). For 3 in 4 steps the
    // share is 0, and the icon stands still until the last frame.
    const Case cases[] = {
        {100, -100, 5, {{20, -20}, {40, -40}, {60, -60}, {80, -80}, {100, -100}}},
        {-7, 13, 5, {{-1, 2}, {-2, 4}, {-3, 6}, {-4, 8}, {-7, 13}}},
        {3, 0, 4, {{0, 0}, {0, 0}, {0, 0}, {3, 0}}},
        {10, 10, 1, {{10, 10}}},
        {10, 10, 0, {{10, 10}}},  // no steps at all: one jump, never a division by zero
    };
    for (const Case& c : cases) {
        Board b;
        auto* icon = Place<TestLink>(b.root(), 200, 400);
        const Point start = TopLeft(*icon);
        b.Track(*icon);
        b.view.AnimateBy(*icon, c.dx, c.dy, c.steps);
        EXPECT_EQ(Offsets(b.tracked, start), c.offsets)
            << c.dx << ", " << c.dy << " in " << c.steps;
    }

    // Growing: the icon is drawn at i / steps of its size, then at full size.
    Board b;
    auto* icon = Place<TestLink>(b.root(), 0, 32);
    std::vector<float> scales;
    b.viewport.onFrame = [&] { scales.push_back(icon->scale); };
    b.view.AnimateTo(*icon, 10, -7, 4, true);
    // The last value, -1, stands for drawing without scaling. Leaving 0.75 behind would keep the
    // icon small after the animation ended.
    EXPECT_EQ(scales, (std::vector<float>{0.25f, 0.5f, 0.75f, -1.0f}));
    // AnimateTo takes a position, not a distance; here they are the same, as the icon starts with
    // its top left corner at (0, 0).
    EXPECT_EQ(TopLeft(*icon), (Point{10, -7}));

    // A list moves together, one frame per round, with no final correction.
    auto* other = Place<TestLink>(b.root(), 100, 132);
    const std::vector<NObject*> both{icon, other};
    b.viewport.frames = 0;
    b.viewport.onFrame = nullptr;
    // Five steps give four rounds of -20, so each object moves by -80 and not by the full -100:
    // the first goes from (10, -7) to (-70, -87), the second from (100, 100) to (20, 20). With one
    // step there is no round at all, and nothing moves.
    b.view.AnimateListBy(both, -100, -100, 5);
    EXPECT_EQ(b.viewport.frames, 4);
    EXPECT_EQ(TopLeft(*icon), (Point{-70, -87}));
    EXPECT_EQ(TopLeft(*other), (Point{20, 20}));
    b.view.AnimateListBy(both, -100, -100, 1);
    EXPECT_EQ(b.viewport.frames, 4);
    EXPECT_EQ(TopLeft(*other), (Point{20, 20}));
}

TEST(Animation, ARemovedComponentSlidesToTheBottomOfTheWindow) {
    Board b;
    auto* axon = Place<TestAxon>(b.root(), 300, 400);
    b.view.Select(axon, false);
    std::vector<std::string> firstFrame;
    b.Track(*axon);
    b.viewport.onFrame = [&] {
        b.tracked.push_back(TopLeft(*axon));
        // Painting from within the first frame shows that the component is still on the breadboard
        // and drawn while it leaves, not removed before the slide.
        if (b.tracked.size() == 1) {
            RecordingDeviceContext dc;
            b.view.OnPaint(dc, {0, 0, 800, 600});
            firstFrame = dc.calls;
        }
    };
    ASSERT_TRUE(b.view.Execute(ViewCommand::Clear));
    // Visible bottom 200 + 600; it ends half out of sight: 800 - 32 / 2.
    const std::vector<Point> expected{{300, 420}, {300, 472}, {300, 524}, {300, 576},
                                      {300, 628}, {300, 680}, {300, 732}, {300, 784}};
    // The icon's top starts at 400 - 32 = 368. Going to 784 is 416 down, or 52 in each of the 8
    // frames: 420, 472 and so on.
    EXPECT_EQ(b.tracked, expected);
    // The first frame's position (300, 420) less the scroll of (100, 200) gives (200, 220) in the
    // window.
    EXPECT_TRUE(Has(firstFrame, "icon 32008 (200,220,232,252)")) << "drawn while it slides";
    EXPECT_TRUE(b.root().Children().empty());
}

TEST(Animation, NoRemovalFramesWhileNothingIsShown) {
    struct Case {
        const char* what;
        std::function<void(Board&, NObject*)> act;
    };
    const Case cases[] = {
        {"hidden window",
         [](Board& b, NObject* axon) {
             // The same Clear shows frames in a visible window, as the test above proves; hiding
             // the window has to skip the slide but still remove the component.
             b.viewport.visible = false;
             b.view.Select(axon, false);
             b.view.Clear();
         }},
        {"new document", [](Board& b, NObject*) { b.doc.New(); }},
        {"opening a file", [](Board& b, NObject*) { b.doc.OpenBytes(test::Fixture("empty.bb")); }},
        {"clipboard copies replaced",
         [](Board& b, NObject* axon) {
             b.view.Select(axon, false);
             b.view.Copy();
             // The second Copy throws away the copies made by the first. They were never on show,
             // so their removal must not animate.
             b.view.Copy();
         }},
    };
    for (const Case& c : cases) {
        Board b;
        auto* axon = Place<TestAxon>(b.root(), 300, 400);
        // A component standing on another, so that removing nested objects is covered too and must
        // not show frames either.
        Place<TestBackAxon>(*axon, 310, 390);
        c.act(b, axon);
        EXPECT_EQ(b.viewport.frames, 0) << c.what;
    }
}

TEST(Align, EachEdgeLinesUpWithTheFirstSelected) {
    struct Case {
        Edge edge;
        ViewCommand command;
        // The first object stays put, so only the other two are listed. For Left the second goes
        // from x = 150 to 100 and keeps its top of 70. The icons are all 32 wide and high, so
        // aligning opposite edges gives the same rectangles.
        Rect second, third;
    };
    // First (100, 10, 132, 42), second (150, 70, 182, 102), third (40, 168, 72, 200).
    const Case cases[] = {
        {Edge::Left, ViewCommand::AlignLeft, {100, 70, 132, 102}, {100, 168, 132, 200}},
        {Edge::Right, ViewCommand::AlignRight, {100, 70, 132, 102}, {100, 168, 132, 200}},
        {Edge::Top, ViewCommand::AlignTop, {150, 10, 182, 42}, {40, 10, 72, 42}},
        {Edge::Bottom, ViewCommand::AlignBottom, {150, 10, 182, 42}, {40, 10, 72, 42}},
    };
    for (const Case& c : cases) {
        Board b;
        auto* first = Place<TestLink>(b.root(), 100, 42);
        auto* second = Place<TestLink>(b.root(), 150, 102);
        auto* third = Place<TestLink>(b.root(), 40, 200);
        // The order of selection decides which object the others line up with, not their place on
        // the breadboard.
        for (NObject* o : {first, second, third}) b.view.Select(o, true);
        ASSERT_TRUE(b.view.Execute(c.command));
        EXPECT_EQ(first->rect, (Rect{100, 10, 132, 42}));
        EXPECT_EQ(second->rect, c.second);
        EXPECT_EQ(third->rect, c.third);
        // The two objects that move do so one after the other, kAlignSteps frames each; the first
        // adds none.
        EXPECT_EQ(b.viewport.frames, 2 * KWview::kAlignSteps);
    }
}

TEST(Align, TopMovesAStackAsOneAndLeavesItsSelectedMemberAlone) {
    Board b;
    auto* first = Place<TestLink>(b.root(), 100, 42);   // top 10
    auto* stack = Place<TestAxon>(b.root(), 200, 82);   // top 50
    auto* probe = Place<TestProbe>(*stack, 232, 50);    // stands on it, top 50
    auto* third = Place<TestLink>(b.root(), 300, 122);  // top 90
    ASSERT_EQ(stack->rect.top, 50);
    ASSERT_EQ(probe->rect.top, 50);
    // The probe comes after its stack in the selection, so it has already been carried along when
    // its own turn comes.
    for (NObject* o : {static_cast<NObject*>(first), static_cast<NObject*>(stack),
                       static_cast<NObject*>(probe), static_cast<NObject*>(third)})
        b.view.Select(o, true);
    ASSERT_TRUE(b.view.Execute(ViewCommand::AlignTop));
    EXPECT_EQ(stack->rect.top, 10);
    // The stack moves up by 40 and takes the probe from 50 to 10. Applying the same move to the
    // probe again would leave it at -30.
    EXPECT_EQ(probe->rect.top, 10) << "moved once, with its stack";
    EXPECT_EQ(probe->Parent(), stack);
    EXPECT_EQ(third->rect.top, 10);
    EXPECT_EQ(first->rect.top, 10);
}

TEST(Layers, OrderCommandsChangeTheDrawingOrder) {
    Board b;
    auto* a = Place<TestLink>(b.root(), 100, 100);
    auto* c = Place<TestLink>(b.root(), 200, 100);
    auto* d = Place<TestLink>(b.root(), 300, 100);
    auto* stack = Place<TestAxon>(b.root(), 400, 100);
    auto* on = Place<TestLink>(*stack, 410, 90);
    // Children are drawn in list order, so the first is at the back and the last in front.
    auto order = [&] {
        const NObList& list = b.root().Children();
        return std::vector<NObject*>(list.begin(), list.end());
    };
    // Placing objects may have set the flag already; clearing it shows that the change of order
    // alone marks the document as modified.
    b.doc.SetModifiedFlag(false);

    b.view.Select(c, false);
    b.view.Execute(ViewCommand::LayerBack);
    EXPECT_EQ(order(), (std::vector<NObject*>{c, a, d, stack}));
    EXPECT_TRUE(b.doc.IsModified());
    b.view.Execute(ViewCommand::LayerBack);  // already at the back
    EXPECT_EQ(order(), (std::vector<NObject*>{c, a, d, stack}));
    b.view.Execute(ViewCommand::LayerForward);
    EXPECT_EQ(order(), (std::vector<NObject*>{a, c, d, stack}));

    b.view.Select(d, true);
    // The selected objects go to the back in the order they were selected: first c, which is there
    // already, then d in front of it in the list. That gives d, c, a, and so turns their order
    // round.
    b.view.Execute(ViewCommand::ToBack);
    EXPECT_EQ(order(), (std::vector<NObject*>{d, c, a, stack}));

    // A stacked object comes to the front of its stack, and its stack to the front of all.
    b.view.Select(stack, false);
    // Puts the stack behind everything else, so that it can end up in front only if ToFront on its
    // member moves the stack as well.
    b.view.Execute(ViewCommand::ToBack);
    b.view.Select(on, false);
    b.view.Execute(ViewCommand::LayerBack);
    // Makes sure the member really moved back within its stack, or the check after ToFront would
    // prove nothing.
    ASSERT_NE(stack->Children().Back(), on);
    b.view.Execute(ViewCommand::ToFront);
    EXPECT_EQ(stack->Children().Back(), on);
    EXPECT_EQ(b.root().Children().Back(), stack);
}

TEST(Commands, EnabledStatesFollowTheSelectionAndKeysRunThem) {
    Board b;
    struct Expect {
        ViewCommand command;
        bool enabled;
    };
    // Passes a label for each stage into the message, since the same commands are asked about
    // again as the selection grows.
    auto check = [&](const char* when, std::initializer_list<Expect> expected) {
        for (const Expect& e : expected)
            EXPECT_EQ(b.view.QueryCommand(e.command).enabled, e.enabled)
                << when << ": command " << static_cast<int>(e.command);
    };
    check("empty", {{ViewCommand::Copy, false},
                    {ViewCommand::Cut, false},
                    {ViewCommand::Clear, false},
                    {ViewCommand::Paste, false},
                    {ViewCommand::SelectAll, false},
                    {ViewCommand::AlignTop, false},
                    {ViewCommand::ToFront, false},
                    {ViewCommand::SelectionCursor, true},
                    {ViewCommand::NeuralWizard, true}});
    auto* a = Place<TestLink>(b.root(), 100, 100);
    auto* c = Place<TestLink>(b.root(), 200, 100);
    b.view.Select(a, false);
    // Aligning needs a second object to line up with the first, so one selected object enables
    // Copy but not AlignLeft.
    check("one", {{ViewCommand::Copy, true}, {ViewCommand::AlignLeft, false}});
    b.view.Select(c, true);
    check("two", {{ViewCommand::AlignLeft, true}, {ViewCommand::SelectAll, true}});
    EXPECT_TRUE(b.view.QueryCommand(ViewCommand::SelectionCursor).checked);

    const Modifiers ctrl{.ctrl = true};
    const Modifiers shift{.shift = true};
    EXPECT_TRUE(b.view.OnKeyDown(Key::Insert, ctrl));  // copy
    EXPECT_TRUE(b.view.OnKeyDown(Key::Delete, {}));    // clear
    EXPECT_TRUE(b.root().Children().empty());
    EXPECT_TRUE(b.view.HasClipboard()) << "Clear leaves the clipboard alone";
    EXPECT_TRUE(b.view.OnKeyDown(Key::Insert, shift));  // paste
    EXPECT_EQ(b.root().Children().size(), 2u);
    // The paste left its copies selected; clearing them first shows that Ctrl+A did the selecting.
    b.view.ClearSelection();
    EXPECT_TRUE(b.view.OnKeyDown(Key::A, ctrl));
    EXPECT_EQ(b.view.Selection().size(), 2u);
    EXPECT_TRUE(b.view.OnKeyDown(Key::Delete, shift));  // cut
    EXPECT_TRUE(b.root().Children().empty());

    ClassPaletteItem palette("TestLink");
    b.view.SetArmedPaletteItem(&palette);
    EXPECT_FALSE(b.view.QueryCommand(ViewCommand::SelectionCursor).checked);
    EXPECT_TRUE(b.view.OnKeyDown(Key::Escape, {}));
    EXPECT_EQ(b.view.ArmedPaletteItem(), nullptr);
    // Disarming gives the palette item up exactly once, so that its button comes back up and is
    // not released again.
    EXPECT_EQ(palette.releases, 1);
    // A key with no command is reported as unhandled, even together with Ctrl.
    EXPECT_FALSE(b.view.OnKeyDown(Key::Other, ctrl));
}

// While a run is in progress nothing changes the network: commands, palettes,
// drags and cabling are refused; selecting and inspecting still work.
TEST(Commands, ARunInProgressRefusesEveryEditUntilItEnds) {
    Board b;
    auto* a = Place<TestAxon>(b.root(), 100, 100);
    auto* c = Place<TestAxon>(b.root(), 400, 100);
    b.view.Select(a, false);
    // Fills the clipboard before the run starts, so that Paste is refused because of the run and
    // not for want of something to paste.
    ASSERT_TRUE(b.view.Copy());
    b.view.Select(c, true);
    b.doc.SetRunInProgress(true);
    // The saved bytes stand for the whole network: any object placed, moved, cabled or deleted
    // during the run would make the later comparison fail.
    const std::vector<std::uint8_t> before = b.doc.SaveBytes();

    const ViewCommand refused[] = {
        ViewCommand::Cut,     ViewCommand::Copy,          ViewCommand::Paste,
        ViewCommand::Clear,   ViewCommand::Undo,          ViewCommand::Redo,
        ViewCommand::AlignTop, ViewCommand::LayerForward, ViewCommand::ToBack,
    };
    for (ViewCommand command : refused) {
        EXPECT_FALSE(b.view.QueryCommand(command).enabled) << static_cast<int>(command);
        // A caller may run a command without asking first, so Execute has to refuse by itself and
        // not rely on the disabled state.
        EXPECT_FALSE(b.view.Execute(command)) << static_cast<int>(command);
    }
    for (ViewCommand command : {ViewCommand::SelectAll, ViewCommand::Inspector,
                                ViewCommand::SelectionCursor})
        EXPECT_TRUE(b.view.QueryCommand(command).enabled) << static_cast<int>(command);
    // Keys reach the commands by another way in. What they return is not checked here, only that
    // the saved bytes stay the same.
    b.view.OnKeyDown(Key::Delete, {});
    b.view.OnKeyDown(Key::Z, {.ctrl = true});

    ClassPaletteItem palette("TestAxon");
    b.view.SetArmedPaletteItem(&palette);
    EXPECT_EQ(b.view.ArmedPaletteItem(), nullptr) << "a palette does not arm";
    EXPECT_EQ(palette.releases, 1) << "its button comes back up";
    // With a palette item armed, this click would place an axon. Here it falls on empty breadboard
    // and only drops the selection.
    b.Click({700, 300});
    b.Drag(Centre(*a), {250, 300});
    EXPECT_EQ(b.view.Selection(), (std::vector<NObject*>{a})) << "the press selects";
    // With a selected, a right press on c would normally cable the two, so this tries the refusal
    // of cabling.
    b.RightPress(Centre(*c));
    EXPECT_EQ(b.doc.SaveBytes(), before) << "nothing placed, moved, cabled or deleted";
    b.Drag({50, 20}, {600, 200});
    EXPECT_EQ(b.view.Selection().size(), 2u) << "a rubber band still selects";

    b.doc.SetRunInProgress(false);
    EXPECT_TRUE(b.view.QueryCommand(ViewCommand::Cut).enabled);
    b.view.Select(a, false);
    // The same kind of edit succeeds after the run, which shows that the run was what held it back
    // and that the refusal does not last.
    EXPECT_TRUE(b.view.Execute(ViewCommand::Clear));
    EXPECT_NE(b.doc.SaveBytes(), before) << "the run over, editing works again";
}

TEST(Commands, InspectorShowsEachSelectedInTurnAndHides) {
    Board b;
    b.inspector.visible = false;
    auto* a = Place<TestLink>(b.root(), 100, 100);
    auto* c = Place<TestLink>(b.root(), 200, 100);
    b.view.Select(a, false);
    b.view.Select(c, true);
    EXPECT_TRUE(b.inspector.shown.empty()) << "a hidden Inspector takes nothing";

    // The command works as a switch. Showing the window hands it the selected objects in the order
    // of selection, so the last one remains on display; running it again hides the window and lets
    // go of that component.
    ASSERT_TRUE(b.view.Execute(ViewCommand::Inspector));
    EXPECT_TRUE(b.inspector.visible);
    EXPECT_EQ(b.inspector.shown, (std::vector<NObject*>{a, c}));
    EXPECT_EQ(b.inspector.component, c) << "the last one stays";
    EXPECT_TRUE(b.view.QueryCommand(ViewCommand::Inspector).checked);

    ASSERT_TRUE(b.view.Execute(ViewCommand::Inspector));
    EXPECT_FALSE(b.inspector.visible);
    EXPECT_EQ(b.inspector.component, nullptr);
    EXPECT_FALSE(b.view.QueryCommand(ViewCommand::Inspector).checked);
}

TEST(Commands, TheInspectorNeverKeepsADeletedComponent) {
    Board b;
    auto* engine = Place<TestAxon>(b.root(), 100, 500);
    auto* holder = Place<TestAxon>(b.root(), 300, 500);
    auto* icon = Place<TestLink>(*holder, 305, 490);
    b.Click(Centre(*engine));
    ASSERT_EQ(b.inspector.component, engine);
    // Set directly instead of through the command, which would have emptied the Inspector; this
    // way it is hidden but still holds the engine.
    b.inspector.visible = false;  // the user closed its window
    b.view.Clear();
    EXPECT_EQ(b.inspector.component, nullptr);

    b.inspector.visible = true;
    b.view.Select(icon, false);
    b.inspector.visible = false;
    // A hidden Inspector takes no new component, so it goes on holding the icon while the
    // selection moves to the axon beneath it.
    b.view.Select(holder, false);  // the icon is no longer selected, still inspected
    ASSERT_EQ(b.inspector.component, icon);
    // Deletes the axon and with it the icon standing on it. The Inspector must let go of a
    // component destroyed along with its parent, not only of one that was selected itself.
    b.view.Clear();
    EXPECT_EQ(b.inspector.component, nullptr);
}

TEST(Commands, WizardAndDemoStartOnlyWhenTheShellEmptiedTheBreadboard) {
    Board b;
    Place<TestAxon>(b.root(), 100, 500);
    b.shell.allowNew = false;  // the user chose to keep the breadboard
    EXPECT_FALSE(b.view.Execute(ViewCommand::NeuralWizard));
    EXPECT_FALSE(b.view.Execute(ViewCommand::RunDemo));
    EXPECT_EQ(b.root().Children().size(), 1u);
    EXPECT_EQ(b.shell.wizardShows + b.shell.demoShows, 0);

    b.shell.allowNew = true;
    // Stands in for a shell that agrees: it empties the document and answers true, and only then
    // may the wizard or the demo open.
    b.shell.onNew = [&] {
        b.doc.New();
        return true;
    };
    EXPECT_TRUE(b.view.Execute(ViewCommand::NeuralWizard));
    EXPECT_TRUE(b.root().Children().empty());
    EXPECT_EQ(b.shell.wizardShows, 1);
    EXPECT_TRUE(b.view.Execute(ViewCommand::RunDemo));
    EXPECT_EQ(b.shell.demoShows, 1);
    // Each of the four commands asked the shell once, the two refused ones included.
    EXPECT_EQ(b.shell.newRequests, 4);

    RecordingViewport viewport;
    RecordingInspector inspector;
    // A view built without a shell has nothing to show the wizard, so the command is disabled
    // rather than failing when run.
    KWview shellless(b.doc, viewport, inspector);
    EXPECT_FALSE(shellless.QueryCommand(ViewCommand::NeuralWizard).enabled);
}

TEST(Painting, DrawsInClientUnitsWithSelectionMarksAndTheBand) {
    Board b;
    auto* shown = Place<TestLink>(b.root(), 300, 400);  // client (200, 168)
    Place<TestLink>(b.root(), 2000, 400);               // right of the window
    b.view.Select(shown, false);

    RecordingDeviceContext dc;
    b.view.OnPaint(dc, {0, 0, 800, 600});
    ASSERT_FALSE(dc.calls.empty());
    EXPECT_EQ(dc.calls.front(), "fill (0,0,800,600) #ffffff");
    EXPECT_EQ(std::count(dc.calls.begin(), dc.calls.end(), "icon 32008 (200,168,232,200)"), 2)
        << "drawn, then drawn again as selected";
    EXPECT_TRUE(Has(dc.calls, "pen #800000 1 0"));
    EXPECT_TRUE(Has(dc.calls, "rect (200,168,232,200)"));
    // At x = 2000 the second icon lies at 1900 in client units, beyond the window's 800, and must
    // be left out of the drawing.
    EXPECT_FALSE(Has(dc.calls, "icon 32008 (1900,168,1932,200)"));

    b.Press({700, 700});
    b.Move({650, 620});
    dc.calls.clear();
    b.view.OnPaint(dc, {0, 0, 800, 600});
    EXPECT_TRUE(Has(dc.calls, "pen #000000 1 2"));
    // Dragged up and left from (700, 700) to (650, 620), the band has its corners the wrong way
    // round. Put in order and less the scroll of (100, 200), it runs from (550, 420) to (600,
    // 500).
    EXPECT_EQ(dc.calls.back(), "rect (550,420,600,500)") << "the band, normalised";
    b.Release({650, 620});

    b.doc.readyToDraw = false;
    dc.calls.clear();
    b.view.OnPaint(dc, {0, 0, 800, 600});
    // Not even the background is filled, so whatever the window showed before stays untouched.
    EXPECT_TRUE(dc.calls.empty()) << "nothing while the document is not ready";
}

TEST(Painting, ScrollExtentIsTheDocumentSizeInPixels) {
    Board b;
    EXPECT_EQ(b.viewport.extent, (Size{2000, 1000})) << "set on the first activation";
    b.viewport.pixelsPerInch = {96, 120};
    ASSERT_EQ(b.doc.OpenBytes(test::Fixture("size3000x500.bb")), std::nullopt);
    // The document counts in hundredths of an inch: 3000 at 96 pixels per inch gives 2880, and 500
    // at 120 gives 600. The two directions are scaled separately.
    EXPECT_EQ(b.viewport.extent, (Size{2880, 600}));
    b.view.SetScrollExtent({-5, 1000});
    // Each direction is limited alone: the width of -5 becomes 0, while the height of 1000 still
    // becomes 1200.
    EXPECT_EQ(b.viewport.extent, (Size{0, 1200})) << "a negative size scrolls nothing";
}

}  // namespace
}  // namespace velmora
