/*
 * Runs an experiment as nested loops: epochs of exemplars and, in the dynamic controller,
 * exemplars of several samples, each pass firing the kernels of fireList_ in order. Components
 * attach to activationList_, PrepareRun turns that list into kernels, and Finish follows every run
 * or step, even one whose preparation failed. Run and the Step calls share the epoch, exemplar and
 * sample counters, so a step goes on where the last one ended. Posted requests wait in the mailbox
 * until Dispatch takes them at the end of an epoch or exemplar; registered members are told of
 * those ends after that.
 */
#include "control/ncontrol.h"

#include "control/back_control.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "framework/access.h"
#include "framework/npalette_view.h"
#include "framework/nsoma.h"
#include "framework/run_protocol.h"
#include "platform/display_window.h"
#include "platform/host.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NControl, NLevelEngine, 0);
VELMORA_IMPLEMENT_CLASS(NStaticControl, NControl, 0);
VELMORA_IMPLEMENT_CLASS(NDynamicControl, NStaticControl, 0);

namespace {

// Only the loop's thread writes the counters: a plain increment, no locked
// read-modify-write per sample. Answers the value before.
std::int32_t Bump(std::atomic<std::int32_t>& counter) {
    const std::int32_t before = counter.load(std::memory_order_relaxed);
    counter.store(before + 1, std::memory_order_relaxed);
    return before;
}

// A count read from a file or typed by the user: never below one.
std::int32_t AtLeastOne(std::int32_t n) {
    return std::max<std::int32_t>(n, 1);
}

}  // namespace

// --- ControlMailbox ---

bool ControlMailbox::Post(ControlRequest r) {
    // The ring's free slot lies count_ places after head_, wrapped: with head_ at the last slot
    // and one request waiting, the next goes to slot 0. A full ring refuses the request instead of
    // overwriting the oldest.
    std::lock_guard lock(mutex_);
    const std::size_t n = count_.load(std::memory_order_relaxed);
    if (n == kCapacity) return false;
    ring_[(head_ + n) % kCapacity] = r;
    count_.store(n + 1, std::memory_order_release);
    return true;
}

// Copies the waiting requests oldest first and empties the ring in the same locked step. Only the
// first n entries of the output are written.
std::size_t ControlMailbox::Take(std::array<ControlRequest, kCapacity>& out) {
    std::lock_guard lock(mutex_);
    const std::size_t n = count_.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < n; ++i) out[i] = ring_[(head_ + i) % kCapacity];
    head_ = (head_ + n) % kCapacity;
    count_.store(0, std::memory_order_release);
    return n;
}

// --- NControl ---

void NControl::EndRun() {
    // The lists hold plain pointers that the controller doesn't own. Clearing them here keeps
    // members from staying listed, or being called twice, when they register again for the next
    // run.
    epochList_.clear();
    exemplarList_.clear();
    updateList_.clear();
    NLevelEngine::EndRun();
}

bool NControl::RegisterForEpochEnd(NObject& o) {
    epochList_.push_back(&o);
    return true;
}

bool NControl::RegisterForExemplarEnd(NObject& o) {
    exemplarList_.push_back(&o);
    return true;
}

bool NControl::RegisterForUpdate(NObject& o) {
    updateList_.push_back(&o);
    return true;
}

void NControl::BroadcastEpochEnd() {
    // By index: a member may register more during the broadcast.
    for (std::size_t i = 0; i < epochList_.size(); ++i) epochList_[i]->OnEpochEnd(*this);
}

void NControl::BroadcastExemplarEnd() {
    // By index here too: a push_back during the loop may move the vector's storage, which would
    // invalidate iterators.
    for (std::size_t i = 0; i < exemplarList_.size(); ++i) exemplarList_[i]->OnExemplarEnd();
}

// --- NStaticControl ---

thread_local const NStaticControl* NStaticControl::preparingNow = nullptr;

NStaticControl::NStaticControl() {
    // PerformAction compares these exact strings, so a renamed action must be changed in both
    // places.
    AddAction("Stop network", "Sender Control");
    AddAction("Reset network", "Sender Control");
    AddAction("Jog all weights", "Sender Control");
}

NStaticControl::~NStaticControl() = default;

void NStaticControl::Serialize(Archive& ar) {
    NControl::Serialize(ar);
    ar.Transfer(epochsPerExperiment);
    ar.Transfer(exemplarsPerEpoch);
    if (ar.IsLoading()) {
        // A count of 0 or less would make a run that never fires.
        epochsPerExperiment = AtLeastOne(epochsPerExperiment);
        exemplarsPerEpoch = AtLeastOne(exemplarsPerEpoch);
    }
}

NObject* NStaticControl::OnCreate() {
    epochAccess_ = AddAccessPoint("Epoch", 12);
    // The access point is given the address of epochValue_, a single float, so PublishEpoch only
    // has to write that member and hand it on.
    if (epochAccess_) epochAccess_->DescribeData(&epochValue_, 1, 1);
    return NControl::OnCreate();
}

void NStaticControl::OnLoaded() {
    // The point is stored with the engine; its data is this controller's.
    epochAccess_ = FindAccessPoint("Epoch");
    if (epochAccess_) epochAccess_->DescribeData(&epochValue_, 1, 1);
    NControl::OnLoaded();
}

// Empties the attachment lists, so components must attach again before PrepareRun accepts a run.
// The streams are gathered before the base reset, and NDynamicControl::Reset relies on finding
// them here.
void NStaticControl::Reset() {
    activationList_.clear();
    fireList_.clear();
    streamList_.clear();
    if (NPaletteView* root = FindRoot())
        root->ForEach([this](NObject& o) {
            if (auto* stream = dynamic_cast<NStreamRole*>(&o)) streamList_.push_back(stream);
        });
    NControl::Reset();
}

NObject* NStaticControl::PrepareRun() {
    // Another controller of the breadboard is starting a run: this one has nothing to fire.
    if (preparingNow != nullptr && preparingNow != this) return NControl::PrepareRun();
    if (activationList_.empty()) {
        ShowMessage("hasn't located any components to fire.");
        if (ViewHost* view = View()) view->Select(*this);
        return nullptr;
    }
    // Keeps the order of activationList_, but takes only somas that have a kernel; other attached
    // components stay listed without being fired. The pointers are borrowed from the somas.
    fireList_.clear();
    for (NObject* o : activationList_)
        if (auto* soma = DynamicCast<NSoma>(o); soma && soma->kernel) fireList_.push_back(soma->kernel.get());
    // Cleared at the start as well as in Finish, so that a stop asked for between runs doesn't end
    // the new one at once.
    stop_.store(false, std::memory_order_relaxed);
    return NControl::PrepareRun();
}

NObject* NStaticControl::Destroy() {
    // Unpublished before the base class tears things down, so later readers of the pointer find
    // null and skip their display calls.
    display.store(nullptr, std::memory_order_release);
    return NControl::Destroy();
}

bool NStaticControl::CreateDisplayWindow() {
    if (!displayWindow) {
        DocumentHost* host = Host();
        if (!host) return false;
        const bool dynamic = IsKindOf(NDynamicControl::classRecord);
        displayWindow = host->Windows().OpenFor(*this, dynamic ? "Activation Control" : "Static Control",
                                                nullptr);
        // The cast gives null when the opened window is no ControlDisplay, which is why each use
        // of display tests it first.
        display.store(dynamic_cast<ControlDisplay*>(displayWindow.get()), std::memory_order_release);
    }
    return NControl::CreateDisplayWindow();
}

bool NStaticControl::ResetAfterBlowUp() {
    // The exchange lets just the first report of a run reset the network; later ones get false.
    // Prepare and Finish arm it again.
    if (blewUp_.exchange(true, std::memory_order_relaxed)) return false;
    ResetNetwork();
    return true;
}

void NStaticControl::PerformAction(std::string_view action, NObject* argument) {
    if (action == "Stop network")
        RequestStop();
    else if (action == "Reset network")
        ResetNetwork();
    else if (action == "Jog all weights")
        JogWeights();
    // The base class sees every action, including those already handled above.
    NControl::PerformAction(action, argument);
}

void NStaticControl::Describe(Description& out) const {
    NControl::Describe(out);
    out.emplace_back("epochs", std::to_string(epochsPerExperiment));
    out.emplace_back("exemplars", std::to_string(exemplarsPerEpoch));
}

bool NStaticControl::AttachComponent(NObject& component) {
    // Other planes go to the backpropagation controller stacked on this one,
    // which comes with the learning components.
    if (std::strcmp(component.GetPlaneName(), "Activity") != 0) {
        for (std::size_t i = 0; i < Children().size(); ++i)
            if (auto* backprop = DynamicCast<NBackStaticControl>(Children()[i]))
                return backprop->AttachBackpropComponent(component);
        return false;
    }
    // Attaching twice is harmless: the component keeps its place and isn't fired a second time per
    // pass.
    if (std::find(activationList_.begin(), activationList_.end(), &component) !=
        activationList_.end())
        return true;
    const auto* engine = DynamicCast<NLatticeEngine>(&component);
    // Synapses go to the head and so fire before the other components. Attaching axon A, synapse
    // S, axon B, synapse T gives T, S, A, B: synapses in reverse order of attachment, the rest in
    // order.
    if (engine && engine->IsSynapse())
        activationList_.insert(activationList_.begin(), &component);
    else
        activationList_.push_back(&component);
    return true;
}

void NStaticControl::SetEpochs(std::int32_t n) {
    epochsPerExperiment = AtLeastOne(n);
    // A new epoch count starts the experiment over; SetExemplarsPerEpoch leaves its counter alone.
    epoch_.store(0, std::memory_order_relaxed);
}

void NStaticControl::SetExemplarsPerEpoch(std::int32_t n) {
    exemplarsPerEpoch = AtLeastOne(n);
}

// Sixteen characters are enough, as the longest 32-bit value, -2147483648, takes eleven. The view
// points into the caller's buffer and holds only until that buffer is used again.
std::string_view NStaticControl::Decimal(std::int32_t n, std::array<char, 16>& buffer) {
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), n);
    return {buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())};
}

void NStaticControl::ShowRunCounters() {
    ControlDisplay* display = this->display.load(std::memory_order_acquire);
    if (!display) return;
    std::array<char, 16> b;
    const std::int32_t e = EpochCounter();
    const std::int32_t x = ExemplarCounter();
    // Counters are zero-based and shown one-based, with zero shown as the full count: of 100
    // exemplars, a counter of 41 shows 42 and a counter of 0 shows 100.
    display->SetEpochText(Decimal(e == 0 ? epochsPerExperiment : e + 1, b));
    display->SetExemplarText(Decimal(x == 0 ? exemplarsPerEpoch : x + 1, b));
    if (auto* dynamic = DynamicCast<NDynamicControl>(this)) {
        const std::int32_t s = dynamic->SampleCounter();
        display->SetSampleText(Decimal(s == 0 ? dynamic->samplesPerExemplar : s + 1, b));
    }
}

void NStaticControl::ShowPlainCounters() {
    ControlDisplay* display = this->display.load(std::memory_order_acquire);
    if (!display) return;
    std::array<char, 16> b;
    display->SetEpochText(Decimal(EpochCounter(), b));
    display->SetExemplarText(Decimal(ExemplarCounter(), b));
    if (auto* dynamic = DynamicCast<NDynamicControl>(this))
        display->SetSampleText(Decimal(dynamic->SampleCounter(), b));
}

void NStaticControl::PublishEpoch() {
    epochValue_ = static_cast<float>(EpochCounter());
    if (epochAccess_) epochAccess_->HandFrame(&epochValue_);
}

bool NStaticControl::Prepare() {
    NPaletteView* root = FindRoot();
    blewUp_.store(false, std::memory_order_relaxed);
    // Marks this controller as the one starting the run, so that others on the breadboard pass
    // through PrepareRun without asking for components. It must be null again before the next
    // Prepare, whatever the outcome.
    preparingNow = this;
    const bool prepared = root && PrepareNetwork(*root);
    preparingNow = nullptr;
    return prepared;
}

void NStaticControl::Finish() {
    if (NPaletteView* root = FindRoot()) EndNetworkRun(*root);
    stop_.store(false, std::memory_order_relaxed);
    blewUp_.store(false, std::memory_order_relaxed);
    PublishEpoch();
    if (ControlDisplay* d = display.load(std::memory_order_acquire)) d->RunFinished();
}

void NStaticControl::FireActivationList() {
    for (NKernel* k : fireList_) k->fire();
    // The observer is called once the whole list has fired, so it sees the network after a
    // complete pass.
    if (observer) observer->OnSample();
}

void NStaticControl::FireExemplar() {
    FireActivationList();
    BroadcastExemplarEnd();
    if (observer) observer->OnExemplarEnd();
}

void NStaticControl::EndEpoch() {
    // The exemplar counter is rewound before anyone is told, while epoch_ still holds the epoch
    // just ended; callers advance it afterwards. So during the first epoch's end the access point
    // gets 0 and the display shows 1.
    exemplar_.store(0, std::memory_order_relaxed);
    if (ControlDisplay* d = display.load(std::memory_order_acquire)) {
        std::array<char, 16> b;
        d->SetEpochText(Decimal(EpochCounter() + 1, b));
    }
    // Requests come before publishing and the broadcast, so a reset asked for meanwhile is already
    // in effect when members hear of the epoch's end.
    Dispatch();
    PublishEpoch();
    BroadcastEpochEnd();
    if (observer) observer->OnEpochEnd();
}

void NStaticControl::Dispatch() {
    if (!mailbox_.Pending()) return;
    std::array<ControlRequest, ControlMailbox::kCapacity> requests;
    // The requests are copied out first, so the mailbox's lock isn't held while a reset or jog
    // runs and others can still post.
    const std::size_t n = mailbox_.Take(requests);
    for (std::size_t i = 0; i < n; ++i) Perform(requests[i]);
}

void NStaticControl::Perform(ControlRequest r) {
    switch (r) {
        case ControlRequest::Stop: RequestStop(); break;
        case ControlRequest::Reset: ResetNetwork(); break;
        case ControlRequest::Jog: JogWeights(); break;
    }
}

void NStaticControl::AdvanceEpochWrapping() {
    const std::int32_t next = EpochCounter() + 1;
    // Wraps after the last epoch, so stepping can go on without end: with 1000 epochs, 999 is
    // followed by 0.
    epoch_.store(next >= epochsPerExperiment ? 0 : next, std::memory_order_relaxed);
}

bool NStaticControl::Run() {
    const bool prepared = Prepare();
    if (prepared) {
        while (EpochCounter() < epochsPerExperiment) {
            if (StopRequested()) break;
            while (ExemplarCounter() < exemplarsPerEpoch) {
                if (StopRequested()) break;
                FireExemplar();
                Bump(exemplar_);
            }
            if (!StopRequested()) EndEpoch();
            Bump(epoch_);
        }
        // Only a run that wasn't stopped rewinds the epoch counter. After a stop it keeps its
        // value, and the next Run starts from there.
        if (!StopRequested()) epoch_.store(0, std::memory_order_relaxed);
    }
    Finish();
    return prepared;
}

bool NStaticControl::StepEpoch() {
    const bool prepared = Prepare();
    if (prepared) {
        std::array<char, 16> b;
        // Fires what is left of the current epoch: with 100 exemplars and the counter at 40, sixty
        // more.
        while (ExemplarCounter() < exemplarsPerEpoch) {
            FireExemplar();
            if (ControlDisplay* d = display.load(std::memory_order_acquire))
                d->SetExemplarText(Decimal(ExemplarCounter() + 1, b));
            Bump(exemplar_);
        }
        EndEpoch();
        AdvanceEpochWrapping();
    }
    Finish();
    return prepared;
}

bool NStaticControl::StepExemplar() {
    const bool prepared = Prepare();
    if (prepared) {
        FireExemplar();
        // Kept in a local because EndEpoch zeroes exemplar_, and the comparison below needs the
        // count reached.
        const std::int32_t x = Bump(exemplar_) + 1;
        std::array<char, 16> b;
        if (ControlDisplay* d = display.load(std::memory_order_acquire))
            d->SetExemplarText(Decimal(x, b));
        if (x >= exemplarsPerEpoch) {
            EndEpoch();
            AdvanceEpochWrapping();
        }
    }
    Finish();
    return prepared;
}

void NStaticControl::ResetNetwork() {
    epoch_.store(0, std::memory_order_relaxed);
    exemplar_.store(0, std::memory_order_relaxed);
    PublishEpoch();
    // The qualifier picks the free function that resets the whole network, since the member of the
    // same name hides it here.
    if (NPaletteView* root = FindRoot()) velmora::ResetNetwork(*root);
}

void NStaticControl::JogWeights() {
    if (NPaletteView* root = FindRoot()) JogNetwork(*root);
}

// --- NDynamicControl ---

void NDynamicControl::Serialize(Archive& ar) {
    NStaticControl::Serialize(ar);
    ar.Transfer(samplesPerExemplar);
    ar.Transfer(reserved);
    // The flag is stored as a 16-bit number after the samples and the reserved field. Loading
    // reads in this same order, so moving a Transfer changes the file layout.
    std::uint16_t fixed = fixedPoint ? 1 : 0;
    ar.Transfer(fixed);
    if (ar.IsLoading()) {
        samplesPerExemplar = AtLeastOne(samplesPerExemplar);
        fixedPoint = fixed != 0;
    }
}

void NDynamicControl::Describe(Description& out) const {
    NStaticControl::Describe(out);
    out.emplace_back("samples", std::to_string(samplesPerExemplar));
    if (fixedPoint) out.emplace_back("fixed point", "yes");
}

void NDynamicControl::Reset() {
    // The base reset must come first, because it fills streamList_ that the loop below walks.
    NStaticControl::Reset();
    if (fixedPoint)
        for (NStreamRole* s : streamList_) s->SetFixedPointMode(true);
}

void NDynamicControl::EndRun() {
    // Switched off whether or not fixedPoint is set, and before the list is cleared, as the
    // streams can't be reached through it afterwards.
    for (NStreamRole* s : streamList_) s->SetFixedPointMode(false);
    streamList_.clear();  // a stream may be deleted before the next run
    NStaticControl::EndRun();
}

void NDynamicControl::SetSamplesPerExemplar(std::int32_t n) {
    samplesPerExemplar = AtLeastOne(n);
}

void NDynamicControl::SetFixedPoint(bool on) {
    fixedPoint = on;
    samplesPerExemplar = std::max<std::int32_t>(samplesPerExemplar, 2);
}

// Closes an exemplar for both FireExemplar and StepSample. Streams advance after the pending
// requests and before the broadcast, so members told of the end find them already moved on.
void NDynamicControl::EndExemplar() {
    sample_.store(0, std::memory_order_relaxed);
    Dispatch();
    if (fixedPoint)
        for (NStreamRole* s : streamList_) s->AdvanceStream();
    BroadcastExemplarEnd();
    if (observer) observer->OnExemplarEnd();
}

void NDynamicControl::FireExemplar() {
    // Starts from the current sample, so samples already stepped count: of five with two stepped,
    // three more fire.
    while (SampleCounter() < samplesPerExemplar) {
        FireActivationList();
        Bump(sample_);
    }
    EndExemplar();
}

bool NDynamicControl::StepSample() {
    const bool prepared = Prepare();
    if (prepared) {
        FireActivationList();
        const std::int32_t s = Bump(sample_) + 1;
        std::array<char, 16> b;
        ControlDisplay* d = display.load(std::memory_order_acquire);
        if (d) d->SetSampleText(Decimal(s, b));
        // One sample can close an exemplar, and that exemplar an epoch. The inner levels end
        // first, each rewinding its own counter before the next one out advances.
        if (s >= samplesPerExemplar) {
            EndExemplar();
            const std::int32_t x = Bump(exemplar_) + 1;
            if (x >= exemplarsPerEpoch) {
                EndEpoch();
                AdvanceEpochWrapping();
            }
            // Read again from the counter, unlike the sample text above, so that it shows 0 when
            // this step also ended the epoch.
            if (d) d->SetExemplarText(Decimal(ExemplarCounter(), b));
        }
    }
    Finish();
    return prepared;
}

NStaticControl* FindStaticControl(NObject& root) {
    // The cast holds because the predicate accepts only static controllers and classes derived
    // from them, dynamic ones included. A null result stays null.
    return static_cast<NStaticControl*>(root.FindFirst(
        [](NObject& o) { return o.IsKindOf(NStaticControl::classRecord) ? &o : nullptr; }));
}

}  // namespace velmora
