// Probes: components stacked on an access point that show or record its values.
// NProbe is the base of every probe; NTemporalProbe of every display that
// reads a circular buffer; NDataStorage fills such a buffer from its access
// point and offers it at "Buffered Activity".
//
// Stored forms, each after its base's:
//   NTemporalProbe: REF buffer; current channel, grid style, channel count n
//     (4 bytes each); change all (2 bytes); n x (visible 2 bytes, colour 4 bytes).
//   NDataStorage: REF LIST transmitters; REF attached display; the buffer as a
//     nested object.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/access.h"
#include "probes/circular_buffer.h"

namespace velmora {

class NProbe : public NAccess {
    VELMORA_DECLARE_CLASS()
public:
    bool WantsData() const override { return true; }

    // --- NProbe, in their order: what transmitters set from outside ---
    virtual void SetDisplayEvery(std::int32_t /*n*/) {}
    virtual void SetMaximum(float /*v*/) {}
    virtual void SetMinimum(float /*v*/) {}
};

// One channel of a temporal probe: drawn or not, and its colour (0x00BBGGRR).
struct ChannelSetting {
    std::int32_t visible = 1;
    std::uint32_t colour = 0;
};

enum class GridStyle : std::int32_t { None = 0, Lines = 1, Grid = 2 };

class NTemporalProbe : public NProbe {
    VELMORA_DECLARE_CLASS()
public:
    static constexpr const char* kPage = "TemporalProbe";
    // The automatic channel colours as RGB; entries 4 and 8 are the same.
    static constexpr std::array<std::uint32_t, 10> kDefaultColours{
        0x000000, 0x0000FF, 0xFF0000, 0xFF8080, 0x00FF80,
        0xFFFF00, 0xFF00FF, 0x0080FF, 0x00FF80, 0x80FF00};  // 0x00BBGGRR

    std::vector<ChannelSetting> channelSettings;
    bool changeAll = false;
    std::int32_t currentChannel = 0;
    std::int32_t gridStyle = 1;
    std::int32_t knownChannelCount = 0;
    NCircularBuffer* buffer = nullptr;

    // --- NObject ---
    void Serialize(Archive& ar) override;
    void Describe(Description& out) const override;

    // --- NEngine / NAccess: temporal probes stand on temporal probes only ---
    bool CanAcceptAccess(NAccess&) override { return false; }
    bool CanAcceptTemporalAccess(NObject&) override { return true; }
    bool CanAttachTo(NEngine& engine) override;
    void AttachTo(NEngine& engine, std::string_view name, NAccess* access) override;
    void ListNamesFrom(NEngine& engine) override;
    void ChooseNameByPosition(NEngine& engine) override;

    // --- NTemporalProbe, in their order ---
    virtual void GetChannelWindow(BufferWindow& window, std::int32_t channel);
    virtual float* SampleAddress(std::int32_t index, std::int32_t channel);
    virtual void Refresh() {}
    virtual void AutosetChannels();
    virtual void BufferNotify();
    virtual void BufferChanged();
    void PreviousChannel() { SetCurrentChannel(currentChannel - 1); }
    void NextChannel() { SetCurrentChannel(currentChannel + 1); }
    virtual void ResizeChannelSettings();
    virtual void SetCurrentChannel(std::int32_t channel);
    virtual void SetChangeAll(bool all);
    virtual void SetBuffer(NCircularBuffer* b);
    virtual void SetChannelColour(std::uint32_t colour);
    virtual void SetGridStyle(std::int32_t style);
    virtual void ToggleChannelVisible();

    std::int32_t ChannelCount() const { return buffer ? buffer->RootChannelCount() : 0; }
    // Bumped at every notification: the desktop repaints when it moves.
    std::uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }
    void BumpGeneration() { generation_.fetch_add(1, std::memory_order_acq_rel); }
    // The buffer as it is now, taken under its lock; empty without a buffer.
    void TakeSnapshot(BufferSnapshot& out) const;

protected:
    // Applies f to the current channel, or to all with change all.
    template <class F>
    void ForChosenChannels(F&& f) {
        const auto n = static_cast<std::int32_t>(channelSettings.size());
        if (changeAll) {
            for (std::int32_t i = 0; i < n; ++i) f(i);
        } else if (currentChannel >= 0 && currentChannel < n) {
            f(currentChannel);
        }
    }

private:
    std::atomic<std::uint64_t> generation_{0};
};

class NDataStorage : public NProbe {
    VELMORA_DECLARE_CLASS()
public:
    static constexpr const char* kBufferedActivity = "Buffered Activity";
    static constexpr const char* kPage = "DataStorage";
    static constexpr const char* kAttachAction = "Attach To Buffer";
    static constexpr std::int32_t kMaxLength = 1000000;

    NDataStorage();
    ~NDataStorage() override;

    NTemporalProbe* attachedDisplay = nullptr;
    std::vector<NObject*> transmitters;

    NCircularBuffer& Buffer() { return *buffer_; }
    const NCircularBuffer& Buffer() const { return *buffer_; }

    // --- NObject ---
    void Serialize(Archive& ar) override;
    NObject* OnCreate() override;
    NObject* Destroy() override;
    void OfferIdentities(IdentityIndex& index) override;
    void ResolveReferences(const IdentityIndex& index) override;
    void RepairReferences() override;
    void ReloadIcon() override;
    void OnLoaded() override;
    void Reset() override;
    void EndRun() override;
    void PerformAction(std::string_view action, NObject* argument) override;
    void Describe(Description& out) const override;

    // --- NEngine: "Buffered Activity" while no display is attached ---
    bool CanAcceptTemporalAccess(NObject& probe) override;
    void ListTemporalAccessNames(NObject& probe) override;
    void ConnectTemporalAccess(std::string_view name, NObject& probe) override;
    void ForgetAccess(NAccess& access) override;

    // --- NAccess ---
    void OnDataPointer(const float* block) override;
    NAccess& SetRows(std::int32_t n) override;
    NAccess& SetCols(std::int32_t n) override;

    // --- NProbe ---
    void SetDisplayEvery(std::int32_t n) override { SetMessageEvery(n); }

    // --- NDataStorage ---
    virtual void SetBufferLength(std::int32_t n);
    virtual void SetMessageEvery(std::int32_t n);
    void WriteChannels(const float* values, std::int32_t first, std::int32_t count);
    void RecomputeChannels();

private:
    std::unique_ptr<NCircularBuffer> buffer_;
};

// "#7": a component as `velmora-run info` names it.
std::string MagicText(const NObject& object);

}  // namespace velmora
