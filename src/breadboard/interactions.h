// The view's gestures, one class each. Pressing on a component decides what is
// dragged (the component's GetDraggable unplugs a connector or leaves a bend
// point first); the gestures here only move, drop and put back.
#pragma once

#include <memory>
#include <vector>

#include "breadboard/interaction.h"
#include "framework/verdict.h"

namespace velmora {

class NLatticeEngine;
class NMaleConnector;
class NObject;
class PaletteItem;

// A press with a palette armed: one new component on the target (the root or
// a component), centred on the press on the breadboard, stacked otherwise.
class PlaceComponent final : public Interaction {
public:
    PlaceComponent(const EditTarget& target, PaletteItem& palette, NObject& on)
        : Interaction(target), palette_(palette), on_(on) {}
    DragMode Mode() const override { return DragMode::None; }
    bool Start(Point p, Modifiers keys) override;
    bool Placed() const { return placed_; }

private:
    PaletteItem& palette_;
    NObject& on_;
    bool placed_ = false;
};

// A press on empty breadboard: the objects a dotted rectangle touches are selected.
class RubberBand final : public Interaction {
public:
    using Interaction::Interaction;
    DragMode Mode() const override { return DragMode::RubberBand; }
    bool Start(Point p, Modifiers keys) override;
    void Move(Point p) override;
    void End(Point p) override;
    void Cancel() override;
    void Draw(DeviceContext& dc) const override;

private:
    Rect Band() const;
    void InvalidateBand();

    Point anchor_;
    Point corner_;
};

// One selected object follows the pointer, within the breadboard; the release
// drops it where it is, on a component that takes it, or back where it was,
// saying why in the status bar when it was refused.
class MoveOne final : public Interaction {
public:
    using Interaction::Interaction;
    DragMode Mode() const override { return DragMode::SingleMove; }
    bool Start(Point p, Modifiers keys) override;
    void Move(Point p) override;
    void End(Point p) override;
    void Cancel() override;

private:
    enum class Drop { Stay, Return, Stack, Refused };
    Drop Decide(NObject& dragged, Point p, NObject** on, Verdict* why) const;
    void MoveBack();

    Point start_;
    Point previous_;
    Point moved_;  // how far the object has moved since the press
};

// Every selected object on the breadboard follows the pointer; stacked ones
// move only with their stack, and nothing is stacked or deleted.
class MoveGroup final : public Interaction {
public:
    using Interaction::Interaction;
    DragMode Mode() const override { return DragMode::GroupMove; }
    bool Start(Point p, Modifiers keys) override;
    void Move(Point p) override;
    void End(Point p) override;
    void Cancel() override;

private:
    void MoveAll(std::int64_t dx, std::int64_t dy);
    Rect Extent() const;  // of what moves

    Point start_;
    Point previous_;
    Point moved_;
};

// A press on a male connector that is parked on its component or plugged in:
// nothing changes until the pointer really moves. Then it comes off (a parked
// one leaves its component a new free output, a plugged one unplugs) and is
// dragged as MoveOne drags; a click changes nothing, and a drag that ends
// where it began, or is cancelled, leaves no spare connector behind.
class TakeConnector final : public Interaction {
public:
    TakeConnector(const EditTarget& target, NMaleConnector& male);
    ~TakeConnector() override;
    DragMode Mode() const override { return DragMode::SingleMove; }
    bool Start(Point p, Modifiers keys) override;
    void Move(Point p) override;
    void End(Point p) override;
    void Cancel() override;
    const NMaleConnector& Connector() const { return male_; }

private:
    void DropSpareOutputs();

    NMaleConnector& male_;
    NLatticeEngine* owner_;
    NLatticeEngine* receiver_;  // the socket's component when it was plugged in
    std::size_t outputs_ = 0;   // the owner's output count before it came off
    std::vector<NObject*> selection_;
    Point start_;
    std::unique_ptr<MoveOne> move_;  // once it has come off
};

// A right press: the first selected component's free output is pulled to the
// receiver's free input, with an animation, and plugged in.
class PullCable final : public Interaction {
public:
    PullCable(const EditTarget& target, NObject* receiver)
        : Interaction(target), receiver_(receiver) {}
    DragMode Mode() const override { return DragMode::None; }
    bool Start(Point p, Modifiers keys) override;
    bool Connected() const { return connected_; }

private:
    NObject* receiver_;
    bool connected_ = false;
};

}  // namespace velmora
