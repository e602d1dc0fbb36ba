// NCircularBuffer: the multi-channel sample store that temporal probes read.
// A buffer either owns its storage or reads a window of its parent's (a
// chained buffer, such as a MegaScope's selection).
//
// Stored form, after the NObject part: references to owner, child and parent;
// then length, message interval, channel count and child offset (4 bytes
// each). Samples are never stored; the links are rebuilt from how the probes
// stand on each other, so a file cannot make a chain loop.
//
// Threads: the run thread records and advances; the desktop reads a copy with
// TakeSnapshot. Both hold the root buffer's lock, which is the only state
// they share.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "framework/nobject.h"
#include "kernels/memory_budget.h"

namespace velmora {

class NTemporalProbe;

// One channel as readers see it: the row, the oldest sample (at the write
// position) and the one child-offset places after it.
struct BufferWindow {
    float* rowStart = nullptr;
    float* rowEnd = nullptr;
    float* current = nullptr;
    float* lagged = nullptr;
    std::int32_t chained = 0;
};

// A consistent copy of what a buffer shows, oldest sample first.
struct BufferSnapshot {
    std::int32_t length = 0;
    std::int32_t channels = 0;
    std::vector<float> samples;  // channel-major: channel c at c * length
    std::uint64_t written = 0;   // samples recorded into the root so far

    float At(std::int32_t index, std::int32_t channel) const {
        return samples[static_cast<std::size_t>(channel) * length + index];
    }
};

class NCircularBuffer final : public NObject {
    VELMORA_DECLARE_CLASS()
public:
    // How deep a chain of buffers may read through parents.
    static constexpr int kMaxChain = 64;
    static constexpr const char* kNoMemory = "Insufficient Memory";

    NCircularBuffer() = default;
    ~NCircularBuffer() override;

    NCircularBuffer* parent = nullptr;
    NCircularBuffer* child = nullptr;
    NTemporalProbe* owner = nullptr;
    NObject* component = nullptr;  // the component that owns this buffer: reports through it

    void Serialize(Archive& ar) override;
    void Describe(Description& out) const override;

    std::int32_t Length() const { return length_; }
    std::int32_t MessageEvery() const { return messageEvery_; }
    std::int32_t ChannelCount() const { return channelCount_; }
    std::int32_t Position() const { return position_; }
    std::int32_t ChildOffset() const { return childOffset_; }
    // The buffer that owns the storage this one reads.
    const NCircularBuffer& Root() const;
    NCircularBuffer& Root();
    std::int32_t RootChannelCount() const { return Root().channelCount_; }
    bool HasStorage() const { return Root().allocated_; }

    void SetLength(std::int32_t n);
    void SetChannelCount(std::int32_t n);
    void SetMessageEvery(std::int32_t n);
    void Advance();
    void Notify();
    void GetChannelWindow(BufferWindow& window, std::int32_t channel);
    // Index 0 the oldest sample, -1 the newest; null without storage or channel.
    float* SampleAddress(std::int32_t index, std::int32_t channel);
    // The root index that index of this buffer reads, -1 without a root row.
    std::int64_t RootIndex(std::int32_t index) const;
    void AttachToParent(NCircularBuffer* newParent, std::int32_t offset);
    void DetachChain();
    void SetOwner(NTemporalProbe* probe);
    void Reallocate();
    // After reading: counters and storage start afresh (the links are the owner's).
    void ResetAfterLoad();

    // --- Recording, on the run thread ---
    // Writes values[k] into channel first + k of the element at the write position.
    void WriteChannels(const float* values, std::int32_t first, std::int32_t count);
    // Writes and advances in one step under the lock.
    void Record(const float* values, std::int32_t count);

    // --- Reading, on any thread ---
    void TakeSnapshot(BufferSnapshot& out) const;
    std::mutex& Lock() const { return Root().mutex_; }

private:
    std::int32_t length_ = 100;
    std::int32_t channelCount_ = 1;
    std::int32_t position_ = 0;
    std::int32_t messageEvery_ = 100;
    std::int32_t counter_ = 0;
    std::int32_t childOffset_ = 0;
    std::uint64_t written_ = 0;
    bool allocated_ = false;  // storage made (possibly of no samples)
    std::vector<float, BudgetAllocator<float>> storage_;
    mutable std::mutex mutex_;

    void AdvanceLocked(bool& notify);
    void ReportNoMemory();
};

}  // namespace velmora
