// Connectors: the female input and male output of an activation component.
// A male dropped on a female mates the two and links their kernels.
#pragma once

#include "framework/nview.h"
#include "framework/verdict.h"
#include "platform/device_context.h"

namespace velmora {

class NCable;
class NLatticeEngine;

// A cable whose plug sits in a socket that refused it is drawn dashed in this colour.
inline constexpr Colour kRefusedCableColour{192, 0, 0};

class NConnector : public NImageView {
    VELMORA_DECLARE_CLASS()
public:
    NLatticeEngine* owner = nullptr;
    NConnector* mate = nullptr;

    void Serialize(Archive& ar) override;
    NObject* Destroy() override;
    void RepairReferences() override;
    void Describe(Description& out) const override;
    // Lines drawn to a connector end at the centre of its icon.
    Point GetInputPoint(int port) const override;

    // --- NConnector, in their order ---
    virtual Verdict CanConnectTo(const NConnector* other) const;
    virtual void Unmate();
    // What a connection line of engine is drawn to at this end.
    virtual NObject* NeighbourFor(const NLatticeEngine& engine);
    virtual void Reconnect() {}

    // Moves this connector onto the breadboard root, keeping its place.
    void MoveToRoot();

private:
    friend class NLatticeEngine;
    bool listedByOwner_ = false;  // set while reading, by the owner that keeps it
};

class NFemaleConnector : public NConnector {
    VELMORA_DECLARE_CLASS()
public:
    std::uint16_t GetIconId() const override { return 5001; }
    NObject* Destroy() override;
    NObject* GetDraggable(bool) override { return nullptr; }  // a female is never dragged
    void AddChild(NObject* child) override;                   // plugging a male in
    void Unmate() override;
    NObject* NeighbourFor(const NLatticeEngine& engine) override;
    void Reconnect() override;
};

class NMaleConnector : public NConnector {
    VELMORA_DECLARE_CLASS()
public:
    NCable* cable = nullptr;  // the bend point nearest this connector
    bool destroying = false;

    std::uint16_t GetIconId() const override { return 5002; }
    void Serialize(Archive& ar) override;
    void RepairReferences() override;
    NObject* Destroy() override;
    // Parked: the owner may make a new one. Plugged: unplugs. Floating with
    // Shift: leaves a new bend point behind. The connector itself is dragged.
    NObject* GetDraggable(bool shift) override;
    void ReconnectAfterLoad() override;
    Verdict CanConnectTo(const NConnector* other) const override;
    void Unmate() override;
    NObject* NeighbourFor(const NLatticeEngine& engine) override;
    void Reconnect() override;

    // Mates with the female and links the kernels, unless that closes a loop.
    Verdict ConnectTo(NFemaleConnector& female);

    // The bend points of its cable, from the sender's end to this connector.
    std::vector<NCable*> BendPoints() const;

    // In a socket without being mated: the connection was refused.
    bool PluggedUnmated() const;
    // Why the socket it sits in refused it (allowed when it is not refused).
    Verdict Refusal() const { return PluggedUnmated() ? refusal_ : Verdict::Allow(); }
    // The pen of the cable to this connector: dashed when refused.
    void SetCablePen(DeviceContext& dc) const;

private:
    Verdict Mate(NFemaleConnector& female);

    Verdict refusal_;  // the last answer of ConnectTo; its component is an owner of the two
    // Leaves the female it was plugged into; a spare female goes away.
    void LeaveFemale(NFemaleConnector& female);
};

// A bend point of a cable.
class NCable : public NImageView {
    VELMORA_DECLARE_CLASS()
public:
    NCable* previous = nullptr;  // nearer the sender
    NObject* next = nullptr;     // the next bend point, or the male connector

    std::uint16_t GetIconId() const override { return 5000; }
    void Serialize(Archive& ar) override;
    void RepairReferences() override;
    NObject* Destroy() override;
    void Draw(DeviceContext& dc) override;
    void Invalidate() override;
    // Lines to and from a bend point meet at the centre of its mark.
    Point GetInputPoint(int) const override;
    Point GetOutputPoint(int) const override;

    // The male connector at the end of the chain, or null.
    NMaleConnector* Male() const;
};

// A marker that points at a component.
class ArrowObject : public NImageView {
    VELMORA_DECLARE_CLASS()
public:
    std::uint16_t GetIconId() const override;
    // Only onto a component, never onto the breadboard itself.
    Verdict CanDropOn(const NObject* target) const override;
    void OnObjectAdded(NObject& added) override;
};

}  // namespace velmora
