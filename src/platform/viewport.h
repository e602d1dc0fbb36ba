// The window a breadboard view draws into: its client area, scrolling, mouse
// capture, cursor and repaints. The desktop implements it with a widget;
// tests record it.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace velmora {

// The cursor numbers are the program's cursor resources.
enum class CursorShape { Arrow = 0, Refuse = 32011, Drag = 32012 };

// Keys held while a mouse or key event happened.
struct Modifiers {
    bool shift = false;
    bool ctrl = false;
};

class Viewport {
public:
    virtual ~Viewport() = default;

    virtual Size ClientSize() const = 0;
    // The breadboard point shown at the client area's top-left corner.
    virtual Point ScrollPosition() const = 0;
    // The scrollable size in pixels.
    virtual void SetScrollExtent(Size extent) = 0;
    virtual Size PixelsPerInch() const = 0;
    // False while the window is hidden or minimised: nothing it draws is seen.
    virtual bool IsVisible() const = 0;
    virtual bool SixteenColourDisplay() const = 0;
    virtual Point ClientToScreen(Point client) const = 0;

    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
    virtual void SetCursor(CursorShape shape) = 0;

    // Asks for the client rectangle to be painted again later.
    virtual void Invalidate(const Rect& client) = 0;
    // One step of an animation: paints what is invalid at once, then paces
    // the next step. Animations run to their end inside the call that starts them.
    virtual void PresentFrame() = 0;

    // Scrolls so that this breadboard point is at the client area's top-left
    // corner, as far as the scroll extent allows.
    virtual void ScrollTo(Point position) = 0;
    // A line in the status bar that needs no answer; empty gives the bar back.
    virtual void ShowPrompt(std::string_view text) = 0;
};

// Headless: keeps what was asked of it.
class RecordingViewport final : public Viewport {
public:
    Size ClientSize() const override { return clientSize; }
    Point ScrollPosition() const override { return scroll; }
    void SetScrollExtent(Size e) override { extent = e; }
    Size PixelsPerInch() const override { return pixelsPerInch; }
    bool IsVisible() const override { return visible; }
    bool SixteenColourDisplay() const override { return sixteenColours; }
    Point ClientToScreen(Point p) const override {
        return {p.x + screenOrigin.x, p.y + screenOrigin.y};
    }
    void CaptureMouse() override { captured = true; }
    void ReleaseMouse() override { captured = false; }
    void SetCursor(CursorShape shape) override { cursor = shape; }
    void Invalidate(const Rect& r) override { invalidated.push_back(r); }
    void PresentFrame() override {
        ++frames;
        if (onFrame) onFrame();
    }
    void ScrollTo(Point p) override {
        const auto within = [](std::int32_t v, std::int32_t extent, std::int32_t client) {
            return std::max(0, std::min(v, std::max(0, extent - client)));
        };
        scroll = {within(p.x, extent.width, clientSize.width),
                  within(p.y, extent.height, clientSize.height)};
    }
    void ShowPrompt(std::string_view text) override { prompts.emplace_back(text); }

    Size clientSize{800, 600};
    Point scroll;
    Size extent;
    Size pixelsPerInch{100, 100};
    bool visible = true;
    bool sixteenColours = false;
    Point screenOrigin;
    bool captured = false;
    CursorShape cursor = CursorShape::Arrow;
    std::vector<Rect> invalidated;
    int frames = 0;
    std::function<void()> onFrame;  // called at every animation step
    std::vector<std::string> prompts;
};

}  // namespace velmora
