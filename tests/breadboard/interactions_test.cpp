/*
 * Starts each gesture on a fresh board, cancels it half-way in each of the listed ways, and checks
 * that nothing of it remains. One Picture is taken before the press, and later ones, after the
 * cancel and after the late release, must match it. The setups select what will be dragged before
 * that first Picture, so a cancel has to bring back the selection as well. A separate test covers
 * Escape when no gesture is running.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "breadboard/board.h"
#include "components/activation/synapses.h"
#include "platform/device_context.h"

namespace velmora {
namespace {

using test::Board;
using test::Centre;
using test::Place;
using test::TestAxon;
using test::TestSynapse;

// Everything a gesture may change: where each object stands and on what, what
// is selected, and what the view draws (the rubber band included).
struct Picture {
    // Objects are identified by address and kept in the order ForEach visits them, so a changed
    // drawing order or a replaced object also counts as a difference.
    std::vector<std::tuple<const NObject*, Rect, const NObject*>> objects;
    std::vector<NObject*> selection;
    std::vector<std::string> drawn;
    bool operator==(const Picture&) const = default;
};

Picture Take(Board& b) {
    Picture picture;
    b.root().ForEach([&picture](NObject& o) {
        // An object that is not a view has no rectangle; it gets an empty one, so that its
        // presence and its parent are still compared.
        const auto* v = DynamicCast<NView>(&o);
        picture.objects.emplace_back(&o, v ? v->rect : Rect{}, o.Parent());
    });
    picture.selection = b.view.Selection();
    RecordingDeviceContext dc;
    b.view.Draw(dc, {0, 0, 2000, 2000});
    picture.drawn = dc.calls;
    return picture;
}

// A gesture: the breadboard it begins on, with what it will drag already
// selected, and the point to press.
struct Gesture {
    const char* what;
    DragMode mode;
    std::function<Point(Board&)> setUp;
};

const Gesture kGestures[] = {
    {"a component alone", DragMode::SingleMove,
     [](Board& b) {
         auto* axon = Place<TestAxon>(b.root(), 100, 500);
         b.Click(Centre(*axon));
         return Centre(*axon);
     }},
    {"a group", DragMode::GroupMove,
     [](Board& b) {
         auto* a = Place<TestAxon>(b.root(), 100, 500);
         auto* c = Place<TestAxon>(b.root(), 300, 500);
         b.Click(Centre(*a));
         b.Click(Centre(*c), {.shift = true});
         return Centre(*c);
     }},
    {"a rubber band", DragMode::RubberBand,
     [](Board& b) {
         Place<TestAxon>(b.root(), 100, 500);
         Place<TestAxon>(b.root(), 300, 500);
         // Clear of both axons, whose icons end at x = 332 and y = 500, so the press hits empty
         // breadboard and starts a band.
         return Point{700, 700};
     }},
    {"a connector pulled off its component", DragMode::SingleMove,
     [](Board& b) {
         Place<TestSynapse>(b.root(), 100, 500);
         b.Click({132, 484});  // a click leaves it parked
         return Point{132, 484};
     }},
    {"a bend point", DragMode::SingleMove,
     [](Board& b) {
         Place<TestSynapse>(b.root(), 100, 500);
         b.Drag({132, 484}, {232, 584});                   // the output onto the breadboard
         b.Drag({232, 584}, {332, 584}, {.shift = true});  // leaving a bend point behind
         b.Click({232, 584});
         // Proves that the click picked the bend point; otherwise the case would drag something
         // else under the same mode and still pass.
         EXPECT_NE(DynamicCast<NCable>(b.view.Selection().front()), nullptr);
         return Point{232, 584};
     }},
};

struct Cancel {
    const char* how;
    std::function<void(Board&)> cancel;
};

const Cancel kCancels[] = {
    {"lost mouse", [](Board& b) { b.view.OnCaptureLost(); }},
    {"Escape", [](Board& b) { EXPECT_TRUE(b.view.OnKeyDown(Key::Escape, {})); }},
    {"Shift+Escape", [](Board& b) { EXPECT_TRUE(b.view.OnKeyDown(Key::Escape, {.shift = true})); }},
};

// Cancelled half-way, a gesture leaves the breadboard as it found it.
TEST(Interactions, CancelPutsBackWhatTheGestureChanged) {
    for (const Gesture& g : kGestures)
        for (const Cancel& c : kCancels) {
            const std::string name = std::string(g.what) + ", " + c.how;
            Board b;
            const Point press = g.setUp(b);
            const Picture before = Take(b);
            b.Press(press);
            // Several setups expect SingleMove, so the mode tells only the kind of drag; what is
            // dragged depends on the selection each setup left.
            ASSERT_EQ(b.view.Mode(), g.mode) << name;
            b.Move({450, 650});
            b.Move({470, 640});
            // Without a visible change here, the comparisons after the cancel would pass even if
            // cancelling did nothing.
            ASSERT_FALSE(Take(b) == before) << name << ": the gesture changed nothing to put back";

            c.cancel(b);
            EXPECT_EQ(b.view.Mode(), DragMode::None) << name;
            const Picture after = Take(b);
            EXPECT_TRUE(after.objects == before.objects) << name << ": where everything stands";
            EXPECT_EQ(after.selection, before.selection) << name;
            EXPECT_EQ(after.drawn, before.drawn) << name;
            EXPECT_FALSE(b.viewport.captured) << name;
            EXPECT_EQ(b.viewport.cursor, CursorShape::Arrow) << name;

            // After Escape the user still holds the button down, so a move and a release follow.
            // They must neither resume the drag nor drop anything at (600, 600).
            b.Move({600, 600});
            b.Release({600, 600});
            EXPECT_TRUE(Take(b) == before) << name << ": the release belongs to no gesture";
        }
}

// With nothing in progress, Escape is only the selection cursor.
TEST(Interactions, EscapeWithoutAGestureOnlyDisarmsThePalette) {
    Board b;
    ClassPaletteItem axons("TestAxon");
    b.view.SetArmedPaletteItem(&axons);
    // Shift+Escape cancels a running gesture but is not the selection cursor's key: with nothing
    // in progress it goes unhandled and the palette item stays armed.
    EXPECT_FALSE(b.view.OnKeyDown(Key::Escape, {.shift = true}));
    EXPECT_EQ(b.view.ArmedPaletteItem(), &axons);
    EXPECT_TRUE(b.view.OnKeyDown(Key::Escape, {}));
    EXPECT_EQ(b.view.ArmedPaletteItem(), nullptr);
}

}  // namespace
}  // namespace velmora
