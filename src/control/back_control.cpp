/*
 * Runs the backward passes after each exemplar, changes the weights once per batch and fires a
 * test set between epochs. Reset collects the back plane, AttachBackpropComponent fills the fire
 * list, and PrepareRun turns that list into the kernels that Backpropagate fires, so the three
 * must come in this order. The lists hold borrowed pointers and are emptied by EndRun. AddPlane
 * and RemovePlane build and delete the duals and their gradient components on the forward network.
 * The dynamic controller differs mainly in going back over several samples per exemplar.
 */
#include "control/back_control.h"

#include <algorithm>
#include <cstring>

#include "control/control_family.h"
#include "framework/access.h"
#include "framework/component_description.h"
#include "framework/npalette_view.h"
#include "framework/nsoma.h"
#include "platform/host.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NBackStaticControl, NControl, 0);
VELMORA_IMPLEMENT_CLASS(NBackDynamicControl, NBackStaticControl, 0);
VELMORA_IMPLEMENT_CLASS(NStaticTestSetControl, NControl, 0);

namespace {

std::int32_t AtLeastOne(std::int32_t n) {
    // Both 0 and -3 give 1.
    return std::max<std::int32_t>(n, 1);
}

bool InPlane(const NObject& o, const char* plane) {
    // Compares the text, since equal plane names need not share one address.
    return std::strcmp(o.GetPlaneName(), plane) == 0;
}

// The learning classes live in a family above this layer: known by name.
bool IsKindOfNamed(const NObject& o, const char* className) {
    const ClassRecord* record = FindClass(className);
    // A class name that is not registered answers false instead of failing.
    return record && o.IsKindOf(*record);
}

void TransferWordFlag(Archive& ar, bool& flag) {
    std::uint16_t v = flag ? 1 : 0;
    ar.Transfer(v);
    flag = v != 0;
}

// The first stacked descendant of o (walk order) in the plane, or null.
NObject* StackedInPlane(NObject& o, const char* plane) {
    // The component o itself is not tested, only what is stacked on it.
    for (std::size_t i = 0; i < o.Children().size(); ++i)
        if (NObject* found = o.Children()[i]->FindFirst(
                [plane](NObject& c) { return InPlane(c, plane) ? &c : nullptr; }))
            return found;
    return nullptr;
}

// Stacked on `on`, offset from its corner by (fx, fy) of its icon.
void StackOn(NObject& on, NObject& added, float fx, float fy) {
    auto* base = DynamicCast<NImageView>(&on);
    auto* view = DynamicCast<NImageView>(&added);
    if (base && view) {
        const Size size = base->GetSize();
        // Casting cuts off the fraction: an icon 32 wide at left 100 with fx 0.63 gives 120. If
        // either object is not an image view it is stacked without being moved.
        view->MoveTo({static_cast<std::int32_t>(base->rect.left + fx * static_cast<float>(size.width)),
                      static_cast<std::int32_t>(base->rect.top + fy * static_cast<float>(size.height))});
    }
    on.AddChild(&added);
}

}  // namespace

// ------------------------------------------------------- NBackStaticControl

NBackStaticControl::NBackStaticControl() {
    AddAction(kTurnOn, "Sender Control");
    AddAction(kTurnOff, "Sender Control");
    AddAction(kToggle, "Sender Control");
}

void NBackStaticControl::Serialize(Archive& ar) {
    NControl::Serialize(ar);
    ar.Transfer(exemplarsPerUpdate);
    TransferWordFlag(ar, learning);
    TransferWordFlag(ar, learnAfterReset);
    if (ar.IsLoading()) exemplarsPerUpdate = AtLeastOne(exemplarsPerUpdate);
}

const ClassRecord& NBackStaticControl::GetSuperEngineClass() const {
    return NStaticControl::classRecord;
}

const ClassRecord& NBackStaticControl::GradientClass() const {
    if (gradientClass) return *gradientClass;
    const ClassRecord* step = FindClass("NStep");
    // A reference has to be returned even when NStep is not registered. AddPlane therefore tests
    // the record's create function before using it.
    return step ? *step : NObject::classRecord;
}

std::uint16_t NBackStaticControl::GetIconId() const {
    return learning ? kIcon : kLearningOffIcon;
}

void NBackStaticControl::Reset() {
    // The plane list is refilled below, but the fire list only by AttachBackpropComponent. A
    // component that attaches before this point is lost from the run.
    planeList_.clear();
    backFireList_.clear();
    backFireKernels_.clear();
    if (auto* activation = DynamicCast<NControl>(superEngine)) activation->RegisterForExemplarEnd(*this);
    if (NPaletteView* root = FindRoot())
        root->ForEach([this](NObject& o) {
            if (auto* e = DynamicCast<NLatticeEngine>(&o); e && InPlane(o, "Backprop")) planeList_.push_back(e);
        });
    // Each back axon's forward kernel keeps the frames the backward samples go back over.
    const std::int32_t samples = GetBackpropSamples();
    // The depth goes to axon kernels only, and synapses in the plane are passed over.
    for (NLatticeEngine* e : planeList_)
        if (auto* soma = DynamicCast<NSoma>(e); soma && soma->kernel && soma->kernel->isAxon())
            soma->kernel->setDepth(samples);
    NControl::Reset();
}

bool NBackStaticControl::AttachBackpropComponent(NObject& c) {
    if (!InPlane(c, "Backprop")) return false;
    // A second attach is accepted without adding the component again, otherwise its kernel would
    // fire twice per sample.
    if (std::find(backFireList_.begin(), backFireList_.end(), &c) != backFireList_.end()) return true;
    const auto* engine = DynamicCast<NLatticeEngine>(&c);
    if (engine && engine->IsSynapse()) {
        // Synapses go to the front and criteria to the end, so every synapse fires before the
        // first criterion, the last attached synapse first. Attaching S1, C1, S2 gives the firing
        // order S2, S1, C1.
        backFireList_.insert(backFireList_.begin(), &c);
        return true;
    }
    if (IsKindOfNamed(c, "NBackCriteriaControl")) {
        backFireList_.push_back(&c);
        return true;
    }
    // Other back axons are turned away: the controller does not fire them directly.
    return false;
}

NObject* NBackStaticControl::PrepareRun() {
    // A null result stops the run. Both lists are filled by other components, so they can only be
    // judged here, after the reset.
    if (backFireList_.empty()) {
        ShowMessage("can't find any NBackCriteriaControl objects to fire.");
        if (ViewHost* view = View()) view->Select(*this);
        return nullptr;
    }
    if (UpdateList().empty()) {
        ShowMessage("can't find any weights to update.");
        if (ViewHost* view = View()) view->Select(*this);
        return nullptr;
    }
    // The kernels are taken once per run as raw pointers, so a kernel must not be replaced or
    // deleted before EndRun.
    backFireKernels_.clear();
    for (NObject* o : backFireList_)
        if (auto* soma = DynamicCast<NSoma>(o); soma && soma->kernel) backFireKernels_.push_back(soma->kernel.get());
    return NControl::PrepareRun();
}

void NBackStaticControl::EndRun() {
    // The batch counter is left alone: a batch of 10 stopped after 4 exemplars goes on with the
    // fifth unless ResetState comes between.
    planeList_.clear();
    backFireList_.clear();
    backFireKernels_.clear();
    NControl::EndRun();
}

void NBackStaticControl::ResetState() {
    // Learning may have been switched during the last run, and this puts it back to the chosen
    // starting state.
    SetLearning(learnAfterReset);
    // A network reset starts the batch afresh.
    updateCounter_ = 0;
    NControl::ResetState();
}

void NBackStaticControl::Backpropagate(std::int32_t samples) {
    // The whole plane is prepared before the first kernel fires and closed only after the last,
    // because errors pass from one dual to the next. Samples form the outer loop: two samples with
    // kernels A and B fire A, B, A, B.
    for (NLatticeEngine* e : planeList_) e->BeginBackwardPass();
    for (std::int32_t s = 0; s < samples; ++s)
        for (NKernel* k : backFireKernels_) k->fire();
    for (NLatticeEngine* e : planeList_) e->EndBackwardPass();
    // With exemplarsPerUpdate at 4, three calls only add to the gradients and the fourth changes
    // the weights. The >= test also covers a setting lowered in mid-batch. The counter moves once
    // per call, however many samples were fired.
    if (++updateCounter_ >= exemplarsPerUpdate) {
        UpdateWeights();
        updateCounter_ = 0;
    }
    // Gradient terms a dual held aside for the update go into its gradients
    // when no update took them, so that nothing is left aside between samples.
    for (NKernel* k : backFireKernels_) k->settle();
}

void NBackStaticControl::UpdateWeights() {
    const std::vector<NObject*>& members = UpdateList();
    // This one call reaches both the gradient components, which change weights, and the criteria,
    // which count towards their reports. The index and the size are read anew each time, so a
    // member may be added to the list during the loop.
    for (std::size_t i = 0; i < members.size(); ++i) members[i]->OnWeightUpdate();
}

void NBackStaticControl::OnExemplarEnd() {
    // With learning off the batch counter does not move either, so a started batch waits until
    // learning is on again.
    if (learning) Backpropagate(1);
}

void NBackStaticControl::SetExemplarsPerUpdate(std::int32_t n) {
    exemplarsPerUpdate = AtLeastOne(n);
}

void NBackStaticControl::SetLearning(bool on) {
    // Toggles only on a real change, so setting the same state twice does not redraw the icon.
    if (on != learning) ToggleLearning();
}

void NBackStaticControl::ToggleLearning() {
    learning = !learning;
    // The icon shows whether learning is on.
    Invalidate();
}

void NBackStaticControl::PerformAction(std::string_view action, NObject* argument) {
    if (action == kTurnOn)
        SetLearning(true);
    else if (action == kTurnOff)
        SetLearning(false);
    else if (action == kToggle)
        SetLearning(!learning);
    // The base class gets every action, including those handled above.
    NControl::PerformAction(action, argument);
}

void NBackStaticControl::Describe(Description& out) const {
    NControl::Describe(out);
    out.emplace_back("exemplars per update", std::to_string(exemplarsPerUpdate));
    out.emplace_back("learning", learning ? "on" : "off");
    out.emplace_back("learn after reset", learnAfterReset ? "on" : "off");
}

std::int32_t NBackStaticControl::AddPlane(const GradientCreator& creator) {
    NPaletteView* root = FindRoot();
    if (!root) return 0;
    std::vector<NObject*> activity;
    // The forward components are listed first because stacking duals during the walk would change
    // the tree being walked.
    root->ForEach([&activity](NObject& o) {
        if (InPlane(o, "Activity") && DynamicCast<NLatticeEngine>(&o)) activity.push_back(&o);
    });
    std::int32_t added = 0;
    // Every dual first, then the rules: a dual's weights are sized once the
    // duals on both its sides stand, and a rule takes its count when stacked.
    std::vector<std::pair<NObject*, NObject*>> pairs;  // (forward, dual)
    for (NObject* a : activity) {
        auto* forward = static_cast<NLatticeEngine*>(a);
        // A dual that already stands is kept and still paired, so a second call can add a missing
        // gradient component without doubling the plane.
        NObject* dual = StackedInPlane(*forward, "Backprop");
        if (!dual) {
            NLatticeEngine* made = forward->CreateDual();
            // A null dual means the component takes no part in the backward pass.
            if (!made) continue;
            if (!made->CanDropOn(forward)) {
                made->Destroy();
                delete made;
                continue;
            }
            StackOn(*forward, *made, 0.63f, 0.63f);
            dual = made;
            ++added;
        }
        pairs.emplace_back(forward, dual);
    }
    for (auto [forward, dual] : pairs) {
        auto* dualSoma = DynamicCast<NSoma>(dual);
        // Full and arbitrary synapses count as having weights even while the parameter count is 0,
        // matching the exception in NGradient::CanDropOn.
        const bool hasWeights = (dualSoma && dualSoma->kernel && dualSoma->kernel->parameterCount() > 0) ||
                                IsKindOfNamed(*forward, "NFullSynapse") ||
                                IsKindOfNamed(*forward, "NArbitrarySynapse");
        if (!hasWeights || StackedInPlane(*dual, "Gradient")) continue;
        NObject* gradient = nullptr;
        if (creator) {
            // A creator takes precedence over the gradient class. Its object is used as it comes,
            // so it must have been through OnCreate already, which the other branch calls itself.
            gradient = creator(*forward);
        } else if (const ClassRecord& cls = GradientClass(); cls.create) {
            // The unique_ptr keeps the new object until it proves to be an NObject. If the cast
            // fails it is freed here, otherwise release hands it on to gradient.
            std::unique_ptr<Persistent> made = cls.create();
            if (auto* object = DynamicCast<NObject>(made.get())) {
                made.release();
                object->OnCreate();
                gradient = object;
            }
        }
        if (!gradient) continue;
        auto* view = DynamicCast<NImageView>(gradient);
        // An object that cannot be shown or is refused by the dual was never stacked, so it has to
        // be destroyed and deleted here.
        if (!view || !view->CanDropOn(dual)) {
            gradient->Destroy();
            delete gradient;
            continue;
        }
        StackOn(*dual, *gradient, 0.0f, 0.5f);
        ++added;
    }
    // Duals and gradient components are counted together: 5 new duals with 3 new rules return 8.
    return added;
}

std::int32_t NBackStaticControl::RemovePlane() {
    NPaletteView* root = FindRoot();
    if (!root) return 0;
    std::vector<NObject*> plane;
    // Collected first and deleted afterwards, since deleting inside the walk would remove objects
    // it still has to visit.
    root->ForEach([&plane](NObject& o) {
        if (InPlane(o, "Backprop")) plane.push_back(&o);
    });
    // A dual never stands on another dual, so none of these goes with an earlier one.
    for (NObject* o : plane) {
        o->Destroy();
        delete o;
    }
    // Counts the duals only, not what was stacked on them.
    return static_cast<std::int32_t>(plane.size());
}

// ------------------------------------------------------ NBackDynamicControl

void NBackDynamicControl::Serialize(Archive& ar) {
    NBackStaticControl::Serialize(ar);
    ar.Transfer(backpropSamples);
    // The upper limit depends on the activation controller and is applied later, in
    // GetBackpropSamples.
    if (ar.IsLoading()) backpropSamples = AtLeastOne(backpropSamples);
}

const ClassRecord& NBackDynamicControl::GetSuperEngineClass() const {
    return NDynamicControl::classRecord;
}

std::uint16_t NBackDynamicControl::GetIconId() const {
    return learning ? 29111 : kLearningOffIcon;
}

void NBackDynamicControl::SetBackpropSamples(std::int32_t n) {
    backpropSamples = AtLeastOne(n);
}

std::int32_t NBackDynamicControl::GetBackpropSamples() {
    std::int32_t most = backpropSamples;
    if (auto* activation = DynamicCast<NDynamicControl>(superEngine)) most = activation->samplesPerExemplar;
    // The clamped value is stored: 20 samples on an exemplar of 8 become 8 and stay 8 if the
    // exemplar grows again. Without a dynamic controller below, only the lower limit of 1 applies.
    // AtLeastOne keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    backpropSamples = std::clamp(backpropSamples, 1, AtLeastOne(most));
    return backpropSamples;
}

void NBackDynamicControl::OnExemplarEnd() {
    // One exemplar fires the back kernels this many times but still counts once towards the batch.
    if (learning) Backpropagate(backpropSamples);
}

void NBackDynamicControl::Describe(Description& out) const {
    NBackStaticControl::Describe(out);
    out.emplace_back("backprop samples", std::to_string(backpropSamples));
}

// ---------------------------------------------------- NStaticTestSetControl

void NStaticTestSetControl::Serialize(Archive& ar) {
    NControl::Serialize(ar);
    ar.Transfer(testExemplars);
    ar.Transfer(epochsPerTest);
    // Epochs per test divides the epoch counter: never below 1. A test set of
    // 0 or fewer exemplars fires nothing.
    if (ar.IsLoading()) {
        epochsPerTest = AtLeastOne(epochsPerTest);
        testExemplars = std::max<std::int32_t>(testExemplars, 0);
    }
}

const ClassRecord& NStaticTestSetControl::GetSuperEngineClass() const {
    return NBackStaticControl::classRecord;
}

void NStaticTestSetControl::Reset() {
    // Follows the stack downwards from this controller to the backprop and then the activation
    // controller. If either is of another class, activation_ is null, no epoch end is registered
    // and RunTestSet returns at once.
    backprop_ = DynamicCast<NBackStaticControl>(superEngine);
    activation_ = backprop_ ? DynamicCast<NStaticControl>(backprop_->superEngine) : nullptr;
    if (activation_) activation_->RegisterForEpochEnd(*this);
    accessList_.clear();
    criteriaList_.clear();
    if (NPaletteView* root = FindRoot())
        root->ForEach([this](NObject& o) {
            if (DynamicCast<NAccess>(&o)) accessList_.push_back(&o);
            // The role is a second base class outside the class records, so it takes the
            // language's dynamic_cast. One object may enter both lists.
            if (dynamic_cast<NCrossValidationRole*>(&o)) criteriaList_.push_back(&o);
        });
    NControl::Reset();
}

void NStaticTestSetControl::EndRun() {
    accessList_.clear();
    criteriaList_.clear();
    NControl::EndRun();
}

void NStaticTestSetControl::OnEpochEnd(NObject& controller) {
    auto* c = DynamicCast<NStaticControl>(&controller);
    // With epochsPerTest at 5 the test runs at epochs 5, 10, 15 and so on. Controllers other than
    // static ones are ignored, and the lower limit of 1 prevents a division by zero.
    if (c && c->EpochCounter() % AtLeastOne(epochsPerTest) == 0) RunTestSet();
    NControl::OnEpochEnd(controller);
}

void NStaticTestSetControl::RunTestSet() {
    if (!backprop_ || !activation_ || !backprop_->learning) return;
    // Access components and criteria are switched before anything fires and switched back after
    // the last sample. A return added in between would leave the network in the test state.
    for (NObject* o : accessList_) static_cast<NAccess*>(o)->SetPhase(true);
    for (NObject* o : criteriaList_) dynamic_cast<NCrossValidationRole*>(o)->CrossValidation(true);
    // A temporal network's exemplar is several samples.
    std::int32_t samples = 1;
    if (auto* dynamic = DynamicCast<NDynamicControl>(activation_)) samples = AtLeastOne(dynamic->samplesPerExemplar);
    // The forward kernels are fired directly and Backpropagate is not called, so the test adds no
    // gradients and changes no weights from here. Ten exemplars of 8 samples go through the
    // activation list 80 times. With 0 exemplars nothing fires, yet the run is still counted.
    for (testCounter_ = 0; testCounter_ < testExemplars; ++testCounter_)
        for (std::int32_t s = 0; s < samples; ++s)
            for (NObject* o : activation_->ActivationList())
                if (auto* soma = DynamicCast<NSoma>(o); soma && soma->kernel) soma->kernel->fire();
    for (NObject* o : criteriaList_) dynamic_cast<NCrossValidationRole*>(o)->CrossValidation(false);
    for (NObject* o : accessList_) static_cast<NAccess*>(o)->SetPhase(false);
    ++testRuns_;
}

void NStaticTestSetControl::SetEpochsPerTest(std::int32_t n) {
    epochsPerTest = AtLeastOne(n);
}

void NStaticTestSetControl::SetTestExemplars(std::int32_t n) {
    // The setter raises 0 to 1, whereas a stored 0 is kept on loading.
    testExemplars = AtLeastOne(n);
}

void NStaticTestSetControl::Describe(Description& out) const {
    NControl::Describe(out);
    out.emplace_back("test exemplars", std::to_string(testExemplars));
    out.emplace_back("epochs per test", std::to_string(epochsPerTest));
}

void RegisterBackpropControllers() {
    // The table is static, so it is built on the first call and further calls pass the same one.
    static const std::vector<ComponentDescription> classes{
        {.record = &NBackStaticControl::classRecord,
         .palette = "Controls",
         .order = 3,
         .buttonId = 29201,
         .label = "Backprop Controller",
         .prompt = "Description for Backpropagation Controller",
         .iconId = 29105,
         .pages = {kBackpropagationPage}},
        {.record = &NBackDynamicControl::classRecord,
         .palette = "Controls",
         .order = 4,
         .buttonId = 29203,
         .iconId = 29111},
        {.record = &NStaticTestSetControl::classRecord,
         .palette = "Controls",
         .order = 5,
         .buttonId = 29204,
         .iconId = 29112,
         .pages = {kCrossValidationPage}},
    };
    RegisterDescriptions(classes);
}

}  // namespace velmora
