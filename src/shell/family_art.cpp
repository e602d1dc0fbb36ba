// The faces of the other families: controllers, inputs, gradient search,
// probes, schedulers and transmitters.
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "shell/icon_art.h"

namespace velmora::icon_art {

// Shapes are given as fractions, mostly between 0 and 1. Later calls paint over earlier ones, so
// backgrounds come first. A glyph without a case reaches default and draws nothing, so a new enum
// value stays blank until it gets a case here.
void Artist::DrawFamilyGlyph(Glyph g, const QColor& ink) {
    switch (g) {
        case Glyph::Play:
            Fill(PolyClosed({{0.28, 0.1}, {0.82, 0.5}, {0.28, 0.9}}), ink, ink, 0);
            break;
        case Glyph::PlayWave:
            Fill(PolyClosed({{0.06, 0.12}, {0.44, 0.4}, {0.06, 0.68}}), ink, ink, 0);
            Stroke(Wave(0.52, 0.98, 0.4, 0.22, 1.5), ink, 1.3);
            break;
        case Glyph::Rewind:
            Fill(PolyClosed({{0.5, 0.12}, {0.06, 0.5}, {0.5, 0.88}}), ink, ink, 0);
            // The first triangle shifted by 0.44 in x, so its tip at 0.5 meets the first one's
            // flat side.
            Fill(PolyClosed({{0.94, 0.12}, {0.5, 0.5}, {0.94, 0.88}}), ink, ink, 0);
            break;
        case Glyph::RewindWave:
            Fill(PolyClosed({{0.3, 0.1}, {0.04, 0.36}, {0.3, 0.62}}), ink, ink, 0);
            Fill(PolyClosed({{0.56, 0.1}, {0.3, 0.36}, {0.56, 0.62}}), ink, ink, 0);
            Stroke(Wave(0.04, 0.96, 0.84, 0.1, 2), ink, 1.2);
            break;
        case Glyph::TestSet:
            Fill(PolyClosed({{0.08, 0.1}, {0.52, 0.42}, {0.08, 0.74}}), ink, ink, 0);
            // The tick keeps its green whatever ink is passed.
            Stroke(Poly({{0.5, 0.7}, {0.66, 0.88}, {0.96, 0.42}}), QColor(40, 150, 60), 1.8);
            break;
        case Glyph::Noise:
            // A fixed list rather than random values, so the glyph looks the same at every
            // repaint.
            Stroke(Poly({{0.0, 0.5},
                         {0.1, 0.22},
                         {0.2, 0.7},
                         {0.3, 0.34},
                         {0.4, 0.86},
                         {0.5, 0.28},
                         {0.6, 0.62},
                         {0.7, 0.12},
                         {0.8, 0.74},
                         {0.9, 0.4},
                         {1.0, 0.56}}),
                   ink, 1.2);
            break;
        case Glyph::Sine:
            Stroke(Wave(0.0, 1.0, 0.5, 0.36, 1), ink, 1.5);
            break;
        case Glyph::File:
            Fill(PolyClosed({{0.18, 0.04}, {0.62, 0.04}, {0.84, 0.26}, {0.84, 0.96}, {0.18, 0.96}}),
                 QColor(255, 255, 255), ink, 1.0);
            // The fold joins the two ends of the page's cut corner, 0.62, 0.04 and 0.84, 0.26. It
            // must follow the white fill, which would cover it.
            Stroke(Poly({{0.62, 0.04}, {0.62, 0.26}, {0.84, 0.26}}), ink, 1.0);
            for (double y : {0.46, 0.62, 0.78}) Stroke(Poly({{0.3, y}, {0.72, y}}), ink, 1.0);
            break;
        case Glyph::Stairs:
            Stroke(Poly({{0.04, 0.1},
                         {0.3, 0.1},
                         {0.3, 0.36},
                         {0.56, 0.36},
                         {0.56, 0.62},
                         {0.82, 0.62},
                         {0.82, 0.92}}),
                   ink, 1.5);
            break;
        case Glyph::Momentum:
            Stroke(Poly({{0.02, 0.2}, {0.98, 0.9}}), ink, 1.3);
            Dot({0.62, 0.5}, 0.15, ink);
            // At x 0.1 the slope is at y 0.26 and these strokes start at 0.18 and 0.32, one on
            // each side of it.
            for (double d : {0.0, 0.14})
                Stroke(Poly({{0.1, 0.18 + d}, {0.36, 0.37 + d}}), ink, 1.0);
            break;
        case Glyph::Parabola: {
            QPainterPath u;
            u.moveTo(P(0.04, 0.06));
            // A quadratic curve does not reach its control point. Halfway along, y is 0.25 * 0.06
            // + 0.5 * 1.5 + 0.25 * 0.06 = 0.78, which is where the dot sits; move one and the
            // other must follow.
            u.quadTo(P(0.5, 1.5), P(0.96, 0.06));
            Stroke(u, ink, 1.5);
            Dot({0.5, 0.78}, 0.1, ink);
            break;
        }
        case Glyph::DeltaBarDelta:
            Stroke(PolyClosed({{0.04, 0.9}, {0.24, 0.42}, {0.44, 0.9}}), ink, 1.2);
            Stroke(Poly({{0.04, 0.26}, {0.44, 0.26}}), ink, 1.2);
            Stroke(PolyClosed({{0.56, 0.9}, {0.76, 0.42}, {0.96, 0.9}}), ink, 1.2);
            break;
        case Glyph::Numbers:
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col) {
                    // Columns start at 0.08, 0.40 and 0.72. The last dash ends at 0.92, leaving
                    // the same margin on both sides.
                    const double x = 0.08 + col * 0.32;
                    const double y = 0.2 + row * 0.3;
                    Stroke(Poly({{x, y}, {x + 0.2, y}}), ink, 1.5);
                }
            break;
        case Glyph::Cylinder:
            Cylinder({0.26, 0.08, 0.48, 0.84}, ink);
            break;
        case Glyph::Bars:
            Bars({0.45, 0.8, 0.3, 0.6}, ink);
            break;
        case Glyph::Scope:
            Grid(ink);
            Stroke(Wave(0.0, 1.0, 0.5, 0.34, 1.5), ink, 1.4);
            break;
        case Glyph::Scatter:
            Stroke(Poly({{0.04, 0.02}, {0.04, 0.96}, {0.98, 0.96}}), ink, 0.8);
            // The list's type is spelled out because a range-for cannot deduce one from nested
            // braces.
            for (auto [x, y] : std::initializer_list<std::pair<double, double>>{{0.2, 0.7},
                                                                                {0.3, 0.5},
                                                                                {0.42, 0.62},
                                                                                {0.55, 0.35},
                                                                                {0.65, 0.45},
                                                                                {0.78, 0.2},
                                                                                {0.88, 0.3}})
                Dot({x, y}, 0.06, ink);
            break;
        case Glyph::Spiral: {
            QPainterPath spiral;
            for (int i = 0; i <= 60; ++i) {
                // The angle runs to 12 radians, nearly two turns, while the radius grows from 0.04
                // to 0.49. That keeps the spiral just inside the half width around the centre at
                // 0.5.
                const double a = i * 0.2;
                const double r = 0.04 + i * 0.0075;
                const QPointF q = P(0.5 + r * std::cos(a), 0.5 + r * std::sin(a) * 1.0);
                if (i == 0)
                    spiral.moveTo(q);
                else
                    spiral.lineTo(q);
            }
            Stroke(spiral, ink, 1.2);
            break;
        }
        case Glyph::Spectrum: {
            QPainterPath bars;
            for (int i = 0; i < 9; ++i) {
                const double x = 0.06 + i * 0.11;
                // A bell curve over a floor of 0.15, with its peak between bars 2 and 3. Bar 2
                // gets about 0.84 and bar 8 about 0.15. The height cannot exceed 0.9, so the tops
                // stay within the glyph.
                const double h = 0.15 + 0.75 * std::exp(-std::pow((i - 2.5) / 1.8, 2.0));
                bars.moveTo(P(x, 0.95));
                bars.lineTo(P(x, 0.95 - h));
            }
            Stroke(bars, ink, 1.4);
            break;
        }
        case Glyph::Picture:
            Fill(PolyClosed({{0.02, 0.95}, {0.36, 0.4}, {0.58, 0.72}, {0.72, 0.55}, {0.98, 0.95}}),
                 ink, ink, 0);
            Dot({0.76, 0.24}, 0.12, QColor(250, 220, 90));
            break;
        case Glyph::EditGrid:
            Grid(ink, 3);
            Pencil(ink);
            break;
        case Glyph::Hinton: {
            // One size per cell, row by row: i % 3 gives the column and i / 3 the row. Scaled by
            // 1.2 the largest square is 0.31 wide, less than the 0.33 between centres, so
            // neighbours do not overlap.
            const double sizes[] = {0.24, 0.1, 0.18, 0.08, 0.26, 0.14, 0.2, 0.12, 0.06};
            for (int i = 0; i < 9; ++i) {
                const double cx = 0.17 + (i % 3) * 0.33;
                const double cy = 0.17 + (i / 3) * 0.33;
                const double s = sizes[i];
                const QRectF r(P(cx - s / 2 * 1.2, cy - s / 2 * 1.2),
                               P(cx + s / 2 * 1.2, cy + s / 2 * 1.2));
                QPainterPath sq;
                sq.addRect(r);
                // With three cells to a row, odd and even indices alternate both across and down,
                // giving a checkerboard of ink and white.
                if (i % 2 == 0)
                    Fill(sq, ink, ink, 0);
                else
                    Fill(sq, QColor(255, 255, 255), QColor(255, 255, 255), 0);
            }
            break;
        }
        case Glyph::Value:
            Stroke(PolyClosed({{0.04, 0.24}, {0.96, 0.24}, {0.96, 0.76}, {0.04, 0.76}}), ink, 1.2);
            Stroke(Poly({{0.16, 0.5}, {0.36, 0.5}}), ink, 1.6);
            // Midway in the gap between the two dashes, which runs from 0.36 to 0.56.
            Dot({0.46, 0.64}, 0.05, ink);
            Stroke(Poly({{0.56, 0.5}, {0.7, 0.5}}), ink, 1.6);
            Stroke(Poly({{0.82, 0.34}, {0.82, 0.66}}), ink, 1.0);
            break;
        case Glyph::Text:
            for (int i = 0; i < 4; ++i) {
                const double y = 0.16 + i * 0.22;
                // Odd rows stop at 0.56 and even ones at 0.72, for a ragged edge.
                Stroke(Poly({{0.04, y}, {i % 2 ? 0.56 : 0.72, y}}), ink, 1.2);
            }
            Pencil(ink);
            break;
        case Glyph::LinearRamp:
        case Glyph::ExpRamp:
        case Glyph::LogRamp:
            // The three ramps share their axes and scaling; the glyph is passed on to select the
            // curve.
            Ramp(g, ink);
            break;
        // Left empty because DrawAntenna paints the antenna, in an area given by its caller.
        case Glyph::Antenna:
            break;
        case Glyph::Level:
            Stroke(Poly({{0.0, 0.45}, {1.0, 0.45}}), ink, 1.0, Qt::DashLine);
            // Crosses the dashed level once, in its steepest segment, near x 0.55.
            Stroke(Poly({{0.02, 0.95}, {0.4, 0.75}, {0.62, 0.3}, {0.98, 0.1}}), ink, 1.5);
            break;
        case Glyph::Delta:
            Stroke(PolyClosed({{0.06, 0.92}, {0.5, 0.08}, {0.94, 0.92}}), ink, 1.5);
            break;
        case Glyph::Storage:
            Cylinder({0.12, 0.1, 0.76, 0.82}, ink);
            break;
        case Glyph::Dots:
            for (double x : {0.2, 0.5, 0.8}) Dot({x, 0.5}, 0.1, ink);
            break;
        default:
            break;
    }
}

// Draws two axes and then a curve through 25 points. A glyph other than ExpRamp or LogRamp keeps v
// equal to t, a straight line.
void Artist::Ramp(Glyph g, const QColor& colour) {
    Stroke(Poly({{0.04, 0.0}, {0.04, 0.96}, {1.0, 0.96}}), colour, 0.9);
    QPainterPath curve;
    constexpr int kSteps = 24;
    for (int i = 0; i <= kSteps; ++i) {
        const double t = static_cast<double>(i) / kSteps;
        double v = t;
        // Both formulas are scaled to give 0 at t 0 and 1 at t 1, so the three ramps share their
        // end points. Halfway, the exponential is at about 0.18 and the logarithm at about 0.78.
        if (g == Glyph::ExpRamp) v = (std::exp(3 * t) - 1) / (std::exp(3.0) - 1);
        if (g == Glyph::LogRamp) v = std::log(1 + 19 * t) / std::log(20.0);
        // Leaves a margin to the axes: x runs from 0.1 to 0.96, and y from 0.88 down to 0.08 as v
        // grows.
        const QPointF q = P(0.1 + 0.86 * t, 0.88 - 0.8 * v);
        if (i == 0)
            curve.moveTo(q);
        else
            curve.lineTo(q);
    }
    Stroke(curve, colour, 1.5);
}

// Points box_ at the given area for the duration of the drawing, so the same fractional
// coordinates apply there. An early return added before the last line would leave later drawing in
// the wrong box.
void Artist::DrawAntenna(const QRectF& area) {
    const QRectF saved = box_;
    box_ = area;
    const QColor ink = Line();
    Stroke(Poly({{0.5, 0.3}, {0.5, 1.0}}), ink, 1.5);
    Stroke(Poly({{0.2, 1.0}, {0.5, 0.62}, {0.8, 1.0}}), ink, 1.0);
    Dot({0.5, 0.26}, 0.14, ink);
    for (double r : {0.3, 0.48}) {
        QPainterPath arcs;
        // The ellipse is flattened to 0.45 of its width. The larger one spans x 0.02 to 0.98 and y
        // 0.04 to 0.48, so both stay inside the area.
        const QRectF around(P(0.5 - r, 0.26 - r * 0.45), P(0.5 + r, 0.26 + r * 0.45));
        // arcTo alone would draw a line from the current point to the arc's start, so each arc is
        // preceded by a move. Qt counts degrees counter-clockwise from three o'clock: 35 to 145 is
        // the top arc and 215 to 325 the bottom one, leaving both sides open.
        arcs.arcMoveTo(around, 35);
        arcs.arcTo(around, 35, 110);
        arcs.arcMoveTo(around, 215);
        arcs.arcTo(around, 215, 110);
        Stroke(arcs, ink, 1.0);
    }
    box_ = saved;
}

}  // namespace velmora::icon_art
