// Inside the icon art: the table that gives every icon id its silhouette,
// glyph, colours and badges, and the Artist that draws them in design units.
// The art is split by family: icon_artist.cpp (silhouettes, badges, drawing
// steps), axon_art.cpp, synapse_art.cpp and family_art.cpp (the glyphs).
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <initializer_list>
#include <vector>

class QPainter;

namespace velmora::icon_art {

// Each family has a silhouette of its own, so that a component's kind reads
// at a glance; the glyph on its face tells the members apart.
enum class Shape : std::uint8_t {
    Layer,    // axons, memory axons, criteria, their duals
    Bridge,   // synapses, unsupervised synapses, their duals
    Panel,    // controllers
    Disc,     // inputs
    Diamond,  // gradient search
    Screen,   // probes
    Chart,    // schedulers
    Mast,     // transmitters
    Socket,   // input connector
    Plug,     // output connector
    Bend,     // bend point of a cable
    Arrow,    // marker
};

enum class Glyph : std::uint8_t {
    None,
    // transfer functions
    Identity,
    Bias,
    Linear,
    Sigmoid,
    Tanh,
    LinearSigmoid,
    LinearTanh,
    SoftMax,
    Winner,
    Threshold,
    Gaussian,
    // memories
    Taps,
    Gamma,
    Laguerre,
    Context,
    SigmoidContext,
    TanhContext,
    Integrator,
    SigmoidIntegrator,
    TanhIntegrator,
    // connections
    OneToOne,
    Full,
    Sparse,
    FastFull,
    // criteria
    Target,
    L1,
    L2,
    Lp,
    LInfinity,
    // controllers
    Play,
    PlayWave,
    Rewind,
    RewindWave,
    TestSet,
    // inputs
    Noise,
    Sine,
    File,
    // gradient search
    Stairs,
    Momentum,
    Parabola,
    DeltaBarDelta,
    // probes
    Numbers,
    Cylinder,
    Bars,
    Scope,
    Scatter,
    Spiral,
    Spectrum,
    Picture,
    EditGrid,
    Hinton,
    Value,
    Text,
    // schedulers
    LinearRamp,
    ExpRamp,
    LogRamp,
    // transmitters
    Antenna,
    Level,
    Delta,
    Storage,
    // unsupervised learning
    Oja,
    Sanger,
    Competitive,
    Conscience,
    LineMap,
    SquareMap,
    DiamondMap,
    // a component without art of its own
    Dots,
};

// Colours of one family: silhouette, its outline, the face the glyph stands on, the glyph.
struct Ink {
    QRgb body;
    QRgb edge;
    QRgb face;
    QRgb line;
};

enum Badge : std::uint8_t { kNoBadge = 0, kOff = 1, kDelayed = 2, kBackward = 4 };

struct IconDef {
    std::uint16_t id;
    Shape shape;
    Glyph glyph;
    const Ink* ink;
    std::uint8_t badges;
};

// Every id with art, sorted by id.
const std::vector<IconDef>& IconTable();
const IconDef* FindIconDef(std::uint16_t id);
// The side of the square the shape is designed in.
double DesignUnits(Shape s);

// Draws in design units; glyphs draw in a unit box mapped onto their place on the face.
class Artist {
public:
    Artist(QPainter& p, const Ink& ink) : p_(p), ink_(ink) {}

    QColor Body() const { return QColor::fromRgba(ink_.body); }
    QColor Edge() const { return QColor::fromRgba(ink_.edge); }
    QColor Face() const { return QColor::fromRgba(ink_.face); }
    QColor Line() const { return QColor::fromRgba(ink_.line); }

    void Fill(const QPainterPath& path, const QColor& fill, const QColor& edge, double width);
    // Draws the silhouette; answers the box its glyph goes in (empty for none).
    QRectF DrawShape(Shape s);
    void DrawBadges(std::uint8_t badges);
    void DrawGlyph(Glyph g, const QRectF& box);

private:
    // One per family file; each draws the glyphs of its families.
    void DrawAxonGlyph(Glyph g, const QColor& ink);
    void DrawSynapseGlyph(Glyph g, const QColor& ink);
    void DrawFamilyGlyph(Glyph g, const QColor& ink);

    QRectF FaceBox(const QRectF& r, double radius);
    QRectF FaceEllipse(const QRectF& r);
    // A point of the glyph's unit box.
    QPointF P(double x, double y) const;
    QPainterPath Poly(std::initializer_list<QPointF> points) const;
    QPainterPath PolyClosed(std::initializer_list<QPointF> points) const;
    void Stroke(const QPainterPath& path, const QColor& colour, double width,
                Qt::PenStyle style = Qt::SolidLine);
    // Radii count in box widths.
    void Dot(QPointF c, double r, const QColor& colour);
    void Ring(QPointF c, double r, const QColor& colour);
    void Box(const QRectF& unit, const QColor& colour);
    void Axes(bool centred);
    QPainterPath SCurve(double low, double high) const;
    QPainterPath Wave(double x0, double x1, double mid, double amplitude, double periods) const;
    void Bars(std::initializer_list<double> heights, const QColor& colour);
    void Grid(const QColor& colour, int cells = 4);
    void Pencil(const QColor& colour);
    void Cylinder(const QRectF& unit, const QColor& colour);
    void Feedback(Glyph g, const QColor& colour);
    void Connections(Glyph g, const QColor& colour);
    void Norm(Glyph g, const QColor& colour);
    void Ramp(Glyph g, const QColor& colour);
    void Lattice(const QColor& colour, bool diamond);
    void DrawAntenna(const QRectF& area);

    QPainter& p_;
    const Ink& ink_;
    QRectF box_;
};

}  // namespace velmora::icon_art
