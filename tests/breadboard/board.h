// A breadboard shown in a KWview on a recording viewport that is scrolled, so
// that every event goes through the client-to-breadboard conversion.
#pragma once

#include <vector>

#include "breadboard/kwview.h"
#include "platform/icon_metrics.h"
#include "platform/viewport.h"
#include "support/test_support.h"

namespace velmora::test {

// Connectors and bend points get small icons, as on the desktop: with 32 x 32
// ones a component's input connector would cover its whole icon.
class BoardIcons final : public IconMetrics {
public:
    Size IconSize(std::uint16_t id) const override {
        return id >= 5000 && id <= 5002 ? Size{8, 8} : Size{32, 32};
    }
};

struct InstalledIcons {
    InstalledIcons() { SetIconMetrics(&icons); }
    ~InstalledIcons() { SetIconMetrics(nullptr); }
    BoardIcons icons;
};

struct Board {
    static constexpr Point kScroll{100, 200};

    Board()
        : reporter(sink, clock), doc(reporter, windows), view(doc, viewport, inspector, &shell) {
        RegisterToyClasses();
        doc.New();
        inspector.visible = true;
        viewport.scroll = kScroll;
        view.SetActive(true);
    }

    InstalledIcons installed;  // first in, last out: the components need it to the end
    RecordingMessageSink sink;
    FakeClock clock;
    MessageReporter reporter;
    RecordingWindowFactory windows;
    KWdoc doc;
    RecordingViewport viewport;
    RecordingInspector inspector;
    RecordingShell shell;
    KWview view;

    NPaletteView& root() { return *doc.GetRoot(); }

    // Breadboard points to the client points the widget would report.
    static Point Client(Point p) { return {p.x - kScroll.x, p.y - kScroll.y}; }

    void Press(Point p, Modifiers keys = {}) { view.OnLeftButtonDown(Client(p), keys); }
    void Move(Point p, Modifiers keys = {}) { view.OnMouseMove(Client(p), keys); }
    void Release(Point p, Modifiers keys = {}) { view.OnLeftButtonUp(Client(p), keys); }
    void Click(Point p, Modifiers keys = {}) {
        Press(p, keys);
        Release(p, keys);
    }
    // Press, two moves on the way, release.
    void Drag(Point from, Point to, Modifiers keys = {}) {
        Press(from, keys);
        Move({(from.x + to.x) / 2, (from.y + to.y) / 2}, keys);
        Move(to, keys);
        Release(to, keys);
    }
    void RightPress(Point p) { view.OnRightButtonDown(Client(p), {}); }

    // Records the object's top-left corner at every animation frame from now on.
    void Track(const NView& v) {
        tracked.clear();
        viewport.onFrame = [this, &v] { tracked.push_back({v.rect.left, v.rect.top}); };
    }
    std::vector<Point> tracked;
};

// The centre of a view's icon, where a person would press.
inline Point Centre(const NView& v) {
    const Rect icon = v.IconRect();
    return {(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
}

// Kernel links are read through these two only, so that a change of the
// kernel's accessors is made in one place.
inline std::vector<NKernel*> LinkedInputs(const NSoma& s) {
    return {s.kernel->linkedInputs().begin(), s.kernel->linkedInputs().end()};
}
inline std::vector<NKernel*> LinkedOutputs(const NSoma& s) {
    return {s.kernel->linkedOutputs().begin(), s.kernel->linkedOutputs().end()};
}

inline std::size_t CountOf(NObject& top, const ClassRecord& cls) {
    std::size_t n = 0;
    top.ForEach([&](NObject& o) { n += o.IsKindOf(cls) ? 1 : 0; });
    return n;
}

}  // namespace velmora::test
