// The learning family: the backpropagation duals, the error criteria and
// the gradient-search components.
#pragma once

namespace velmora {

void RegisterLearningFamily();

}  // namespace velmora
