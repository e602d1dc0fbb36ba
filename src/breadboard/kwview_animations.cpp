// The view's short animations: each step moves an object and paints one frame.
#include <algorithm>

#include "breadboard/kwdoc.h"
#include "breadboard/kwview.h"
#include "framework/npalette_view.h"
#include "framework/nview.h"

namespace velmora {

// -------------------------------------------------------------- animations

bool KWview::CanAnimate() const {
    // Each frame is painted through Draw, which returns at once while the document is not
    // readyToDraw; closing_ is set when the view's destructor begins.
    return !closing_ && doc_.readyToDraw && viewport_.IsVisible();
}

// One frame of movement. The old and new rectangles are invalidated together, so the place just
// left is repainted in the same frame. A zero step still presents a frame, which FinishAt relies
// on to show an object that has already arrived.
void KWview::Step(NView& object, std::int32_t dx, std::int32_t dy) {
    const Rect before = object.rect;
    if (dx || dy) object.MoveBy(dx, dy);
    InvalidateRect(before.United(object.rect));
    viewport_.PresentFrame();
}

void KWview::FinishAt(NView& object, std::int64_t left, std::int64_t top) {
    // Absolute whatever the parent: animated objects stand on the breadboard or nowhere.
    Step(object, ClampToInt32(left - object.rect.left), ClampToInt32(top - object.rect.top));
}

void KWview::AnimateBy(NView& object, std::int32_t dx, std::int32_t dy, int steps) {
    steps = std::max(steps, 1);
    // The end point is fixed before the loop because dx / steps drops the remainder: 103 in 5
    // steps moves 20 four times, and FinishAt covers the last 23.
    const std::int64_t left = std::int64_t{object.rect.left} + dx;
    const std::int64_t top = std::int64_t{object.rect.top} + dy;
    for (int i = 1; i < steps; ++i) Step(object, dx / steps, dy / steps);
    FinishAt(object, left, top);
}

void KWview::AnimateTo(NView& object, std::int32_t x, std::int32_t y, int steps, bool grow) {
    steps = std::max(steps, 1);
    auto* image = DynamicCast<NImageView>(&object);
    const std::int32_t dx = ClampToInt32((std::int64_t{x} - object.rect.left) / steps);
    const std::int32_t dy = ClampToInt32((std::int64_t{y} - object.rect.top) / steps);
    for (int i = 1; i < steps; ++i) {
        if (grow && image) image->scale = static_cast<float>(i) / static_cast<float>(steps);
        Step(object, dx, dy);
    }
    // With 5 steps the growing scale runs from 0.2 to 0.8; it is dropped here, before the last
    // frame, so no partial scale outlasts the animation.
    if (image) image->scale = -1.0f;
    FinishAt(object, x, y);
}

// Makes steps - 1 moves and no finishing one, so the list stops short of dx, dy: 100 in 5 steps
// ends at 80. The whole list moves before each frame is presented, which keeps the group together.
void KWview::AnimateListBy(const std::vector<NObject*>& list, std::int32_t dx, std::int32_t dy,
                           int steps) {
    if (steps < 2) return;
    for (int i = 1; i < steps; ++i) {
        for (NObject* o : list)
            if (auto* v = DynamicCast<NView>(o)) {
                const Rect before = v->rect;
                v->MoveBy(dx / steps, dy / steps);
                InvalidateRect(before.United(v->rect));
            }
        viewport_.PresentFrame();
    }
}

void KWview::AnimateRemoval(NObject& object) {
    // Only a component leaving a breadboard that is being shown slides away;
    // an emptied or loading breadboard and a hidden window go without frames.
    auto* view = DynamicCast<NView>(&object);
    if (!view || object.Parent() || !CanAnimate()) return;
    const Rect before = view->rect;
    // The lower edge of the visible area in breadboard units. With scroll 200, client height 600
    // and an object 40 high, the slide ends at top 780, half of it past the edge.
    const std::int64_t bottom =
        std::int64_t{viewport_.ScrollPosition().y} + viewport_.ClientSize().height;
    // A parentless object is not reached through the tree, so Draw gets it from floating_. The
    // pointer is borrowed and must be erased before the object is deleted.
    floating_.insert(floating_.begin(), view);
    AnimateTo(*view, view->rect.left, ClampToInt32(bottom - view->rect.Height() / 2), kRemovalSteps,
              false);
    std::erase(floating_, view);
    InvalidateRect(before);
    InvalidateRect(view->rect);
}

void KWview::AnimatedPlace(NImageView* object, std::int32_t x, std::int32_t y, std::int32_t targetX,
                           std::int32_t targetY, int steps, bool grow) {
    if (!object) return;
    std::int64_t startX = x;
    if (grow) {
        object->scale = 0.01f;
        startX += object->GetSize().width;
    }
    Root().AddChild(object);
    object->PlaceAt(ClampToInt32(startX), y, -0.5f, -0.5f);
    AnimateTo(*object, targetX, targetY, steps, grow);
    // Cables from the selection as it stands now, so the caller must not have selected the new
    // object yet. The placement stays even if nothing gets connected.
    ConnectSelectionTo(object);
}

bool KWview::AnimatedStack(NObject& target, NImageView& object, std::int32_t x, std::int32_t y,
                           int steps) {
    const auto* under = DynamicCast<NView>(&target);
    if (object.Parent() || !under) return false;
    object.scale = 0.01f;
    object.MoveTo({ClampToInt32(std::int64_t{x} + object.GetSize().width), y});
    floating_.insert(floating_.begin(), &object);
    AnimateTo(object, under->rect.left, under->rect.top, steps, true);
    // Leaves floating_ before joining the target, so it is never listed there and in the tree at
    // once.
    std::erase(floating_, &object);
    target.AddChild(&object);
    return true;
}

}  // namespace velmora
