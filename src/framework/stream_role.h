// What an activation controller asks of the input streams of a breadboard.
// Streams sit above the controllers; the controller finds them by this role.
#pragma once

namespace velmora {

class NStreamRole {
public:
    // The dynamic controller's fixed-point mode starts (true) or ends (false).
    virtual void SetFixedPointMode(bool on) = 0;
    // One exemplar of a fixed-point run has ended.
    virtual void AdvanceStream() = 0;

protected:
    ~NStreamRole() = default;
};

}  // namespace velmora
