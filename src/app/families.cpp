#include "app/families.h"

#include "components/activation/activation_family.h"
#include "components/learning/learning_family.h"
#include "control/control_family.h"
#include "input/input_family.h"
#include "probes/probes_family.h"

namespace velmora {

// A new family adds its Register...Family() here; the order is the order of
// the class list (the framework's own classes always come first).
void RegisterAllFamilies() {
    static const bool registered = [] {
        RegisterControlFamily();
        RegisterActivationFamily();
        RegisterLearningFamily();
        RegisterInputFamily();
        RegisterProbesFamily();
        return true;
    }();
    (void)registered;
}

}  // namespace velmora
