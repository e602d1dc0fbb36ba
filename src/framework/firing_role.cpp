/*
 * Finds the firing controller by cross-casting the objects under root, then casts the one found
 * again.
 */
#include "framework/firing_role.h"

#include "framework/nobject.h"

namespace velmora {

NFiringRole* FindFiringRole(NObject& root) {
    NObject* found =
        root.FindFirst([](NObject& o) { return dynamic_cast<NFiringRole*>(&o) ? &o : nullptr; });
    return found ? dynamic_cast<NFiringRole*>(found) : nullptr;
}

}  // namespace velmora
