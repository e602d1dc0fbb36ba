/*
 * Paints in layers, later ones over earlier ones: background, links, the objects in beneath, then
 * the root's children. Only the children are tested against the clip.
 */
#include "breadboard/draw_breadboard.h"

#include <algorithm>

#include "breadboard/kwdoc.h"
#include "framework/nview.h"

namespace velmora {

namespace {
// Meets relies on ordered edges: a rect with left 50 and right 20 becomes 20 to 50 here.
Rect Normalised(const Rect& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

// Touching counts: an outline drawn on the edge of the clip must not be skipped.
bool Meets(const Rect& a, const Rect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}
}  // namespace

void DrawBreadboard(KWdoc& doc, DeviceContext& dc, const Rect& clip,
                    std::span<NView* const> beneath) {
    if (!doc.readyToDraw) return;
    dc.FillRect(clip, doc.backgroundColour);
    NPaletteView& root = *doc.GetRoot();
    dc.SetPen(kLinkColour, 1, PenStyle::Solid);
    dc.SetNoBrush();
    root.DrawLinks(dc);
    for (NView* view : beneath) view->Draw(dc);
    for (std::size_t i = 0; i < root.Children().size(); ++i) {
        NObject* child = root.Children()[i];
        // A child that is not an NView has no rect to test, so it is drawn whatever the clip.
        const auto* view = dynamic_cast<const NView*>(child);
        if (!view || Meets(Normalised(view->rect), clip)) child->Draw(dc);
    }
}

}  // namespace velmora
