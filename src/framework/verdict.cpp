/*
 * Turns a Verdict into words for the user. ShowRefusal puts a message on the refused component
 * itself, while RefusalPrompt returns a whole line and also words the reasons that ShowRefusal
 * passes over. Both draw on RefusalMessage for the reasons that have a text of their own, and on
 * MemoryBudget when the budget is exceeded.
 */
#include "framework/verdict.h"

#include "framework/class_record.h"
#include "framework/component_description.h"
#include "framework/nengine.h"
#include "kernels/memory_budget.h"
#include "platform/host.h"
#include "platform/messages.h"

namespace velmora {

// The texts are sentence ends without a subject; the caller puts the component's name in front.
// Null means there is nothing to show, so callers must test for it.
const char* RefusalMessage(RefusalReason reason) {
    switch (reason) {
    case RefusalReason::TooManyOutputs: return "cannot feed more than 128 components.";
    case RefusalReason::TooManyWeights: return "cannot hold that many weights.";
    case RefusalReason::SizeMismatch:
        return "does not match the dimensions of the axon it is trying to feed.";
    case RefusalReason::SynapseFeedsSynapse: return "cannot feed another synapse.";
    case RefusalReason::CannotLink: return "cannot be connected to that component.";
    case RefusalReason::Loop: return "has detected an infinite loop in the data flow.";
    // Drops and plugs that do not fit are simply not made.
    default: return nullptr;
    }
}

void ShowRefusal(const Verdict& verdict) {
    auto* component = const_cast<NObject*>(verdict.component());
    // The budget's message names the budget, not a component.
    if (verdict.reason() == RefusalReason::OverBudget) {
        // The host is reached through the component, so a budget refusal without one is not
        // reported.
        if (DocumentHost* host = component ? component->Host() : nullptr)
            host->Messages().Report(MemoryBudget::ExceededMessage());
        return;
    }
    const char* text = RefusalMessage(verdict.reason());
    auto* engine = DynamicCast<NEngine>(component);
    // Silent reasons end here, as do components that are not an NEngine.
    if (!text || !engine) return;
    engine->ShowMessage(text);
    // A loop is pointed out: the component that would feed itself is selected.
    if (verdict.reason() == RefusalReason::Loop)
        if (ViewHost* view = engine->View()) view->Select(*engine);
}

// For Occupied and an object displayed as "Axon" the line reads "Axon was not put there: that
// connector is taken." An allowed verdict gives an empty string.
std::string RefusalPrompt(const Verdict& verdict, const NObject& about) {
    const char* why = nullptr;
    switch (verdict.reason()) {
    case RefusalReason::None: return {};
    case RefusalReason::NoTarget: why = "there is nothing there to take it."; break;
    case RefusalReason::OntoItself: why = "it cannot go onto itself."; break;
    case RefusalReason::WrongPlane: why = "it belongs on another kind of component."; break;
    case RefusalReason::PlaneTaken: why = "that stack already holds one of its kind."; break;
    case RefusalReason::NeedsComponent: why = "it goes on a component, not on the breadboard."; break;
    case RefusalReason::NoAccessPoint: why = "that component has nothing it can attach to."; break;
    case RefusalReason::Occupied: why = "that connector is taken."; break;
    case RefusalReason::OffBreadboard: why = "the connector is not on the breadboard."; break;
    case RefusalReason::Unowned: why = "the connector belongs to no component."; break;
    case RefusalReason::OverBudget: return MemoryBudget::ExceededMessage();
    // Reasons that reach this point leave why null and take their text from RefusalMessage below.
    default: break;
    }
    if (why) return DisplayName(about) + " was not put there: " + why;
    // The rest have the component's own message, in the name of the one it is about.
    const NObject* subject = verdict.component() ? verdict.component() : &about;
    const char* text = RefusalMessage(verdict.reason());
    return DisplayName(*subject) + " " + (text ? text : "cannot be connected there.");
}

}  // namespace velmora
