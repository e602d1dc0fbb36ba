/*
 * Implements the layers of PEs: the components hold the saved settings and the commands, while a
 * kernel made by the class's CreateKernel does the numeric work. Settings such as the size, the on
 * flag, beta and the bias mean are held in both; ConfigureKernel copies them to the kernel, and
 * the setters update the two together. Subclass settings reach the kernel before the base
 * configures it, because the base does the sizing. NAxon handles size, data flow, ports and the
 * choice of a dual. The Gaussian axon can also derive its biases and widths from the full synapse
 * that feeds it.
 */
#include "components/activation/axons.h"

#include <cmath>

#include "components/activation/synapses.h"
#include "framework/access.h"
#include "framework/component_description.h"
#include "framework/connector.h"
#include "framework/npalette_view.h"
#include "kernels/memory_budget.h"
#include "platform/host.h"
#include "platform/messages.h"

namespace velmora {

// The second name is the parent class that IsKindOf climbs to, so CreateDual depends on this
// chain: NLinearTanhAxon, for instance, is also an NTanhAxon, an NLinearAxon and an NAxon.
VELMORA_IMPLEMENT_CLASS(NAxon, NSoma, 0);
VELMORA_IMPLEMENT_CLASS(NBiasAxon, NAxon, 0);
VELMORA_IMPLEMENT_CLASS(NThresholdAxon, NBiasAxon, 0);
VELMORA_IMPLEMENT_CLASS(NLinearAxon, NAxon, 0);
VELMORA_IMPLEMENT_CLASS(NTanhAxon, NLinearAxon, 0);
VELMORA_IMPLEMENT_CLASS(NLinearTanhAxon, NTanhAxon, 0);
VELMORA_IMPLEMENT_CLASS(NSigmoidAxon, NLinearAxon, 0);
VELMORA_IMPLEMENT_CLASS(NLinearSigmoidAxon, NSigmoidAxon, 0);
VELMORA_IMPLEMENT_CLASS(NSoftMaxAxon, NLinearAxon, 0);
VELMORA_IMPLEMENT_CLASS(NGaussianAxon, NLinearAxon, 0);
VELMORA_IMPLEMENT_CLASS(NWinnerTakeAllAxon, NAxon, 0);

namespace {

// The component whose kernel k is: one cabled to axon, else any on its breadboard.
NSoma* KernelOwner(NSoma& axon, const NKernel& k) {
    const auto owns = [&k](NObject& o) -> NObject* {
        const auto* soma = DynamicCast<NSoma>(&o);
        return soma && soma->kernel.get() == &k ? &o : nullptr;
    };
    for (const auto* list : {&axon.GetInputConnectors(), &axon.GetOutputConnectors()})
        for (const NConnector* c : *list)
            if (NLatticeEngine* e = axon.EngineAcross(c); e && owns(*e)) return static_cast<NSoma*>(e);
    NObject* root = axon.FindRoot();
    return root ? static_cast<NSoma*>(root->FindFirst(owns)) : nullptr;
}
// Two frames of the layer must fit in one kernel buffer.
bool LayerFits(std::int64_t rows, std::int64_t cols) {
    // Dividing the limit instead of multiplying the counts keeps huge values from overflowing, and
    // the test of cols before it prevents a division by zero. With a limit of 100 floats and 7
    // columns, 100 / 2 / 7 allows 7 rows: 49 PEs, or 98 floats in two frames.
    return rows >= 1 && cols >= 1 && rows <= NKernel::kMaxFloats / 2 / cols;
}
}  // namespace

// ------------------------------------------------------------------ NAxon

NAxon::NAxon() {
    AddAction(kTurnOn, kSenderControl);
    AddAction(kTurnOff, kSenderControl);
    AddAction(kToggle, kSenderControl);
}

void NAxon::Serialize(Archive& ar) {
    NSoma::Serialize(ar);
    SerializeReference(ar, preActivityAccess);
    std::uint32_t r = static_cast<std::uint32_t>(rows), c = static_cast<std::uint32_t>(cols);
    ar.Transfer(r);
    ar.Transfer(c);
    ar.TransferFlag(on);
    ar.TransferFlag(onAfterReset);
    if (ar.IsLoading()) {
        // No row or column count below one; a layer too large to hold is refused.
        r = std::max<std::uint32_t>(r, 1);
        c = std::max<std::uint32_t>(c, 1);
        if (!LayerFits(r, c)) ar.Fail("axon too large");
        rows = static_cast<std::int32_t>(r);
        cols = static_cast<std::int32_t>(c);
    }
}

NObject* NAxon::OnCreate() {
    NObject* result = NSoma::OnCreate();
    preActivityAccess = AddAccessPoint("Pre-Activity", 0);
    axonKernel().setPreActivityAccess(preActivityAccess);
    return result;
}

// Keeps the pre-activity reference only if it names an access point of this component that does
// not already serve weights or activity. The base goes first so that those two pointers are
// compared as it leaves them.
void NAxon::RepairReferences() {
    NSoma::RepairReferences();
    if (!HasAccessPoint(preActivityAccess) || preActivityAccess == weightsAccess ||
        preActivityAccess == activityAccess)
        preActivityAccess = nullptr;
}

std::unique_ptr<NKernel> NAxon::CreateKernel() {
    return std::make_unique<NAxonKernel>();
}

void NAxon::ConfigureKernel() {
    NAxonKernel& k = axonKernel();
    k.setPreActivityAccess(preActivityAccess);
    k.setRows(rows);
    k.setCols(cols);
    k.setDataFlowOn(on);
    // The base comes last because it sizes the kernel and needs the rows and columns set above.
    NSoma::ConfigureKernel();
}

// Picks the dual's class from the more specific kinds to the more general, since a sigmoid or tanh
// axon is also an NLinearAxon. Soft-max and Gaussian axons are caught first, or they would get
// NBackLinearAxon. An NLinearTanhAxon gets NBackTanhAxon; a winner-take-all or plain axon keeps
// the default, and a threshold axon has no dual.
NLatticeEngine* NAxon::CreateDual() {
    if (IsKindOf(NThresholdAxon::classRecord)) return nullptr;
    const char* name = "NBackAxon";
    if (IsKindOf(NSoftMaxAxon::classRecord) || IsKindOf(NGaussianAxon::classRecord))
        name = "NBackAxon";
    else if (IsKindOf(NSigmoidAxon::classRecord))
        name = "NBackSigmoidAxon";
    else if (IsKindOf(NTanhAxon::classRecord))
        name = "NBackTanhAxon";
    else if (IsKindOf(NLinearAxon::classRecord))
        name = "NBackLinearAxon";
    else if (IsKindOf(NBiasAxon::classRecord))
        name = "NBackBiasAxon";
    return CreateNamedDual(name);
}

void NAxon::DefinePorts() {
    const Size size = GetSize();
    AddPort(0, size.height / 2);
}

void NAxon::OnOutputTaken(NConnector&) {
    CreateOutputConnector();
}

void NAxon::ArrangeInputs() {
    // Input i of n is centred (n - i) / (n + 1) of the height up from the bottom
    // edge, to the nearest unit: one input sits halfway up, where a new
    // component has it.
    const std::int64_t height = GetSize().height;
    const auto n = static_cast<std::int64_t>(inputConnectors.size());
    // For a height of 40 and three inputs the centres fall at 30, 20 and 10, with input 0 nearest
    // the top. The added n + 1 rounds halves up: one input at height 41 lands on 21, not 20.
    for (std::int64_t i = 0; i < n; ++i) {
        NConnector* c = inputConnectors[static_cast<std::size_t>(i)];
        // A skipped connector still counts in n, so its place stays empty.
        if (!c || c->Parent() != this) continue;
        // Called before and after the move so that both the old and the new position are redrawn.
        c->Invalidate();
        c->PlaceAt(0, static_cast<std::int32_t>((2 * height * (n - i) + n + 1) / (2 * (n + 1))),
                   0.0f, -0.5f);
        c->Invalidate();
    }
    Invalidate();
}

Verdict NAxon::AcceptsConnection(NConnector& own, NLatticeEngine& across) {
    // A direct cable from another layer sums frame into frame: sizes must agree.
    auto* sender = DynamicCast<NSoma>(&across);
    // Synapses are let through, as their weights join layers of different sizes; a 10-PE axon
    // cabled straight to an 8-PE one is refused.
    if (IsInput(own) && sender && sender->kernel && !sender->IsSynapse() &&
        sender->kernel->peCount() != kernel->peCount()) {
        return Verdict::Refuse(RefusalReason::SizeMismatch, sender);
    }
    return NSoma::AcceptsConnection(own, across);
}

// Resizes all or nothing: the limits are checked first, then the kernel is reshaped along with
// those linked to it, and a failure puts back the old shape and weights. rows and cols change only
// after success, so they still hold the old shape for the way back.
bool NAxon::Resize(std::int64_t newRows, std::int64_t newCols) {
    newRows = std::max<std::int64_t>(newRows, 1);
    newCols = std::max<std::int64_t>(newCols, 1);
    if (!LayerFits(newRows, newCols)) {
        ShowMessage("cannot hold that many PEs.");
        return false;
    }
    NAxonKernel& k = axonKernel();
    // The product cannot overflow here, since LayerFits has bounded it. When no owner is found for
    // the synapse kernel, the resize goes on and the outcome is left to setShape.
    if (const NSynapseKernel* s = k.synapseTooLargeAt(newRows * newCols)) {
        if (NSoma* synapse = KernelOwner(*this, *s)) {
            synapse->ShowMessage("cannot hold that many weights.");
            return false;
        }
    }
    // The kernels that follow this one's size, with their weights as they are,
    // so that a resize the memory budget refuses leaves everything as it was.
    std::vector<NKernel*> touched{&k};
    for (const auto* list : {&k.linkedInputs(), &k.linkedOutputs()})
        touched.insert(touched.end(), list->begin(), list->end());
    std::vector<std::vector<float>> weights;
    for (NKernel* t : touched) weights.emplace_back(t->parameters().begin(), t->parameters().end());
    // The refusal count is compared before and after, so a refusal counts as failure even if
    // setShape returns true.
    const std::uint64_t refusals = MemoryBudget::Refusals();
    const bool sized = k.setShape(newRows, newCols);
    if (!sized || MemoryBudget::Refusals() != refusals) {
        // Weights go back only where the count matches the saved one again. notifyWeights runs in
        // a second pass, after the weights of the touched kernels have been put back.
        k.setShape(rows, cols);
        for (std::size_t i = 0; i < touched.size(); ++i)
            if (touched[i]->parameterCount() == static_cast<std::int32_t>(weights[i].size()))
                touched[i]->setParameters(weights[i]);
        for (NKernel* t : touched) t->notifyWeights();
        if (MemoryBudget::Refusals() != refusals) {
            if (DocumentHost* host = Host()) host->Messages().Report(MemoryBudget::ExceededMessage());
        } else {
            ShowMessage("cannot hold that many PEs.");
        }
        return false;
    }
    rows = k.rows();
    cols = k.cols();
    Invalidate();
    MarkModified();
    return true;
}

bool NAxon::SetRows(std::int64_t n) {
    return Resize(n, cols);
}

bool NAxon::SetCols(std::int64_t n) {
    return Resize(rows, n);
}

void NAxon::SetDataFlow(bool value) {
    if (value != on) ToggleDataFlow();
}

void NAxon::ToggleDataFlow() {
    on = !on;
    axonKernel().setDataFlowOn(on);
    Invalidate();  // the icon shows the state
}

void NAxon::ResetState() {
    on = onAfterReset;
    axonKernel().setDataFlowOn(on);
    NSoma::ResetState();
}

void NAxon::PerformAction(std::string_view action, NObject* argument) {
    if (action == kTurnOn)
        SetDataFlow(true);
    else if (action == kTurnOff)
        SetDataFlow(false);
    else if (action == kToggle)
        ToggleDataFlow();
    NSoma::PerformAction(action, argument);
}

void NAxon::Describe(Description& out) const {
    NSoma::Describe(out);
    out.emplace_back("rows", std::to_string(rows));
    out.emplace_back("cols", std::to_string(cols));
    if (!on) out.emplace_back("on", "no");
}

std::string NAxon::SizeCaption() const {
    return std::to_string(rows) + " \u00d7 " + std::to_string(cols) + " PEs";
}

std::uint16_t NAxon::PaletteId() const {
    return DescribedIconId(GetRuntimeClass(), kDefaultIconId);
}

std::uint16_t NAxon::GetIconId() const {
    return static_cast<std::uint16_t>(PaletteId() + (on ? 0 : kOffIconOffset));
}

// ------------------------------------------------------- the bias family

std::unique_ptr<NKernel> NBiasAxon::CreateKernel() {
    return std::make_unique<NBiasAxonKernel>();
}

std::unique_ptr<NKernel> NThresholdAxon::CreateKernel() {
    return std::make_unique<NThresholdAxonKernel>();
}

// ----------------------------------------------------------- NLinearAxon

void NLinearAxon::Serialize(Archive& ar) {
    NAxon::Serialize(ar);
    ar.Transfer(beta);
    ar.Transfer(biasMean);
}

std::unique_ptr<NKernel> NLinearAxon::CreateKernel() {
    return std::make_unique<NLinearAxonKernel>();
}

void NLinearAxon::ConfigureKernel() {
    // Before the sizing in the base: new biases are drawn around the mean.
    linearKernel().beta = beta;
    linearKernel().biasMean = biasMean;
    NAxon::ConfigureKernel();
}

void NLinearAxon::Describe(Description& out) const {
    NAxon::Describe(out);
    if (beta != 1.0f) out.emplace_back("beta", std::to_string(beta));
    if (biasMean != 0.0f) out.emplace_back("bias-mean", std::to_string(biasMean));
}

// Gives 0 for a negative index or one past the last bias. as_const is there because a const
// unique_ptr still yields a non-const kernel, and reading needs only the const parameters().
double NLinearAxon::Bias(std::int32_t pe) const {
    const std::span<const float> b = std::as_const(*kernel).parameters();
    return pe >= 0 && static_cast<std::size_t>(pe) < b.size() ? b[static_cast<std::size_t>(pe)]
                                                              : 0.0;
}

// Builds a separate one-PE kernel with this axon's settings and the given PE's bias, so the curve
// can be sampled without touching the live kernel. CreateKernel gives it the transfer function of
// the actual class, and ConfigureTransferKernel adds what a subclass needs, such as the Gaussian
// width.
std::unique_ptr<NBiasAxonKernel> NLinearAxon::TransferKernel(std::int32_t pe) {
    std::unique_ptr<NKernel> made = CreateKernel();
    auto* k = dynamic_cast<NLinearAxonKernel*>(made.get());
    if (!k) return nullptr;
    // Ownership moves to sample under the narrower type. Releasing only after the cast has
    // succeeded leaves a kernel of another kind to be freed by made.
    made.release();
    std::unique_ptr<NBiasAxonKernel> sample(k);
    k->beta = beta;
    k->biasMean = biasMean;
    k->sampleOnePe(static_cast<float>(Bias(pe)));
    ConfigureTransferKernel(*k, pe);
    return sample;
}

double NLinearAxon::Transfer(double x, std::int32_t pe) {
    const std::unique_ptr<NBiasAxonKernel> k = TransferKernel(pe);
    if (!k) return 0.0;
    float y = static_cast<float>(x);
    k->transfer(&y, 1);
    return y;
}

void NLinearAxon::DisplayRange(double& low, double& high) const {
    low = -1.2;
    high = 1.2;
}

void NLinearAxon::SetBeta(float value) {
    beta = value;
    linearKernel().beta = value;
    MarkModified();
}

void NLinearAxon::SetBiasMean(float value) {
    // Setting the same mean must stop here, or Randomize would redraw the current biases.
    if (value == biasMean) return;
    biasMean = value;
    linearKernel().biasMean = value;
    Randomize();
    MarkModified();
}

std::unique_ptr<NKernel> NTanhAxon::CreateKernel() {
    return std::make_unique<NTanhAxonKernel>();
}

std::unique_ptr<NKernel> NLinearTanhAxon::CreateKernel() {
    return std::make_unique<NLinearTanhAxonKernel>();
}

std::unique_ptr<NKernel> NSigmoidAxon::CreateKernel() {
    return std::make_unique<NSigmoidAxonKernel>();
}

void NSigmoidAxon::DisplayRange(double& low, double& high) const {
    low = -0.2;
    high = 1.2;
}

std::unique_ptr<NKernel> NLinearSigmoidAxon::CreateKernel() {
    return std::make_unique<NLinearSigmoidAxonKernel>();
}

std::unique_ptr<NKernel> NSoftMaxAxon::CreateKernel() {
    return std::make_unique<NSoftMaxAxonKernel>();
}

// --------------------------------------------------------- NGaussianAxon

NGaussianAxon::NGaussianAxon() {
    AddAction(kAssignCenters, kSenderControl);
    AddAction(kAssignVariance, kSenderControl);
}

NObject* NGaussianAxon::OnCreate() {
    NObject* result = NLinearAxon::OnCreate();
    gaussianKernel().variance.attach(AddAccessPoint("Variance", 3));
    return result;
}

std::unique_ptr<NKernel> NGaussianAxon::CreateKernel() {
    return std::make_unique<NGaussianAxonKernel>();
}

void NGaussianAxon::ConfigureKernel() {
    NLinearAxon::ConfigureKernel();
    // The point is found by the name it was given in OnCreate, so the two strings must match.
    gaussianKernel().variance.attach(FindAccessPoint("Variance"));
}

void NGaussianAxon::ConfigureTransferKernel(NBiasAxonKernel& k, std::int32_t pe) const {
    const std::span<const float> w = gaussianKernel().variance.data();
    const float width = pe >= 0 && static_cast<std::size_t>(pe) < w.size() ? w[pe] : 0.0f;
    if (auto* g = dynamic_cast<NGaussianAxonKernel*>(&k)) g->variance.fill(width);
}

void NGaussianAxon::DisplayRange(double& low, double& high) const {
    low = -0.2;
    high = 1.2;
}

void NGaussianAxon::PerformAction(std::string_view action, NObject* argument) {
    if (action == kAssignCenters)
        AssignCenters();
    else if (action == kAssignVariance)
        AssignVariance();
    NLinearAxon::PerformAction(action, argument);
}

namespace {
// The full synapse cabled to the first input, or null.
NFullSynapse* FeedingFullSynapse(NLatticeEngine& axon) {
    if (axon.inputConnectors.empty()) return nullptr;
    return DynamicCast<NFullSynapse>(axon.EngineAcross(axon.inputConnectors[0]));
}
}  // namespace

// Sets the biases from the weights of the full synapse on the first input. If it measures distance
// they become 0; otherwise each becomes minus the sum of the squares of its PE's weights, so
// weights 3 and 4 give -(9 + 16) = -25. Without such a synapse the axon shows a message, asks the
// view to select it and leaves the biases alone.
bool NGaussianAxon::AssignCenters() {
    NFullSynapse* feeder = FeedingFullSynapse(*this);
    if (!feeder || !feeder->kernel) {
        ShowMessage("can only assign centers when fed by a FullSynapse.\n");
        if (ViewHost* view = View()) view->Select(*this);
        return false;
    }
    const std::span<float> b = kernel->parameters();
    const std::span<const float> w = std::as_const(*feeder->kernel).parameters();
    const std::int64_t inputs = feeder->kernel->peCount();
    if (feeder->MeasuresDistance()) {
        std::fill(b.begin(), b.end(), 0.0f);
    } else {
        for (std::size_t j = 0; j < b.size(); ++j) {
            b[j] = 0.0f;
            for (std::int64_t i = 0; i < inputs; ++i) {
                const std::size_t k =
                    j * static_cast<std::size_t>(inputs) + static_cast<std::size_t>(i);
                if (k >= w.size()) break;
                b[j] = static_cast<float>(double{b[j]} - double{w[k]} * double{w[k]});
            }
        }
    }
    // The biases were written straight through the span, so the kernel has to be told.
    kernel->notifyWeights();
    MarkModified();
    return true;
}

// Sets each width to 1 over the squared distance from its centre, a row of weights, to the nearest
// different one. For centres (0,0), (3,4) and (0,1) the first finds 25 and 1 and gets 1/1, while
// the second finds 25 and 18 and gets 1/18.
bool NGaussianAxon::AssignVariance() {
    NFullSynapse* feeder = FeedingFullSynapse(*this);
    if (!feeder || !feeder->kernel) {
        ShowMessage("can only assign variance when fed by a FullSynapse.\n");
        if (ViewHost* view = View()) view->Select(*this);
        return false;
    }
    NNamedVector& widths = gaussianKernel().variance;
    const std::span<const float> w = std::as_const(*feeder->kernel).parameters();
    const std::int64_t inputs = feeder->kernel->peCount();
    const std::int64_t rowCount = inputs > 0 ? static_cast<std::int64_t>(w.size()) / inputs : 0;
    const std::int64_t n = std::min<std::int64_t>(widths.count(), rowCount);
    // Starts from the present widths, so those beyond the last weight row keep their values.
    std::vector<float> assigned(static_cast<std::size_t>(widths.count()));
    widths.copyOut(assigned);
    for (std::int64_t j = 0; j < n; ++j) {
        // With no other distinct centre this start value stays, and the width becomes 1e-10
        // instead of a division by zero.
        float nearest = 1e10f;
        for (std::int64_t k = 0; k < rowCount; ++k) {
            if (k == j) continue;
            float d = 0.0f;
            for (std::int64_t i = 0; i < inputs; ++i) {
                const float diff = w[j * inputs + i] - w[k * inputs + i];
                d = static_cast<float>(double{d} + double{diff} * double{diff});
            }
            // A row identical to this one is the same centre, not a neighbour:
            // it would make the width infinite.
            if (d > 0.0f && d < nearest) nearest = d;
        }
        assigned[static_cast<std::size_t>(j)] = 1.0f / nearest;
    }
    widths.copyIn(assigned);
    MarkModified();
    return true;
}

// ---------------------------------------------------- NWinnerTakeAllAxon

void NWinnerTakeAllAxon::Serialize(Archive& ar) {
    NAxon::Serialize(ar);
    ar.TransferFlag(maximumIsWinner);
}

std::unique_ptr<NKernel> NWinnerTakeAllAxon::CreateKernel() {
    return std::make_unique<NWinnerTakeAllAxonKernel>();
}

void NWinnerTakeAllAxon::ConfigureKernel() {
    // Set ahead of the base call, which sizes the kernel, as NLinearAxon does with its own
    // settings.
    static_cast<NWinnerTakeAllAxonKernel&>(*kernel).maximumIsWinner = maximumIsWinner;
    NAxon::ConfigureKernel();
}

// The member is what Serialize saves and the kernel works from its own copy, so both are set.
void NWinnerTakeAllAxon::SetMaximumIsWinner(bool value) {
    maximumIsWinner = value;
    static_cast<NWinnerTakeAllAxonKernel&>(*kernel).maximumIsWinner = value;
    MarkModified();
}

}  // namespace velmora
