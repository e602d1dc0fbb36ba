/*
 * Builds the table of controller descriptions once, hands it to the framework, and then lets the
 * backpropagation controllers register theirs through their own function.
 */
#include "control/control_family.h"

#include "control/back_control.h"
#include "control/ncontrol.h"
#include "framework/component_description.h"

namespace velmora {

namespace {

std::span<const ComponentDescription> ControlClasses() {
    // Built at the first call and kept for the program's life, so the returned span never outlives
    // the entries it points to.
    static const std::vector<ComponentDescription> classes{
        {.record = &NControl::classRecord},
        {.record = &NStaticControl::classRecord,
         .palette = "Controls",
         .order = 1,
         .buttonId = 29202,
         .label = "Activation Controller",
         .prompt = "Description for Activation Controller",
         .iconId = 29107,
         .pages = {kActivationControlPage}},
        {.record = &NDynamicControl::classRecord,
         .palette = "Controls",
         .order = 2,
         .buttonId = 29200,
         .iconId = 29108},
    };
    return classes;
}

}  // namespace

void RegisterControlFamily() {
    RegisterDescriptions(ControlClasses());
    RegisterBackpropControllers();
}

}  // namespace velmora
