// Synapses: the connections between two axons.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/nsoma.h"
#include "kernels/synapse_kernels.h"

namespace velmora {

class UniformGenerator;

// The automatic connection patterns, from `sources` PEs to `targets` PEs with
// c connections per source. Each pair is handed to add in generation order.
using PairSink = std::function<void(std::int32_t source, std::int32_t target)>;
void NearPattern(std::int32_t sources, std::int32_t targets, std::int32_t c, const PairSink& add);
void SparsePattern(std::int32_t sources, std::int32_t targets, std::int32_t c, const PairSink& add);
void RandomPattern(std::int32_t sources, std::int32_t targets, std::int32_t c,
                   UniformGenerator& generator, const PairSink& add);

// Passes PE i of its input axon to PE i of its output axon, `delay` samples late.
class NSynapse : public NSoma {
    VELMORA_DECLARE_CLASS()
public:
    // Longest delay a file or the user may set, in samples.
    static constexpr std::int32_t kMaxDelay = 1 << 16;
    // A delayed synapse shows this icon offset.
    static constexpr std::uint16_t kDelayedIconOffset = 100;

    std::int32_t delay = 0;

    // --- NObject ---
    void Serialize(Archive& ar) override;
    NObject* Validate() override;
    std::uint16_t GetIconId() const override;

    // --- NSoma ---
    void DefinePorts() override;
    Verdict AcceptsConnection(NConnector& own, NLatticeEngine& across) override;
    std::unique_ptr<NKernel> CreateKernel() override;
    void ConfigureKernel() override;
    NLatticeEngine* CreateDual() override;

    // --- NSynapse ---
    // The icon of its description; the delayed icon is this plus kDelayedIconOffset.
    std::uint16_t PaletteId() const;
    NSynapseKernel& synapseKernel() const { return static_cast<NSynapseKernel&>(*kernel); }
    // False (nothing changed) for a negative or too long delay, or when taking
    // the delay away would close a loop.
    bool SetDelay(std::int64_t d);
};

class NFullSynapse : public NSynapse {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;
    // Competitive synapses that measure distances answer true.
    virtual bool MeasuresDistance() const { return false; }
};

class NArbitrarySynapse : public NSynapse {
    VELMORA_DECLARE_CLASS()
public:
    enum Pattern : std::int32_t { kNear = 0, kSparse = 1, kRandom = 2, kManual = 3 };
    static constexpr const char* kPatternNames[] = {"Near", "Sparse", "Random", "Manual"};

    NConnectionTable table;
    std::int32_t connectionsPerPe = 0;  // "Connections:"
    std::int32_t pattern = kManual;
    std::vector<std::int32_t> outputMarks;
    std::vector<std::int32_t> inputMarks;
    std::int32_t direction = 1;  // 1: from each input PE; 0: from each output PE

    void Serialize(Archive& ar) override;
    void Describe(Description& out) const override;
    std::unique_ptr<NKernel> CreateKernel() override;
    void ConfigureKernel() override;

    std::int32_t InputPes() const;
    std::int32_t OutputPes() const;
    // Each regenerates the table at once (Manual keeps it).
    void SetPattern(std::int32_t p);
    void SetDirection(std::int32_t d);
    // Negative values are ignored, but the table is regenerated all the same.
    void SetConnectionsPerPe(std::int32_t c);
    void Regenerate();
    // Every (marked input, marked output) pair; the marks are cleared afterwards.
    void ConnectMarked();
    void RemoveMarked();
    void ClearTable();
    void ToggleInputMark(std::int32_t pe);
    void ToggleOutputMark(std::int32_t pe);

private:
    // The kernel's weights follow the table.
    void TableChanged();
    // The axons changed size: marks are reallocated, stale pairs dropped, patterns redrawn.
    void AxonsResized();
    // Adds the pair to the table in the synapse's direction; `pairs` counts
    // what the pattern has added so far.
    bool ConnectPair(std::int32_t s, std::int32_t t, std::int64_t& pairs);
};

}  // namespace velmora
