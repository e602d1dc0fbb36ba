// The run protocol walked over a whole breadboard, pre-order from the root.
#pragma once

namespace velmora {

class NObject;

// Reset, Validate and PrepareRun on every object; false (and the rest of the
// walk skipped) as soon as one object refuses. Entry points register here.
bool PrepareNetwork(NObject& root);
void EndNetworkRun(NObject& root);
// ResetState on every object, then Randomize on every object.
void ResetNetwork(NObject& root);
// "Jog all weights".
void JogNetwork(NObject& root);

}  // namespace velmora
