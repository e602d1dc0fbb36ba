/*
 * Moves the selected objects about: aligning slides views that stand directly on the root, and the
 * layer functions shift an object within its parent's child list and then ask for a redraw.
 * Selection order counts. The front object is the reference for aligning and the only one a
 * single-layer step moves.
 */
#include "breadboard/arrange.h"

#include <cstdint>
#include <limits>

#include "breadboard/kwview.h"
#include "framework/npalette_view.h"
#include "framework/nview.h"

namespace velmora {

std::vector<NView*> AlignableSelection(const KWview& view) {
    std::vector<NView*> items;
    for (NObject* o : view.Selection())
        if (auto* v = DynamicCast<NView>(o); v && o->Parent() == &view.Root()) items.push_back(v);
    return items;
}

void AlignSelection(KWview& view, Edge edge) {
    const std::vector<NView*> items = AlignableSelection(view);
    if (items.size() < 2) return;
    auto edgeOf = [edge](const Rect& r) -> std::int64_t {
        switch (edge) {
            case Edge::Left:
                return r.left;
            case Edge::Right:
                return r.right;
            case Edge::Top:
                return r.top;
            case Edge::Bottom:
                return r.bottom;
        }
        return 0;
    };
    const bool horizontal = edge == Edge::Left || edge == Edge::Right;
    const std::int64_t reference = edgeOf(items.front()->rect);
    for (std::size_t i = 1; i < items.size(); ++i) {
        // With the reference's left edge at 100 and an item's at 140, d is -40, a slide to the
        // left. The edges are held in 64 bits, so the difference is taken in full before it is
        // clamped.
        const std::int32_t d = ClampToInt32(reference - edgeOf(items[i]->rect));
        if (d == 0) continue;
        view.AnimateBy(*items[i], horizontal ? d : 0, horizontal ? 0 : d, KWview::kAlignSteps);
    }
}

void SelectionOneLayerBack(KWview& view) {
    if (view.Selection().empty()) return;
    NObject* o = view.Selection().front();
    NObject* parent = o->Parent();
    if (!parent) return;
    const std::ptrdiff_t index = parent->Children().IndexOf(o);
    // Index 0 is already at the back; going on from there would turn index - 1 into a huge
    // unsigned position.
    if (index <= 0) return;
    parent->ReorderChild(*o, static_cast<std::size_t>(index - 1));
    view.RedrawObject(*o);
}

void SelectionOneLayerForward(KWview& view) {
    if (view.Selection().empty()) return;
    NObject* o = view.Selection().front();
    NObject* parent = o->Parent();
    if (!parent) return;
    const std::ptrdiff_t index = parent->Children().IndexOf(o);
    // The negative test has to come first: -1 cast to size_t and incremented wraps to 0, which
    // would pass the size test.
    if (index < 0 || static_cast<std::size_t>(index) + 1 >= parent->Children().size()) return;
    parent->ReorderChild(*o, static_cast<std::size_t>(index + 1));
    view.RedrawObject(*o);
}

void SelectionToBack(KWview& view) {
    // Objects go to the head one after another, so of several siblings the last selected ends up
    // rearmost.
    for (NObject* o : view.Selection())
        if (NObject* parent = o->Parent()) {
            parent->ReorderChild(*o, 0);
            view.RedrawObject(*o);
        }
}

void SelectionToFront(KWview& view) {
    // Stands for the tail whatever the list's length, so ReorderChild has to accept an index past
    // the end.
    constexpr std::size_t kTail = std::numeric_limits<std::size_t>::max();
    NPaletteView& root = view.Root();
    for (NObject* o : view.Selection()) {
        NObject* parent = o->Parent();
        if (!parent) continue;
        parent->ReorderChild(*o, kTail);
        // A stacked object is only in front when its whole stack is.
        if (parent != &root) root.ReorderChild(*o->GetTopComponent(), kTail);
        view.RedrawObject(*o);
    }
}

}  // namespace velmora
