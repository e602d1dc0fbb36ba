// Building a breadboard in code, as the examples, the benchmarks and the fuzz
// seeds do: the same steps a user's placing and cabling take.
#pragma once

#include <cstdint>

#include "framework/nobject.h"

namespace velmora {

class NLatticeEngine;

// A new component of class T stacked on `on` (the breadboard or a component),
// its top-left corner at (x, y).
template <class T>
T* PlaceAt(NObject& on, std::int32_t x, std::int32_t y) {
    auto* made = new T;
    made->OnCreate();
    made->MoveBy(x - made->rect.left, y - made->rect.top);
    on.AddChild(made);
    return made;
}

// Cables the first free output of `from` to the first free input of `to`,
// leaving `bends` bend points on the way; whether the two are now linked.
bool CableTo(NLatticeEngine& from, NLatticeEngine& to, int bends = 0);

}  // namespace velmora
