/*
 * Drives one gradient rule per component, from its creation to its run at each weight update. The
 * rule is built once, on creation, on loading or on stacking, and is attached to the kernel of the
 * dual below. Reset joins the learning controller, whose updates then arrive in OnWeightUpdate and
 * pass the dual's leader kernel to the rule. Each subclass extends its parent's serialising,
 * access points and ConfigureRule, so the rule it creates must derive from the rule types its
 * parents cast to.
 */
#include "components/learning/gradient_search.h"

#include <algorithm>

#include "components/learning/back_components.h"
#include "framework/access.h"
#include "framework/learning_role.h"
#include "framework/npalette_view.h"
#include "framework/nsoma.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NGradient, NLevelEngine, 0);
VELMORA_IMPLEMENT_CLASS(NStep, NGradient, 0);
VELMORA_IMPLEMENT_CLASS(NMomentum, NStep, 0);
VELMORA_IMPLEMENT_CLASS(NQuickprop, NMomentum, 0);
VELMORA_IMPLEMENT_CLASS(NDeltaBarDelta, NQuickprop, 0);

namespace {
constexpr char kAddToStep[] = "Add to step size";
constexpr char kMultiplyStep[] = "Multiply by step size";

// A stored 16-bit flag.
void TransferWordFlag(Archive& ar, bool& flag) {
    std::uint16_t v = flag ? 1 : 0;
    ar.Transfer(v);
    // Any nonzero word reads as true, so a stored 7 is written back as 1.
    flag = v != 0;
}

// Only a point of the component's own list may be written through.
template <class... P>
void KeepOwn(const NEngine& e, NSpatialAccess*& p, P*... others) {
    // The points in others take precedence: a reference equal to one of them is cleared. With no
    // others the fold is false and only ownership counts.
    if (!e.HasAccessPoint(p) || ((p == others) || ...)) p = nullptr;
}
}  // namespace

// ---------------------------------------------------------------- NGradient

NGradient::NGradient() = default;
NGradient::~NGradient() = default;

void NGradient::EnsureRule() {
    if (rule_) return;
    // CreateRule and ConfigureRule are virtual, so this must not run from a constructor, where the
    // subclass versions are not reached. The rule has to be stored before ConfigureRule, which
    // dereferences rule_. A plain NGradient gets null and stays without a rule.
    rule_ = CreateRule();
    if (!rule_) return;
    ConfigureRule();
    if (NSoma* dual = Dual()) rule_->attach(dual->kernel.get());
}

NObject* NGradient::OnCreate() {
    NLevelEngine::OnCreate();
    EnsureRule();
    return this;
}

void NGradient::OnLoaded() {
    NLevelEngine::OnLoaded();
    // Builds the rule from the settings just read, unless stacking has already made one.
    EnsureRule();
}

NSoma* NGradient::Dual() const {
    auto* soma = DynamicCast<NSoma>(superEngine);
    // A soma without a kernel counts as no dual, so callers may use dual->kernel after one null
    // test.
    return soma && soma->kernel ? soma : nullptr;
}

const ClassRecord& NGradient::GetSuperEngineClass() const {
    return NBackAxon::classRecord;
}

Verdict NGradient::CanDropOn(const NObject* target) const {
    // Only on a dual with weights or biases to change.
    const auto* dual = DynamicCast<NSoma>(target);
    // A parameter count of 0 refuses the drop, except on full and arbitrary synapses, which are
    // let through by class because their weights may not be sized yet. Targets outside the
    // Backprop plane are left to the base class.
    if (dual && std::string_view(dual->GetPlaneName()) == "Backprop" &&
        !(dual->kernel && dual->kernel->parameterCount() > 0) &&
        !dual->IsKindOf(NBackFullSynapse::classRecord) &&
        !dual->IsKindOf(NBackArbitrarySynapse::classRecord))
        return Verdict::Refuse(RefusalReason::WrongPlane, this);
    return NLevelEngine::CanDropOn(target);
}

void NGradient::SetSuperEngine(NEngine* engine) {
    NLevelEngine::SetSuperEngine(engine);
    EnsureRule();
    // EnsureRule attaches only a rule it has just made. This line also moves an existing rule to a
    // new dual, or detaches it with null when there is none.
    if (rule_) rule_->attach(Dual() ? Dual()->kernel.get() : nullptr);
}

void NGradient::Reset() {
    NLearningRole* learning = nullptr;
    if (NPaletteView* root = FindRoot()) learning = FindLearningRole(*root);
    if (learning)
        learning->JoinWeightUpdates(*this);
    else
        ShowMessage("is not able to find backpropagation controller.");
    if (rule_) rule_->follow();
    NLevelEngine::Reset();
}

void NGradient::ResetState() {
    if (rule_) rule_->reset();
    NLevelEngine::ResetState();
}

void NGradient::Randomize() {
    // New random weights reset the rule just as ResetState does.
    if (rule_) rule_->reset();
    NLevelEngine::Randomize();
}

void NGradient::OnWeightUpdate() {
    NSoma* dual = Dual();
    // Without a rule, a dual or a leader kernel the weight change is skipped, but the base class
    // still gets the update.
    if (rule_ && dual && dual->kernel->leader()) rule_->update(*dual->kernel->leader());
    NLevelEngine::OnWeightUpdate();
}

// -------------------------------------------------------------------- NStep

NStep::NStep() {
    AddAction(kAddToStep, "Sender Control");
    AddAction(kMultiplyStep, "Sender Control");
}

void NStep::Serialize(Archive& ar) {
    // The order of transfers is the stored format, and subclasses append their fields after these.
    // A field inserted here would shift everything read after it.
    NGradient::Serialize(ar);
    SerializeReference(ar, learningRateAccess);
    TransferWordFlag(ar, perWeightSteps);
    ar.Transfer(stepSize);
    ar.Transfer(stepIncrement);
    ar.Transfer(stepFactor);
}

NObject* NStep::OnCreate() {
    // The point comes before the base call because NGradient::OnCreate builds and configures the
    // rule at once. Added afterwards, it would leave the rule with a null learning rate access.
    learningRateAccess = AddAccessPoint("Learning Rate", 0);
    return NGradient::OnCreate();
}

void NStep::RepairReferences() {
    NGradient::RepairReferences();
    KeepOwn(*this, learningRateAccess);
}

std::unique_ptr<NGradientRule> NStep::CreateRule() {
    return std::make_unique<NStepRule>();
}

void NStep::ConfigureRule() {
    NStepRule& r = stepRule();
    r.learningRateAccess = learningRateAccess;
    // The flag can only be switched on here: a rule that already has per-weight steps keeps them
    // when the component's flag is false.
    r.perWeightSteps = perWeightSteps || r.perWeightSteps;
    r.defaultStep = stepSize;
}

void NStep::SetStepSize(float eta) {
    // The value is kept even without a rule, and ConfigureRule hands it over as the default step
    // once one is made.
    stepSize = eta;
    if (rule_) stepRule().setStep(eta);
    Invalidate();
}

void NStep::PerformAction(std::string_view action, NObject* argument) {
    // Both actions work on the steps held by the rule. The component's stepSize stays as it was,
    // and Describe goes on showing that value.
    if (rule_ && action == kAddToStep) stepRule().addToSteps(stepIncrement);
    if (rule_ && action == kMultiplyStep) stepRule().multiplySteps(stepFactor);
    NGradient::PerformAction(action, argument);
}

void NStep::Describe(Description& out) const {
    NGradient::Describe(out);
    out.emplace_back("step", std::to_string(stepSize));
}

// ---------------------------------------------------------------- NMomentum

void NMomentum::Serialize(Archive& ar) {
    NStep::Serialize(ar);
    SerializeReference(ar, momentumAccess);
    SerializeReference(ar, deltaAccess);
    TransferWordFlag(ar, perWeightMomentum);
    ar.Transfer(momentumRate);
    ar.Transfer(momentumIncrement);
    ar.Transfer(momentumFactor);
}

NObject* NMomentum::OnCreate() {
    // Points are added from the most derived class down to NStep, so a NQuickprop adds 12, 4, 8
    // and then 0.
    momentumAccess = AddAccessPoint("Momentum", 4);
    deltaAccess = AddAccessPoint("Delta Gradient", 8);
    return NStep::OnCreate();
}

void NMomentum::RepairReferences() {
    NStep::RepairReferences();
    // The learning rate reference is already settled by the base call. If all three references
    // name one point, only the learning rate keeps it.
    KeepOwn(*this, momentumAccess, learningRateAccess);
    KeepOwn(*this, deltaAccess, learningRateAccess, momentumAccess);
}

std::unique_ptr<NGradientRule> NMomentum::CreateRule() {
    return std::make_unique<NMomentumRule>();
}

void NMomentum::ConfigureRule() {
    NStep::ConfigureRule();
    NMomentumRule& r = momentumRule();
    r.momentumAccess = momentumAccess;
    r.deltaAccess = deltaAccess;
    // As with the per-weight steps, a false flag does not turn off what the rule already has on.
    r.perWeightMomentum = perWeightMomentum || r.perWeightMomentum;
    r.defaultMomentum = momentumRate;
}

void NMomentum::SetMomentumRate(float mu) {
    momentumRate = mu;
    if (rule_) momentumRule().setMomentum(mu);
    Invalidate();
}

void NMomentum::Describe(Description& out) const {
    NStep::Describe(out);
    out.emplace_back("momentum", std::to_string(momentumRate));
}

// --------------------------------------------------------------- NQuickprop

void NQuickprop::Serialize(Archive& ar) {
    NMomentum::Serialize(ar);
    SerializeReference(ar, sensitivityAccess);
}

NObject* NQuickprop::OnCreate() {
    sensitivityAccess = AddAccessPoint("Local Sensitivity Delta", 12);
    return NMomentum::OnCreate();
}

void NQuickprop::RepairReferences() {
    NMomentum::RepairReferences();
    // Last in line, so it gives way to each of the three references repaired before it.
    KeepOwn(*this, sensitivityAccess, learningRateAccess, momentumAccess, deltaAccess);
}

std::unique_ptr<NGradientRule> NQuickprop::CreateRule() {
    return std::make_unique<NQuickpropRule>();
}

void NQuickprop::ConfigureRule() {
    NMomentum::ConfigureRule();
    // The cast is unchecked: a subclass that overrides CreateRule must return a rule derived from
    // NQuickpropRule.
    static_cast<NQuickpropRule&>(*rule_).sensitivityAccess = sensitivityAccess;
}

// ----------------------------------------------------------- NDeltaBarDelta

void NDeltaBarDelta::Serialize(Archive& ar) {
    NQuickprop::Serialize(ar);
    // Stored as multiplicative, additive, smoothing, which is not the argument order of
    // SetAdjustments.
    ar.Transfer(beta);
    ar.Transfer(kappa);
    ar.Transfer(theta);
}

std::unique_ptr<NGradientRule> NDeltaBarDelta::CreateRule() {
    return std::make_unique<NDeltaBarDeltaRule>();
}

void NDeltaBarDelta::ConfigureRule() {
    NQuickprop::ConfigureRule();
    auto& r = static_cast<NDeltaBarDeltaRule&>(*rule_);
    r.beta = beta;
    r.kappa = kappa;
    r.theta = theta;
}

void NDeltaBarDelta::SetAdjustments(float additive, float multiplicative, float smoothing) {
    // SetAdjustments(0.01, 0.05, 0.1) gives back the defaults: kappa 0.01, beta 0.05, theta 0.1.
    kappa = additive;
    beta = multiplicative;
    theta = smoothing;
    // This runs the whole chain of ConfigureRule, so the default step and momentum are handed to
    // the rule again too.
    if (rule_) ConfigureRule();
    Invalidate();
}

void NDeltaBarDelta::Describe(Description& out) const {
    NQuickprop::Describe(out);
    out.emplace_back("additive", std::to_string(kappa));
    out.emplace_back("multiplicative", std::to_string(beta));
    out.emplace_back("smoothing", std::to_string(theta));
}

}  // namespace velmora
