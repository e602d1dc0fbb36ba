// The learning family: the backpropagation duals, the error criteria and
// the gradient-search components.
#pragma once

namespace velmora {

// The family's Inspector pages, named once for the components and the pages.
inline constexpr char kErrorCriteriaPage[] = "Error Criteria";
inline constexpr char kStepPage[] = "Step";
inline constexpr char kMomentumPage[] = "Momentum";
inline constexpr char kDeltaBarDeltaPage[] = "Delta Bar Delta";

void RegisterLearningFamily();

}  // namespace velmora
