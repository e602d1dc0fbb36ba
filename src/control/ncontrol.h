// Controllers: NControl keeps the registration lists, NStaticControl (the
// activation controller) counts epochs and exemplars and fires the entry
// points of the data flow, NDynamicControl adds samples per exemplar.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "framework/firing_role.h"
#include "framework/nengine.h"
#include "framework/stream_role.h"

namespace velmora {

class NKernel;
class NSpatialAccess;

// What a control window shows of a controller. Called on whichever thread runs
// the loop: a window implementation posts to its own thread.
class ControlDisplay {
public:
    virtual ~ControlDisplay() = default;
    virtual void SetEpochText(std::string_view text) = 0;
    virtual void SetExemplarText(std::string_view text) = 0;
    virtual void SetSampleText(std::string_view /*text*/) {}
    // The run (or step) is over: "Start" on the Run button, the steps enabled.
    virtual void RunFinished() = 0;
};

// Told by the loop, on its thread, after each sample and at each exemplar and
// epoch end (after the registered components): headless readers.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void OnSample() {}
    virtual void OnExemplarEnd() {}
    virtual void OnEpochEnd() {}
};

// Stop, Reset and Jog from other threads, taken by the loop where it dispatches.
enum class ControlRequest : std::uint8_t { Stop, Reset, Jog };

class ControlMailbox {
public:
    static constexpr std::size_t kCapacity = 32;
    // False when the box is full: the request is dropped (a click too many).
    bool Post(ControlRequest r);
    bool Pending() const { return count_.load(std::memory_order_acquire) != 0; }
    // Takes the requests in the order they were posted.
    std::size_t Take(std::array<ControlRequest, kCapacity>& out);

private:
    std::mutex mutex_;
    std::array<ControlRequest, kCapacity> ring_{};
    std::size_t head_ = 0;
    std::atomic<std::size_t> count_{0};
};

class NControl : public NLevelEngine {
    VELMORA_DECLARE_CLASS()
public:
    const char* GetPlaneName() const override { return "Control"; }
    void EndRun() override;

    bool RegisterForEpochEnd(NObject& o);
    bool RegisterForExemplarEnd(NObject& o);
    bool RegisterForUpdate(NObject& o);

    const std::vector<NObject*>& EpochList() const { return epochList_; }
    const std::vector<NObject*>& ExemplarList() const { return exemplarList_; }
    const std::vector<NObject*>& UpdateList() const { return updateList_; }

protected:
    void BroadcastEpochEnd();
    void BroadcastExemplarEnd();

private:
    std::vector<NObject*> epochList_;
    std::vector<NObject*> exemplarList_;
    std::vector<NObject*> updateList_;
};

class NStaticControl : public NControl, public NFiringRole {
    VELMORA_DECLARE_CLASS()
public:
    NStaticControl();
    ~NStaticControl() override;

    std::int32_t epochsPerExperiment = 1;  // "Epochs / Experiment", at least 1
    std::int32_t exemplarsPerEpoch = 1;    // "Exemplars / Epoch", at least 1

    // --- NObject ---
    void Serialize(Archive& ar) override;
    NObject* OnCreate() override;
    void OnLoaded() override;
    NObject* Destroy() override;  // the window goes: nothing shows counters any more
    void Reset() override;
    NObject* PrepareRun() override;
    void PerformAction(std::string_view action, NObject* argument) override;
    void Describe(Description& out) const override;

    // --- NEngine ---
    // The control window, "Static Control" or "Activation Control", from the document's windows.
    bool CreateDisplayWindow() override;

    // --- NFiringRole ---
    // An unfed activation component asks to be fired: it joins the entry list
    // once, synapses at the head, everything else at the tail.
    bool AttachComponent(NObject& component) override;
    // The run ends at its next check. Safe from any thread.
    void RequestStop() override { stop_.store(true, std::memory_order_relaxed); }
    // A blow-up: counters to 0, the network cleared and randomized, once per run or step.
    bool ResetAfterBlowUp() override;

    const std::vector<NObject*>& ActivationList() const { return activationList_; }
    const std::vector<NStreamRole*>& StreamList() const { return streamList_; }

    // --- Running (on the thread that calls them) ---
    // Each answers false when preparation refused the run.
    bool Run();
    bool StepEpoch();
    bool StepExemplar();
    // Counters 0, "Epoch" readers told, then ResetState and Randomize on every object.
    void ResetNetwork();
    void JogWeights();

    void SetEpochs(std::int32_t n);
    void SetExemplarsPerEpoch(std::int32_t n);

    // Counters, readable from any thread while a run is in progress.
    std::int32_t EpochCounter() const { return epoch_.load(std::memory_order_relaxed); }
    std::int32_t ExemplarCounter() const { return exemplar_.load(std::memory_order_relaxed); }
    bool StopRequested() const { return stop_.load(std::memory_order_relaxed); }
    float EpochValue() const { return epochValue_; }
    NSpatialAccess* EpochAccess() const { return epochAccess_; }

    // Requests from other threads land here; the loop acts on them at its dispatch points.
    ControlMailbox& Mailbox() { return mailbox_; }
    // Acts on one request now (on the loop's thread, or when no loop runs).
    void Perform(ControlRequest r);

    // The control window, when one is open. Set on the desktop's thread, read by the loop's.
    std::atomic<ControlDisplay*> display{nullptr};
    RunObserver* observer = nullptr;

    // The counters as shown around a run: a counter at 0 shows its count.
    void ShowRunCounters();
    // The counters as they are (after "Reset").
    void ShowPlainCounters();

protected:
    // Fires one exemplar: the activation list once, then the exemplar end.
    virtual void FireExemplar();
    // Prepares the walk over the breadboard; false when the run cannot start.
    bool Prepare();
    // EndRun on every object, stop flag cleared, "Epoch" readers told.
    void Finish();
    void FireActivationList();
    void EndEpoch();
    // Acts on the posted requests.
    void Dispatch();
    void AdvanceEpochWrapping();
    static std::string_view Decimal(std::int32_t n, std::array<char, 16>& buffer);

    std::vector<NStreamRole*> streamList_;  // every input stream, collected at each run start
    std::atomic<std::int32_t> epoch_{0};
    std::atomic<std::int32_t> exemplar_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> blewUp_{false};  // a blow-up reset the network in this run or step

private:
    void PublishEpoch();

    // The controller whose run this thread is preparing, if any.
    static thread_local const NStaticControl* preparingNow;
    std::vector<NObject*> activationList_;
    std::vector<NKernel*> fireList_;  // the kernels of the activation list, for the loop
    float epochValue_ = 0.0f;
    NSpatialAccess* epochAccess_ = nullptr;
    ControlMailbox mailbox_;
};

class NDynamicControl : public NStaticControl {
    VELMORA_DECLARE_CLASS()
public:
    std::int32_t samplesPerExemplar = 1;  // "Samples / Exemplar", at least 1
    std::uint16_t reserved = 0;           // kept as read; nothing depends on it
    bool fixedPoint = false;

    void Serialize(Archive& ar) override;
    void Describe(Description& out) const override;
    void Reset() override;
    void EndRun() override;

    bool StepSample();
    void SetSamplesPerExemplar(std::int32_t n);
    // Sets the flag; either way at least 2 samples per exemplar.
    void SetFixedPoint(bool on);

    std::int32_t SampleCounter() const { return sample_.load(std::memory_order_relaxed); }

protected:
    void FireExemplar() override;

private:
    void EndExemplar();

    std::atomic<std::int32_t> sample_{0};
};

// The first activation controller of the breadboard (pre-order), or null.
NStaticControl* FindStaticControl(NObject& root);

}  // namespace velmora
