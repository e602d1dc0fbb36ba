// The silhouettes every family shares, the badges, and the drawing steps the
// faces are made of.
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <vector>

#include "shell/icon_art.h"

namespace velmora::icon_art {

// A width of 0 selects Qt::NoPen, because Qt draws a pen of width 0 as a hairline instead of
// leaving it out; the edge colour then has no effect. The pen and brush stay set on the painter
// afterwards, which is harmless as long as each step sets both before it draws, as Stroke does
// too.
void Artist::Fill(const QPainterPath& path, const QColor& fill, const QColor& edge, double width) {
    p_.setPen(width > 0 ? QPen(edge, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
                        : QPen(Qt::NoPen));
    p_.setBrush(fill);
    p_.drawPath(path);
}

// Coordinates count in the square that DesignUnits gives for the shape, so the painter must
// already be scaled to it. The body goes down first and the face over it; the returned box is
// meant for DrawGlyph.
QRectF Artist::DrawShape(Shape s) {
    QPainterPath path;
    switch (s) {
        case Shape::Layer:
            path.addRoundedRect(2.5, 2.5, 27, 27, 6, 6);
            Fill(path, Body(), Edge(), 1.0);
            return FaceBox({7.5, 7.5, 17, 17}, 2.5);
        case Shape::Bridge:
            path.moveTo(1.5, 16);
            path.lineTo(8, 3.5);
            path.lineTo(24, 3.5);
            path.lineTo(30.5, 16);
            path.lineTo(24, 28.5);
            path.lineTo(8, 28.5);
            path.closeSubpath();
            Fill(path, Body(), Edge(), 1.0);
            // The same face as Layer, so a glyph has the same size and place on both: 17 units
            // less 1.5 on each side leaves 14, from 9 to 23.
            return FaceBox({7.5, 7.5, 17, 17}, 2.5);
        case Shape::Panel: {
            path.addRoundedRect(2.5, 3.5, 27, 23, 3, 3);
            Fill(path, Body(), Edge(), 1.0);
            QPainterPath feet;
            feet.addRect(5, 26.5, 5, 3);
            feet.addRect(22, 26.5, 5, 3);
            Fill(feet, Edge(), Edge(), 0);
            return FaceBox({7.5, 7, 17, 15}, 1.5);
        }
        case Shape::Disc:
            path.addEllipse(2.5, 2.5, 27, 27);
            Fill(path, Body(), Edge(), 1.0);
            return FaceEllipse({6.5, 6.5, 19, 19});
        case Shape::Diamond:
            path.moveTo(16, 1.5);
            path.lineTo(30.5, 16);
            path.lineTo(16, 30.5);
            path.lineTo(1.5, 16);
            path.closeSubpath();
            Fill(path, Body(), Edge(), 1.0);
            // The face has to fit between the slanted sides. Its corners lie 6.5 + 6.5 = 13 from
            // the centre, counted along both axes, and the diamond reaches 14.5.
            return FaceBox({9.5, 9.5, 13, 13}, 1.5);
        case Shape::Screen: {
            path.addRoundedRect(2.5, 3.5, 27, 21, 2.5, 2.5);
            Fill(path, Body(), Edge(), 1.0);
            QPainterPath stand;
            stand.addRect(13.5, 24.5, 5, 3);
            stand.addRoundedRect(8.5, 27.5, 15, 2.5, 1, 1);
            Fill(stand, Edge(), Edge(), 0);
            // This glyph box is not square: 18 by 12 after the inset. Glyphs are stretched
            // sideways here, and a Dot comes out as an ellipse.
            return FaceBox({5.5, 6.5, 21, 15}, 1);
        }
        case Shape::Chart: {
            path.addRoundedRect(3.5, 5.5, 25, 24, 2, 2);
            Fill(path, Body(), Edge(), 1.0);
            // The rings straddle the top edge of the body at 5.5, reaching from 2.5 to 8.5, so
            // they must be drawn after it. The face starts below them at 10.5.
            for (double x : {9.0, 20.0}) {
                QPainterPath ring;
                ring.addRoundedRect(x, 2.5, 3, 6, 1.5, 1.5);
                Fill(ring, Face(), Edge(), 1.0);
            }
            return FaceBox({7.5, 10.5, 17, 15}, 1.5);
        }
        case Shape::Mast: {
            path.addRoundedRect(2.5, 2.5, 27, 27, 4, 4);
            Fill(path, Body(), Edge(), 1.0);
            // The box FaceBox returns is dropped, because the face is shared: the antenna takes
            // the left part up to x = 15.5 and the glyph gets the narrower box that starts there.
            FaceBox({5.5, 5.5, 21, 21}, 2);
            DrawAntenna({6.5, 6.5, 9, 19});
            return {15.5, 12, 10, 12};
        }
        case Shape::Socket:
            path.addEllipse(1.5, 1.5, 13, 13);
            Fill(path, Body(), Edge(), 1.0);
            // Emptied before reuse. With the outer circle still in the path, the default odd-even
            // rule would paint the ring between the two circles and leave the hole in the body
            // colour.
            path = {};
            path.addEllipse(5, 5, 6, 6);
            Fill(path, Face(), Face(), 0);
            return {};
        case Shape::Plug: {
            path.addEllipse(2, 2, 12, 12);
            Fill(path, Body(), Edge(), 1.0);
            QPainterPath pin;
            pin.addEllipse(6, 6, 4, 4);
            Fill(pin, Face(), Edge(), 0.8);
            return {};
        }
        case Shape::Bend:
            path.moveTo(4, 0.5);
            path.lineTo(7.5, 4);
            path.lineTo(4, 7.5);
            path.lineTo(0.5, 4);
            path.closeSubpath();
            // Fixed colours: the ink given to the Artist has no influence on a bend point.
            Fill(path, QColor(64, 64, 64), QColor(250, 250, 250), 0.6);
            return {};
        case Shape::Arrow:
            path.moveTo(2.5, 12);
            path.lineTo(17, 12);
            path.lineTo(17, 5);
            path.lineTo(30, 16);
            path.lineTo(17, 27);
            path.lineTo(17, 20);
            path.lineTo(2.5, 20);
            path.closeSubpath();
            Fill(path, Body(), Edge(), 1.2);
            return {};
    }
    // Each enumerator returns above, so only a value outside the enumeration gets here. With no
    // default label, compilers can warn when a new shape is not handled.
    return {};
}

// Call after DrawShape, or the body covers the badges. The bits are tested one by one and can
// combine, but kOff and kDelayed use the same disc at (26, 6), so with both set the clock hides
// the bar. Positions assume the 32-unit square.
void Artist::DrawBadges(std::uint8_t badges) {
    if (badges & kBackward) {
        // Errors flow backwards: an arrow along the top edge, pointing left.
        QPainterPath arrow;
        arrow.moveTo(22, 5);
        arrow.lineTo(12, 5);
        // The shaft runs on to x = 12, one unit inside the head, whose base is at 13, so no gap
        // shows between them.
        Stroke(arrow, Face(), 1.6);
        QPainterPath head;
        head.moveTo(9, 5);
        head.lineTo(13, 2.6);
        head.lineTo(13, 7.4);
        head.closeSubpath();
        Fill(head, Face(), Face(), 0);
    }
    if (badges & kOff) {
        QPainterPath disc;
        disc.addEllipse(QPointF(26, 6), 4.8, 4.8);
        Fill(disc, QColor(208, 32, 32), QColor(255, 255, 255), 1.0);
        QPainterPath bar;
        bar.moveTo(23.6, 6);
        bar.lineTo(28.4, 6);
        Stroke(bar, QColor(255, 255, 255), 1.6);
    }
    if (badges & kDelayed) {
        // A clock: the synapse reads an earlier sample.
        QPainterPath disc;
        disc.addEllipse(QPointF(26, 6), 4.8, 4.8);
        Fill(disc, QColor(255, 255, 255), QColor(40, 40, 40), 1.0);
        QPainterPath hands;
        hands.moveTo(26, 3);
        hands.lineTo(26, 6);
        hands.lineTo(28.2, 7.2);
        Stroke(hands, QColor(40, 40, 40), 1.0);
    }
}

// Maps the glyph to the family function that draws it; criteria go with the axons and unsupervised
// rules with the synapses. A new enumerator must be added to a group here, or it draws nothing.
// Glyph::None never uses the box, so the empty one from DrawShape is fine with it.
void Artist::DrawGlyph(Glyph g, const QRectF& box) {
    // Must be set before the dispatch: P, and through it the steps below, place everything by
    // box_.
    box_ = box;
    const QColor ink = Line();
    switch (g) {
        case Glyph::None:
            break;
        case Glyph::Identity:
        case Glyph::Bias:
        case Glyph::Linear:
        case Glyph::Sigmoid:
        case Glyph::Tanh:
        case Glyph::LinearSigmoid:
        case Glyph::LinearTanh:
        case Glyph::SoftMax:
        case Glyph::Winner:
        case Glyph::Threshold:
        case Glyph::Gaussian:
        case Glyph::Taps:
        case Glyph::Gamma:
        case Glyph::Laguerre:
        case Glyph::Context:
        case Glyph::SigmoidContext:
        case Glyph::TanhContext:
        case Glyph::Integrator:
        case Glyph::SigmoidIntegrator:
        case Glyph::TanhIntegrator:
        case Glyph::Target:
        case Glyph::L1:
        case Glyph::L2:
        case Glyph::Lp:
        case Glyph::LInfinity:
            DrawAxonGlyph(g, ink);
            break;
        case Glyph::OneToOne:
        case Glyph::Full:
        case Glyph::Sparse:
        case Glyph::FastFull:
        case Glyph::Oja:
        case Glyph::Sanger:
        case Glyph::Competitive:
        case Glyph::Conscience:
        case Glyph::LineMap:
        case Glyph::SquareMap:
        case Glyph::DiamondMap:
            DrawSynapseGlyph(g, ink);
            break;
        case Glyph::Play:
        case Glyph::PlayWave:
        case Glyph::Rewind:
        case Glyph::RewindWave:
        case Glyph::TestSet:
        case Glyph::Noise:
        case Glyph::Sine:
        case Glyph::File:
        case Glyph::Stairs:
        case Glyph::Momentum:
        case Glyph::Parabola:
        case Glyph::DeltaBarDelta:
        case Glyph::Numbers:
        case Glyph::Cylinder:
        case Glyph::Bars:
        case Glyph::Scope:
        case Glyph::Scatter:
        case Glyph::Spiral:
        case Glyph::Spectrum:
        case Glyph::Picture:
        case Glyph::EditGrid:
        case Glyph::Hinton:
        case Glyph::Value:
        case Glyph::Text:
        case Glyph::LinearRamp:
        case Glyph::ExpRamp:
        case Glyph::LogRamp:
        case Glyph::Antenna:
        case Glyph::Level:
        case Glyph::Delta:
        case Glyph::Storage:
        case Glyph::Dots:
            DrawFamilyGlyph(g, ink);
            break;
    }
}

QRectF Artist::FaceBox(const QRectF& r, double radius) {
    QPainterPath face;
    face.addRoundedRect(r, radius, radius);
    Fill(face, Face(), Edge(), 0.8);
    return r.adjusted(1.5, 1.5, -1.5, -1.5);
}

// The inset is twice that of FaceBox because the corners of a square come close to a round rim.
// For the Disc, 19 wide, the box is 13 wide: its corners are about 9.2 from the centre, within the
// radius of 9.5.
QRectF Artist::FaceEllipse(const QRectF& r) {
    QPainterPath face;
    face.addEllipse(r);
    Fill(face, Face(), Edge(), 0.8);
    return r.adjusted(3, 3, -3, -3);
}

// (0, 0) is the top left and y grows downwards. In a 14-unit box at (9, 9), P(0.5, 0.96) is (16,
// 22.44). Nothing is clipped, so values outside 0 to 1 land outside the box.
QPointF Artist::P(double x, double y) const {
    return {box_.left() + x * box_.width(), box_.top() + y * box_.height()};
}

// Takes unit-box points and maps them itself; passing points that went through P would map them
// twice.
QPainterPath Artist::Poly(std::initializer_list<QPointF> points) const {
    QPainterPath path;
    bool first = true;
    for (const QPointF& q : points) {
        if (first)
            path.moveTo(P(q.x(), q.y()));
        else
            path.lineTo(P(q.x(), q.y()));
        first = false;
    }
    return path;
}

QPainterPath Artist::PolyClosed(std::initializer_list<QPointF> points) const {
    QPainterPath path = Poly(points);
    path.closeSubpath();
    return path;
}

// The width is in design units and does not follow the box, so lines keep their weight on faces of
// different size.
void Artist::Stroke(const QPainterPath& path, const QColor& colour, double width,
                    Qt::PenStyle style) {
    QPen pen(colour, width, style, Qt::RoundCap, Qt::RoundJoin);
    // Round caps would lengthen each dash at both ends and narrow the gaps.
    if (style != Qt::SolidLine) pen.setCapStyle(Qt::FlatCap);
    p_.setPen(pen);
    // drawPath also fills open paths, as if closed, so a brush left by Fill would colour the area
    // under a curve.
    p_.setBrush(Qt::NoBrush);
    p_.drawPath(path);
}

// Radii count in box widths.
void Artist::Dot(QPointF c, double r, const QColor& colour) {
    // The radius scales with each side of the box: 0.1 in an 18 by 12 box gives 1.8 across and 1.2
    // down.
    QPainterPath path;
    path.addEllipse(P(c.x(), c.y()), r * box_.width(), r * box_.height());
    Fill(path, colour, colour, 0);
}

void Artist::Ring(QPointF c, double r, const QColor& colour) {
    QPainterPath path;
    path.addEllipse(P(c.x(), c.y()), r * box_.width(), r * box_.height());
    Stroke(path, colour, 1.1);
}

void Artist::Box(const QRectF& unit, const QColor& colour) {
    QPainterPath path;
    path.addRect(QRectF(P(unit.left(), unit.top()), P(unit.right(), unit.bottom())));
    Stroke(path, colour, 1.0);
}

// Light axes: crossing in the middle for functions symmetric about zero,
// standing on the bottom edge for those that stay positive.
void Artist::Axes(bool centred) {
    QColor light = Line();
    light.setAlpha(150);
    // 0.96 is also the line that Bars stand on; a change to one should be made to the other.
    Stroke(Poly({{0.0, centred ? 0.5 : 0.96}, {1.0, centred ? 0.5 : 0.96}}), light, 0.9);
    Stroke(Poly({{0.5, 0.0}, {0.5, 1.0}}), light, 0.9);
}

// One cubic curve. Its control points lie at the heights of the ends, which makes the ends flat,
// and their x values cross over (0.55 before 0.45), which makes the middle steep. Halfway it
// passes x = 0.5 midway between low and high. Both are unit-box y values, so the lower end has the
// larger number.
QPainterPath Artist::SCurve(double low, double high) const {
    QPainterPath s;
    s.moveTo(P(0.03, low));
    s.cubicTo(P(0.55, low), P(0.45, high), P(0.97, high));
    return s;
}

// The sine is subtracted because y grows downwards, so a positive amplitude starts upwards. From 0
// to 1 with mid 0.5, amplitude 0.4 and one period, step 10 gives (0.25, 0.1). The 40 steps are
// shared by all periods: four periods leave ten segments for each.
QPainterPath Artist::Wave(double x0, double x1, double mid, double amplitude,
                          double periods) const {
    QPainterPath w;
    constexpr int kSteps = 40;
    for (int i = 0; i <= kSteps; ++i) {
        const double t = static_cast<double>(i) / kSteps;
        const QPointF q =
            P(x0 + t * (x1 - x0), mid - amplitude * std::sin(t * periods * 2 * 3.14159265));
        if (i == 0)
            w.moveTo(q);
        else
            w.lineTo(q);
    }
    return w;
}

// The bars share the width from 0.05 to 0.95 in equal slots, and each fills the middle 70 percent
// of its slot. Three heights give slots of 0.3, the first bar running from 0.095 to 0.305. Heights
// above 0.96 would leave the box; an empty list draws nothing.
void Artist::Bars(std::initializer_list<double> heights, const QColor& colour) {
    const double n = static_cast<double>(heights.size());
    const double width = 0.9 / n;
    double x = 0.05;
    for (double h : heights) {
        QPainterPath bar;
        bar.addRect(QRectF(P(x + width * 0.15, 0.96 - h), P(x + width * 0.85, 0.96)));
        Fill(bar, colour, colour, 0);
        x += width;
    }
}

// Draws cells + 1 lines each way, borders included. cells is a divisor and must be at least 1. A
// grid of 3 is drawn much stronger than the others.
void Artist::Grid(const QColor& colour, int cells) {
    QColor faint = colour;
    faint.setAlpha(cells == 3 ? 200 : 80);
    QPainterPath grid;
    for (int i = 0; i <= cells; ++i) {
        const double f = static_cast<double>(i) / cells;
        grid.moveTo(P(f, 0));
        grid.lineTo(P(f, 1));
        grid.moveTo(P(0, f));
        grid.lineTo(P(1, f));
    }
    Stroke(grid, faint, 0.6);
}

// The colour argument is ignored. The tip is drawn second, over the round end of the shaft.
void Artist::Pencil(const QColor&) {
    QPainterPath pencil;
    pencil.moveTo(P(0.96, 0.3));
    pencil.lineTo(P(0.56, 0.86));
    Stroke(pencil, QColor(240, 200, 60), 2.6);
    Stroke(Poly({{0.56, 0.86}, {0.5, 0.98}}), QColor(250, 250, 250), 1.2);
}

// Each lid is 28 percent of the height, and the sides start and stop half a lid from the ends,
// where the ellipses are widest. Arcs start at 180 degrees and sweep 180 anticlockwise, which in
// Qt runs from the left end through the bottom to the right.
void Artist::Cylinder(const QRectF& unit, const QColor& colour) {
    const QPointF tl = P(unit.left(), unit.top());
    const QPointF br = P(unit.right(), unit.bottom());
    const double w = br.x() - tl.x();
    const double lid = (br.y() - tl.y()) * 0.28;
    QPainterPath body;
    body.moveTo(tl.x(), tl.y() + lid / 2);
    body.lineTo(tl.x(), br.y() - lid / 2);
    body.arcTo(QRectF(tl.x(), br.y() - lid, w, lid), 180, 180);
    body.lineTo(br.x(), tl.y() + lid / 2);
    Stroke(body, colour, 1.2);
    QPainterPath top;
    top.addEllipse(QRectF(tl.x(), tl.y(), w, lid));
    Stroke(top, colour, 1.2);
    QPainterPath band;
    band.moveTo(tl.x(), (tl.y() + br.y()) / 2);
    // The rectangle is raised by half a lid so that the arc begins exactly at the point moved to;
    // otherwise arcTo would add a joining line.
    band.arcTo(QRectF(tl.x(), (tl.y() + br.y()) / 2 - lid / 2, w, lid), 180, 180);
    Stroke(band, colour, 1.0);
}

}  // namespace velmora::icon_art
