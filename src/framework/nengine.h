// Engines: components that take part in the data flow. NEngine owns the
// access points and the display window, NLevelEngine stands in a plane and
// stacks, NLatticeEngine carries connectors and ports.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/nview.h"
#include "platform/display_window.h"

namespace velmora {

class NAccess;
class NConnector;
class NSpatialAccess;

class NEngine : public NImageView {
    VELMORA_DECLARE_CLASS()
public:
    NEngine() = default;
    ~NEngine() override;

    Rect windowRect;                     // screen rectangle of the display window
    bool fixToSuperEngine = false;       // "Fix to superengine."
    bool openWindowAfterArchive = true;  // "Open window after archive."
    std::unique_ptr<DisplayWindow> displayWindow;

    // --- NObject ---
    void Serialize(Archive& ar) override;
    NObject* Destroy() override;
    void OfferIdentities(IdentityIndex& index) override;
    void ResolveReferences(const IdentityIndex& index) override;
    void OnLoaded() override;
    void RepairReferences() override;
    NObject* GetDraggable(bool) override { return fixToSuperEngine ? nullptr : this; }
    void ShowWindow(const Rect* where) override;
    void OpenWindowAfterLoad() override;
    void Describe(Description& out) const override;

    // --- NEngine, in their order ---
    // True when the engine has a window; classes with one create it, then call this.
    virtual bool CreateDisplayWindow();
    virtual bool CanAcceptAccess(NAccess& access);
    virtual bool CanAcceptTemporalAccess(NObject& /*probe*/) { return false; }
    // Attaches the component (or, with null, detaches) under the name; false
    // when no access point has that name.
    virtual bool ConnectAccess(std::string_view name, NAccess* access);
    virtual void ListAccessNames(NAccess& access);
    virtual void ConnectTemporalAccess(std::string_view /*name*/, NObject& /*probe*/) {}
    virtual void ListTemporalAccessNames(NObject& /*probe*/) {}
    // The first available access point whose anchor cell holds (x, y), x from
    // the left edge and y upward from the bottom edge; empty when none does.
    virtual std::string AccessNameAt(std::int32_t x, std::int32_t y, NAccess& access);
    virtual std::string StackedAccessName() const { return {}; }

    // --- Access points ---
    NSpatialAccess* AddAccessPoint(std::string_view name, std::int32_t position);
    NSpatialAccess* FindAccessPoint(std::string_view name) const;
    // True when point is one of this engine's own access points (in its list).
    bool HasAccessPoint(const NSpatialAccess* point) const;
    // Lets go of an access component that leaves, whatever name it held the point under.
    virtual void ForgetAccess(NAccess& access);
    const NObList* AccessPoints() const { return accessPoints_.get(); }

    // Shows "<palette name> <number> <text>" unless it repeats the previous message too soon.
    void ShowMessage(std::string_view text);
    // How big it is, as the user reads it ("4 × 1 PEs"); empty: nothing to tell.
    virtual std::string SizeCaption() const { return {}; }

private:
    // Places a window just created (at where, its saved place, or below the
    // component) and shows it.
    void ShowNewWindow(const Rect* where);

    std::unique_ptr<NObList> accessPoints_;  // of NSpatialAccess, created on first use
};

class NLevelEngine : public NEngine {
    VELMORA_DECLARE_CLASS()
public:
    NEngine* superEngine = nullptr;  // the engine this one stands on

    void Serialize(Archive& ar) override;
    void RepairReferences() override;
    void Link() override;
    void Unlink() override;
    void OnObjectAdded(NObject& added) override;
    void OnObjectRemoved(NObject& removed) override;
    Verdict CanDropOn(const NObject* target) const override;

    virtual const ClassRecord& GetSuperEngineClass() const;
    virtual const char* GetSuperEnginePlane() const { return "NLevelEngine"; }
    virtual void SetSuperEngine(NEngine* engine) { superEngine = engine; }
};

class NLatticeEngine : public NLevelEngine {
    VELMORA_DECLARE_CLASS()
public:
    static constexpr std::int32_t kMaxPorts = 16;

    // In the "Activity" plane: the connectors, which are children too.
    std::vector<NConnector*> inputConnectors;   // female
    std::vector<NConnector*> outputConnectors;  // male

    // --- NObject ---
    void Serialize(Archive& ar) override;
    NObject* OnCreate() override;
    NObject* Destroy() override;
    void DrawLinks(DeviceContext& dc) override;
    void Invalidate() override;
    void Link() override;
    void Unlink() override;
    void RepairReferences() override;
    void ReloadIcon() override;
    NObject* Validate() override;
    int GetPortCount() const override { return portCount_; }
    Point GetInputPoint(int port) const override;
    Point GetOutputPoint(int port) const override;
    void Describe(Description& out) const override;

    // --- NLatticeEngine, in their order ---
    virtual void SetGradientFlag(bool /*on*/) {}
    virtual void BeginBackwardPass() {}
    virtual void EndBackwardPass() {}
    virtual void DefinePorts() {}
    virtual NLatticeEngine* CreateDual() { return nullptr; }
    virtual bool IsSamePlane(const NObject* other) const;
    // A connector of this engine was mated / unmated: components stacked on it follow.
    virtual void Connect(NConnector& own);
    virtual void Disconnect(NConnector& own, NConnector* formerMate);
    // True when target lies upstream of this engine (or is it); the target reports the loop.
    virtual bool DependsOn(NLatticeEngine& target);
    virtual const std::vector<NConnector*>& GetInputConnectors() { return inputConnectors; }
    virtual bool IsFired();
    virtual bool AllInputsConnected();
    virtual const std::vector<NConnector*>& GetOutputConnectors() { return outputConnectors; }
    // Synapses answer true: the activation controller fires them before other
    // entry points, and a synapse never keeps a spare output connector.
    virtual bool IsSynapse() const { return false; }
    // Axons keep one free output connector: they make a new one when theirs is taken.
    virtual void OnOutputTaken(NConnector& /*taken*/) {}
    // Components with several inputs line them up again after one was added or removed.
    virtual void ArrangeInputs() {}
    // Axons keep one free input connector: they make a new one when theirs is taken.
    virtual bool KeepsFreeInput() const { return false; }
    // Fed within each sample by what is cabled to it; otherwise the activation
    // controller has to fire it.
    virtual bool IsFedByDataFlow() { return AllInputsConnected(); }
    // A component that reads a past sample (a delayed synapse) does not depend
    // on its inputs within a sample, so no loop runs through it.
    virtual bool BreaksLoops() const { return false; }
    // Asked on both ends before a cable mates two connectors; a refusal is
    // reported by the engine that refuses.
    virtual Verdict AcceptsConnection(NConnector& /*own*/, NLatticeEngine& /*across*/) {
        return Verdict::Allow();
    }

    // True when c is one of this engine's connectors: listed, and an input
    // stands on this engine.
    bool OwnsConnector(const NConnector& c) const;
    bool IsInput(const NConnector& c) const;
    bool IsOutput(const NConnector& c) const;
    // An input with no mate and nothing plugged into it.
    static bool IsFreeInput(const NConnector& c);
    bool HasFreeInputBesides(const NConnector& c) const;
    // A cable was plugged into one of the inputs: a component that keeps a
    // free input makes a new one at the tail when it has none left.
    void OnInputTaken();
    // The input the next cable goes to: the last free one. A component that
    // keeps a free input but has none (a file may hold it so) makes one.
    NConnector* FreeInput();
    // Takes an input connector off this engine and destroys it; the rest are lined up again.
    void RemoveInputConnector(NConnector& c);
    bool IsBeingDestroyed() const { return beingDestroyed_; }
    // Once, right after reading: keeps in the connector lists only this
    // engine's own connectors, each once, and marks them as listed.
    void RepairConnectorLists();

    // --- Ports and neighbours ---
    void AddPort(std::int32_t x, std::int32_t y);
    Point GetPort(int i) const;  // the last port when i is beyond them; (0, 0) without ports
    // The engine of this engine's plane on the other side of a connector, or null.
    NLatticeEngine* EngineAcross(const NConnector* connector) const;
    NConnector* CreateInputConnector();
    NConnector* CreateOutputConnector();

protected:
    // A new engine of the named class (a dual, which lives in a family above
    // this one), initialised as from a palette; null when no such class is known.
    static NLatticeEngine* CreateNamedDual(std::string_view className);
    // The engine of this engine's plane in the subtree of object, or null.
    NLatticeEngine* SamePlaneEngineIn(NObject* object) const;
    bool InActivityPlane() const;

private:
    NConnector* AddConnector(NConnector* c, std::vector<NConnector*>& list, std::int32_t x,
                             float fx);

    bool beingDestroyed_ = false;
    bool listsRepaired_ = false;
    std::array<Point, kMaxPorts> ports_{};
    std::int32_t portCount_ = 0;
};

}  // namespace velmora
