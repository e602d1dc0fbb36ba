// What the framework asks of the controller that fires the activation plane.
// Controllers sit above the framework and take this role; the framework finds
// the one on a breadboard without knowing its class.
#pragma once

namespace velmora {

class NObject;

class NFiringRole {
public:
    // An unfed component asks to be fired; false when this controller does not fire it.
    virtual bool AttachComponent(NObject& component) = 0;
    // The run ends at its next check.
    virtual void RequestStop() = 0;
    // A value blew up: the network is reset as the controller resets it. Only
    // the first blow-up of a run or step does so and answers true; the others
    // of the same run find the network reset and stopping already.
    virtual bool ResetAfterBlowUp() = 0;

protected:
    ~NFiringRole() = default;
};

// The first object under root (pre-order) that takes the role, or null.
NFiringRole* FindFiringRole(NObject& root);

}  // namespace velmora
