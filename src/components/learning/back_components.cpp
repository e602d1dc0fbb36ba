/*
 * Implements the gradient-carrying duals that stand on forward axons and synapses and mirror their
 * wiring in reverse. A dual borrows the connector lists of the component beneath it, with outputs
 * and inputs swapped. SetSuperEngine stacks the dual, makes its kernel follow the forward kernel
 * and links it with the neighbouring duals; Connect and Disconnect then keep those links in step
 * with the forward lines. A backward pass lies between BeginBackwardPass and EndBackwardPass,
 * which step the forward kernel back and then restore it. Axon and synapse duals share the helpers
 * below, and their subclasses supply the kernel and usually the mirrored class.
 */
#include "components/learning/back_components.h"

#include "components/learning/criteria.h"
#include "framework/access.h"
#include "framework/connector.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NBackAxon, NAxon, 0);
VELMORA_IMPLEMENT_CLASS(NBackBiasAxon, NBackAxon, 0);
VELMORA_IMPLEMENT_CLASS(NBackLinearAxon, NBackBiasAxon, 0);
VELMORA_IMPLEMENT_CLASS(NBackTanhAxon, NBackLinearAxon, 0);
VELMORA_IMPLEMENT_CLASS(NBackSigmoidAxon, NBackLinearAxon, 0);
VELMORA_IMPLEMENT_CLASS(NBackCriteriaControl, NBackAxon, 0);
VELMORA_IMPLEMENT_CLASS(NBackSynapse, NSynapse, 0);
VELMORA_IMPLEMENT_CLASS(NBackFullSynapse, NBackSynapse, 0);
VELMORA_IMPLEMENT_CLASS(NFastBackFullSynapse, NBackFullSynapse, 0);
VELMORA_IMPLEMENT_CLASS(NBackArbitrarySynapse, NBackSynapse, 0);

namespace {

// The connector getters return references, so the empty list for an unstacked dual has to outlive
// the call.
const std::vector<NConnector*> kNoConnectors;

// The component the dual stands on, when it is a lattice engine.
NLatticeEngine* Forward(const NLevelEngine& dual) {
    return DynamicCast<NLatticeEngine>(dual.superEngine);
}

const std::vector<NConnector*>& ForwardOutputs(const NLevelEngine& dual) {
    NLatticeEngine* f = Forward(dual);
    return f ? f->GetOutputConnectors() : kNoConnectors;
}

const std::vector<NConnector*>& ForwardInputs(const NLevelEngine& dual) {
    NLatticeEngine* f = Forward(dual);
    return f ? f->GetInputConnectors() : kNoConnectors;
}

// Compares addresses: a connector is listed only if it is that very object.
bool Listed(const std::vector<NConnector*>& list, const NConnector& c) {
    return std::find(list.begin(), list.end(), &c) != list.end();
}

// preActivity is a separate parameter because that access belongs to NAxon, not NSoma; synapse
// duals pass null.
void Names(NSoma& dual, NSpatialAccess* preActivity) {
    if (dual.activityAccess) dual.activityAccess->SetName("Activity Gradients");
    if (dual.weightsAccess) dual.weightsAccess->SetName("Weight Gradients");
    if (preActivity) preActivity->SetName("Pre-Activity Gradients");
}

// Links (or, with link false, unlinks) the dual's kernel with the dual across
// the forward connector own: the forward outputs are the dual's inputs.
void LinkAcross(NSoma& dual, NSoma* across, bool input, bool link) {
    // A neighbour that has no dual yet is skipped. When its dual is stacked later, that dual's own
    // Bind makes the link from the other side.
    if (!across || !across->kernel || !dual.kernel) return;
    if (input)
        link ? (void)dual.kernel->addInput(*across->kernel) : dual.kernel->removeInput(*across->kernel);
    else
        link ? (void)dual.kernel->addOutput(*across->kernel) : dual.kernel->removeOutput(*across->kernel);
}

// Stacked on fw (or taken off, fw null): the kernel follows fw's kernel and
// is linked with the duals of fw's neighbours.
void Bind(NSoma& dual, NSoma* fw) {
    if (!dual.kernel) return;
    NKernel& k = *dual.kernel;
    if (!fw || !fw->kernel) {
        // Let go of the forward kernel first, then drop the links. Each round takes the last entry
        // afresh, since removal shrinks the list being read.
        if (k.leader()) k.leader()->setFollower(nullptr);
        while (!k.linkedInputs().empty()) k.removeInput(*k.linkedInputs().back());
        while (!k.linkedOutputs().empty()) k.removeOutput(*k.linkedOutputs().back());
        return;
    }
    fw->kernel->setFollower(&k);
    // These lists come from the forward component through superEngine, so superEngine must be set
    // before Bind is called.
    for (NConnector* c : dual.GetInputConnectors())
        LinkAcross(dual, DynamicCast<NSoma>(dual.EngineAcross(c)), true, true);
    for (NConnector* c : dual.GetOutputConnectors())
        LinkAcross(dual, DynamicCast<NSoma>(dual.EngineAcross(c)), false, true);
}

// own is a connector of the forward component, and the list that holds it decides the side. For a
// forward line from axon A to synapse S, own is an output of A, so the dual of S becomes an input
// of A's dual; seen from S, the dual of A becomes an output of S's dual.
void ConnectDual(NSoma& dual, NConnector& own, NSoma* across, bool link) {
    if (Listed(ForwardOutputs(dual), own)) LinkAcross(dual, across, true, link);
    if (Listed(ForwardInputs(dual), own)) LinkAcross(dual, across, false, link);
}

void Begin(NSoma& dual) {
    // The leader is the forward kernel. Its frame must be saved before stepBack moves it, or End
    // would have no starting position to restore. A dual that is not stacked has no leader and
    // does nothing.
    if (NKernel* f = dual.kernel ? dual.kernel->leader() : nullptr) {
        f->saveFrame();
        f->stepBack();
    }
}

void End(NSoma& dual) {
    if (NKernel* f = dual.kernel ? dual.kernel->leader() : nullptr) f->restoreFrame();
}

}  // namespace

// ---------------------------------------------------------------- NBackAxon

NBackAxon::NBackAxon() {
    // Gradients are cleared on every reset: nothing to keep in the file.
    saveWeights = false;
}

NObject* NBackAxon::OnCreate() {
    NObject* result = NAxon::OnCreate();
    // Set after the base has run, so these names replace any it assigned.
    Names(*this, preActivityAccess);
    return result;
}

void NBackAxon::OnLoaded() {
    NAxon::OnLoaded();
    Names(*this, preActivityAccess);
}

const ClassRecord& NBackAxon::GetSuperEngineClass() const {
    // Goes through MirroredClass, so a subclass changes what it may stand on by overriding that
    // alone.
    return MirroredClass();
}

const ClassRecord& NBackAxon::MirroredClass() const {
    return NAxon::classRecord;
}

void NBackAxon::SetSuperEngine(NEngine* engine) {
    // The base call comes first because Bind reads the connectors through superEngine.
    NAxon::SetSuperEngine(engine);
    auto* fw = DynamicCast<NSoma>(engine);
    if (auto* axon = DynamicCast<NAxon>(engine)) {
        // The dual takes the layer's shape, so a 3 x 4 axon gives it 12 PEs as well.
        rows = axon->rows;
        cols = axon->cols;
    }
    // fw is null when the dual is taken off, or when engine is no NSoma; Bind then unlinks the
    // kernel.
    Bind(*this, fw);
}

void NBackAxon::SetGradientFlag(bool on) {
    backKernel().gradientFlag = on ? 1 : 0;
}

void NBackAxon::BeginBackwardPass() {
    Begin(*this);
}

void NBackAxon::EndBackwardPass() {
    End(*this);
}

const std::vector<NConnector*>& NBackAxon::GetInputConnectors() {
    return ForwardOutputs(*this);
}

const std::vector<NConnector*>& NBackAxon::GetOutputConnectors() {
    return ForwardInputs(*this);
}

void NBackAxon::Connect(NConnector& own) {
    ConnectDual(*this, own, DynamicCast<NSoma>(EngineAcross(&own)), true);
    // Calls NLatticeEngine directly, passing over NAxon and NSoma, as the kernel link was just
    // made above in the reversed direction.
    NLatticeEngine::Connect(own);
}

void NBackAxon::Disconnect(NConnector& own, NConnector* formerMate) {
    // The neighbour is found through formerMate, not through own, because the line is already
    // being taken apart. A null formerMate leads to a lookup with a null owner.
    ConnectDual(*this, own, DynamicCast<NSoma>(SamePlaneEngineIn(formerMate ? formerMate->owner : nullptr)),
                false);
    NLatticeEngine::Disconnect(own, formerMate);
}

std::unique_ptr<NKernel> NBackAxon::CreateKernel() {
    return std::make_unique<NBackAxonKernel>();
}

void NBackAxon::ConfigureKernel() {
    // The base configures from rows and cols, so leaderChanged has to follow it for the forward
    // kernel to have the last word.
    NAxon::ConfigureKernel();
    // Sizes are the forward kernel's.
    if (kernel->leader()) kernel->leaderChanged();
}

void NBackAxon::SetBackwardSamples(std::int32_t n) {
    // At least one sample is kept: 0 or -5 becomes 1, while 10 stays 10.
    backKernel().setDepth(std::max<std::int32_t>(n, 1));
}

std::unique_ptr<NKernel> NBackBiasAxon::CreateKernel() {
    return std::make_unique<NBackBiasAxonKernel>();
}
const ClassRecord& NBackBiasAxon::MirroredClass() const {
    return NBiasAxon::classRecord;
}

std::unique_ptr<NKernel> NBackLinearAxon::CreateKernel() {
    return std::make_unique<NBackLinearAxonKernel>();
}
const ClassRecord& NBackLinearAxon::MirroredClass() const {
    return NLinearAxon::classRecord;
}

std::unique_ptr<NKernel> NBackTanhAxon::CreateKernel() {
    return std::make_unique<NBackTanhAxonKernel>();
}
const ClassRecord& NBackTanhAxon::MirroredClass() const {
    return NTanhAxon::classRecord;
}

std::unique_ptr<NKernel> NBackSigmoidAxon::CreateKernel() {
    return std::make_unique<NBackSigmoidAxonKernel>();
}
const ClassRecord& NBackSigmoidAxon::MirroredClass() const {
    return NSigmoidAxon::classRecord;
}

std::unique_ptr<NKernel> NBackCriteriaControl::CreateKernel() {
    return std::make_unique<NBackCriteriaKernel>();
}
const ClassRecord& NBackCriteriaControl::MirroredClass() const {
    // This dual stands on a criterion; SetSuperEngine copies rows and cols from it only if it is
    // also an NAxon.
    return NCriterion::classRecord;
}

// ------------------------------------------------------------- NBackSynapse

NBackSynapse::NBackSynapse() {
    saveWeights = false;
}

NObject* NBackSynapse::OnCreate() {
    NObject* result = NSynapse::OnCreate();
    Names(*this, nullptr);
    return result;
}

void NBackSynapse::OnLoaded() {
    NSynapse::OnLoaded();
    Names(*this, nullptr);
}

const ClassRecord& NBackSynapse::GetSuperEngineClass() const {
    return MirroredClass();
}

const ClassRecord& NBackSynapse::MirroredClass() const {
    return NSynapse::classRecord;
}

void NBackSynapse::SetSuperEngine(NEngine* engine) {
    NSynapse::SetSuperEngine(engine);
    // Written straight to the field, without SetDelay's loop test or redraw.
    // NSynapse::ConfigureKernel passes this value to the kernel as its depth.
    if (auto* s = DynamicCast<NSynapse>(engine)) delay = s->delay;
    Bind(*this, DynamicCast<NSoma>(engine));
}

void NBackSynapse::SetGradientFlag(bool on) {
    backKernel().gradientFlag = on ? 1 : 0;
}

void NBackSynapse::BeginBackwardPass() {
    Begin(*this);
}

void NBackSynapse::EndBackwardPass() {
    End(*this);
}

const std::vector<NConnector*>& NBackSynapse::GetInputConnectors() {
    return ForwardOutputs(*this);
}

const std::vector<NConnector*>& NBackSynapse::GetOutputConnectors() {
    return ForwardInputs(*this);
}

void NBackSynapse::Connect(NConnector& own) {
    ConnectDual(*this, own, DynamicCast<NSoma>(EngineAcross(&own)), true);
    NLatticeEngine::Connect(own);
}

void NBackSynapse::Disconnect(NConnector& own, NConnector* formerMate) {
    ConnectDual(*this, own, DynamicCast<NSoma>(SamePlaneEngineIn(formerMate ? formerMate->owner : nullptr)),
                false);
    NLatticeEngine::Disconnect(own, formerMate);
}

std::unique_ptr<NKernel> NBackSynapse::CreateKernel() {
    return std::make_unique<NBackSynapseKernel>();
}

void NBackSynapse::ConfigureKernel() {
    NSynapse::ConfigureKernel();
    // As for axon duals, this comes after the base has set the depth from delay, so the forward
    // kernel can still adjust the result.
    if (kernel->leader()) kernel->leaderChanged();
}

std::unique_ptr<NKernel> NBackFullSynapse::CreateKernel() {
    return std::make_unique<NBackFullSynapseKernel>();
}
const ClassRecord& NBackFullSynapse::MirroredClass() const {
    return NFullSynapse::classRecord;
}

std::unique_ptr<NKernel> NFastBackFullSynapse::CreateKernel() {
    // Only the kernel differs from NBackFullSynapse; the mirrored class is inherited, so it also
    // stands on an NFullSynapse.
    return std::make_unique<NFastBackFullSynapseKernel>();
}

std::unique_ptr<NKernel> NBackArbitrarySynapse::CreateKernel() {
    return std::make_unique<NBackArbitrarySynapseKernel>();
}
const ClassRecord& NBackArbitrarySynapse::MirroredClass() const {
    return NArbitrarySynapse::classRecord;
}

}  // namespace velmora
