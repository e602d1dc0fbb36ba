// Small rules the breadboard's editing code shares: rectangle arithmetic in
// breadboard units and the questions asked before an object moves.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "framework/nobject.h"
#include "framework/nview.h"
#include "platform/geometry.h"

namespace velmora {

inline Rect Normalised(const Rect& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

inline Point Moved(Point p, std::int64_t dx, std::int64_t dy) {
    return {ClampToInt32(p.x + dx), ClampToInt32(p.y + dy)};
}

// Whether the object may be dropped on the target: the one place the editing
// code asks it.
inline bool CanDrop(NObject& object, NObject& target) {
    const auto* view = DynamicCast<NImageView>(&object);
    return view && view->CanDropOn(&target);
}

inline bool InActivityPlane(const NObject& o) {
    return std::strcmp(o.GetPlaneName(), "Activity") == 0;
}

}  // namespace velmora
