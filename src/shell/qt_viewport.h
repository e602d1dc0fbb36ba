// Viewport on a scroll area: the breadboard view's window on the desktop.
// Scrolling goes through the area's scroll bars, repaints through its
// viewport widget. The zoom lives here alone: the editing view works in
// unzoomed client units, and this maps them to the widget's pixels and back.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QTransform>
#include <chrono>

#include "platform/app_settings.h"
#include "platform/viewport.h"

class QAbstractScrollArea;

namespace velmora {

class QtViewport final : public Viewport {
public:
    // Long enough for an animation to be seen, short enough that the longest
    // one (eight frames) stays well under a quarter of a second.
    static constexpr std::chrono::milliseconds kFramePause{25};

    explicit QtViewport(QAbstractScrollArea& area);

    Size ClientSize() const override;
    Point ScrollPosition() const override;
    void SetScrollExtent(Size extent) override;
    Size PixelsPerInch() const override;
    bool IsVisible() const override;
    bool SixteenColourDisplay() const override;
    Point ClientToScreen(Point client) const override;
    void CaptureMouse() override;
    void ReleaseMouse() override;
    void SetCursor(CursorShape shape) override;
    void Invalidate(const Rect& client) override;
    // Paints what is invalid at once and holds the frame for the pause. No
    // events are handled meanwhile, so nothing can take away what is animated.
    void PresentFrame() override;
    void ScrollTo(Point position) override;
    void ShowPrompt(std::string_view text) override;

    // The scrollable size in pixels, at the present zoom.
    Size Extent() const;
    double Zoom() const { return zoom_; }
    // Sets the zoom (clamped; a value that is no number is actual size) and
    // keeps the breadboard point under the pixel anchor where it is.
    void SetZoom(double zoom, QPoint anchor);
    // Client units to the widget's pixels, with the scroll position and zoom.
    QTransform ClientTransform() const;
    // The client point under a pixel, and the client rectangle that covers a
    // pixel rectangle, and back: the pixels that cover a client rectangle.
    Point FromPixels(QPointF pixel) const;
    // The pixel under the centre of a client point; FromPixels maps it back
    // wherever a client point is a pixel or more.
    QPoint ToPixel(Point client) const;
    Rect FromPixels(const QRect& pixels) const;
    QRect ToPixels(const Rect& client) const;
    // Sets the scroll bars for the extent and the viewport's present size.
    void UpdateScrollBars();
    // How long each animation frame stays on screen; tests make it zero.
    void SetFramePause(std::chrono::milliseconds pause) { pause_ = pause; }
    // A paint has covered this part of what was invalid.
    void Painted(const QRegion& region) { pending_ -= region; }

    bool IsCaptured() const { return captured_; }
    CursorShape Cursor() const { return cursor_; }
    int Frames() const { return frames_; }

private:
    QAbstractScrollArea& area_;
    Size extent_;  // in client units
    double zoom_ = 1.0;
    std::chrono::milliseconds pause_ = kFramePause;
    QRegion pending_;  // invalidated and not painted yet
    CursorShape cursor_ = CursorShape::Arrow;
    bool captured_ = false;
    int frames_ = 0;
};

}  // namespace velmora
