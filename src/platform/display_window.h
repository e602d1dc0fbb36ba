// Tool windows that components open to display their data.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace velmora {

class NObject;

class DisplayWindow {
public:
    virtual ~DisplayWindow() = default;
    virtual void SetTitle(std::string_view title) = 0;
    virtual Rect WindowRect() const = 0;  // screen rectangle, as stored in breadboard files
    virtual void MoveTo(const Rect& screenRect) = 0;
    virtual void Show() = 0;
    virtual void Redraw() = 0;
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
