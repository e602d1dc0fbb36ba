#include "framework/verdict.h"

#include "framework/class_record.h"
#include "framework/nengine.h"
#include "platform/host.h"

namespace velmora {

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
    const char* text = RefusalMessage(verdict.reason());
    auto* engine = DynamicCast<NEngine>(const_cast<NObject*>(verdict.component()));
    if (!text || !engine) return;
    engine->ShowMessage(text);
    // A loop is pointed out: the component that would feed itself is selected.
    if (verdict.reason() == RefusalReason::Loop)
        if (ViewHost* view = engine->View()) view->Select(*engine);
}

}  // namespace velmora
