#include "framework/nview.h"

#include "framework/archive.h"

#include <cmath>
#include <limits>

#include "framework/component_description.h"
#include "framework/npalette_view.h"
#include "platform/device_context.h"
#include "platform/host.h"
#include "platform/icon_metrics.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NView, NObject, 0);
VELMORA_IMPLEMENT_CLASS(NImageView, NView, 0);
VELMORA_IMPLEMENT_CLASS(NPaletteView, NObject, 0);

void NView::Serialize(Archive& ar) {
    NObject::Serialize(ar);
    ar.Transfer(rect);
}

void NView::Detach() {
    NObject* former = Parent();
    NObject::Detach();
    if (former) former->RecalcBounds();
}

NObject* NView::HitTest(Point p, const NObject* exclude) {
    return rect.Contains(p) ? NObject::HitTest(p, exclude) : nullptr;
}

void NView::Invalidate() {
    if (ViewHost* view = View()) view->InvalidateRect(rect);
}

Rect NView::IconRect() const {
    const Size size = GetSize();
    return {rect.left, ClampToInt32(std::int64_t{rect.bottom} - size.height),
            ClampToInt32(std::int64_t{rect.left} + size.width), rect.bottom};
}

void NView::RecalcBounds() {
    rect = IconRect();
    for (const NObject* child : Children()) {
        const auto* v = DynamicCast<NView>(child);
        // Children placed left of or below the icon are not part of the stack.
        if (v && v->rect.left >= rect.left && v->rect.bottom <= rect.bottom)
            rect = rect.United(v->rect);
    }
    if (NObject* parent = Parent())
        parent->RecalcBounds();
    else
        Invalidate();
}

void NView::Describe(Description& out) const {
    NObject::Describe(out);
    out.emplace_back("rect", "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) +
                                 ", " + std::to_string(rect.right) + ", " +
                                 std::to_string(rect.bottom) + ")");
}

void NView::MoveBy(std::int32_t dx, std::int32_t dy) {
    // The whole stack moves as one and stays within the coordinates a file
    // may hold, so that a saved breadboard always reads back, and no corner
    // is clipped on its own (which would change a size).
    std::int64_t left = Archive::kMaxCoordinate, top = Archive::kMaxCoordinate;
    std::int64_t right = -Archive::kMaxCoordinate, bottom = -Archive::kMaxCoordinate;
    ForEach([&](NObject& o) {
        if (auto* v = DynamicCast<NView>(&o)) {
            left = std::min<std::int64_t>({left, v->rect.left, v->rect.right});
            right = std::max<std::int64_t>({right, v->rect.left, v->rect.right});
            top = std::min<std::int64_t>({top, v->rect.top, v->rect.bottom});
            bottom = std::max<std::int64_t>({bottom, v->rect.top, v->rect.bottom});
        }
    });
    auto limit = [](std::int64_t d, std::int64_t low, std::int64_t high) {
        return std::max(-Archive::kMaxCoordinate - low,
                        std::min(d, std::int64_t{Archive::kMaxCoordinate} - high));
    };
    const std::int64_t mx = limit(dx, left, right), my = limit(dy, top, bottom);
    Invalidate();
    ForEach([mx, my](NObject& o) {
        if (auto* v = DynamicCast<NView>(&o)) v->rect = v->rect.Offset(mx, my);
    });
    Invalidate();
    MarkModified();
}

void NView::MoveTo(Point p) {
    std::int64_t left = p.x;
    std::int64_t top = p.y;
    if (const auto* parent = DynamicCast<NView>(Parent())) {
        left = std::int64_t{parent->rect.left} + p.x;
        const std::int64_t bottom = std::int64_t{parent->rect.bottom} - p.y;
        top = bottom - rect.Height();
    }
    MoveBy(ClampToInt32(left - rect.left), ClampToInt32(top - rect.top));
}

NObject* NImageView::Destroy() {
    if (ViewHost* view = View()) view->Deselect(*this);
    return NView::Destroy();
}

NObject* NImageView::OnCreate() {
    const Size size = GetSize();
    rect = {0, 0, size.width, size.height};
    return NView::OnCreate();
}

Size NImageView::GetSize() const {
    return CurrentIconMetrics().IconSize(GetIconId());
}

void NImageView::Draw(DeviceContext& dc) {
    Rect icon = IconRect();
    if (scale >= 0.0f) {
        const Size size = GetSize();
        icon.right = ClampToInt32(icon.left + std::llround(size.width * double{scale}));
        icon.top = ClampToInt32(icon.bottom - std::llround(size.height * double{scale}));
    }
    dc.DrawIcon(GetIconId(), icon);
    if (scale < 0.0f) NView::Draw(dc);
}

NObject* NImageView::HitTest(Point p, const NObject* exclude) {
    if (NObject* hit = NView::HitTest(p, exclude)) return hit;
    if (this != exclude && IconRect().Contains(p)) return this;
    return nullptr;
}

Verdict NImageView::CanDropOn(const NObject* target) const {
    if (Contains(target)) return Verdict::Refuse(RefusalReason::OntoItself, this);
    return Verdict::Allow();
}

void NImageView::PlaceAt(std::int32_t x, std::int32_t y, float fx, float fy) {
    const Size size = GetSize();
    MoveTo({ClampToInt32(x + std::llround(size.width * double{fx})),
            ClampToInt32(y + std::llround(size.height * double{fy}))});
    if (NObject* parent = Parent()) parent->RecalcBounds();
}

void NPaletteView::Describe(Description& out) const {
    out.emplace_back("next-magic", std::to_string(magicNumber));
}

void NPaletteView::SerializeRoot(Archive& ar) {
    Serialize(ar);
    if (ar.IsLoading()) ForgetParentReference();
}

std::vector<NObject*> NPaletteView::ResolveCopies(std::span<NObject* const> copies) {
    // The copies are the temporary root's children for the passes, so that one
    // deleted by a pass leaves the list instead of staying in it freed. The
    // parent each names in the archive lies outside the set: it is dropped.
    NPaletteView temporary;
    for (NObject* copy : copies) {
        copy->ForgetParentReference();
        copy->parent_ = &temporary;
        temporary.children_.Append(copy);
    }
    RunLoadPasses(temporary, true);
    std::vector<NObject*> left(temporary.children_.begin(), temporary.children_.end());
    temporary.children_.ReleaseAll();
    for (NObject* copy : left) copy->parent_ = nullptr;
    return left;
}

void NPaletteView::OnObjectAdded(NObject& added) {
    if (Parent()) return;  // only the root of a breadboard numbers
    // The added object takes the lowest number at or above the counter that no
    // other object holds. A pasted object's old number does not count: it is
    // renumbered like a new one, so that numbers stay unique.
    added.magicNumber = 0;
    for (;;) {
        const std::int32_t n = magicNumber;
        magicNumber = n == std::numeric_limits<std::int32_t>::max() ? 1 : n + 1;
        if (n != 0 && added.TrySetMagicNumber(n)) return;
    }
}

std::uint16_t NImageView::GetIconId() const {
    return DescribedIconId(GetRuntimeClass(), kDefaultIconId);
}

}  // namespace velmora
