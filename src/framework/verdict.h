// The answer to "may this be dropped or connected here?": allowed, or refused
// with the reason and the component the refusal is about. The model only
// answers; ShowRefusal is the one place that turns an answer into the user's
// message, so every check can be tested by its reason.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

class NObject;

enum class RefusalReason : std::uint8_t {
    None,
    NoTarget,             // nothing to drop on or connect to
    OntoItself,           // the target lies in what is dragged
    WrongPlane,           // the target is of another plane or kind
    PlaneTaken,           // the stack already holds a component of this plane
    NeedsComponent,       // dropped on the breadboard where a component is wanted
    NoAccessPoint,        // nothing on the target for an access component to attach to
    Occupied,             // the connector is mated already
    OffBreadboard,        // the connector lies on no breadboard
    Unowned,              // the connector belongs to no component
    TooManyOutputs,       // the sender feeds as many components as it can
    TooManyWeights,       // the synapse could not hold the weights between the two
    SizeMismatch,         // a layer fed directly by another of a different size
    SynapseFeedsSynapse,  // a synapse's output goes to an axon only
    CannotLink,           // the kernels take no such partner
    Loop,                 // the connection would feed a component from its own output
    OverBudget,           // the weights the link would size pass the memory budget
};

class Verdict {
public:
    Verdict() = default;
    static Verdict Allow() { return {}; }
    static Verdict Refuse(RefusalReason reason, const NObject* component) {
        Verdict v;
        v.reason_ = reason;
        v.component_ = component;
        return v;
    }

    bool Allowed() const { return reason_ == RefusalReason::None; }
    explicit operator bool() const { return Allowed(); }
    // Compared with a yes/no answer: whether it is allowed.
    friend bool operator==(const Verdict& v, bool allowed) { return v.Allowed() == allowed; }

    RefusalReason reason() const { return reason_; }
    // The component the user is told about (null when allowed).
    const NObject* component() const { return component_; }

private:
    RefusalReason reason_ = RefusalReason::None;
    const NObject* component_ = nullptr;
};

// The text shown after the component's name, or null for a refusal that is silent.
const char* RefusalMessage(RefusalReason reason);
// Shows the refusal's message on its component, if it has one.
void ShowRefusal(const Verdict& verdict);

// One line for the status bar about a refused drop or plug, for every reason,
// the silent ones too; about names the object the user moved.
std::string RefusalPrompt(const Verdict& verdict, const NObject& about);

}  // namespace velmora
