// Tool windows that components open to display their data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace velmora {

class NObject;
class DeviceContext;

// A scroll bar of a window's content, in the content's own units.
struct ScrollRange {
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t position = 0;
    std::int32_t line = 1;
    std::int32_t page = 10;
    bool shown = false;
};

// What a component shows in its window: drawn through our device context,
// with the mouse and the scroll bars handed back. The window repaints when
// Generation moves (polled at the screen's rate, never faster).
class WindowContent {
public:
    virtual ~WindowContent() = default;
    // Draws the whole client area of the given size.
    virtual void Paint(DeviceContext& dc, Size client) = 0;
    virtual std::uint64_t Generation() const = 0;
    virtual void MousePress(Point /*p*/, Size /*client*/) {}
    virtual void MouseMove(Point /*p*/, Size /*client*/, bool /*leftHeld*/) {}
    virtual void MouseRelease(Point /*p*/, Size /*client*/) {}
    // What the pointer is over ("sample 12: 0.25"); empty: nothing to tell.
    virtual std::string HoverText(Point /*p*/, Size /*client*/) { return {}; }
    virtual ScrollRange Scroll(bool /*horizontal*/, Size /*client*/) { return {}; }
    virtual void SetScroll(bool /*horizontal*/, std::int32_t /*position*/, Size /*client*/) {}
    // Writes what the window shows as data (CSV, or .npy by extension); an
    // error message, empty on success.
    virtual std::string ExportData(const std::string& /*path*/) { return "Nothing to export."; }
};

class DisplayWindow {
public:
    virtual ~DisplayWindow() = default;
    virtual void SetTitle(std::string_view title) = 0;
    virtual Rect WindowRect() const = 0;  // screen rectangle, as stored in breadboard files
    virtual void MoveTo(const Rect& screenRect) = 0;
    virtual void Show() = 0;
    virtual void Redraw() = 0;
    // Shows the content in the window until it is replaced or the window goes.
    virtual void SetContent(WindowContent* /*content*/) {}
};

class WindowFactory {
public:
    virtual ~WindowFactory() = default;
    // Opens a window; with no rectangle the platform chooses where.
    virtual std::unique_ptr<DisplayWindow> Open(std::string_view title, const Rect* where) = 0;
    // The window of a component whose class has one of its own (a controller's
    // buttons and counters); none where the platform has no such kind, as
    // headless: the component then has no window, as before it was opened.
    virtual std::unique_ptr<DisplayWindow> OpenFor(NObject& /*component*/, std::string_view /*title*/,
                                                   const Rect* /*where*/) {
        return nullptr;
    }
};

// Headless: windows exist only as their rectangles.
class HeadlessWindowFactory final : public WindowFactory {
public:
    std::unique_ptr<DisplayWindow> Open(std::string_view title, const Rect* where) override;
};

// Remembers every window opened, for tests.
class RecordingWindowFactory final : public WindowFactory {
public:
    struct Opened {
        std::string title;
        bool hadRect;
        Rect rect;
    };
    std::unique_ptr<DisplayWindow> Open(std::string_view title, const Rect* where) override;
    std::vector<Opened> opened;
};

}  // namespace velmora
