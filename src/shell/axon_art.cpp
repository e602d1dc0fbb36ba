// The faces of axons, memory axons and error criteria: transfer functions,
// memories and norms.
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "shell/icon_art.h"

namespace velmora::icon_art {

void Artist::DrawAxonGlyph(Glyph g, const QColor& ink) {
    switch (g) {
        case Glyph::Identity:
            Axes(false);
            Stroke(Poly({{0.1, 0.9}, {0.9, 0.1}}), ink, 1.5);
            break;
        case Glyph::Bias:
            Axes(false);
            // The identity line moved up by 0.28: at x = 0.1 it starts at 0.62 instead of 0.9,
            // with the same slope. The dot marks that offset, and the two short strokes cross at
            // (0.76, 0.8) as a plus sign.
            Stroke(Poly({{0.1, 0.62}, {0.62, 0.1}}), ink, 1.5);
            Dot({0.1, 0.62}, 0.09, ink);
            Stroke(Poly({{0.62, 0.8}, {0.9, 0.8}}), ink, 1.2);
            Stroke(Poly({{0.76, 0.66}, {0.76, 0.94}}), ink, 1.2);
            break;
        case Glyph::Linear:
            Axes(false);
            Stroke(Poly({{0.08, 0.82}, {0.92, 0.22}}), ink, 1.5);
            // The slope triangle. Its ends lie on the line: at x = 0.36 the line is at 0.62, and
            // at x = 0.7 at about 0.38, so moving the line means moving these points too.
            Stroke(Poly({{0.36, 0.62}, {0.7, 0.62}, {0.7, 0.38}}), ink, 1.0);
            break;
        case Glyph::Sigmoid:
            Axes(false);
            Stroke(SCurve(0.85, 0.15), ink, 1.5);
            break;
        case Glyph::Tanh:
            Axes(true);
            Stroke(SCurve(0.88, 0.12), ink, 1.5);
            break;
        case Glyph::LinearSigmoid:
            Axes(false);
            Stroke(Poly({{0.04, 0.85}, {0.32, 0.85}, {0.68, 0.15}, {0.96, 0.15}}), ink, 1.5);
            break;
        case Glyph::LinearTanh:
            Axes(true);
            Stroke(Poly({{0.04, 0.88}, {0.32, 0.88}, {0.68, 0.12}, {0.96, 0.12}}), ink, 1.5);
            break;
        case Glyph::SoftMax:
            Bars({0.35, 0.85, 0.55, 0.25}, ink);
            break;
        case Glyph::Winner:
            Bars({0.2, 0.65, 0.2}, ink);
            // A crown centred on x = 0.5, above the middle bar.
            Fill(PolyClosed({{0.3, 0.28},
                             {0.3, 0.08},
                             {0.4, 0.18},
                             {0.5, 0.04},
                             {0.6, 0.18},
                             {0.7, 0.08},
                             {0.7, 0.28}}),
                 ink, ink, 0);
            break;
        case Glyph::Threshold:
            Axes(false);
            Stroke(Poly({{0.04, 0.85}, {0.5, 0.85}, {0.5, 0.15}, {0.96, 0.15}}), ink, 1.5);
            break;
        // The braces give the path its own scope; without them the later case labels would jump
        // past its initialisation, which C++ doesn't allow.
        case Glyph::Gaussian: {
            Axes(false);
            QPainterPath bell;
            bell.moveTo(P(0.02, 0.88));
            // The two halves mirror each other about x = 0.5. The control points next to the peak
            // share its height of 0.1, so the curve is level there and joins without a corner.
            bell.cubicTo(P(0.32, 0.88), P(0.34, 0.1), P(0.5, 0.1));
            bell.cubicTo(P(0.66, 0.1), P(0.68, 0.88), P(0.98, 0.88));
            Stroke(bell, ink, 1.5);
            break;
        }
        case Glyph::Taps:
            for (int i = 0; i < 3; ++i) {
                // The boxes start at 0.02, 0.38 and 0.74. Each is 0.24 wide, which leaves a gap of
                // 0.12 for the link to the next; the last one has no link.
                const double x = 0.02 + i * 0.36;
                Box({x, 0.2, 0.24, 0.24}, ink);
                Stroke(Poly({{x + 0.12, 0.44}, {x + 0.12, 0.82}}), ink, 1.0);
                if (i < 2) Stroke(Poly({{x + 0.24, 0.32}, {x + 0.36, 0.32}}), ink, 1.0);
            }
            Stroke(Poly({{0.05, 0.86}, {0.95, 0.86}}), ink, 1.5);
            break;
        case Glyph::Gamma:
        case Glyph::Laguerre:
            for (int i = 0; i < 3; ++i) {
                // The centres are 0.17, 0.5 and 0.83. With radius 0.12, the first link runs from
                // 0.29 to 0.38, exactly the left edge of the second ring.
                const double x = 0.17 + i * 0.33;
                Ring({x, 0.62}, 0.12, ink);
                // each stage feeds itself
                QPainterPath loop;
                loop.moveTo(P(x - 0.06, 0.51));
                loop.cubicTo(P(x - 0.16, 0.12), P(x + 0.16, 0.12), P(x + 0.06, 0.51));
                Stroke(loop, ink, 1.0);
                if (i < 2) Stroke(Poly({{x + 0.12, 0.62}, {x + 0.21, 0.62}}), ink, 1.0);
            }
            // The baseline is all that tells the two glyphs apart.
            if (g == Glyph::Laguerre) Stroke(Poly({{0.1, 0.92}, {0.9, 0.92}}), ink, 1.5);
            break;
        case Glyph::Context:
        case Glyph::SigmoidContext:
        case Glyph::TanhContext:
        case Glyph::Integrator:
        case Glyph::SigmoidIntegrator:
        case Glyph::TanhIntegrator:
            Feedback(g, ink);
            break;
        case Glyph::Target:
            Ring({0.5, 0.5}, 0.42, ink);
            Ring({0.5, 0.5}, 0.24, ink);
            Dot({0.5, 0.5}, 0.09, ink);
            break;
        case Glyph::L1:
        case Glyph::L2:
        case Glyph::Lp:
        case Glyph::LInfinity:
            Norm(g, ink);
            break;
        // Glyphs outside this family leave the picture untouched.
        default:
            break;
    }
}

// A node with its output fed back to its input.
void Artist::Feedback(Glyph g, const QColor& colour) {
    Stroke(Poly({{0.0, 0.68}, {0.3, 0.68}}), colour, 1.2);
    Stroke(Poly({{0.7, 0.68}, {1.0, 0.68}}), colour, 1.2);
    QPainterPath loop;
    // The loop leaves the output wire at x = 0.82, arches over the node and comes down above the
    // input wire. The filled triangle covers its end and points at that wire.
    loop.moveTo(P(0.82, 0.68));
    loop.cubicTo(P(0.86, 0.0), P(0.14, 0.0), P(0.18, 0.58));
    Stroke(loop, colour, 1.1);
    Fill(PolyClosed({{0.1, 0.5}, {0.26, 0.5}, {0.18, 0.64}}), colour, colour, 0);
    const bool integrator =
        g == Glyph::Integrator || g == Glyph::SigmoidIntegrator || g == Glyph::TanhIntegrator;
    if (integrator) {
        QPainterPath integral;
        integral.moveTo(P(0.6, 0.4));
        integral.cubicTo(P(0.52, 0.28), P(0.46, 0.4), P(0.5, 0.68));
        // The control points on either side of (0.5, 0.68) lie on one straight line through it, so
        // the two halves of the integral sign meet smoothly.
        integral.cubicTo(P(0.54, 0.96), P(0.48, 1.02), P(0.4, 0.94));
        Stroke(integral, colour, 1.4);
    } else {
        // The ring spans 0.31 to 0.69, so it just meets the wires that end at 0.3 and 0.7.
        Ring({0.5, 0.68}, 0.19, colour);
    }
    const bool sigmoid = g == Glyph::SigmoidContext || g == Glyph::SigmoidIntegrator;
    const bool tanh = g == Glyph::TanhContext || g == Glyph::TanhIntegrator;
    if (sigmoid || tanh) {
        // the transfer function, small, beside the node
        QPainterPath s;
        // Beside an integral sign the curve runs from x = 0.64 to 0.96. Without one it runs from
        // 0.38 to 0.62, which fits inside the ring.
        const double x0 = integrator ? 0.64 : 0.38;
        const double w = integrator ? 0.32 : 0.24;
        s.moveTo(P(x0, 0.8));
        s.cubicTo(P(x0 + w * 0.6, 0.8), P(x0 + w * 0.4, 0.56), P(x0 + w, 0.56));
        Stroke(s, colour, 1.0);
        // The midline at 0.68 lies halfway between the curve's ends at 0.8 and 0.56, and sets tanh
        // apart from the sigmoid.
        if (tanh) Stroke(Poly({{x0, 0.68}, {x0 + w, 0.68}}), colour, 0.6);
    }
}

// Draws a heavy letter L and a lighter subscript to its right. Both are strokes rather than text,
// so no font is involved.
void Artist::Norm(Glyph g, const QColor& colour) {
    Stroke(Poly({{0.08, 0.08}, {0.08, 0.86}, {0.5, 0.86}}), colour, 1.8);
    switch (g) {
        case Glyph::L1:
            Stroke(Poly({{0.66, 0.56}, {0.78, 0.46}, {0.78, 0.98}}), colour, 1.4);
            break;
        case Glyph::L2: {
            QPainterPath two;
            two.moveTo(P(0.6, 0.56));
            two.cubicTo(P(0.64, 0.38), P(0.98, 0.4), P(0.9, 0.6));
            two.lineTo(P(0.6, 0.98));
            two.lineTo(P(0.96, 0.98));
            Stroke(two, colour, 1.4);
            break;
        }
        case Glyph::Lp:
            // The stem runs past 1.0 as the descender of the p. The bowl has its left edge at 0.78
            // - 0.14 = 0.64, right on the stem.
            Stroke(Poly({{0.64, 0.5}, {0.64, 1.04}}), colour, 1.4);
            Ring({0.78, 0.66}, 0.14, colour);
            break;
        case Glyph::LInfinity:
            // The centres are 0.22 apart, twice the radius, so the rings touch at x = 0.77 and
            // read as an infinity sign.
            Ring({0.66, 0.72}, 0.11, colour);
            Ring({0.88, 0.72}, 0.11, colour);
            break;
        default:
            break;
    }
}

}  // namespace velmora::icon_art
