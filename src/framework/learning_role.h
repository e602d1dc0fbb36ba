// What the learning components ask of the backpropagation controller:
// criteria and gradient-search components join its list of weight-update
// members at each run start. The controller sits above the framework and
// takes this role; components find it without knowing its class.
#pragma once

namespace velmora {

class NObject;

class NLearningRole {
public:
    // The member's OnWeightUpdate is called at every weight update of this run.
    virtual bool JoinWeightUpdates(NObject& member) = 0;

protected:
    ~NLearningRole() = default;
};

// The first object under root (pre-order) that takes the role, or null.
NLearningRole* FindLearningRole(NObject& root);

}  // namespace velmora

namespace velmora {

// A criterion, seen by the cross-validation controller: around a test run its
// cost is summed apart and reported on its own.
class NCrossValidationRole {
public:
    virtual void CrossValidation(bool on) = 0;

protected:
    ~NCrossValidationRole() = default;
};

}  // namespace velmora
