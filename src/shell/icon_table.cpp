/*
 * Builds the lookup from an icon id to the recipe for drawing it: silhouette, glyph, colours and
 * badge bits. BuildTable enters the ids family by family, through small helpers that also enter
 * the second id of a variant or pair, and then sorts them. IconTable builds the table on first use
 * and keeps it, and FindIconDef searches it by halving, which works only while it is sorted by id.
 * The entries hold pointers to the colour constants here, which live as long as the program.
 * DesignUnits stands apart from the table and gives the scale of each silhouette's coordinates.
 */
#include <algorithm>
#include <initializer_list>
#include <tuple>
#include <utility>

#include "platform/icon_metrics.h"
#include "shell/icon_art.h"

namespace velmora::icon_art {

namespace {

// The values fill Ink in order: body, edge, face, line. The leading ff is the alpha; Artist reads
// the colours with fromRgba, which keeps alpha, so a colour written without it would be fully
// transparent.
constexpr Ink kAxonInk{0xff3d6fb0, 0xff1f3f6a, 0xffe8f0fb, 0xff1b2f4f};
constexpr Ink kMemoryInk{0xff2b8a86, 0xff145450, 0xffe4f4f2, 0xff123c3a};
constexpr Ink kSynapseInk{0xff4a9a3c, 0xff2a5e20, 0xffeaf6e4, 0xff1d3d16};
constexpr Ink kBackInk{0xffd0702c, 0xff7a3a10, 0xfffbeee2, 0xff4a2408};
constexpr Ink kErrorInk{0xffb8323e, 0xff6a1820, 0xfffbe6e8, 0xff4a1016};
constexpr Ink kControlInk{0xff505a6a, 0xff262c36, 0xffdfe4ea, 0xff1c2028};
constexpr Ink kInputInk{0xffd0a020, 0xff7a5c08, 0xfffbf3dc, 0xff4a3804};
constexpr Ink kGradientInk{0xff7c4cb4, 0xff42246a, 0xfff0e8fa, 0xff2c1848};
// Unlike the component inks around it, this one has a dark face and a bright line, so anything
// drawn on it in a dark fixed colour would be hard to see.
constexpr Ink kProbeInk{0xff8d99a6, 0xff2e3842, 0xff15232a, 0xff5ee07a};
constexpr Ink kScheduleInk{0xff9a7040, 0xff5a3e1c, 0xfff6ede0, 0xff3c2810};
constexpr Ink kTransmitterInk{0xffb4428e, 0xff642050, 0xfff8e6f2, 0xff401434};
constexpr Ink kUnsupervisedInk{0xff5c44b0, 0xff301f6a, 0xffece8fa, 0xff20164a};
constexpr Ink kPlainInk{0xff9aa0a8, 0xff4a5058, 0xfff2f3f5, 0xff30343a};
// Face and line are the same colour, so a glyph drawn in this ink would not show. It is used only
// for the socket, which has none.
constexpr Ink kMetalInk{0xffc8ccd2, 0xff4a5058, 0xff2a2e34, 0xff2a2e34};
constexpr Ink kBrassInk{0xffd8b040, 0xff6a5010, 0xfff6e6b0, 0xff6a5010};
constexpr Ink kMarkerInk{0xffd03434, 0xff701010, 0xffffffff, 0xff701010};
// A component that is switched off keeps its drawing in greys.
constexpr Ink kOffInk{0xffa4a4a4, 0xff5c5c5c, 0xffededed, 0xff4a4a4a};

// Axons and memory axons have a second icon, 100 further on, for when their
// data flow is off; synapses one for when they are delayed.
constexpr std::uint16_t kVariantOffset = 100;

// Ids must be unique, and nothing here checks it. The sort does not keep the order of equal ids,
// so with a duplicate it is open which entry a lookup finds. Count the derived ids too: a
// switchable 1001 also takes 1101.
std::vector<IconDef> BuildTable() {
    std::vector<IconDef> t;
    // Keeps the address of ink, so pass one of the constants above. A temporary would compile,
    // since the parameter is a const reference, and leave a dangling pointer in the table.
    const auto add = [&t](std::uint16_t id, Shape s, Glyph g, const Ink& ink,
                          std::uint8_t badges = kNoBadge) {
        t.push_back({id, s, g, &ink, badges});
    };
    // Anything that can be switched off also gets its greyed twin.
    const auto addSwitchable = [&](std::uint16_t id, Glyph g, const Ink& ink) {
        add(id, Shape::Layer, g, ink);
        // The sum is an int, hence the cast back to the id type. For 1001 this enters 1101 with
        // the same glyph, in grey and with the off badge.
        add(static_cast<std::uint16_t>(id + kVariantOffset), Shape::Layer, g, kOffInk, kOff);
    };
    const auto addSynapse = [&](std::uint16_t id, Glyph g) {
        add(id, Shape::Bridge, g, kSynapseInk);
        // A delayed synapse keeps its colours and differs only by the clock badge: 1033 is the
        // plain icon and 1133 the delayed one.
        add(static_cast<std::uint16_t>(id + kVariantOffset), Shape::Bridge, g, kSynapseInk,
            kDelayed);
    };
    // Controllers, inputs, schedulers and transmitters have an alternate icon
    // for sixteen-colour displays; it shows the same picture.
    const auto addPair = [&](std::uint16_t id, std::uint16_t alternate, Shape s, Glyph g,
                             const Ink& ink, std::uint8_t badges = kNoBadge) {
        // Both ids get equal entries, so a lookup of either one leads to the same drawing. The
        // alternate is given in full because, unlike the variants, it has no fixed distance from
        // the first id.
        add(id, s, g, ink, badges);
        add(alternate, s, g, ink, badges);
    };

    // The list type is spelled out because it cannot be deduced from nested braces in a loop. The
    // order of the rows does not matter, as the table is sorted at the end.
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
    // Entered with plain add, so criteria have neither an off variant nor an alternate id.
    add(3901, Shape::Layer, Glyph::L1, kErrorInk);
    add(3902, Shape::Layer, Glyph::L2, kErrorInk);
    add(3903, Shape::Layer, Glyph::Lp, kErrorInk);
    add(3904, Shape::Layer, Glyph::LInfinity, kErrorInk);
    addSynapse(1033, Glyph::Full);
    addSynapse(1035, Glyph::Sparse);
    addSynapse(1031, Glyph::OneToOne);

    // These rows carry their shape because axon and synapse kinds are mixed. All share one ink and
    // the backward badge, so the silhouette and glyph alone tell them apart, and they have no
    // variant 100 further on.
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
    // Reuses the glyph of 29105; only the grey ink and the off badge make the difference.
    addPair(29113, 29114, Shape::Panel, Glyph::Rewind, kOffInk, kOff);  // learning off

    addPair(25007, 25011, Shape::Disc, Glyph::Noise, kInputInk);
    addPair(25006, 25010, Shape::Disc, Glyph::Sine, kInputInk);
    addPair(25008, 25009, Shape::Disc, Glyph::File, kInputInk);

    add(10915, Shape::Diamond, Glyph::Stairs, kGradientInk);
    add(10916, Shape::Diamond, Glyph::Momentum, kGradientInk);
    add(10918, Shape::Diamond, Glyph::Parabola, kGradientInk);
    add(10917, Shape::Diamond, Glyph::DeltaBarDelta, kGradientInk);

    // 13203 and 13204 both use the Scope glyph, and with the shape and ink shared by the whole
    // loop their icons look the same.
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

    // 15202 and 15205 are entered singly, as they have no alternate id here, while the other two
    // transmitters are pairs.
    add(15202, Shape::Mast, Glyph::Antenna, kTransmitterInk);
    addPair(15204, 15209, Shape::Mast, Glyph::Level, kTransmitterInk);
    add(15205, Shape::Mast, Glyph::Delta, kTransmitterInk);
    addPair(15206, 15207, Shape::Mast, Glyph::Storage, kTransmitterInk);

    // Shares shape and glyph with synapse 1033, so the ink is what tells the two apart.
    addPair(4002, 4108, Shape::Bridge, Glyph::Full, kUnsupervisedInk);
    addPair(4003, 4109, Shape::Bridge, Glyph::Oja, kUnsupervisedInk);
    addPair(4004, 4113, Shape::Bridge, Glyph::Sanger, kUnsupervisedInk);
    addPair(4005, 4115, Shape::Bridge, Glyph::Competitive, kUnsupervisedInk);
    addPair(4107, 4110, Shape::Bridge, Glyph::Conscience, kUnsupervisedInk);
    addPair(4055, 4112, Shape::Bridge, Glyph::LineMap, kUnsupervisedInk);
    addPair(4057, 4114, Shape::Bridge, Glyph::SquareMap, kUnsupervisedInk);
    addPair(4056, 4111, Shape::Bridge, Glyph::DiamondMap, kUnsupervisedInk);
    addPair(1016, 1614, Shape::Bridge, Glyph::Full, kOffInk, kOff);  // learning off

    // These three ids come from StandardIconMetrics, so the table follows that header if they
    // change. Glyph::None matches the empty box that DrawShape returns for these shapes.
    add(StandardIconMetrics::kBendPointIcon, Shape::Bend, Glyph::None, kPlainInk);
    add(StandardIconMetrics::kFemaleConnectorIcon, Shape::Socket, Glyph::None, kMetalInk);
    add(StandardIconMetrics::kMaleConnectorIcon, Shape::Plug, Glyph::None, kBrassInk);
    addPair(22004, 22003, Shape::Arrow, Glyph::None, kMarkerInk);
    // An ordinary entry: FindIconDef does not fall back on it for an unknown id, so a caller that
    // wants this picture must ask for 32008.
    add(32008, Shape::Layer, Glyph::Dots, kPlainInk);

    // The rows above are in family order, while the binary search in FindIconDef needs ascending
    // ids.
    std::sort(t.begin(), t.end(), [](const IconDef& a, const IconDef& b) { return a.id < b.id; });
    return t;
}

}  // namespace

// The local static is built once, on the first call, and C++ makes that safe when threads call at
// the same time. The table is const and never grows, so references and pointers into it stay
// valid.
const std::vector<IconDef>& IconTable() {
    static const std::vector<IconDef> table = BuildTable();
    return table;
}

// Returns null for an id without art, so callers must test the result. lower_bound stops at the
// first id that is not smaller, which for a missing id is the next larger entry or the end; hence
// the test for the end first, before the entry is read, and then the one for equality.
const IconDef* FindIconDef(std::uint16_t id) {
    const auto& t = IconTable();
    const auto it = std::lower_bound(t.begin(), t.end(), id,
                                     [](const IconDef& d, std::uint16_t v) { return d.id < v; });
    return it != t.end() && it->id == id ? &*it : nullptr;
}

// Must agree with the coordinates in DrawShape: the bend point reaches 7.5 of its 8 units and the
// socket 14.5 of 16. To fill 32 pixels, a bend point is scaled by 4 and a Layer by 1. A new shape
// gets 32 unless it is listed here.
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

}  // namespace velmora::icon_art
