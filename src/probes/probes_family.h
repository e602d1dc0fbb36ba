// The probes family: data storage, temporal probes and the MegaScope, and
// their palette buttons.
#pragma once

namespace velmora {

// Makes the family's classes and descriptions known.
void RegisterProbesFamily();

}  // namespace velmora
