#include "shell/icons.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <tuple>

#include "platform/icon_metrics.h"

namespace velmora {

namespace {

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

constexpr Ink kAxonInk{0xff3d6fb0, 0xff1f3f6a, 0xffe8f0fb, 0xff1b2f4f};
constexpr Ink kMemoryInk{0xff2b8a86, 0xff145450, 0xffe4f4f2, 0xff123c3a};
constexpr Ink kSynapseInk{0xff4a9a3c, 0xff2a5e20, 0xffeaf6e4, 0xff1d3d16};
constexpr Ink kBackInk{0xffd0702c, 0xff7a3a10, 0xfffbeee2, 0xff4a2408};
constexpr Ink kErrorInk{0xffb8323e, 0xff6a1820, 0xfffbe6e8, 0xff4a1016};
constexpr Ink kControlInk{0xff505a6a, 0xff262c36, 0xffdfe4ea, 0xff1c2028};
constexpr Ink kInputInk{0xffd0a020, 0xff7a5c08, 0xfffbf3dc, 0xff4a3804};
constexpr Ink kGradientInk{0xff7c4cb4, 0xff42246a, 0xfff0e8fa, 0xff2c1848};
constexpr Ink kProbeInk{0xff8d99a6, 0xff2e3842, 0xff15232a, 0xff5ee07a};
constexpr Ink kScheduleInk{0xff9a7040, 0xff5a3e1c, 0xfff6ede0, 0xff3c2810};
constexpr Ink kTransmitterInk{0xffb4428e, 0xff642050, 0xfff8e6f2, 0xff401434};
constexpr Ink kUnsupervisedInk{0xff5c44b0, 0xff301f6a, 0xffece8fa, 0xff20164a};
constexpr Ink kPlainInk{0xff9aa0a8, 0xff4a5058, 0xfff2f3f5, 0xff30343a};
constexpr Ink kMetalInk{0xffc8ccd2, 0xff4a5058, 0xff2a2e34, 0xff2a2e34};
constexpr Ink kBrassInk{0xffd8b040, 0xff6a5010, 0xfff6e6b0, 0xff6a5010};
constexpr Ink kMarkerInk{0xffd03434, 0xff701010, 0xffffffff, 0xff701010};
// A component that is switched off keeps its drawing in greys.
constexpr Ink kOffInk{0xffa4a4a4, 0xff5c5c5c, 0xffededed, 0xff4a4a4a};

enum Badge : std::uint8_t { kNoBadge = 0, kOff = 1, kDelayed = 2, kBackward = 4 };

struct IconDef {
    std::uint16_t id;
    Shape shape;
    Glyph glyph;
    const Ink* ink;
    std::uint8_t badges;
};

// Axons and memory axons have a second icon, 100 further on, for when their
// data flow is off; synapses one for when they are delayed.
constexpr std::uint16_t kVariantOffset = 100;

std::vector<IconDef> BuildTable() {
    std::vector<IconDef> t;
    const auto add = [&t](std::uint16_t id, Shape s, Glyph g, const Ink& ink,
                          std::uint8_t badges = kNoBadge) {
        t.push_back({id, s, g, &ink, badges});
    };
    // Anything that can be switched off also gets its greyed twin.
    const auto addSwitchable = [&](std::uint16_t id, Glyph g, const Ink& ink) {
        add(id, Shape::Layer, g, ink);
        add(static_cast<std::uint16_t>(id + kVariantOffset), Shape::Layer, g, kOffInk, kOff);
    };
    const auto addSynapse = [&](std::uint16_t id, Glyph g) {
        add(id, Shape::Bridge, g, kSynapseInk);
        add(static_cast<std::uint16_t>(id + kVariantOffset), Shape::Bridge, g, kSynapseInk,
            kDelayed);
    };
    // Controllers, inputs, schedulers and transmitters have an alternate icon
    // for sixteen-colour displays; it shows the same picture.
    const auto addPair = [&](std::uint16_t id, std::uint16_t alternate, Shape s, Glyph g,
                             const Ink& ink, std::uint8_t badges = kNoBadge) {
        add(id, s, g, ink, badges);
        add(alternate, s, g, ink, badges);
    };

    for (auto [id, g] :
         std::initializer_list<std::pair<std::uint16_t, Glyph>>{{1001, Glyph::Identity},
                                                                {1002, Glyph::Bias},
                                                                {1301, Glyph::Linear},
                                                                {1027, Glyph::Sigmoid},
                                                                {1025, Glyph::Tanh},
                                                                {1302, Glyph::LinearSigmoid},
                                                                {1303, Glyph::LinearTanh},
                                                                {1304, Glyph::SoftMax},
                                                                {1603, Glyph::Winner},
                                                                {1007, Glyph::Threshold},
                                                                {1307, Glyph::Gaussian}})
        addSwitchable(id, g, kAxonInk);
    for (auto [id, g] :
         std::initializer_list<std::pair<std::uint16_t, Glyph>>{{1606, Glyph::Context},
                                                                {1608, Glyph::SigmoidContext},
                                                                {1607, Glyph::TanhContext},
                                                                {1306, Glyph::Integrator},
                                                                {1309, Glyph::SigmoidIntegrator},
                                                                {1310, Glyph::TanhIntegrator},
                                                                {1037, Glyph::Taps},
                                                                {1039, Glyph::Gamma},
                                                                {1308, Glyph::Laguerre}})
        addSwitchable(id, g, kMemoryInk);
    add(3901, Shape::Layer, Glyph::L1, kErrorInk);
    add(3902, Shape::Layer, Glyph::L2, kErrorInk);
    add(3903, Shape::Layer, Glyph::Lp, kErrorInk);
    add(3904, Shape::Layer, Glyph::LInfinity, kErrorInk);
    addSynapse(1033, Glyph::Full);
    addSynapse(1035, Glyph::Sparse);
    addSynapse(1031, Glyph::OneToOne);

    for (auto [id, s, g] : std::initializer_list<std::tuple<std::uint16_t, Shape, Glyph>>{
             {2001, Shape::Layer, Glyph::Identity},
             {2002, Shape::Layer, Glyph::Bias},
             {2015, Shape::Layer, Glyph::Linear},
             {2004, Shape::Layer, Glyph::Sigmoid},
             {2003, Shape::Layer, Glyph::Tanh},
             {2226, Shape::Layer, Glyph::Context},
             {2227, Shape::Layer, Glyph::SigmoidContext},
             {2228, Shape::Layer, Glyph::TanhContext},
             {2222, Shape::Layer, Glyph::Integrator},
             {2224, Shape::Layer, Glyph::SigmoidIntegrator},
             {2225, Shape::Layer, Glyph::TanhIntegrator},
             {2006, Shape::Layer, Glyph::Taps},
             {2007, Shape::Layer, Glyph::Gamma},
             {2012, Shape::Layer, Glyph::Laguerre},
             {2008, Shape::Bridge, Glyph::OneToOne},
             {2009, Shape::Bridge, Glyph::Full},
             {2020, Shape::Bridge, Glyph::FastFull},
             {2010, Shape::Bridge, Glyph::Sparse},
             {2011, Shape::Layer, Glyph::Target}})
        add(id, s, g, kBackInk, kBackward);

    addPair(29107, 29119, Shape::Panel, Glyph::Play, kControlInk);
    addPair(29108, 29117, Shape::Panel, Glyph::PlayWave, kControlInk);
    addPair(29105, 29116, Shape::Panel, Glyph::Rewind, kControlInk);
    addPair(29111, 29115, Shape::Panel, Glyph::RewindWave, kControlInk);
    addPair(29112, 29120, Shape::Panel, Glyph::TestSet, kControlInk);
    addPair(29113, 29114, Shape::Panel, Glyph::Rewind, kOffInk, kOff);  // learning off

    addPair(25007, 25011, Shape::Disc, Glyph::Noise, kInputInk);
    addPair(25006, 25010, Shape::Disc, Glyph::Sine, kInputInk);
    addPair(25008, 25009, Shape::Disc, Glyph::File, kInputInk);

    add(10915, Shape::Diamond, Glyph::Stairs, kGradientInk);
    add(10916, Shape::Diamond, Glyph::Momentum, kGradientInk);
    add(10918, Shape::Diamond, Glyph::Parabola, kGradientInk);
    add(10917, Shape::Diamond, Glyph::DeltaBarDelta, kGradientInk);

    for (auto [id, g] :
         std::initializer_list<std::pair<std::uint16_t, Glyph>>{{13201, Glyph::Numbers},
                                                                {13202, Glyph::Cylinder},
                                                                {13203, Glyph::Scope},
                                                                {13222, Glyph::Bars},
                                                                {13204, Glyph::Scope},
                                                                {13209, Glyph::Scatter},
                                                                {13206, Glyph::Spiral},
                                                                {13207, Glyph::Spectrum},
                                                                {13208, Glyph::Picture},
                                                                {13210, Glyph::EditGrid},
                                                                {13223, Glyph::Hinton},
                                                                {13224, Glyph::Value},
                                                                {13225, Glyph::Text}})
        add(id, Shape::Screen, g, kProbeInk);

    addPair(17107, 17111, Shape::Chart, Glyph::LinearRamp, kScheduleInk);
    addPair(17108, 17110, Shape::Chart, Glyph::ExpRamp, kScheduleInk);
    addPair(17109, 17112, Shape::Chart, Glyph::LogRamp, kScheduleInk);

    add(15202, Shape::Mast, Glyph::Antenna, kTransmitterInk);
    addPair(15204, 15209, Shape::Mast, Glyph::Level, kTransmitterInk);
    add(15205, Shape::Mast, Glyph::Delta, kTransmitterInk);
    addPair(15206, 15207, Shape::Mast, Glyph::Storage, kTransmitterInk);

    addPair(4002, 4108, Shape::Bridge, Glyph::Full, kUnsupervisedInk);
    addPair(4003, 4109, Shape::Bridge, Glyph::Oja, kUnsupervisedInk);
    addPair(4004, 4113, Shape::Bridge, Glyph::Sanger, kUnsupervisedInk);
    addPair(4005, 4115, Shape::Bridge, Glyph::Competitive, kUnsupervisedInk);
    addPair(4107, 4110, Shape::Bridge, Glyph::Conscience, kUnsupervisedInk);
    addPair(4055, 4112, Shape::Bridge, Glyph::LineMap, kUnsupervisedInk);
    addPair(4057, 4114, Shape::Bridge, Glyph::SquareMap, kUnsupervisedInk);
    addPair(4056, 4111, Shape::Bridge, Glyph::DiamondMap, kUnsupervisedInk);
    addPair(1016, 1614, Shape::Bridge, Glyph::Full, kOffInk, kOff);  // learning off

    add(StandardIconMetrics::kBendPointIcon, Shape::Bend, Glyph::None, kPlainInk);
    add(StandardIconMetrics::kFemaleConnectorIcon, Shape::Socket, Glyph::None, kMetalInk);
    add(StandardIconMetrics::kMaleConnectorIcon, Shape::Plug, Glyph::None, kBrassInk);
    addPair(22004, 22003, Shape::Arrow, Glyph::None, kMarkerInk);
    add(32008, Shape::Layer, Glyph::Dots, kPlainInk);

    std::sort(t.begin(), t.end(), [](const IconDef& a, const IconDef& b) { return a.id < b.id; });
    return t;
}

const std::vector<IconDef>& Table() {
    static const std::vector<IconDef> table = BuildTable();
    return table;
}

const IconDef* Find(std::uint16_t id) {
    const auto& t = Table();
    const auto it = std::lower_bound(t.begin(), t.end(), id,
                                     [](const IconDef& d, std::uint16_t v) { return d.id < v; });
    return it != t.end() && it->id == id ? &*it : nullptr;
}

double DesignUnits(Shape s) {
    switch (s) {
        case Shape::Bend:
            return 8.0;
        case Shape::Socket:
        case Shape::Plug:
            return 16.0;
        default:
            return 32.0;
    }
}

// ------------------------------------------------------------------ drawing

// Draws in design units; glyphs draw in a unit box mapped onto their place on the face.
class Artist {
public:
    Artist(QPainter& p, const Ink& ink) : p_(p), ink_(ink) {}

    QColor Body() const { return QColor::fromRgba(ink_.body); }
    QColor Edge() const { return QColor::fromRgba(ink_.edge); }
    QColor Face() const { return QColor::fromRgba(ink_.face); }
    QColor Line() const { return QColor::fromRgba(ink_.line); }

    void Fill(const QPainterPath& path, const QColor& fill, const QColor& edge, double width) {
        p_.setPen(width > 0 ? QPen(edge, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
                            : QPen(Qt::NoPen));
        p_.setBrush(fill);
        p_.drawPath(path);
    }

    // --- silhouettes; each answers the box its glyph goes in ---

    QRectF DrawShape(Shape s) {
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
                return FaceBox({9.5, 9.5, 13, 13}, 1.5);
            case Shape::Screen: {
                path.addRoundedRect(2.5, 3.5, 27, 21, 2.5, 2.5);
                Fill(path, Body(), Edge(), 1.0);
                QPainterPath stand;
                stand.addRect(13.5, 24.5, 5, 3);
                stand.addRoundedRect(8.5, 27.5, 15, 2.5, 1, 1);
                Fill(stand, Edge(), Edge(), 0);
                return FaceBox({5.5, 6.5, 21, 15}, 1);
            }
            case Shape::Chart: {
                path.addRoundedRect(3.5, 5.5, 25, 24, 2, 2);
                Fill(path, Body(), Edge(), 1.0);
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
                FaceBox({5.5, 5.5, 21, 21}, 2);
                DrawAntenna({6.5, 6.5, 9, 19});
                return {15.5, 12, 10, 12};
            }
            case Shape::Socket:
                path.addEllipse(1.5, 1.5, 13, 13);
                Fill(path, Body(), Edge(), 1.0);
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
        return {};
    }

    void DrawBadges(std::uint8_t badges) {
        if (badges & kBackward) {
            // Errors flow backwards: an arrow along the top edge, pointing left.
            QPainterPath arrow;
            arrow.moveTo(22, 5);
            arrow.lineTo(12, 5);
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

    void DrawGlyph(Glyph g, const QRectF& box) {
        box_ = box;
        const QColor ink = Line();
        switch (g) {
            case Glyph::None:
                break;
            case Glyph::Identity:
                Axes(false);
                Stroke(Poly({{0.1, 0.9}, {0.9, 0.1}}), ink, 1.5);
                break;
            case Glyph::Bias:
                Axes(false);
                Stroke(Poly({{0.1, 0.62}, {0.62, 0.1}}), ink, 1.5);
                Dot({0.1, 0.62}, 0.09, ink);
                Stroke(Poly({{0.62, 0.8}, {0.9, 0.8}}), ink, 1.2);
                Stroke(Poly({{0.76, 0.66}, {0.76, 0.94}}), ink, 1.2);
                break;
            case Glyph::Linear:
                Axes(false);
                Stroke(Poly({{0.08, 0.82}, {0.92, 0.22}}), ink, 1.5);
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
            case Glyph::Gaussian: {
                Axes(false);
                QPainterPath bell;
                bell.moveTo(P(0.02, 0.88));
                bell.cubicTo(P(0.32, 0.88), P(0.34, 0.1), P(0.5, 0.1));
                bell.cubicTo(P(0.66, 0.1), P(0.68, 0.88), P(0.98, 0.88));
                Stroke(bell, ink, 1.5);
                break;
            }
            case Glyph::Taps:
                for (int i = 0; i < 3; ++i) {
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
                    const double x = 0.17 + i * 0.33;
                    Ring({x, 0.62}, 0.12, ink);
                    // each stage feeds itself
                    QPainterPath loop;
                    loop.moveTo(P(x - 0.06, 0.51));
                    loop.cubicTo(P(x - 0.16, 0.12), P(x + 0.16, 0.12), P(x + 0.06, 0.51));
                    Stroke(loop, ink, 1.0);
                    if (i < 2) Stroke(Poly({{x + 0.12, 0.62}, {x + 0.21, 0.62}}), ink, 1.0);
                }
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
            case Glyph::OneToOne:
            case Glyph::Full:
            case Glyph::Sparse:
            case Glyph::FastFull:
                Connections(g, ink);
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
            case Glyph::Play:
                Fill(PolyClosed({{0.28, 0.1}, {0.82, 0.5}, {0.28, 0.9}}), ink, ink, 0);
                break;
            case Glyph::PlayWave:
                Fill(PolyClosed({{0.06, 0.12}, {0.44, 0.4}, {0.06, 0.68}}), ink, ink, 0);
                Stroke(Wave(0.52, 0.98, 0.4, 0.22, 1.5), ink, 1.3);
                break;
            case Glyph::Rewind:
                Fill(PolyClosed({{0.5, 0.12}, {0.06, 0.5}, {0.5, 0.88}}), ink, ink, 0);
                Fill(PolyClosed({{0.94, 0.12}, {0.5, 0.5}, {0.94, 0.88}}), ink, ink, 0);
                break;
            case Glyph::RewindWave:
                Fill(PolyClosed({{0.3, 0.1}, {0.04, 0.36}, {0.3, 0.62}}), ink, ink, 0);
                Fill(PolyClosed({{0.56, 0.1}, {0.3, 0.36}, {0.56, 0.62}}), ink, ink, 0);
                Stroke(Wave(0.04, 0.96, 0.84, 0.1, 2), ink, 1.2);
                break;
            case Glyph::TestSet:
                Fill(PolyClosed({{0.08, 0.1}, {0.52, 0.42}, {0.08, 0.74}}), ink, ink, 0);
                Stroke(Poly({{0.5, 0.7}, {0.66, 0.88}, {0.96, 0.42}}), QColor(40, 150, 60), 1.8);
                break;
            case Glyph::Noise:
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
                Fill(PolyClosed(
                         {{0.18, 0.04}, {0.62, 0.04}, {0.84, 0.26}, {0.84, 0.96}, {0.18, 0.96}}),
                     QColor(255, 255, 255), ink, 1.0);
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
                for (double d : {0.0, 0.14})
                    Stroke(Poly({{0.1, 0.18 + d}, {0.36, 0.37 + d}}), ink, 1.0);
                break;
            case Glyph::Parabola: {
                QPainterPath u;
                u.moveTo(P(0.04, 0.06));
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
                    const double h = 0.15 + 0.75 * std::exp(-std::pow((i - 2.5) / 1.8, 2.0));
                    bars.moveTo(P(x, 0.95));
                    bars.lineTo(P(x, 0.95 - h));
                }
                Stroke(bars, ink, 1.4);
                break;
            }
            case Glyph::Picture:
                Fill(PolyClosed(
                         {{0.02, 0.95}, {0.36, 0.4}, {0.58, 0.72}, {0.72, 0.55}, {0.98, 0.95}}),
                     ink, ink, 0);
                Dot({0.76, 0.24}, 0.12, QColor(250, 220, 90));
                break;
            case Glyph::EditGrid:
                Grid(ink, 3);
                Pencil(ink);
                break;
            case Glyph::Hinton: {
                const double sizes[] = {0.24, 0.1, 0.18, 0.08, 0.26, 0.14, 0.2, 0.12, 0.06};
                for (int i = 0; i < 9; ++i) {
                    const double cx = 0.17 + (i % 3) * 0.33;
                    const double cy = 0.17 + (i / 3) * 0.33;
                    const double s = sizes[i];
                    const QRectF r(P(cx - s / 2 * 1.2, cy - s / 2 * 1.2),
                                   P(cx + s / 2 * 1.2, cy + s / 2 * 1.2));
                    QPainterPath sq;
                    sq.addRect(r);
                    if (i % 2 == 0)
                        Fill(sq, ink, ink, 0);
                    else
                        Fill(sq, QColor(255, 255, 255), QColor(255, 255, 255), 0);
                }
                break;
            }
            case Glyph::Value:
                Stroke(PolyClosed({{0.04, 0.24}, {0.96, 0.24}, {0.96, 0.76}, {0.04, 0.76}}), ink,
                       1.2);
                Stroke(Poly({{0.16, 0.5}, {0.36, 0.5}}), ink, 1.6);
                Dot({0.46, 0.64}, 0.05, ink);
                Stroke(Poly({{0.56, 0.5}, {0.7, 0.5}}), ink, 1.6);
                Stroke(Poly({{0.82, 0.34}, {0.82, 0.66}}), ink, 1.0);
                break;
            case Glyph::Text:
                for (int i = 0; i < 4; ++i) {
                    const double y = 0.16 + i * 0.22;
                    Stroke(Poly({{0.04, y}, {i % 2 ? 0.56 : 0.72, y}}), ink, 1.2);
                }
                Pencil(ink);
                break;
            case Glyph::LinearRamp:
            case Glyph::ExpRamp:
            case Glyph::LogRamp:
                Ramp(g, ink);
                break;
            case Glyph::Antenna:
                break;
            case Glyph::Level:
                Stroke(Poly({{0.0, 0.45}, {1.0, 0.45}}), ink, 1.0, Qt::DashLine);
                Stroke(Poly({{0.02, 0.95}, {0.4, 0.75}, {0.62, 0.3}, {0.98, 0.1}}), ink, 1.5);
                break;
            case Glyph::Delta:
                Stroke(PolyClosed({{0.06, 0.92}, {0.5, 0.08}, {0.94, 0.92}}), ink, 1.5);
                break;
            case Glyph::Storage:
                Cylinder({0.12, 0.1, 0.76, 0.82}, ink);
                break;
            case Glyph::Oja:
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
            case Glyph::Dots:
                for (double x : {0.2, 0.5, 0.8}) Dot({x, 0.5}, 0.1, ink);
                break;
        }
    }

private:
    QRectF FaceBox(const QRectF& r, double radius) {
        QPainterPath face;
        face.addRoundedRect(r, radius, radius);
        Fill(face, Face(), Edge(), 0.8);
        return r.adjusted(1.5, 1.5, -1.5, -1.5);
    }
    QRectF FaceEllipse(const QRectF& r) {
        QPainterPath face;
        face.addEllipse(r);
        Fill(face, Face(), Edge(), 0.8);
        return r.adjusted(3, 3, -3, -3);
    }

    QPointF P(double x, double y) const {
        return {box_.left() + x * box_.width(), box_.top() + y * box_.height()};
    }
    QPainterPath Poly(std::initializer_list<QPointF> points) const {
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
    QPainterPath PolyClosed(std::initializer_list<QPointF> points) const {
        QPainterPath path = Poly(points);
        path.closeSubpath();
        return path;
    }
    void Stroke(const QPainterPath& path, const QColor& colour, double width,
                Qt::PenStyle style = Qt::SolidLine) {
        QPen pen(colour, width, style, Qt::RoundCap, Qt::RoundJoin);
        if (style != Qt::SolidLine) pen.setCapStyle(Qt::FlatCap);
        p_.setPen(pen);
        p_.setBrush(Qt::NoBrush);
        p_.drawPath(path);
    }
    // Radii count in box widths.
    void Dot(QPointF c, double r, const QColor& colour) {
        QPainterPath path;
        path.addEllipse(P(c.x(), c.y()), r * box_.width(), r * box_.height());
        Fill(path, colour, colour, 0);
    }
    void Ring(QPointF c, double r, const QColor& colour) {
        QPainterPath path;
        path.addEllipse(P(c.x(), c.y()), r * box_.width(), r * box_.height());
        Stroke(path, colour, 1.1);
    }
    void Box(const QRectF& unit, const QColor& colour) {
        QPainterPath path;
        path.addRect(QRectF(P(unit.left(), unit.top()), P(unit.right(), unit.bottom())));
        Stroke(path, colour, 1.0);
    }
    // Light axes: crossing in the middle for functions symmetric about zero,
    // standing on the bottom edge for those that stay positive.
    void Axes(bool centred) {
        QColor light = Line();
        light.setAlpha(150);
        Stroke(Poly({{0.0, centred ? 0.5 : 0.96}, {1.0, centred ? 0.5 : 0.96}}), light, 0.9);
        Stroke(Poly({{0.5, 0.0}, {0.5, 1.0}}), light, 0.9);
    }
    QPainterPath SCurve(double low, double high) const {
        QPainterPath s;
        s.moveTo(P(0.03, low));
        s.cubicTo(P(0.55, low), P(0.45, high), P(0.97, high));
        return s;
    }
    QPainterPath Wave(double x0, double x1, double mid, double amplitude, double periods) const {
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
    void Bars(std::initializer_list<double> heights, const QColor& colour) {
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
    void Grid(const QColor& colour, int cells = 4) {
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
    void Pencil(const QColor&) {
        QPainterPath pencil;
        pencil.moveTo(P(0.96, 0.3));
        pencil.lineTo(P(0.56, 0.86));
        Stroke(pencil, QColor(240, 200, 60), 2.6);
        Stroke(Poly({{0.56, 0.86}, {0.5, 0.98}}), QColor(250, 250, 250), 1.2);
    }
    void Cylinder(const QRectF& unit, const QColor& colour) {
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
        band.arcTo(QRectF(tl.x(), (tl.y() + br.y()) / 2 - lid / 2, w, lid), 180, 180);
        Stroke(band, colour, 1.0);
    }
    // A node with its output fed back to its input.
    void Feedback(Glyph g, const QColor& colour) {
        Stroke(Poly({{0.0, 0.68}, {0.3, 0.68}}), colour, 1.2);
        Stroke(Poly({{0.7, 0.68}, {1.0, 0.68}}), colour, 1.2);
        QPainterPath loop;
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
            integral.cubicTo(P(0.54, 0.96), P(0.48, 1.02), P(0.4, 0.94));
            Stroke(integral, colour, 1.4);
        } else {
            Ring({0.5, 0.68}, 0.19, colour);
        }
        const bool sigmoid = g == Glyph::SigmoidContext || g == Glyph::SigmoidIntegrator;
        const bool tanh = g == Glyph::TanhContext || g == Glyph::TanhIntegrator;
        if (sigmoid || tanh) {
            // the transfer function, small, beside the node
            QPainterPath s;
            const double x0 = integrator ? 0.64 : 0.38;
            const double w = integrator ? 0.32 : 0.24;
            s.moveTo(P(x0, 0.8));
            s.cubicTo(P(x0 + w * 0.6, 0.8), P(x0 + w * 0.4, 0.56), P(x0 + w, 0.56));
            Stroke(s, colour, 1.0);
            if (tanh) Stroke(Poly({{x0, 0.68}, {x0 + w, 0.68}}), colour, 0.6);
        }
    }
    // PEs on either side and the links between them.
    void Connections(Glyph g, const QColor& colour) {
        const double ys[] = {0.14, 0.5, 0.86};
        QPainterPath links;
        const auto link = [&](int from, int to) {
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
        for (int i = 0; i < 3; ++i) {
            Dot({0.1, ys[i]}, 0.09, colour);
            const bool winner = (g == Glyph::Competitive || g == Glyph::Conscience) && i == 1;
            Dot({0.9, ys[i]}, winner ? 0.14 : 0.09, colour);
        }
        if (g == Glyph::Conscience) Ring({0.9, 0.5}, 0.22, colour);
        if (g == Glyph::FastFull)
            Fill(PolyClosed({{0.56, 0.0},
                             {0.34, 0.54},
                             {0.5, 0.54},
                             {0.42, 1.0},
                             {0.68, 0.4},
                             {0.52, 0.4}}),
                 QColor(250, 220, 60), colour, 0.6);
    }
    void Norm(Glyph g, const QColor& colour) {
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
                Stroke(Poly({{0.64, 0.5}, {0.64, 1.04}}), colour, 1.4);
                Ring({0.78, 0.66}, 0.14, colour);
                break;
            case Glyph::LInfinity:
                Ring({0.66, 0.72}, 0.11, colour);
                Ring({0.88, 0.72}, 0.11, colour);
                break;
            default:
                break;
        }
    }
    void Ramp(Glyph g, const QColor& colour) {
        Stroke(Poly({{0.04, 0.0}, {0.04, 0.96}, {1.0, 0.96}}), colour, 0.9);
        QPainterPath curve;
        constexpr int kSteps = 24;
        for (int i = 0; i <= kSteps; ++i) {
            const double t = static_cast<double>(i) / kSteps;
            double v = t;
            if (g == Glyph::ExpRamp) v = (std::exp(3 * t) - 1) / (std::exp(3.0) - 1);
            if (g == Glyph::LogRamp) v = std::log(1 + 19 * t) / std::log(20.0);
            const QPointF q = P(0.1 + 0.86 * t, 0.88 - 0.8 * v);
            if (i == 0)
                curve.moveTo(q);
            else
                curve.lineTo(q);
        }
        Stroke(curve, colour, 1.5);
    }
    void Lattice(const QColor& colour, bool diamond) {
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
                    nodes.emplace_back(0.5 + (u - v) * 0.7, 0.5 + (u + v) * 0.7);
                }
            }
        QPainterPath links;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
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
    void DrawAntenna(const QRectF& area) {
        const QRectF saved = box_;
        box_ = area;
        const QColor ink = Line();
        Stroke(Poly({{0.5, 0.3}, {0.5, 1.0}}), ink, 1.5);
        Stroke(Poly({{0.2, 1.0}, {0.5, 0.62}, {0.8, 1.0}}), ink, 1.0);
        Dot({0.5, 0.26}, 0.14, ink);
        for (double r : {0.3, 0.48}) {
            QPainterPath arcs;
            const QRectF around(P(0.5 - r, 0.26 - r * 0.45), P(0.5 + r, 0.26 + r * 0.45));
            arcs.arcMoveTo(around, 35);
            arcs.arcTo(around, 35, 110);
            arcs.arcMoveTo(around, 215);
            arcs.arcTo(around, 215, 110);
            Stroke(arcs, ink, 1.0);
        }
        box_ = saved;
    }

    QPainter& p_;
    const Ink& ink_;
    QRectF box_;
};

void PaintTile(QPainter& p, std::uint16_t id, const QRectF& target) {
    // An id without art: a framed tile with its number.
    p.setPen(QPen(QColor(64, 64, 96), 1));
    p.setBrush(QColor(214, 222, 240));
    p.drawRect(target.adjusted(0.5, 0.5, -0.5, -0.5));
    if (target.width() >= 16 && target.height() >= 10) {
        QFont font = p.font();
        font.setPixelSize(std::clamp(static_cast<int>(target.height() / 3), 6, 12));
        p.setFont(font);
        p.drawText(target, Qt::AlignCenter, QString::number(id));
    }
}

// Icons drawn by a function at whatever size and pixel ratio is asked for.
class PaintedIconEngine final : public QIconEngine {
public:
    explicit PaintedIconEngine(IconPainter paint) : paint_(std::move(paint)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        if (mode == QIcon::Disabled) {
            painter->drawImage(rect, Render(rect.size(), mode));
            return;
        }
        paint_(*painter, rect);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return QPixmap::fromImage(Render(size, mode));
    }
    // Asked for in device pixels: screens with doubled pixels get art drawn at
    // twice the size, never a small picture blown up.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal) override {
        return QPixmap::fromImage(Render(size, mode));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new PaintedIconEngine(paint_); }
    QString key() const override { return QStringLiteral("velmora-art"); }

private:
    QImage Render(const QSize& pixels, QIcon::Mode mode) const {
        QImage image(pixels.expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            paint_(p, QRectF(QPointF(0, 0), QSizeF(image.size())));
        }
        // Greyed and faded: the button's class or command cannot be used now.
        if (mode == QIcon::Disabled) FadeForDisabled(image);
        return image;
    }

    IconPainter paint_;
};

}  // namespace

Size IconDesignSize(std::uint16_t iconId) {
    const IconDef* def = Find(iconId);
    const auto side = static_cast<std::int32_t>(def ? DesignUnits(def->shape) : 32.0);
    return {side, side};
}

bool HasIconArt(std::uint16_t iconId) {
    return Find(iconId) != nullptr;
}

std::vector<std::uint16_t> IconIds() {
    std::vector<std::uint16_t> ids;
    for (const IconDef& d : Table()) ids.push_back(d.id);
    return ids;
}

void PaintIcon(QPainter& painter, std::uint16_t iconId, const QRectF& target) {
    if (target.width() < 1 || target.height() < 1) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (const IconDef* def = Find(iconId)) {
        const double units = DesignUnits(def->shape);
        painter.translate(target.topLeft());
        painter.scale(target.width() / units, target.height() / units);
        Artist artist(painter, *def->ink);
        const QRectF box = artist.DrawShape(def->shape);
        if (!box.isEmpty()) artist.DrawGlyph(def->glyph, box);
        artist.DrawBadges(def->badges);
    } else {
        PaintTile(painter, iconId, target);
    }
    painter.restore();
}

void FadeForDisabled(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(qUnpremultiply(line[x]));
            const int grey = 150 + qGray(c.rgb()) * 100 / 255;
            line[x] = qPremultiply(qRgba(grey, grey, grey, c.alpha() * 6 / 10));
        }
    }
}

QIcon MakePaintedIcon(IconPainter paint) {
    return QIcon(new PaintedIconEngine(std::move(paint)));
}

QIcon MakeIcon(std::uint16_t iconId) {
    return MakePaintedIcon(
        [iconId](QPainter& p, const QRectF& target) { PaintIcon(p, iconId, target); });
}

}  // namespace velmora
