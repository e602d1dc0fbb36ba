/*
 * Locates the object taking the learning role with a cast per object; null when none does.
 */
#include "framework/learning_role.h"

#include "framework/nobject.h"

namespace velmora {

NLearningRole* FindLearningRole(NObject& root) {
    NObject* found =
        root.FindFirst([](NObject& o) { return dynamic_cast<NLearningRole*>(&o) ? &o : nullptr; });
    return found ? dynamic_cast<NLearningRole*>(found) : nullptr;
}

}  // namespace velmora
