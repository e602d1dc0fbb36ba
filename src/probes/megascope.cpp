/*
 * Implements an oscilloscope-like probe that draws the channels of a circular buffer as traces and
 * lets the user drag out a range of samples. Offsets are stored in pixels and scales as mantissa
 * and decade exponent; the setters convert and clamp, then DrawScreen turns them into coordinates.
 * FirstPixel and SampleAtX share that horizontal mapping, so a mouse position leads back to the
 * sample drawn there. The selected range is published through selectionBuffer_, which is attached
 * to the shown buffer and owned by an optional second display. SelectionChanged keeps the two in
 * step, while SettingChanged requests the redraw.
 */
#include "probes/megascope.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "framework/nengine.h"
#include "platform/display_window.h"
#include "platform/host.h"
#include "probes/scope_window.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NMegaScope, NTemporalProbe, 0);

namespace {

constexpr Colour kLightGrey{192, 192, 192};
// Offsets are pixels; none is ever a screen away by more than this.
constexpr float kMaxOffsetPixels = 1.0e6f;

// Truncates toward zero, with NaN as 0 and everything kept within +-2^30, so
// that no conversion to an integer is ever out of range.
std::int64_t Trunc(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<std::int64_t>(std::clamp(v, -1.0e15, 1.0e15));
}

// The second clamp narrows Trunc's 64-bit result to +-2^30, well inside a 32-bit coordinate.
std::int32_t Pixel(double v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(Trunc(v), -(1 << 30), 1 << 30));
}

float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// The lowest byte becomes the first component of the Colour: 0x00C08040 gives {64, 128, 192}.
Colour FromBgr(std::uint32_t c) {
    return {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
            static_cast<std::uint8_t>((c >> 16) & 0xFF)};
}

// Brings a record into the ranges that drawing relies on, after loading and after autoset. Offsets
// that are not finite become 0 and such a mantissa becomes 1; the sign of a mantissa is dropped.
void SanitiseRecord(ScopeChannel& c) {
    c.verticalOffset = std::clamp(Finite(c.verticalOffset, 0.0f), -kMaxOffsetPixels, kMaxOffsetPixels);
    c.horizontalOffset =
        std::clamp(Finite(c.horizontalOffset, 0.0f), -kMaxOffsetPixels, kMaxOffsetPixels);
    c.scaleMantissa = std::min(std::fabs(Finite(c.scaleMantissa, 1.0f)), NMegaScope::kMaxScale);
    c.scaleExponent = std::clamp(c.scaleExponent, -4, 3);
}

}  // namespace

// Picks the exponent that leaves a mantissa above 1 and up to 10 for values of 1 or more, and from
// 1 to below 10 for smaller ones. So 25 gives 1 (mantissa 2.5), 10 gives 0 (mantissa 10), 1 gives
// -1 (mantissa 10) and 0.5 gives -1 (mantissa 5). Results stay within -4 to 3, and zero and NaN
// give 0.
std::int32_t DecadeExponent(float v) {
    double a = std::fabs(static_cast<double>(v));
    if (a == 0.0 || std::isnan(a)) return 0;
    std::int32_t n = 0;
    if (a >= 1.0) {
        // The step limit also ends the loop for infinity, which division by ten would not make
        // smaller.
        while (a > 1.0 && n < 5) {
            a /= 10.0;
            ++n;
        }
        return std::min(n - 1, 3);
    }
    while (a < 1.0 && n < 4) {
        a *= 10.0;
        ++n;
    }
    return -n;
}

NMegaScope::NMegaScope()
    : selectionBuffer_(std::make_unique<NCircularBuffer>()),
      content_(std::make_unique<ScopeWindowContent>(*this)) {
    selectionBuffer_->component = this;
}

NMegaScope::~NMegaScope() {
    // The window goes after this class's members: it must not keep showing them.
    if (displayWindow) displayWindow->SetContent(nullptr);
}

void NMegaScope::Serialize(Archive& ar) {
    NTemporalProbe::Serialize(ar);
    SerializeReference(ar, selectionDisplay);
    if (ar.IsStoring()) {
        ar.WriteObject(selectionBuffer_.get());
    } else {
        selectionBuffer_ = ar.ReadObject<NCircularBuffer>(false);
        // Loading replaces the buffer made in the constructor, so the link back to this probe has
        // to be set again.
        selectionBuffer_->component = this;
    }
    // The transfers run in the same order for storing and loading; changing that order changes the
    // file format.
    ar.Transfer(sweepPosition);
    ar.Transfer(sweepMantissa);
    ar.Transfer(sweepExponent);
    ar.Transfer(bufferLength);
    ar.Transfer(selectionStart);
    ar.Transfer(selectionEnd);
    ar.TransferFlag(selectionShown);
    ar.TransferFlag(autosetOnNewChannels);
    if (ar.IsLoading()) {
        // Whatever the file says, the time base stays a positive number of samples.
        sweepMantissa = std::clamp(Finite(sweepMantissa, 1.0f), 1.0f, 10.0f);
        sweepExponent = std::clamp(sweepExponent, -4, 3);
        sweepPosition = std::clamp(Finite(sweepPosition, 0.0f), 0.0f, 1.0f);
        bufferLength = std::max(bufferLength, 0);
        selectionStart = std::max(selectionStart, 0);
        // Checked after selectionStart has been corrected, so the loaded range cannot run
        // backwards.
        selectionEnd = std::max(selectionEnd, selectionStart);
        ar.CheckCount(channelSettings.size(), 16);
        // No record count is transferred here: the number of channel settings, known once the base
        // class has loaded, decides how many records the loop below reads.
        channels.assign(channelSettings.size(), {});
    }
    for (ScopeChannel& c : channels) {
        ar.Transfer(c.verticalOffset);
        ar.Transfer(c.horizontalOffset);
        ar.Transfer(c.scaleMantissa);
        ar.Transfer(c.scaleExponent);
        if (ar.IsLoading()) SanitiseRecord(c);
    }
}

NObject* NMegaScope::OnCreate() {
    NTemporalProbe::OnCreate();
    selectionBuffer_->Reallocate();
    return this;
}

NObject* NMegaScope::Destroy() {
    NObject* result = NTemporalProbe::Destroy();
    selectionBuffer_->DetachChain();
    return result;
}

void NMegaScope::OfferIdentities(IdentityIndex& index) {
    NTemporalProbe::OfferIdentities(index);
    selectionBuffer_->OfferIdentities(index);
}

void NMegaScope::ResolveReferences(const IdentityIndex& index) {
    selectionBuffer_->ResolveReferences(index);
    NTemporalProbe::ResolveReferences(index);
}

// A selection display counts only while it is a child of this probe under the selection access
// name. Otherwise the pointer is dropped, before OnLoaded would use it to set the buffer's owner.
void NMegaScope::RepairReferences() {
    NTemporalProbe::RepairReferences();
    if (selectionDisplay &&
        (selectionDisplay->Parent() != this || selectionDisplay->accessName != kSelection))
        selectionDisplay = nullptr;
}

void NMegaScope::ReloadIcon() {
    NTemporalProbe::ReloadIcon();
    selectionBuffer_->ResetAfterLoad();
}

// Ownership and the attachment to the shown buffer are rebuilt here from the loaded range, and
// SelectionChanged then notifies through the selection buffer.
void NMegaScope::OnLoaded() {
    NTemporalProbe::OnLoaded();
    if (selectionDisplay) {
        selectionBuffer_->SetOwner(selectionDisplay);
        SelectionChanged(selectionStart, selectionEnd);
    }
}

void NMegaScope::Describe(Description& out) const {
    NTemporalProbe::Describe(out);
    out.emplace_back("sweep", std::to_string(SamplesPerDivision()));
    if (selectionEnd > selectionStart)
        out.emplace_back("selection",
                         std::to_string(selectionStart) + ".." + std::to_string(selectionEnd));
    if (selectionDisplay)
        out.emplace_back("selection display", MagicText(*selectionDisplay));
}

// The window gets its content before the base class continues, and one that is already open is
// kept. Without a host no window is opened here.
bool NMegaScope::CreateDisplayWindow() {
    if (!displayWindow)
        if (DocumentHost* host = Host()) {
            displayWindow = host->Windows().Open("MegaScope", nullptr);
            displayWindow->SetContent(content_.get());
        }
    return NTemporalProbe::CreateDisplayWindow();
}

void NMegaScope::OpenWindowAfterLoad() {
    // A stored window rectangle narrower than 5 pixels means the window is not reopened after
    // loading.
    if (windowRect.Width() >= 5) NTemporalProbe::OpenWindowAfterLoad();
}

// There is room for one selection display, and the scope cannot be its own.
bool NMegaScope::CanAcceptTemporalAccess(NObject& probe) {
    return !selectionDisplay && &probe != this;
}

void NMegaScope::ListTemporalAccessNames(NObject& probe) {
    if (selectionDisplay) return;
    if (auto* access = DynamicCast<NAccess>(&probe)) access->AddName(kSelection);
}

void NMegaScope::ConnectTemporalAccess(std::string_view name, NObject& probe) {
    auto* display = DynamicCast<NTemporalProbe>(&probe);
    // Connecting the display that is already connected passes this test and simply sets it up
    // again; a different one is refused until ForgetAccess has released the first.
    if (name != kSelection || !display || display == this ||
        (selectionDisplay && selectionDisplay != display))
        return;
    selectionDisplay = display;
    selectionBuffer_->SetOwner(display);
    const Size size = GetSize();
    display->PlaceAt(size.width / 2, size.height / 2, 0.0f, 0.0f);
    display->SetRows(bufferLength).SetCols(ChannelCount());
    // Done last, when the display already owns the selection buffer, so that the notification
    // follows the completed connection.
    SelectionChanged(selectionStart, selectionEnd);
}

// Both directions of the link are cut before the pointer is cleared: the display loses its buffer
// and the selection buffer loses its owner.
void NMegaScope::ForgetAccess(NAccess& access) {
    if (&access == selectionDisplay) {
        selectionDisplay->SetBuffer(nullptr);
        selectionBuffer_->SetOwner(nullptr);
        selectionDisplay = nullptr;
    }
    NTemporalProbe::ForgetAccess(access);
}

void NMegaScope::SettingChanged() {
    BumpGeneration();
    if (displayWindow) displayWindow->Redraw();
    Invalidate();
}

// A mantissa of 2.5 with exponent 1 is 25 samples. The setters and the loader hold the mantissa to
// 1..10 and the exponent to -4..3, so the result is positive and can be divided by.
double NMegaScope::SamplesPerDivision() const {
    return static_cast<double>(sweepMantissa) * std::pow(10.0, sweepExponent);
}

// Splits a scale so that mantissa * 10^exponent gives it back: 0.5 becomes 5 and -1. The exponent
// stops at 3, so for larger scales the mantissa grows past 10 instead.
void NMegaScope::ChooseScale(ScopeChannel& c, double unitsPerDivision) {
    const auto u = static_cast<float>(std::min(unitsPerDivision, double{kMaxScale}));
    c.scaleExponent = DecadeExponent(u);
    c.scaleMantissa = static_cast<float>(u * std::pow(0.1, c.scaleExponent));
}

// Gives the visible channels equal horizontal bands, counted from the bottom of the screen, and
// fits each trace into its own. It needs a buffer, at least one channel and an open window, as the
// offsets are computed from the height of the drawing area.
void NMegaScope::AutosetChannels() {
    if (!buffer || ChannelCount() == 0 || !displayWindow) return;
    NTemporalProbe::AutosetChannels();
    std::int32_t visible = 0;
    for (const ChannelSetting& s : channelSettings) visible += s.visible ? 1 : 0;
    if (visible == 0 || channels.empty()) return;
    BufferSnapshot data;
    TakeSnapshot(data);
    const double h = drawingArea.height;
    const double band = h / visible;
    std::int32_t i = 0;
    const auto n = std::min(channelSettings.size(), channels.size());
    for (std::size_t k = 0; k < n; ++k) {
        if (!channelSettings[k].visible) continue;
        // Hidden channels are skipped before counting, so they take up no band.
        ++i;
        ScopeChannel& c = channels[k];
        double high = 0.0, low = 0.0;
        // Tells whether a finite sample has been seen. Without it the starting zeros would count
        // as data, and a trace running from 5 to 6 would be fitted as 0 to 6.
        bool any = false;
        if (static_cast<std::int32_t>(k) < data.channels)
            for (std::int32_t s = 0; s < data.length; ++s) {
                const double v = data.At(s, static_cast<std::int32_t>(k));
                if (!std::isfinite(v)) continue;
                high = any ? std::max(high, v) : v;
                low = any ? std::min(low, v) : v;
                any = true;
            }
        // Also taken when the snapshot lacks this channel or holds no finite sample; both ends are
        // then still 0.
        if (high == low) {
            // One unit per division, the constant value in the middle of the band.
            ChooseScale(c, 1.0);
            c.verticalOffset = static_cast<float>((i - 0.5) * band - h / 2 - high * h / 10);
        } else {
            // Eight tenths of the band must hold the whole span. With a height of 400, two visible
            // channels and data from -1 to 1, the band is 200 and u = 2 * 400 / (8 * 200) = 0.5.
            // The first channel's offset is then 180 - 200 - 80 = -100 pixels.
            const double u = std::min((high - low) * h / (8 * band), double{kMaxScale});
            ChooseScale(c, u);
            // The maximum at 0.9 and the minimum at 0.1 of the channel's band.
            c.verticalOffset = static_cast<float>((i - 0.1) * band - h / 2 - high * h / (10 * u));
        }
        c.horizontalOffset = 0.0f;
        SanitiseRecord(c);
    }
    SettingChanged();
}

void NMegaScope::BufferChanged() {
    // Read before the base class handles the change, so that the comparison below is with the
    // earlier number of channels.
    const std::int32_t before = knownChannelCount;
    NTemporalProbe::BufferChanged();
    if (ChannelCount() != before && autosetOnNewChannels) AutosetChannels();
    // Must come before the SetSelection calls, which cut the range to this length.
    bufferLength = buffer ? buffer->Length() : 0;
    if (ChannelCount() == 0)
        SetSelection(0, 0);
    else
        SetSelection(selectionStart, selectionEnd);
    // The selection display follows the selection, kept inside the buffer.
    if (selectionDisplay && buffer) SelectionChanged(selectionStart, selectionEnd);
    SettingChanged();
}

void NMegaScope::ResizeChannelSettings() {
    NTemporalProbe::ResizeChannelSettings();
    const auto n = static_cast<std::size_t>(std::max(ChannelCount(), 0));
    // With no channels the old records are kept, so their scales and offsets are still there when
    // channels return. Added channels copy the last record.
    if (n > 0) {
        const ScopeChannel fill = channels.empty() ? ScopeChannel{} : channels.back();
        channels.resize(n, fill);
    }
    // Calls the base version directly, passing over the override and its SettingChanged.
    NTemporalProbe::SetCurrentChannel(0);
    Invalidate();
}

void NMegaScope::SetCurrentChannel(std::int32_t channel) {
    NTemporalProbe::SetCurrentChannel(channel);
    SettingChanged();
}

void NMegaScope::SetBuffer(NCircularBuffer* b) {
    NTemporalProbe::SetBuffer(b);
    // When the shown buffer goes away, an attached selection buffer is detached from it first and
    // then reallocated.
    if (!b && selectionBuffer_->parent) {
        selectionBuffer_->DetachChain();
        selectionBuffer_->Reallocate();
    }
    SettingChanged();
}

void NMegaScope::SetChannelColour(std::uint32_t colour) {
    NTemporalProbe::SetChannelColour(colour);
    SettingChanged();
}

void NMegaScope::SetGridStyle(std::int32_t style) {
    NTemporalProbe::SetGridStyle(style);
    SettingChanged();
}

void NMegaScope::ToggleChannelVisible() {
    NTemporalProbe::ToggleChannelVisible();
    SettingChanged();
}

// The sign is dropped and NaN is ignored. Zero is accepted and leaves a zero mantissa, which
// DrawScreen shows as a flat line.
void NMegaScope::SetVerticalScale(float v) {
    if (std::isnan(v)) return;
    const float u = std::min(std::fabs(v), kMaxScale);
    ForChosenRecords([&](ScopeChannel& c) { ChooseScale(c, u); });
}

void NMegaScope::SetScaleExponent(std::int32_t e) {
    const std::int32_t kept = std::clamp(e, -4, 3);
    ForChosenRecords([&](ScopeChannel& c) { c.scaleExponent = kept; });
}

void NMegaScope::SetScaleMantissa(float m) {
    if (std::isnan(m)) return;
    const float kept = std::min(std::fabs(m), kMaxScale);
    ForChosenRecords([&](ScopeChannel& c) { c.scaleMantissa = kept; });
}

// Converts units to pixels through the span of the full height, ten divisions, and limits the
// shift to half of it either way. With scale 2 and a height of 400 the span is 20, so 5 units
// become 100 pixels and 15 are cut to 10, or 200 pixels. Chosen records with different scales get
// different pixel offsets from the same units.
void NMegaScope::SetVerticalOffset(float units) {
    if (!displayWindow || std::isnan(units)) return;
    const double h = drawingArea.height;
    ForChosenRecords([&](ScopeChannel& c) {
        const double span = c.scaleMantissa * 10.0 * std::pow(10.0, c.scaleExponent);
        double v = units;
        if (span > 0) v = std::clamp(v, -span / 2, span / 2);
        // A zero scale has no span to divide by, so it is treated as one unit per division.
        const double pixels = span > 0 ? h * v / span : h * v * 0.1;
        c.verticalOffset = static_cast<float>(std::clamp<double>(pixels, -kMaxOffsetPixels, kMaxOffsetPixels));
    });
}

void NMegaScope::SetVerticalOffsetPixels(float p) {
    if (!displayWindow || std::isnan(p)) return;
    const float kept = std::clamp(p, -kMaxOffsetPixels, kMaxOffsetPixels);
    ForChosenRecords([&](ScopeChannel& c) { c.verticalOffset = kept; });
}

void NMegaScope::SetHorizontalOffset(float samples) {
    if (!displayWindow || std::isnan(samples)) return;
    const double s = SamplesPerDivision();
    // The shift is limited to five divisions either way. At 10 samples per division and a width of
    // 500, a shift of 20 samples is stored as 100 pixels; a later sweep change keeps the pixels,
    // and they then stand for another number of samples.
    const double v = std::clamp<double>(samples, -5 * s, 5 * s);
    const double pixels = drawingArea.width / (10 * s) * v;
    ForChosenRecords([&](ScopeChannel& c) {
        c.horizontalOffset = static_cast<float>(std::clamp<double>(pixels, -kMaxOffsetPixels, kMaxOffsetPixels));
    });
}

void NMegaScope::SetHorizontalOffsetPixels(float p) {
    if (std::isnan(p)) return;
    const float kept = std::clamp(p, -kMaxOffsetPixels, kMaxOffsetPixels);
    ForChosenRecords([&](ScopeChannel& c) { c.horizontalOffset = kept; });
}

float NMegaScope::VerticalOffsetUnits() const {
    // The emptiness test must precede the lookup below, since size() - 1 would wrap around on an
    // empty list. The height is checked because it is a divisor.
    if (!displayWindow || channels.empty() || drawingArea.height <= 0) return 0.0f;
    const ScopeChannel& c = channels[std::clamp<std::size_t>(currentChannel, 0, channels.size() - 1)];
    const double h = drawingArea.height;
    // Mirrors the zero-scale case of SetVerticalOffset, so a stored offset reads back as the units
    // that were set.
    if (c.scaleMantissa == 0.0f) return static_cast<float>(c.verticalOffset * 10.0 / h);
    return static_cast<float>(c.verticalOffset * c.scaleMantissa *
                              std::pow(10.0, c.scaleExponent + 1) / h);
}

float NMegaScope::HorizontalOffsetSamples() const {
    if (!displayWindow || channels.empty() || drawingArea.width <= 0) return 0.0f;
    const ScopeChannel& c = channels[std::clamp<std::size_t>(currentChannel, 0, channels.size() - 1)];
    // The inverse of SetHorizontalOffset: 100 pixels of 500 at 10 samples per division is 20
    // samples.
    return static_cast<float>(c.horizontalOffset / drawingArea.width * 10.0 * SamplesPerDivision());
}

// Fits the current channel by its largest magnitude, so that the peak lies four divisions from the
// zero line: a peak of 8 gives 2 units per division. With no finite sample other than zero the
// scale becomes 1.
void NMegaScope::AutoScale() {
    BufferSnapshot data;
    TakeSnapshot(data);
    double m = 0.0;
    if (currentChannel < data.channels)
        for (std::int32_t s = 0; s < data.length; ++s) {
            const double v = data.At(s, currentChannel);
            if (std::isfinite(v)) m = std::max(m, std::fabs(v));
        }
    SetVerticalScale(m == 0.0 ? 1.0f : static_cast<float>(std::min(m * 0.25, double{kMaxScale})));
    SetVerticalOffset(0.0f);
}

void NMegaScope::SetSweepExponent(std::int32_t e) {
    sweepExponent = std::clamp(e, -4, 3);
    SettingChanged();
}

void NMegaScope::SetSweepMantissa(float m) {
    // A value that is not finite keeps the present mantissa, whereas SetSweepPosition falls back
    // to 0.
    sweepMantissa = std::clamp(Finite(m, sweepMantissa), 1.0f, 10.0f);
    SettingChanged();
}

void NMegaScope::SetSamplesPerDivision(float v) {
    if (std::isnan(v)) return;
    // Below a tenth of a sample the decade split would leave no positive time base.
    v = std::clamp(v, 0.1f, 1000.0f);
    sweepExponent = DecadeExponent(v);
    // The power of 0.1 is inexact, so a mantissa that should be exactly 1 or 10 may land just
    // outside; the clamp puts it back.
    sweepMantissa = std::clamp(static_cast<float>(v * std::pow(0.1, sweepExponent)), 1.0f, 10.0f);
    SettingChanged();
}

void NMegaScope::SetSweepPosition(float f) {
    sweepPosition = std::clamp(Finite(f, 0.0f), 0.0f, 1.0f);
    SettingChanged();
}

void NMegaScope::ShowSelection(bool shown) {
    selectionShown = shown;
    SettingChanged();
}

// Accepts the ends in either order. Equal ends clear and hide the selection, and a range inside
// the buffer is shown. One that reaches the end is cut to bufferLength and leaves selectionShown
// as it was: with 100 samples, 150 and 20 become 20..100. This changes the range alone;
// SelectionChanged also passes it on to the selection buffer.
void NMegaScope::SetSelection(std::int32_t a, std::int32_t b) {
    a = std::max(a, 0);
    b = std::max(b, 0);
    if (a == b) {
        selectionShown = false;
        selectionStart = selectionEnd = 0;
    } else {
        const std::int32_t start = std::min(a, b);
        const std::int32_t end = std::max(a, b);
        if (end < bufferLength) {
            selectionStart = start;
            selectionEnd = end;
            selectionShown = true;
        } else {
            selectionEnd = bufferLength;
            selectionStart = std::min(start, bufferLength);
        }
    }
    SettingChanged();
}

// The buffer is attached with the stored range, not with a and b, because SetSelection may have
// swapped or cut them. The notification goes out last, once start and length are both in place.
void NMegaScope::SelectionChanged(std::int32_t a, std::int32_t b) {
    SetSelection(a, b);
    if (buffer) {
        selectionBuffer_->AttachToParent(buffer, selectionStart);
        selectionBuffer_->SetLength(selectionEnd - selectionStart);
    }
    selectionBuffer_->Notify();
}

// ------------------------------------------------------------------ drawing

std::int64_t NMegaScope::FirstPixel(const Rect& area) const {
    const double w = static_cast<double>(area.Width());
    const double total = Trunc(w * bufferLength / (kDivisions * SamplesPerDivision()));
    return Trunc(sweepPosition * std::max(0.0, total - w));
}

// Undoes the horizontal mapping of DrawScreen, including the current channel's offset. At 5 pixels
// per sample, scrolled by 2250, a point 50 pixels into the area is sample (50 + 2250) / 5 = 460.
// The result may lie past the end of the buffer; SetSelection cuts it there.
std::int32_t NMegaScope::SampleAtX(std::int32_t x, const Rect& area) const {
    const double w = static_cast<double>(area.Width());
    if (w <= 0) return 0;
    const double h = channels.empty()
                         ? 0.0
                         : channels[std::clamp<std::size_t>(currentChannel, 0, channels.size() - 1)]
                               .horizontalOffset;
    const double index = (static_cast<double>(x) - area.left + static_cast<double>(FirstPixel(area)) - h) /
                         w * kDivisions * SamplesPerDivision();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(Trunc(index), 0, std::numeric_limits<std::int32_t>::max()));
}

void NMegaScope::DrawScreen(DeviceContext& dc, const Rect& area, const BufferSnapshot& data) const {
    const double w = static_cast<double>(area.Width());
    const double h = static_cast<double>(area.Height());
    dc.FillRect(area, {255, 255, 255});
    // Below this point the width is a divisor, so an empty area must leave here.
    if (area.IsEmpty()) return;
    const double s = SamplesPerDivision();
    const double step = w / (kDivisions * s);
    const std::int64_t first = FirstPixel(area);
    // The pan is a percentage of the height measured from the centre position: 10 above it moves
    // the traces down by a tenth of the height.
    const std::int32_t pan = Pixel((panPosition - kPanCentre) * 0.01 * h);
    const ScopeChannel* current =
        channels.empty() ? nullptr
                         : &channels[std::clamp<std::size_t>(currentChannel, 0, channels.size() - 1)];

    // Painted before the grid and the traces so that both stay visible on top. The band moves with
    // the current channel's offset, as SampleAtX does, so it covers the samples that were picked.
    if (selectionShown && selectionEnd > selectionStart) {
        const double hOffset = current ? current->horizontalOffset : 0.0;
        Rect band{Pixel(area.left + selectionStart * step - first + hOffset), area.top,
                  Pixel(area.left + selectionEnd * step - first + hOffset), area.bottom};
        // Either end may be scrolled off the screen; clamping leaves the visible part, or an empty
        // band that is not painted.
        band.left = std::clamp(band.left, area.left, area.right);
        band.right = std::clamp(band.right, area.left, area.right);
        if (!band.IsEmpty()) dc.FillRect(band, kLightGrey);
    }

    if (gridStyle != static_cast<std::int32_t>(GridStyle::None)) {
        dc.SetPen(kLightGrey, 0);
        const bool full = gridStyle == static_cast<std::int32_t>(GridStyle::Grid);
        const std::int32_t dx = static_cast<std::int32_t>(area.Width() / kDivisions);
        const std::int32_t dy = static_cast<std::int32_t>(area.Height() / kDivisions);
        for (std::int32_t k = 0; k < kDivisions; ++k) {
            const std::int32_t x = area.left + k * dx;
            const std::int32_t y = area.top + k * dy;
            if (full) {
                dc.Line({x, area.top}, {x, area.bottom});
                dc.Line({area.left, y}, {area.right, y});
            } else {
                dc.Line({x, area.top}, {x, area.top + 5});
                dc.Line({x, area.bottom}, {x, area.bottom - 5});
                dc.Line({area.left, y}, {area.left + 5, y});
                dc.Line({area.right, y}, {area.right - 5, y});
            }
        }
    }

    std::vector<Point> line;
    // The settings, the records and the snapshot can differ in channel count, so the loop keeps to
    // what the three have in common.
    const auto n = std::min<std::size_t>({channelSettings.size(), channels.size(),
                                          static_cast<std::size_t>(std::max(data.channels, 0))});
    for (std::size_t k = 0; k < n; ++k) {
        if (!channelSettings[k].visible) continue;
        const ScopeChannel& c = channels[k];
        dc.SetPen(FromBgr(channelSettings[k].colour), 0);
        const double units = c.scaleMantissa * kDivisions * std::pow(10.0, c.scaleExponent);
        // The index of the sample at the left edge, negative when the trace starts further right.
        // At 5 pixels per sample, a scroll of 100 with an offset of 200 gives -20; the loop then
        // starts at j = 20, which is sample 0 drawn 100 pixels in.
        const std::int64_t i0 = Trunc((first - c.horizontalOffset) / w * kDivisions * s);
        line.clear();
        // Every sample from the first on screen to the newest, while it is on screen.
        for (std::int64_t j = std::max<std::int64_t>(0, -i0); i0 + j < data.length; ++j) {
            const double x = j * step;
            if (x > w) break;
            const double v = data.At(static_cast<std::int32_t>(i0 + j), static_cast<std::int32_t>(k));
            if (!std::isfinite(v)) {  // a gap in the trace
                if (line.size() > 1) dc.Polyline(line);
                line.clear();
                continue;
            }
            // Measured upward from the bottom, with zero at mid-height plus the offset; the next
            // line flips it into screen coordinates, where y grows downward. A zero scale gives a
            // flat line instead of a division by zero.
            const double y = (units == 0.0 ? 0.0 : v * h / units) + h / 2 + c.verticalOffset;
            line.push_back({Pixel(area.left + Trunc(x)), Pixel(area.bottom - Trunc(y) + pan)});
        }
        if (line.size() > 1)
            dc.Polyline(line);
        else if (line.size() == 1)
            dc.Line(line.front(), line.front());
    }
}

// Starts a drag and hides the old selection until the mouse moves. The return value tells whether
// the press fell inside the area.
bool NMegaScope::PressAt(Point p, const Rect& area) {
    if (!area.Contains(p)) return false;
    // The anchor is kept as a sample index, not as a pixel, so it stays on its sample while DragTo
    // scrolls the sweep.
    dragAnchor_ = dragEnd_ = SampleAtX(p.x, area);
    selectionShown = false;
    dragging_ = true;
    SettingChanged();
    return true;
}

void NMegaScope::DragTo(Point p, const Rect& area) {
    if (!dragging_) return;
    // Moving past a side scrolls by a twentieth of the sweep range per call. This comes before
    // SampleAtX, which depends on the sweep position, so the end is taken from the scrolled view.
    if (p.x >= area.right) sweepPosition = std::min(sweepPosition + 0.05f, 1.0f);
    if (p.x < area.left) sweepPosition = std::max(sweepPosition - 0.05f, 0.0f);
    dragEnd_ = SampleAtX(p.x, area);
    SetSelection(dragAnchor_, dragEnd_);
    // SetSelection leaves the flag alone when the range reaches the end of the buffer, and PressAt
    // has cleared it, so it is set here from the range itself.
    selectionShown = selectionStart != selectionEnd;
    SettingChanged();
}

void NMegaScope::ReleaseAt(Point p, const Rect& area) {
    if (!dragging_) return;
    dragging_ = false;
    // A release outside the area just ends the drag and keeps the range of the last move.
    if (!area.Contains(p)) return;
    dragEnd_ = SampleAtX(p.x, area);
    SetSelection(dragAnchor_, dragEnd_);
    selectionShown = selectionStart != selectionEnd;
    // While dragging, only the drawn range changes; here the selection buffer is moved to the
    // final range and notified.
    SelectionChanged(dragAnchor_, dragEnd_);
}

}  // namespace velmora
