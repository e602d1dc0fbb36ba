// Small rules the breadboard's editing code shares: rectangle arithmetic in
// breadboard units and the questions asked before an object moves.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "framework/nobject.h"
#include "framework/nview.h"
#include "framework/verdict.h"
#include "platform/geometry.h"

namespace velmora {

inline Rect Normalised(const Rect& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

inline Point Moved(Point p, std::int64_t dx, std::int64_t dy) {
    return {ClampToInt32(p.x + dx), ClampToInt32(p.y + dy)};
}

// Whether the object may be dropped on the target, and why not: the one place
// the editing code asks it.
inline Verdict DropVerdict(NObject& object, NObject& target) {
    const auto* view = DynamicCast<NImageView>(&object);
    return view ? view->CanDropOn(&target) : Verdict::Refuse(RefusalReason::WrongPlane, &object);
}

inline bool CanDrop(NObject& object, NObject& target) {
    return DropVerdict(object, target).Allowed();
}

// The middle of a connector, half its size each way: on a component's icon
// only a press there means the connector rather than the component.
inline bool OnGrip(const NImageView& connector, Point p) {
    const Rect r = connector.IconRect();
    const std::int64_t qw = (std::int64_t{r.right} - r.left) / 4;
    const std::int64_t qh = (std::int64_t{r.bottom} - r.top) / 4;
    return p.x >= r.left + qw && p.x < r.right - qw && p.y >= r.top + qh && p.y < r.bottom - qh;
}

inline bool InActivityPlane(const NObject& o) {
    return std::strcmp(o.GetPlaneName(), "Activity") == 0;
}

}  // namespace velmora
