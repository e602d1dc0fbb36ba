// NMegaScope: draws every visible channel of its buffer as a trace over time
// on a screen of 10 x 10 divisions, and offers a mouse-selected range of
// samples to another temporal probe at "Selection".
//
// Stored form, after the NTemporalProbe part: REF selection display; the
// selection buffer as a nested object; sweep position, sweep mantissa (floats);
// sweep exponent, buffer length, selection start, selection end (4 bytes
// each); selection shown, autoset on new channels (2 bytes each); then per
// channel (as many as the NTemporalProbe part stored) vertical offset,
// horizontal offset, scale mantissa (floats) and scale exponent (4 bytes).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/device_context.h"
#include "probes/probe.h"

namespace velmora {

struct ScopeChannel {
    float verticalOffset = 0.0f;    // pixels, upward positive
    float horizontalOffset = 0.0f;  // pixels, rightward positive
    float scaleMantissa = 1.0f;     // units per division = mantissa x 10^exponent; 0 draws flat
    std::int32_t scaleExponent = 0;
};

// The decade of v as the scale controls split it: 0 for 0; 1 -> -1, 5 -> 0,
// 10 -> 0, 10.5 -> 1, at most 3; 0.5 -> -1, 0.05 -> -2, at least -4.
std::int32_t DecadeExponent(float v);

class ScopeWindowContent;

class NMegaScope : public NTemporalProbe {
    VELMORA_DECLARE_CLASS()
public:
    static constexpr const char* kSelection = "Selection";
    static constexpr const char* kPage = "MegaScope";
    static constexpr const char* kSweepPage = "MegaScope Sweep";
    static constexpr std::int32_t kDivisions = 10;
    static constexpr std::int32_t kPanCentre = 1000;
    static constexpr std::int32_t kPanRange = 2000;
    static constexpr float kMaxScale = 1.0e9f;

    NMegaScope();
    ~NMegaScope() override;

    NTemporalProbe* selectionDisplay = nullptr;
    std::int32_t sweepExponent = 1;
    std::int32_t bufferLength = 0;
    float sweepMantissa = 1.0f;
    float sweepPosition = 0.0f;
    bool selectionShown = false;
    bool autosetOnNewChannels = true;
    std::vector<ScopeChannel> channels;
    std::int32_t selectionStart = 0;
    std::int32_t selectionEnd = 0;

    // What the window shows: its drawing area (kept by the window) and its pan.
    Size drawingArea{275, 275};
    std::int32_t panPosition = kPanCentre;

    NCircularBuffer& SelectionBuffer() { return *selectionBuffer_; }
    // What its window shows; the desktop and the tests draw and click through it.
    ScopeWindowContent& Content() { return *content_; }

    // --- NObject ---
    void Serialize(Archive& ar) override;
    NObject* OnCreate() override;
    NObject* Destroy() override;
    void OfferIdentities(IdentityIndex& index) override;
    void ResolveReferences(const IdentityIndex& index) override;
    void RepairReferences() override;
    void ReloadIcon() override;
    void OnLoaded() override;
    void Describe(Description& out) const override;

    // --- NEngine ---
    bool CreateDisplayWindow() override;
    // Only a scope whose window was shown before (it has a place) opens after reading.
    void OpenWindowAfterLoad() override;
    bool CanAcceptTemporalAccess(NObject& probe) override;
    void ListTemporalAccessNames(NObject& probe) override;
    void ConnectTemporalAccess(std::string_view name, NObject& probe) override;
    void ForgetAccess(NAccess& access) override;

    // --- NTemporalProbe (a notification moves the generation: the window repaints) ---
    void AutosetChannels() override;
    void BufferChanged() override;
    void ResizeChannelSettings() override;
    void SetCurrentChannel(std::int32_t channel) override;
    void SetBuffer(NCircularBuffer* b) override;
    void SetChannelColour(std::uint32_t colour) override;
    void SetGridStyle(std::int32_t style) override;
    void ToggleChannelVisible() override;

    // --- Scale and offsets of the chosen channels ---
    void SetVerticalScale(float v);
    void SetScaleExponent(std::int32_t e);
    void SetScaleMantissa(float m);
    void SetVerticalOffset(float units);
    void SetVerticalOffsetPixels(float p);
    void SetHorizontalOffset(float samples);
    void SetHorizontalOffsetPixels(float p);
    // The current channel's offsets back in units and samples (0 without a window).
    float VerticalOffsetUnits() const;
    float HorizontalOffsetSamples() const;
    // "Auto": the current channel's largest magnitude spans +-4 divisions.
    void AutoScale();

    // --- Time base and selection ---
    void SetSweepExponent(std::int32_t e);
    void SetSweepMantissa(float m);
    void SetSamplesPerDivision(float v);
    void SetSweepPosition(float f);
    void ShowSelection(bool shown);
    void SetSelection(std::int32_t a, std::int32_t b);
    void SelectionChanged(std::int32_t a, std::int32_t b);
    double SamplesPerDivision() const;

    // --- The window: drawing and the mouse, in window pixels ---
    // Draws the screen for a buffer snapshot into the drawing area.
    void DrawScreen(DeviceContext& dc, const Rect& area, const BufferSnapshot& data) const;
    // The sample index under x (never negative).
    std::int32_t SampleAtX(std::int32_t x, const Rect& area) const;
    // The first pixel of the whole buffer's width that is on screen.
    std::int64_t FirstPixel(const Rect& area) const;
    bool PressAt(Point p, const Rect& area);
    void DragTo(Point p, const Rect& area);
    void ReleaseAt(Point p, const Rect& area);
    bool Dragging() const { return dragging_; }

private:
    void SettingChanged();
    void ChooseScale(ScopeChannel& c, double unitsPerDivision);
    template <class F>
    void ForChosenRecords(F&& f) {
        if (channels.empty()) return;
        if (changeAll) {
            for (ScopeChannel& c : channels) f(c);
        } else if (currentChannel >= 0 && currentChannel < static_cast<std::int32_t>(channels.size())) {
            f(channels[currentChannel]);
        }
        SettingChanged();
    }

    std::unique_ptr<NCircularBuffer> selectionBuffer_;
    std::unique_ptr<ScopeWindowContent> content_;
    std::int32_t dragAnchor_ = 0;
    std::int32_t dragEnd_ = 0;
    bool dragging_ = false;
};

}  // namespace velmora
