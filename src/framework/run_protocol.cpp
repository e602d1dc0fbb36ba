/*
 * Carries each step of a run to the objects under a root, one full walk per step.
 */
#include "framework/run_protocol.h"

#include "framework/nobject.h"

namespace velmora {

bool PrepareNetwork(NObject& root) {
    root.ForEach([](NObject& o) { o.Reset(); });
    // Every object has been reset before the first Validate, and PrepareRun starts only once all
    // have validated.
    if (!root.All([](NObject& o) { return o.Validate() != nullptr; })) return false;
    return root.All([](NObject& o) { return o.PrepareRun() != nullptr; });
}

void EndNetworkRun(NObject& root) {
    root.ForEach([](NObject& o) { o.EndRun(); });
}

void ResetNetwork(NObject& root) {
    root.ForEach([](NObject& o) { o.ResetState(); });
    root.ForEach([](NObject& o) { o.Randomize(); });
}

void JogNetwork(NObject& root) {
    root.ForEach([](NObject& o) { o.Jog(); });
}

}  // namespace velmora
