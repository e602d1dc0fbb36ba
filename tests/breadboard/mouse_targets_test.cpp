#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <tuple>

#include "breadboard/board.h"
#include "framework/connector.h"
#include "platform/device_context.h"

namespace velmora {
namespace {

using test::Board;
using test::Cable;
using test::Centre;
using test::Place;
using test::TestAxon;
using test::TestSynapse;

// Connectors at their desktop size (16 x 16 on a 32 x 32 icon), where the two
// discs cover most of a component's icon.
struct DesktopBoard : Board {
    DesktopBoard() { SetIconMetrics(nullptr); }
};

Point At(const NView& v, std::int32_t dx, std::int32_t dy) {
    const Rect icon = v.IconRect();
    return {icon.left + dx, icon.top + dy};
}

NMaleConnector* Output(NLatticeEngine& e, std::size_t i = 0) {
    return DynamicCast<NMaleConnector>(e.outputConnectors.at(i));
}

// Presses anywhere on a fresh axon: the body and the input disc move the
// axon; the output disc gives a cable only when it is really pulled away.
TEST(MouseTargets, PressesOnAFreshAxon) {
    enum Selected { kAxon, kInput, kOutput };
    struct Case {
        const char* what;
        Point at;  // from the icon's top-left corner
        Modifiers keys;
        bool drag;
        bool axonMoves;
        std::size_t outputs;
        bool cablePulled;
        Selected selected;
    };
    const Case cases[] = {
        {"body, dragged", {16, 16}, {}, true, true, 1, false, kAxon},
        {"input disc, dragged", {6, 16}, {}, true, true, 1, false, kAxon},
        {"input disc, clicked", {6, 16}, {}, false, false, 1, false, kAxon},
        {"input disc with Ctrl, dragged", {6, 16}, {.ctrl = true}, true, false, 1, false, kInput},
        {"output disc inside the icon, clicked", {28, 16}, {}, false, false, 1, false, kAxon},
        {"output disc outside the icon, clicked", {36, 16}, {}, false, false, 1, false, kAxon},
        {"output disc, pulled away", {28, 16}, {}, true, false, 2, true, kOutput},
    };
    for (const Case& c : cases) {
        DesktopBoard b;
        auto* axon = Place<TestAxon>(b.root(), 100, 500);
        NMaleConnector* male = Output(*axon);
        const Rect axonBefore = axon->rect, maleBefore = male->rect;
        const Point press = At(*axon, c.at.x, c.at.y);
        if (c.drag)
            b.Drag(press, {press.x + 200, press.y + 100}, c.keys);
        else
            b.Click(press, c.keys);

        EXPECT_EQ(axon->rect != axonBefore, c.axonMoves) << c.what;
        EXPECT_EQ(axon->outputConnectors.size(), c.outputs) << c.what;
        EXPECT_EQ(male->Parent() == &b.root(), c.cablePulled) << c.what;
        if (!c.cablePulled) {
            EXPECT_EQ(male->Parent(), axon) << c.what;
            EXPECT_EQ(male->rect.Offset(axonBefore.left - axon->rect.left,
                                        axonBefore.top - axon->rect.top),
                      maleBefore)
                << c.what << ": still parked where it was";
        }
        NObject* const selectable[] = {axon, axon->inputConnectors.front(), male};
        ASSERT_FALSE(b.view.Selection().empty()) << c.what;
        EXPECT_EQ(b.view.Selection().front(), selectable[c.selected]) << c.what;
    }
}

// Clicks, a pull that ends on its own component, and a cancelled pull leave
// the component with one output, parked where it was.
TEST(MouseTargets, NoSpareOutputsFromPullsThatComeToNothing) {
    struct Case {
        const char* what;
        std::function<void(Board&, Point)> gesture;
    };
    const Case cases[] = {
        {"three clicks",
         [](Board& b, Point p) {
             for (int i = 0; i < 3; ++i) b.Click(p);
         }},
        {"dragged back onto its component",
         [](Board& b, Point p) {
             b.Press(p);
             b.Move({p.x + 40, p.y + 40});
             b.Move({p.x - 16, p.y});
             b.Release({p.x - 16, p.y});
         }},
        {"pulled and cancelled",
         [](Board& b, Point p) {
             b.Press(p);
             b.Move({p.x + 200, p.y});
             b.view.OnKeyDown(Key::Escape, {});
         }},
    };
    for (const Case& c : cases) {
        DesktopBoard b;
        auto* axon = Place<TestAxon>(b.root(), 100, 500);
        NMaleConnector* male = Output(*axon);
        const Rect before = male->rect;
        const std::size_t children = axon->Children().size();
        c.gesture(b, Centre(*male));
        EXPECT_EQ(axon->outputConnectors.size(), 1u) << c.what;
        EXPECT_EQ(axon->Children().size(), children) << c.what;
        EXPECT_EQ(male->Parent(), axon) << c.what;
        EXPECT_EQ(male->rect, before) << c.what;
        EXPECT_EQ(b.view.Mode(), DragMode::None) << c.what;
    }
}

// A command in the middle of a pull ends the pull first, with everything put
// back: Delete then takes the component whole, the pulled output with it.
TEST(MouseTargets, ACommandInTheMiddleOfAPullEndsItFirst) {
    DesktopBoard b;
    auto* axon = Place<TestAxon>(b.root(), 100, 500);
    auto* other = Place<TestAxon>(b.root(), 400, 500);
    NMaleConnector* male = Output(*axon);
    b.Press(Centre(*male));
    b.Move({300, 300});
    ASSERT_EQ(male->Parent(), axon) << "dragged off, it stays its component's until dropped";
    ASSERT_EQ(axon->outputConnectors.size(), 2u);
    EXPECT_TRUE(b.view.OnKeyDown(Key::Delete, {}));
    EXPECT_EQ(b.view.Mode(), DragMode::None);
    EXPECT_EQ(b.root().Children().size(), 1u);
    EXPECT_EQ(b.root().Children().Front(), other);
    b.Move({320, 320});
    b.Release({320, 320});
    EXPECT_EQ(b.root().Children().size(), 1u);
}

// A plug sits on the left half of the synapse it feeds: only its middle or
// Ctrl unplugs it; anywhere else that half drags the synapse, still cabled.
TEST(MouseTargets, UnpluggingNeedsTheConnectorOrCtrl) {
    struct Case {
        const char* what;
        Point at;  // from the plug's top-left corner
        Modifiers keys;
        bool drag;
        bool unplugged;
    };
    const Case cases[] = {
        {"edge of the plug, dragged", {1, 8}, {}, true, false},
        {"lower edge of the plug, dragged", {8, 15}, {}, true, false},
        {"middle of the plug, clicked", {8, 8}, {}, false, false},
        {"middle of the plug, dragged", {8, 8}, {}, true, true},
        {"edge of the plug with Ctrl, dragged", {1, 8}, {.ctrl = true}, true, true},
    };
    for (const Case& c : cases) {
        DesktopBoard b;
        auto* axon = Place<TestAxon>(b.root(), 100, 500);
        auto* synapse = Place<TestSynapse>(b.root(), 300, 500);
        ASSERT_TRUE(Cable(*axon, *synapse));
        NMaleConnector* plug = Output(*axon);
        const Rect synapseBefore = synapse->rect;
        const Point press = {plug->rect.left + c.at.x, plug->rect.top + c.at.y};
        if (c.drag)
            b.Drag(press, {press.x + 100, press.y + 150}, c.keys);
        else
            b.Click(press, c.keys);

        EXPECT_EQ(plug->mate == nullptr, c.unplugged) << c.what;
        EXPECT_EQ(plug->Parent() == &b.root(), c.unplugged) << c.what;
        const bool synapseMoves = c.drag && !c.unplugged;
        EXPECT_EQ(synapse->rect != synapseBefore, synapseMoves) << c.what;
        if (synapseMoves) {
            EXPECT_EQ(b.view.Selection().front(), synapse) << c.what;
        }
    }
}

// Whatever the pointer does, a drop lands on the breadboard.
TEST(MouseTargets, DropsStayOnTheBreadboard) {
    struct Case {
        const char* what;
        Point to;           // where the pointer is released
        Rect expectedIcon;  // the icon of the axon dropped there
    };
    // The board is 2000 x 1000; the axon's rectangle reaches 8 past its icon
    // on the right, for its output connector.
    const Case cases[] = {
        {"past the top-left corner", {-300, -500}, {0, 0, 32, 32}},
        {"past the left edge", {-50, 600}, {0, 584, 32, 616}},
        {"past the bottom-right corner", {2600, 1400}, {1964, 968, 1996, 1000}},
        {"inside", {700, 600}, {684, 584, 716, 616}},
    };
    for (const Case& c : cases) {
        Board b;
        auto* axon = Place<TestAxon>(b.root(), 100, 500);
        b.Drag(Centre(*axon), c.to);
        EXPECT_EQ(axon->IconRect(), c.expectedIcon) << c.what;
    }

    // A group keeps its shape at the edge.
    Board b;
    auto* a = Place<TestAxon>(b.root(), 100, 500);
    auto* d = Place<TestAxon>(b.root(), 300, 500);
    b.Click(Centre(*a));
    b.Click(Centre(*d), {.shift = true});
    b.Drag(Centre(*d), {-400, 300});
    EXPECT_EQ(a->IconRect(), (Rect{0, 284, 32, 316}));
    EXPECT_EQ(d->IconRect(), (Rect{200, 284, 232, 316}));

    // Placed next to an edge, a component is pushed onto the breadboard.
    ClassPaletteItem axons("TestAxon");
    b.view.SetArmedPaletteItem(&axons);
    b.Click({5, 5});
    EXPECT_EQ(DynamicCast<NView>(b.root().Children().Back())->IconRect(), (Rect{0, 0, 32, 32}));
}

// A drag whose pointer leaves the view scrolls it toward the pointer, by how
// far it is out, up to a step per move, and no further than the breadboard.
TEST(MouseTargets, DraggingOutOfTheViewScrollsIt) {
    Board b;  // scrolled to (100, 200), 800 x 600 of a 2000 x 1000 board
    b.viewport.extent = {2000, 1000};
    auto* axon = Place<TestAxon>(b.root(), 400, 500);
    b.Press(Centre(*axon));
    b.view.OnMouseMove({-10, 300}, {});
    EXPECT_EQ(b.viewport.scroll, (Point{90, 200}));
    b.view.OnMouseMove({850, 630}, {});
    EXPECT_EQ(b.viewport.scroll, (Point{90 + KWview::kAutoScrollStep, 200 + 31}));
    for (int i = 0; i < 100; ++i) b.view.OnMouseMove({900, 700}, {});
    EXPECT_EQ(b.viewport.scroll, (Point{1200, 400})) << "stops at the breadboard's end";
    b.view.OnLeftButtonUp({900, 700}, {});
    EXPECT_EQ(b.viewport.scroll, (Point{1200, 400}));
    EXPECT_EQ(Centre(*axon), (Point{1964 + 16, 968 + 16})) << "dropped at the far corner";

    // Hovering outside without a drag scrolls nothing.
    b.view.OnMouseMove({-100, -100}, {});
    EXPECT_EQ(b.viewport.scroll, (Point{1200, 400}));
}

// A line from one point to another, drawn with a pen.
using Segment = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::string>;

Segment Seg(Point a, Point b, std::string pen) {
    return {a.x, a.y, b.x, b.y, std::move(pen)};
}

// What a device context draws lines with: the pen in effect at each segment.
class PenRecorder final : public DeviceContext {
public:
    void SetPen(Colour c, int width, PenStyle style) override {
        pen_ = std::to_string(c.red) + "," + std::to_string(c.green) + "," +
               std::to_string(c.blue) + " w" + std::to_string(width) +
               (style == PenStyle::Dash ? " dashed" : style == PenStyle::Solid ? " solid" : " other");
    }
    void SetBrush(Colour) override {}
    void SetNoBrush() override {}
    void SetTextColour(Colour) override {}
    void Line(Point a, Point b) override { segments.insert(Seg(a, b, pen_)); }
    void Polyline(std::span<const Point> pts) override {
        for (std::size_t i = 1; i < pts.size(); ++i) segments.insert(Seg(pts[i - 1], pts[i], pen_));
    }
    void Polygon(std::span<const Point>) override {}
    void Rectangle(const Rect&) override {}
    void Ellipse(const Rect&) override {}
    void FillRect(const Rect&, Colour) override {}
    void Text(Point, std::string_view) override {}
    void DrawIcon(std::uint16_t, const Rect&) override {}

    std::set<Segment> segments;

private:
    std::string pen_;
};

constexpr char kCablePen[] = "0,0,0 w1 solid";
constexpr char kRefusedPen[] = "192,0,0 w1 dashed";

std::set<Segment> Lines(Board& b) {
    PenRecorder dc;
    b.view.Draw(dc, {0, 0, 2000, 1000});
    return dc.segments;
}

// A cable through bend points is one line of one pen, from the sender's
// output through each bend point's mark to the receiver's input.
TEST(CableDrawing, BendPointsMakeOneContinuousLine) {
    Board b;
    auto* sender = Place<TestAxon>(b.root(), 100, 500);
    auto* receiver = Place<TestAxon>(b.root(), 400, 500);
    NMaleConnector* male = Output(*sender);
    b.Drag(Centre(*male), {200, 400});
    b.Drag({200, 400}, {300, 400}, {.shift = true});  // a bend point at (200, 400)
    b.Drag({300, 400}, {300, 600}, {.shift = true});  // and one at (300, 400)
    b.Drag({300, 600}, Centre(*receiver->inputConnectors.back()));
    ASSERT_EQ(male->mate, receiver->inputConnectors.front());
    ASSERT_EQ(male->BendPoints().size(), 2u);
    b.view.ClearSelection();

    // The free outputs parked on each component have their short line too.
    const std::set<Segment> expected = {
        Seg(sender->GetOutputPoint(0), {200, 400}, kCablePen),
        Seg({200, 400}, {300, 400}, kCablePen),
        Seg({300, 400}, receiver->GetInputPoint(0), kCablePen),
        Seg(sender->GetOutputPoint(0), Output(*sender, 1)->GetInputPoint(0), kCablePen),
        Seg(receiver->GetOutputPoint(0), Output(*receiver)->GetInputPoint(0), kCablePen),
    };
    EXPECT_EQ(Lines(b), expected);
}

// A plug its socket refused is drawn dashed in red all along its cable, and
// the pointer resting on it tells why; a connected cable is a plain line.
TEST(CableDrawing, ARefusedPlugLooksUnconnectedAndSaysWhy) {
    Board b;
    auto* a = Place<TestAxon>(b.root(), 100, 500);
    auto* c = Place<TestAxon>(b.root(), 400, 500);
    ASSERT_TRUE(Cable(*a, *c));
    ASSERT_FALSE(Cable(*c, *a)) << "a loop";
    NMaleConnector* refused = Output(*c);
    ASSERT_TRUE(refused->PluggedUnmated());
    ASSERT_EQ(refused->Refusal().reason(), RefusalReason::Loop);

    const std::set<Segment> expected = {
        Seg(a->GetOutputPoint(0), c->GetInputPoint(0), kCablePen),
        Seg(c->GetOutputPoint(0), refused->GetInputPoint(0), kRefusedPen),
    };
    EXPECT_EQ(Lines(b), expected);

    b.Move(Centre(*refused));
    ASSERT_FALSE(b.viewport.prompts.empty());
    EXPECT_EQ(b.viewport.prompts.back(),
              "Not connected: TestAxon 1 has detected an infinite loop in the data flow.");
    EXPECT_EQ(b.viewport.cursor, CursorShape::Refuse);
    b.Move({700, 700});
    EXPECT_EQ(b.viewport.prompts.back(), "") << "leaving it gives the status bar back";
    EXPECT_EQ(b.viewport.cursor, CursorShape::Arrow);
    const std::size_t shown = b.viewport.prompts.size();
    b.Move({710, 700});
    EXPECT_EQ(b.viewport.prompts.size(), shown) << "the bar is left alone after that";

    // Unplugged and plugged into a free socket, it connects and looks it.
    auto* d = Place<TestAxon>(b.root(), 700, 300);
    b.Drag(Centre(*refused), Centre(*d->inputConnectors.back()), {.ctrl = true});
    EXPECT_EQ(refused->mate, d->inputConnectors.front());
    for (const Segment& line : Lines(b)) EXPECT_EQ(std::get<4>(line), kCablePen);
}

}  // namespace
}  // namespace velmora
