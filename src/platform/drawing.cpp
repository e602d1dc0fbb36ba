/*
 * Turns drawing calls into lines of text and supplies windows that exist without a screen. The
 * recording methods format their arguments through the Str overloads and append one string to
 * calls. Both factories hand out the same HeadlessWindow, which just remembers its rectangle; the
 * recording factory notes the request first.
 */
#include <cstdio>
#include <sstream>

#include "platform/device_context.h"
#include "platform/display_window.h"

namespace velmora {

namespace {
std::string Str(Point p) {
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}
std::string Str(const Rect& r) {
    std::ostringstream s;
    s << '(' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ')';
    return s.str();
}
// Eight bytes hold '#', six hex digits and the terminator, as a channel is at most ff: 255, 128, 0
// gives "#ff8000".
std::string Str(Colour c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.red, c.green, c.blue);
    return buf;
}
// A space precedes each point, so callers append the result straight to the verb: "polyline (1,2)
// (3,4)", or a bare "polyline" for no points.
std::string Str(std::span<const Point> pts) {
    std::string s;
    for (const Point& p : pts) s += " " + Str(p);
    return s;
}

class HeadlessWindow final : public DisplayWindow {
public:
    explicit HeadlessWindow(Rect r) : rect_(r) {}
    void SetTitle(std::string_view) override {}
    Rect WindowRect() const override { return rect_; }
    void MoveTo(const Rect& r) override { rect_ = r; }
    void Show() override { shown_ = true; }
    void Redraw() override {}
    bool shown_ = false;

private:
    Rect rect_;
};

// A window opened without a place starts at the origin with its natural size.
constexpr Rect kDefaultWindowRect{0, 0, 320, 240};
}  // namespace

void RecordingDeviceContext::SetPen(Colour c, int w, PenStyle s) {
    // The style is written as its number, so a default black pen reads "pen #000000 1 0".
    calls.push_back("pen " + Str(c) + " " + std::to_string(w) + " " +
                    std::to_string(static_cast<int>(s)));
}
void RecordingDeviceContext::SetBrush(Colour c) {
    calls.push_back("brush " + Str(c));
}
void RecordingDeviceContext::SetNoBrush() {
    calls.push_back("brush none");
}
void RecordingDeviceContext::SetTextColour(Colour c) {
    calls.push_back("textcolour " + Str(c));
}
void RecordingDeviceContext::Line(Point a, Point b) {
    calls.push_back("line " + Str(a) + " " + Str(b));
}
void RecordingDeviceContext::Polyline(std::span<const Point> pts) {
    calls.push_back("polyline" + Str(pts));
}
void RecordingDeviceContext::Polygon(std::span<const Point> pts) {
    calls.push_back("polygon" + Str(pts));
}
void RecordingDeviceContext::Rectangle(const Rect& r) {
    calls.push_back("rect " + Str(r));
}
void RecordingDeviceContext::Ellipse(const Rect& r) {
    calls.push_back("ellipse " + Str(r));
}
void RecordingDeviceContext::FillRect(const Rect& r, Colour c) {
    calls.push_back("fill " + Str(r) + " " + Str(c));
}
// The text goes in last and unescaped, so its own spaces stay part of the entry.
void RecordingDeviceContext::Text(Point p, std::string_view t) {
    calls.push_back("text " + Str(p) + " " + std::string(t));
}
void RecordingDeviceContext::DrawIcon(std::uint16_t id, const Rect& dest) {
    calls.push_back("icon " + std::to_string(id) + " " + Str(dest));
}

std::unique_ptr<DisplayWindow> HeadlessWindowFactory::Open(std::string_view, const Rect* where) {
    // The rectangle is copied into the window, so the caller's need not outlive the call.
    return std::make_unique<HeadlessWindow>(where ? *where : kDefaultWindowRect);
}

std::unique_ptr<DisplayWindow> RecordingWindowFactory::Open(std::string_view title,
                                                            const Rect* where) {
    // Without a place the entry holds an all-zero rectangle although the window gets the default
    // one; hadRect tells that apart from a caller who passed zeros.
    opened.push_back({std::string(title), where != nullptr, where ? *where : Rect{}});
    return std::make_unique<HeadlessWindow>(where ? *where : kDefaultWindowRect);
}

}  // namespace velmora
