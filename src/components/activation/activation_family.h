// The activation family: axons and synapses, their palette buttons and pages.
#pragma once

namespace velmora {

// The family's Inspector pages, named once for the components and the pages.
inline constexpr char kAxonPage[] = "Axon";
inline constexpr char kNonlinearityPage[] = "Nonlinearity";
inline constexpr char kWinnerPage[] = "Winner";
inline constexpr char kGaussianPage[] = "Gaussian";
inline constexpr char kSynapsePage[] = "Synapse";
inline constexpr char kArbitrarySynapsePage[] = "Arbitrary Synapse";

// Makes the family's classes and descriptions known.
void RegisterActivationFamily();

}  // namespace velmora
