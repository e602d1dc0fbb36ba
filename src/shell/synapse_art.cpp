// The faces of synapses and unsupervised synapses: the links between the
// processing elements on either side, and the maps of self-organising ones.
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "shell/icon_art.h"

namespace velmora::icon_art {

// Maps each synapse glyph to one of the shared drawings below, with positions given as fractions
// of the face; a glyph that is not listed draws nothing.
void Artist::DrawSynapseGlyph(Glyph g, const QColor& ink) {
    switch (g) {
        case Glyph::OneToOne:
        case Glyph::Full:
        case Glyph::Sparse:
        case Glyph::FastFull:
            Connections(g, ink);
            break;
        case Glyph::Oja:
            // Connections has no case for Oja and would draw the dots without links, so it is
            // asked for Full and the ring is added here.
            Connections(Glyph::Full, ink);
            Ring({0.5, 0.5}, 0.3, ink);
            break;
        case Glyph::Sanger:
        case Glyph::Competitive:
        case Glyph::Conscience:
            Connections(g, ink);
            break;
        case Glyph::LineMap:
            Stroke(Poly({{0.08, 0.5}, {0.92, 0.5}}), ink, 1.2);
            for (double x : {0.08, 0.36, 0.64, 0.92}) Dot({x, 0.5}, 0.09, ink);
            break;
        case Glyph::SquareMap:
            Lattice(ink, false);
            break;
        case Glyph::DiamondMap:
            Lattice(ink, true);
            break;
        default:
            break;
    }
}

// PEs on either side and the links between them.
void Artist::Connections(Glyph g, const QColor& colour) {
    const double ys[] = {0.14, 0.5, 0.86};
    QPainterPath links;
    const auto link = [&](int from, int to) {
        // Each link begins with its own moveTo, so one path holds separate lines and takes a
        // single Stroke.
        links.moveTo(P(0.1, ys[from]));
        links.lineTo(P(0.9, ys[to]));
    };
    switch (g) {
        case Glyph::OneToOne:
            for (int i = 0; i < 3; ++i) link(i, i);
            break;
        case Glyph::Full:
        case Glyph::FastFull:
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) link(i, j);
            break;
        case Glyph::Sparse:
            link(0, 1);
            link(1, 0);
            link(1, 2);
            link(2, 2);
            break;
        case Glyph::Sanger:
            // Left element i links to the right elements 0 to i only: 1 + 2 + 3 = 6 links, a
            // triangle, where Full has 9.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j <= i; ++j) link(i, j);
            break;
        case Glyph::Competitive:
        case Glyph::Conscience:
            for (int i = 0; i < 3; ++i) link(i, 1);
            break;
        default:
            break;
    }
    Stroke(links, colour, 0.9);
    // The dots come after the links so that they cover the line ends.
    for (int i = 0; i < 3; ++i) {
        Dot({0.1, ys[i]}, 0.09, colour);
        // The middle right-hand dot, where all three links of these two glyphs meet, is drawn
        // larger.
        const bool winner = (g == Glyph::Competitive || g == Glyph::Conscience) && i == 1;
        Dot({0.9, ys[i]}, winner ? 0.14 : 0.09, colour);
    }
    if (g == Glyph::Conscience) Ring({0.9, 0.5}, 0.22, colour);
    if (g == Glyph::FastFull)
        Fill(PolyClosed(
                 {{0.56, 0.0}, {0.34, 0.54}, {0.5, 0.54}, {0.42, 1.0}, {0.68, 0.4}, {0.52, 0.4}}),
             QColor(250, 220, 60), colour, 0.6);
}

// Draws a 3 x 3 grid of nodes, upright or as a diamond, the links first and the dots over them.
void Artist::Lattice(const QColor& colour, bool diamond) {
    std::vector<QPointF> nodes;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const double x = 0.12 + c * 0.38;
            const double y = 0.12 + r * 0.38;
            if (!diamond) {
                nodes.emplace_back(x, y);
            } else {
                // the square grid turned by 45 degrees
                const double u = x - 0.5;
                const double v = y - 0.5;
                // 0.7 is close to the cosine of 45 degrees, so the turn about (0.5, 0.5) nearly
                // keeps the size. The corner (0.12, 0.12) has u = v = -0.38 and lands at (0.5,
                // -0.032).
                nodes.emplace_back(0.5 + (u - v) * 0.7, 0.5 + (u + v) * 0.7);
            }
        }
    QPainterPath links;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // The nodes are stored row by row, so node (r, c) is at r * 3 + c. Linking each one
            // only to its right and lower neighbour draws each of the 12 edges once.
            const QPointF a = nodes[static_cast<std::size_t>(r * 3 + c)];
            if (c < 2) {
                const QPointF b = nodes[static_cast<std::size_t>(r * 3 + c + 1)];
                links.moveTo(P(a.x(), a.y()));
                links.lineTo(P(b.x(), b.y()));
            }
            if (r < 2) {
                const QPointF b = nodes[static_cast<std::size_t>((r + 1) * 3 + c)];
                links.moveTo(P(a.x(), a.y()));
                links.lineTo(P(b.x(), b.y()));
            }
        }
    Stroke(links, colour, 0.9);
    for (const QPointF& n : nodes) Dot(n, 0.08, colour);
}

}  // namespace velmora::icon_art
