// What a MegaScope's window shows and how it answers the mouse and its scroll
// bars: the drawing area inset 5 pixels from the client edges, framed, on a
// light-grey background; the horizontal bar sweeps through a long buffer, the
// vertical one pans the traces.
#pragma once

#include "platform/display_window.h"
#include "probes/circular_buffer.h"

namespace velmora {

class NMegaScope;

class ScopeWindowContent final : public WindowContent {
public:
    static constexpr std::int32_t kInset = 5;
    static constexpr std::int32_t kSweepRange = 1024;

    explicit ScopeWindowContent(NMegaScope& scope) : scope_(scope) {}

    static Rect DrawingArea(Size client);

    void Paint(DeviceContext& dc, Size client) override;
    std::uint64_t Generation() const override;
    void MousePress(Point p, Size client) override;
    void MouseMove(Point p, Size client, bool leftHeld) override;
    void MouseRelease(Point p, Size client) override;
    std::string HoverText(Point p, Size client) override;
    ScrollRange Scroll(bool horizontal, Size client) override;
    void SetScroll(bool horizontal, std::int32_t position, Size client) override;
    std::string ExportData(const std::string& path) override;

    // The snapshot the last paint drew.
    const BufferSnapshot& Shown() const { return shown_; }

private:
    void Track(Size client);

    NMegaScope& scope_;
    BufferSnapshot shown_;
};

}  // namespace velmora
