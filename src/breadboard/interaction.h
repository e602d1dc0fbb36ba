// An editing gesture in progress: a press starts it, the view gives it every
// move and the release, and Escape or a lost mouse cancels it.
#pragma once

#include "platform/geometry.h"
#include "platform/viewport.h"

namespace velmora {

class DeviceContext;
class InspectorHost;
class KWview;

// What the view reports as its drag mode while an interaction runs.
enum class DragMode { None, RubberBand, GroupMove, SingleMove };

// What an interaction edits through: the view, the window it draws in, the Inspector.
struct EditTarget {
    KWview& view;
    Viewport& viewport;
    InspectorHost& inspector;
};

class Interaction {
public:
    explicit Interaction(const EditTarget& target) : target_(target) {}
    virtual ~Interaction() = default;
    Interaction(const Interaction&) = delete;
    Interaction& operator=(const Interaction&) = delete;

    virtual DragMode Mode() const = 0;
    // The press at p (breadboard units); false when the gesture is already complete.
    virtual bool Start(Point p, Modifiers keys) = 0;
    virtual void Move(Point /*p*/) {}
    // The button went up at p; the release point counts as a move.
    virtual void End(Point /*p*/) {}
    // Undoes what the gesture has changed since its start.
    virtual void Cancel() {}
    // Drawn over the breadboard and the selection while the gesture runs.
    virtual void Draw(DeviceContext& /*dc*/) const {}

protected:
    EditTarget target_;
};

}  // namespace velmora
