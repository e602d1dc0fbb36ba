// The polyline a bend point draws: A, B, O, C, E, where P is the centre of the
// previous bend point (its own for the first), O its own centre and N the
// centre of the next object. A and B lie 40 and 60 units from P towards O, C
// 40 units from O towards N, and E is N itself when the cable ends there,
// else 60 units from O towards N.
#pragma once

#include <array>

#include "platform/geometry.h"

namespace velmora {

// The point d units from x towards y, rounded to whole units. When x and y
// coincide there is no direction, and the answer is x itself.
Point Toward(Point x, Point y, double d);

std::array<Point, 5> CablePolyline(Point previous, Point own, Point next, bool endAtNext);

}  // namespace velmora
