// The input family: streams and their sources, and their palette buttons.
#pragma once

namespace velmora {

// Makes the family's classes and descriptions known.
void RegisterInputFamily();

}  // namespace velmora
