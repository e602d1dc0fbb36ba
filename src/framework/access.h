// Access points: the named variables an engine publishes, and the access
// components (probes, inputs, schedulers, transmitters) that attach to them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/nengine.h"
#include "kernels/frame_sink.h"

namespace velmora {

class NAccess;

// One published variable of an engine. Owned by the engine's access point
// list; never in a child list and never drawn.
class NSpatialAccess final : public NObject, public NFrameSink {
    VELMORA_DECLARE_CLASS()
public:
    static constexpr std::size_t kNameBytes = 128;

    NSpatialAccess() = default;
    NSpatialAccess(NEngine* owner, std::string_view name, std::int32_t position);

    NEngine* owner = nullptr;
    NAccess* attached = nullptr;  // at most one component; set through SetAttached
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::int32_t position = 0;  // anchor code 0 to 15: column = code mod 4, row = code div 4
    std::int32_t anchorX = -1;  // -1 until the anchor is computed
    std::int32_t anchorY = 0;
    float anchorFx = 0.0f;
    float anchorFy = 0.0f;
    const float* data = nullptr;  // owned by the engine's kernel
    bool needsInjector = false;
    bool needsReader = false;
    bool enabled = true;

    // The name, up to its terminator (at most 128 bytes).
    std::string Name() const;
    void SetName(std::string_view name);

    void Serialize(Archive& ar) override;
    void ResolveReferences(const IdentityIndex& index) override;
    void Describe(Description& out) const override;

    // The point's frames are wanted exactly while a component is attached.
    void SetAttached(NAccess* access) {
        attached = access;
        SetWantsFrames(access != nullptr);
    }
    bool IsAvailableFor(const NAccess* access) const;
    // Attaches access (null detaches) when name is this point's name.
    bool Attach(std::string_view name, NAccess* access);
    // The owner's kernel moved or resized the block.
    void DescribeData(const float* block, std::int32_t rows, std::int32_t columns);
    // Per sample: the block now holds the latest values (nothing is resized).
    void HandFrame(const float* block);

    // --- NFrameSink: what the owner's kernel sees of this point ---
    std::string SinkName() const override { return Name(); }
    void TakeFrame(const float* block) override { HandFrame(block); }
    void DescribeBlock(const float* block, std::int32_t rows, std::int32_t columns) override {
        DescribeData(block, rows, columns);
    }
    void SetPosition(std::int32_t code);
    void OfferTo(NAccess& access);
    bool HitAnchorCell(std::int32_t x, std::int32_t y, const NAccess& access) const;

    // The stored code if it is one of the sixteen, else 0.
    std::int32_t AnchorCode() const;

    // Called by the owner after reading: the list it is in names its owner.
    void AdoptOwner(NEngine& engine);

private:
    void ComputeAnchor();
    // The file keeps all 128 bytes, including whatever follows the terminator.
    std::array<char, kNameBytes> name_{};
};

class NAccess : public NEngine {
    VELMORA_DECLARE_CLASS()
public:
    static constexpr const char* kStackedAccess = "Stacked Access";

    const float* data = nullptr;
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::string dataName;                  // copy of the attached point's name
    std::vector<std::string> accessNames;  // names offered by the engine below
    NAccess* stackedAccess = nullptr;      // the access component stacked on this one
    std::string accessName;                // the chosen name; empty = not attached
    bool accessDuringTesting = false;      // "Access During": false "Training", true "Testing"
    bool phase = false;                    // true while a test set runs

    // --- NObject ---
    void Serialize(Archive& ar) override;
    NObject* Destroy() override;
    void OnObjectAdded(NObject& added) override;
    void OnObjectRemoved(NObject& removed) override;
    void OnLoaded() override;
    void RepairReferences() override;
    Verdict CanDropOn(const NObject* target) const override;
    void Describe(Description& out) const override;

    // --- NEngine: an access component offers "Stacked Access" while nothing stands on it ---
    bool CanAcceptAccess(NAccess& access) override;
    bool ConnectAccess(std::string_view name, NAccess* access) override;
    void ListAccessNames(NAccess& access) override;
    std::string AccessNameAt(std::int32_t x, std::int32_t y, NAccess& access) override;
    std::string StackedAccessName() const override;
    void ForgetAccess(NAccess& access) override;

    // --- NAccess, in their order ---
    virtual void OnDataPointer(const float* /*block*/) {}
    virtual bool IsInjector() const { return false; }
    virtual bool WantsData() const { return false; }
    virtual bool CanAttachTo(NEngine& engine);
    virtual void AttachTo(NEngine& engine, std::string_view name, NAccess* access);
    virtual void ListNamesFrom(NEngine& engine);
    virtual void ChooseNameByPosition(NEngine& engine);
    virtual NAccess& SetRows(std::int32_t n);
    virtual NAccess& SetAccessName(std::string_view name);
    virtual NAccess& SetCols(std::int32_t n);

    // Hands the block up the stacked chain; the phase gate decides who is told.
    void SetData(const float* block);
    void AddName(std::string_view name);
    void RemoveName(std::string_view name);
    void SelectAccessName(std::string_view name);
    void SetAccessDuringTesting(bool testing);
    void SetPhase(bool testing) { phase = testing; }

private:
    NEngine* ParentEngine() const;
    bool HoldsItsPoint(NEngine& engine) const;
    // Every other access component standing on the same parent.
    std::vector<NAccess*> Siblings() const;
    void ReleaseName();
    void RefreshIfInspected();
};

}  // namespace velmora
