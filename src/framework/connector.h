// Connectors: the female input and male output of an activation component.
// A male dropped on a female mates the two and links their kernels.
#pragma once

#include "framework/nview.h"

namespace velmora {

class NCable;
class NLatticeEngine;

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
    virtual bool CanConnectTo(const NConnector* other) const;
    virtual void Unmate();
    // What a connection line of engine is drawn to at this end.
    virtual NObject* NeighbourFor(const NLatticeEngine& engine);
    virtual void Reconnect() {}

    // Moves this connector onto the breadboard root, keeping its place.
    void MoveToRoot();
};

class NFemaleConnector : public NConnector {
    VELMORA_DECLARE_CLASS()
public:
    std::uint16_t GetIconId() const override { return 5001; }
    NObject* Destroy() override;
    void AddChild(NObject* child) override;  // plugging a male in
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
    void ReconnectAfterLoad() override;
    bool CanConnectTo(const NConnector* other) const override;
    void Unmate() override;
    NObject* NeighbourFor(const NLatticeEngine& engine) override;
    void Reconnect() override;

    // Mates with the female and links the kernels, unless that closes a loop.
    bool ConnectTo(NFemaleConnector& female);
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
};

}  // namespace velmora
