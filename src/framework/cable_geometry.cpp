/*
 * Places the points of a cable's drawn line by interpolating along straight segments.
 */
#include "framework/cable_geometry.h"

#include <cmath>

namespace velmora {

Point Toward(Point x, Point y, double d) {
    const double dx = static_cast<double>(y.x) - x.x;
    const double dy = static_cast<double>(y.y) - x.y;
    const double length = std::hypot(dx, dy);
    if (length == 0.0) return x;
    // From (0, 0) towards (30, 40) with d = 10, length is 50 and the result (6, 8).
    return {ClampToInt32(std::llround(x.x + d * dx / length)),
            ClampToInt32(std::llround(x.y + d * dy / length))};
}

std::array<Point, 5> CablePolyline(Point previous, Point own, Point next, bool endAtNext) {
    return {Toward(previous, own, 40), Toward(previous, own, 60), own, Toward(own, next, 40),
            endAtNext ? next : Toward(own, next, 60)};
}

}  // namespace velmora
