/*
 * Translates window events into calls on the scope, which does the drawing and holds the sweep and
 * pan state. Painting copies the buffer into a snapshot, and hover text reads that same copy, so
 * it matches the picture on screen. Painting and mouse events first pass the current drawing size
 * to the scope.
 */
#include "probes/scope_window.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/device_context.h"
#include "probes/buffer_export.h"
#include "probes/megascope.h"

namespace velmora {

Rect ScopeWindowContent::DrawingArea(Size client) {
    // The far edges never fall below the inset, so a tiny window gives an empty area and not a
    // negative one: width 8 yields left 5, right 5.
    return {kInset, kInset, std::max(kInset, client.width - kInset),
            std::max(kInset, client.height - kInset)};
}

void ScopeWindowContent::Track(Size client) {
    const Rect area = DrawingArea(client);
    scope_.drawingArea = {static_cast<std::int32_t>(area.Width()),
                          static_cast<std::int32_t>(area.Height())};
}

void ScopeWindowContent::Paint(DeviceContext& dc, Size client) {
    Track(client);
    const Rect area = DrawingArea(client);
    dc.FillRect({0, 0, client.width, client.height}, {192, 192, 192});
    dc.SetPen({0, 0, 0}, 1);
    dc.SetNoBrush();
    // The frame lies one pixel outside the drawing area, so the traces do not paint over it.
    dc.Rectangle({area.left - 1, area.top - 1, area.right + 1, area.bottom + 1});
    scope_.TakeSnapshot(shown_);
    scope_.DrawScreen(dc, area, shown_);
}

std::uint64_t ScopeWindowContent::Generation() const {
    return scope_.Generation();
}

void ScopeWindowContent::MousePress(Point p, Size client) {
    Track(client);
    scope_.PressAt(p, DrawingArea(client));
}

void ScopeWindowContent::MouseMove(Point p, Size client, bool leftHeld) {
    Track(client);
    if (leftHeld) scope_.DragTo(p, DrawingArea(client));
}

void ScopeWindowContent::MouseRelease(Point p, Size client) {
    Track(client);
    scope_.ReleaseAt(p, DrawingArea(client));
}

std::string ScopeWindowContent::HoverText(Point p, Size client) {
    const Rect area = DrawingArea(client);
    if (!area.Contains(p)) return {};
    const std::int32_t index = scope_.SampleAtX(p.x, area);
    std::string text = "sample " + std::to_string(index);
    const std::int32_t channel = scope_.currentChannel;
    // Before the first paint, or without a buffer, the snapshot is empty and the text stops at the
    // sample number.
    if (index < shown_.length && channel < shown_.channels) {
        char b[32];
        const auto r = std::to_chars(b, b + sizeof b, shown_.At(index, channel));
        text += ": ";
        // std::to_chars writes no terminating zero, so the end comes from r.ptr.
        text.append(b, r.ptr);
    }
    return text;
}

ScrollRange ScopeWindowContent::Scroll(bool horizontal, Size) {
    // A sweep position of 0.5 puts the bar at 512, and SetScroll turns 512 back into 0.5.
    if (horizontal)
        return {0, kSweepRange,
                static_cast<std::int32_t>(std::lround(scope_.sweepPosition * kSweepRange)), 10, 102,
                true};
    return {0, NMegaScope::kPanRange, scope_.panPosition, 10, 100, true};
}

void ScopeWindowContent::SetScroll(bool horizontal, std::int32_t position, Size) {
    if (horizontal) {
        scope_.SetSweepPosition(static_cast<float>(std::clamp(position, 0, kSweepRange)) /
                                kSweepRange);
    } else {
        scope_.panPosition = std::clamp(position, 0, NMegaScope::kPanRange);
        // The pan position is written straight into the field, so the repaint has to be requested
        // here.
        scope_.BumpGeneration();
    }
}

std::string ScopeWindowContent::ExportData(const std::string& path) {
    // Takes a fresh snapshot, so during a run the file can hold newer samples than the window
    // shows.
    BufferSnapshot data;
    scope_.TakeSnapshot(data);
    return WriteBufferFile(data, path);
}

}  // namespace velmora
