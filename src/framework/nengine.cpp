/*
 * Keeps the state that stacked components share: a display window and named access points, the
 * engine a component stands on, and the connectors that join components into a network. Loading
 * runs in passes: Serialize reads raw references, and RepairReferences drops those that the other
 * side does not confirm. Afterwards Link follows the parent and makes the connectors mate again. A
 * connector is held twice, as a child somewhere in the tree and in its owner's input or output
 * list, so creation and destruction must keep both in step. Questions about neighbours go through
 * EngineAcross, which stays within one plane.
 */
#include "framework/nengine.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "framework/access.h"
#include "framework/component_description.h"
#include "framework/connector.h"
#include "framework/firing_role.h"
#include "framework/npalette_view.h"
#include "platform/device_context.h"
#include "platform/host.h"
#include "platform/messages.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NEngine, NImageView, 0);
VELMORA_IMPLEMENT_CLASS(NLevelEngine, NEngine, 0);
VELMORA_IMPLEMENT_CLASS(NLatticeEngine, NLevelEngine, 0);

namespace {

// A null object reads as "-", so a list holding 3, null and 7 is described as "[#3 - #7]".
std::string MagicOf(const NObject* o) {
    return o ? "#" + std::to_string(o->magicNumber) : "-";
}

std::string MagicList(const std::vector<NConnector*>& list) {
    std::string s = "[";
    for (std::size_t i = 0; i < list.size(); ++i) s += (i ? " " : "") + MagicOf(list[i]);
    return s + "]";
}

bool SamePlane(const NObject& a, const NObject& b) {
    return std::strcmp(a.GetPlaneName(), b.GetPlaneName()) == 0;
}

}  // namespace

// ---------------------------------------------------------------- NEngine

NEngine::~NEngine() = default;

void NEngine::Serialize(Archive& ar) {
    NImageView::Serialize(ar);
    // The user may have moved the window since it was opened, so its present place is fetched
    // before the rectangle is written.
    if (ar.IsStoring() && displayWindow) windowRect = displayWindow->WindowRect();
    ar.Transfer(windowRect);
    ar.TransferFlag(fixToSuperEngine);
    ar.TransferFlag(openWindowAfterArchive);
    if (ar.IsStoring()) {
        ar.WriteObject(accessPoints_.get());
        return;
    }
    accessPoints_ = ar.ReadObject<NObList>(true);
    if (!accessPoints_) return;
    for (NObject* o : *accessPoints_) {
        // The other methods reach the points by static_cast without checking again. This test on
        // reading is what makes those casts valid for a list that came from a file.
        auto* point = DynamicCast<NSpatialAccess>(o);
        if (!point)
            throw ArchiveError(ArchiveError::Kind::BadFormat,
                               "an access point list holds no access point");
        point->AdoptOwner(*this);
    }
}

NObject* NEngine::Destroy() {
    displayWindow.reset();
    ViewHost* view = View();
    if (view && view->Inspected() == this) {
        view->ClearInspector();
        view->Deselect(*this);
    }
    // Asked before the base class takes the object down, because the answer decides about the
    // animation afterwards. The view is fetched early for the same reason.
    const bool onBreadboard = FindRoot() != nullptr;
    NImageView::Destroy();
    if (onBreadboard && view) view->AnimateRemoval(*this);
    return this;
}

// The points live in accessPoints_, so this pass, like ResolveReferences and OnLoaded below, is
// handed on to them explicitly. Otherwise references to a point, or held by one, would not take
// part in loading.
void NEngine::OfferIdentities(IdentityIndex& index) {
    if (accessPoints_)
        for (NObject* point : *accessPoints_) point->OfferIdentities(index);
    NImageView::OfferIdentities(index);
}

void NEngine::ResolveReferences(const IdentityIndex& index) {
    if (accessPoints_)
        for (NObject* point : *accessPoints_) point->ResolveReferences(index);
    NImageView::ResolveReferences(index);
}

void NEngine::OnLoaded() {
    NImageView::OnLoaded();
    if (accessPoints_)
        for (NObject* point : *accessPoints_) point->OnLoaded();
}

void NEngine::RepairReferences() {
    NImageView::RepairReferences();
    if (!accessPoints_) return;
    // A file may name, as attached, a component that stands elsewhere, that
    // chose another name, or that another point already holds: such a point is free.
    std::unordered_set<const NAccess*> taken;
    for (NObject* o : *accessPoints_) {
        auto* point = static_cast<NSpatialAccess*>(o);
        NAccess* a = point->attached;
        // The insert stands last on purpose: a point that fails the parent or name test must not
        // claim the component. If point A names it wrongly and point B rightly, A is freed and B
        // still keeps it.
        if (a && (a->Parent() != this || a->accessName != point->Name() || !taken.insert(a).second))
            point->SetAttached(nullptr);
    }
}

// Makes no window itself: it answers false when there is none, and otherwise settles the
// rectangle. A width below 5 counts as no usable size, so 4 is replaced by the window's own
// rectangle while 5 is kept.
bool NEngine::CreateDisplayWindow() {
    if (!displayWindow) return false;
    if (windowRect.Width() < 5) windowRect = displayWindow->WindowRect();
    return true;
}

// Needs an existing displayWindow, which the callers ensure by calling it after
// CreateDisplayWindow has answered true.
void NEngine::ShowNewWindow(const Rect* where) {
    ViewHost* view = View();
    if (where) {
        windowRect = *where;
    } else if (windowRect.left == 0 && windowRect.top == 0) {
        // Never placed: open it just below the component.
        const Point corner =
            view ? view->ToScreen({rect.left, rect.bottom}) : Point{rect.left, rect.bottom};
        // Moves the corner and keeps the size: a rectangle from (0, 0) to (200, 100) with the
        // corner at (50, 80) becomes (50, 80) to (250, 180). The difference is taken in 64 bits so
        // that it cannot overflow.
        windowRect = windowRect.Offset(std::int64_t{corner.x} - windowRect.left,
                                       std::int64_t{corner.y} - windowRect.top);
    }
    displayWindow->MoveTo(windowRect);
    displayWindow->Show();
}

// A window made by this call is placed and shown, and the Inspector is left alone. With an
// existing window, or when none can be made, the Inspector is brought up too, and a given
// rectangle moves the window without being stored in windowRect.
void NEngine::ShowWindow(const Rect* where) {
    ViewHost* view = View();
    if (!displayWindow && CreateDisplayWindow()) {
        ShowNewWindow(where);
        return;
    }
    if (where && displayWindow) displayWindow->MoveTo(*where);
    if (view) view->ShowInspector();
    if (displayWindow) displayWindow->Show();
}

void NEngine::OpenWindowAfterLoad() {
    // Only a window of its own: without one, showing would bring up the
    // Inspector, empty, on every open.
    if (!openWindowAfterArchive) return;
    if (!displayWindow && CreateDisplayWindow())
        ShowNewWindow(nullptr);
    else if (displayWindow)
        displayWindow->Show();
}

void NEngine::Describe(Description& out) const {
    NImageView::Describe(out);
    out.emplace_back("plane", GetPlaneName());
    if (fixToSuperEngine) out.emplace_back("fixed", "yes");
    if (accessPoints_ && !accessPoints_->empty()) {
        std::string s;
        for (const NObject* o : *accessPoints_) {
            const auto* point = static_cast<const NSpatialAccess*>(o);
            if (!s.empty()) s += ",";
            // A point named "Data" at position 2 that holds component 17 reads "Data"@2->#17, with
            // the name in quotes; a free point ends after its position.
            s += "\"" + point->Name() + "\"@" + std::to_string(point->position);
            if (point->attached) s += "->" + MagicOf(point->attached);
        }
        out.emplace_back("access", s);
    }
}

// One available point is enough; without a list the answer is no.
bool NEngine::CanAcceptAccess(NAccess& access) {
    if (!accessPoints_) return false;
    return std::any_of(accessPoints_->begin(), accessPoints_->end(), [&](NObject* o) {
        return static_cast<NSpatialAccess*>(o)->IsAvailableFor(&access);
    });
}

bool NEngine::ConnectAccess(std::string_view name, NAccess* access) {
    NSpatialAccess* point = FindAccessPoint(name);
    return point && point->Attach(name, access);
}

void NEngine::ListAccessNames(NAccess& access) {
    if (!accessPoints_) return;
    for (NObject* o : *accessPoints_) static_cast<NSpatialAccess*>(o)->OfferTo(access);
}

std::string NEngine::AccessNameAt(std::int32_t x, std::int32_t y, NAccess& access) {
    if (!accessPoints_) return {};
    // The first point whose anchor cell is hit wins, so the order of the list decides where cells
    // overlap. An empty string means that nothing was hit.
    for (NObject* o : *accessPoints_) {
        const auto* point = static_cast<NSpatialAccess*>(o);
        if (point->HitAnchorCell(x, y, access)) return point->Name();
    }
    return {};
}

// The list is made on first use, so a component without points keeps a null pointer, which the
// other methods test for. Names are not compared here: if two points share one, FindAccessPoint
// returns the first in the list.
NSpatialAccess* NEngine::AddAccessPoint(std::string_view name, std::int32_t position) {
    if (!accessPoints_) accessPoints_ = std::make_unique<NObList>();
    auto* point = new NSpatialAccess(this, name, position);
    accessPoints_->Append(point);
    return point;
}

NSpatialAccess* NEngine::FindAccessPoint(std::string_view name) const {
    if (!accessPoints_) return nullptr;
    for (NObject* o : *accessPoints_) {
        auto* point = static_cast<NSpatialAccess*>(o);
        if (point->Name() == name) return point;
    }
    return nullptr;
}

bool NEngine::HasAccessPoint(const NSpatialAccess* point) const {
    return point && accessPoints_ && accessPoints_->Contains(point);
}

// Walks the whole list instead of stopping at the first match, so that no point is left holding
// the component.
void NEngine::ForgetAccess(NAccess& access) {
    if (!accessPoints_) return;
    for (NObject* o : *accessPoints_)
        if (auto* point = static_cast<NSpatialAccess*>(o); point->attached == &access)
            point->SetAttached(nullptr);
}

void NEngine::ShowMessage(std::string_view text) {
    if (DocumentHost* host = Host())
        host->Messages().Report(DisplayName(*this).append(" ").append(text));
}

// ----------------------------------------------------------- NLevelEngine

void NLevelEngine::Serialize(Archive& ar) {
    NEngine::Serialize(ar);
    SerializeReference(ar, superEngine);
}

void NLevelEngine::RepairReferences() {
    NEngine::RepairReferences();
    // The super engine is what this engine stands on, and nothing else.
    if (superEngine && superEngine != DynamicCast<NEngine>(Parent())) superEngine = nullptr;
}

const ClassRecord& NLevelEngine::GetSuperEngineClass() const {
    return NPaletteView::classRecord;
}

void NLevelEngine::Link() {
    // The super engine is what this engine stands on; one read from a file
    // that says otherwise would outlive the engine it names.
    NObject* parent = Parent();
    // A breadboard as parent counts as standing on nothing, so the super engine becomes null
    // there, as it does when the parent is not an engine.
    SetSuperEngine(parent && !parent->IsKindOf(NPaletteView::classRecord)
                       ? DynamicCast<NEngine>(parent)
                       : nullptr);
    NEngine::Link();
}

void NLevelEngine::Unlink() {
    SetSuperEngine(nullptr);
    // The size is read again on each pass, so the loop does not run past the end if a child's
    // Unlink shortens the list.
    for (std::size_t i = 0; i < Children().size(); ++i) Children()[i]->Unlink();
}

void NLevelEngine::OnObjectAdded(NObject& added) {
    // The notice may concern another object, so linking is done only when this engine itself was
    // added. OnObjectRemoved undoes it under the same condition.
    if (&added == this) Link();
    NEngine::OnObjectAdded(added);
}

void NLevelEngine::OnObjectRemoved(NObject& removed) {
    if (&removed == this) Unlink();
    NEngine::OnObjectRemoved(removed);
}

// The right class or the right plane is enough; the target is refused here only when both differ.
// The breadboard is exempt from the rule of one component per plane, since many stacks stand on
// it.
Verdict NLevelEngine::CanDropOn(const NObject* target) const {
    if (!target) return Verdict::Refuse(RefusalReason::NoTarget, this);
    if (!target->IsKindOf(GetSuperEngineClass()) &&
        std::strcmp(target->GetPlaneName(), GetSuperEnginePlane()) != 0)
        return Verdict::Refuse(RefusalReason::WrongPlane, this);
    // One component of each plane per stack.
    if (!target->IsKindOf(NPaletteView::classRecord)) {
        NObject* stack = const_cast<NObject*>(target)->GetTopComponent();
        if (!stack->All([this](NObject& o) { return !SamePlane(o, *this); }))
            return Verdict::Refuse(RefusalReason::PlaneTaken, this);
    }
    return NEngine::CanDropOn(target);
}

// --------------------------------------------------------- NLatticeEngine

bool NLatticeEngine::InActivityPlane() const {
    // Decides whether this engine has connectors at all: creation, storage, linking and
    // destruction of the lists depend on it. The plane name must therefore be the same when a file
    // is read as when it was written, or the fields after the lists would be read from the wrong
    // place.
    return std::strcmp(GetPlaneName(), "Activity") == 0;
}

void NLatticeEngine::Serialize(Archive& ar) {
    NLevelEngine::Serialize(ar);
    if (InActivityPlane()) {
        SerializeReferenceList(ar, inputConnectors, NFemaleConnector::classRecord);
        SerializeReferenceList(ar, outputConnectors, NMaleConnector::classRecord);
    }
    ar.Transfer(portCount_);
    // Checked before the loop, because the count from the file indexes the fixed array ports_. It
    // is set to zero before the throw, so the object never keeps a count that GetPort could follow
    // out of the array.
    if (ar.IsLoading() && (portCount_ < 0 || portCount_ > kMaxPorts)) {
        portCount_ = 0;
        throw ArchiveError(ArchiveError::Kind::BadFormat, "port count out of range");
    }
    for (std::int32_t i = 0; i < portCount_; ++i) ar.Transfer(ports_[static_cast<std::size_t>(i)]);
}

NObject* NLatticeEngine::OnCreate() {
    NImageView::OnCreate();
    if (InActivityPlane()) {
        CreateInputConnector();
        CreateOutputConnector();
    }
    DefinePorts();
    return this;
}

NObject* NLatticeEngine::Destroy() {
    beingDestroyed_ = true;  // its connectors must not make new ones on their way out
    if (InActivityPlane()) {
        for (auto* list : {&inputConnectors, &outputConnectors}) {
            // Nulls go first, since the loop below dereferences the last entry.
            std::erase(*list, nullptr);
            while (!list->empty()) {
                NConnector* c = list->back();
                c->Destroy();  // leaves the list
                // Destroy takes the connector out of the lists of its owner. Should that be
                // another engine or none, the entry would still stand here and the loop would meet
                // a deleted connector.
                std::erase(*list, c);
                delete c;
            }
        }
    }
    return NLevelEngine::Destroy();
}

void NLatticeEngine::DrawLinks(DeviceContext& dc) {
    NLevelEngine::DrawLinks(dc);
    if (portCount_ == 0) return;
    // The larger port count sets the number of lines, and GetPort clamps the index on the shorter
    // side. With 3 ports against 1, three lines fan out from the single port; at a bend point they
    // all meet in its centre.
    auto lines = [&dc](const NImageView& from, const NImageView& to) {
        const int n = std::max(from.GetPortCount(), to.GetPortCount());
        for (int i = 0; i < n; ++i) dc.Line(from.GetOutputPoint(i), to.GetInputPoint(i));
    };
    // A female answers with the bend point nearest the receiver, or null when the cable has none.
    // The receiver thus draws just the last leg of a bent cable, and a straight one is left to the
    // sender below.
    for (NConnector* c : GetInputConnectors())
        if (auto* from = DynamicCast<NImageView>(c ? c->NeighbourFor(*this) : nullptr))
            lines(*from, *this);
    for (NConnector* c : GetOutputConnectors()) {
        // A male answers with the bend point nearest the sender, else the engine across, else
        // itself when it is not mated.
        auto* to = DynamicCast<NImageView>(c ? c->NeighbourFor(*this) : nullptr);
        if (!to) continue;
        // A plug its socket refused must not look connected.
        auto* male = DynamicCast<NMaleConnector>(c);
        if (male && male->PluggedUnmated()) {
            male->SetCablePen(dc);
            lines(*this, *to);
            // The pen is put back so that the lines of the next connector are not dashed too.
            dc.SetPen({0, 0, 0}, 1, PenStyle::Solid);
        } else {
            lines(*this, *to);
        }
    }
}

void NLatticeEngine::Invalidate() {
    NLevelEngine::Invalidate();
    ViewHost* view = View();
    if (!view) return;
    // The area spans both engines because the straight line between them lies outside either
    // rectangle; repainting just this one would leave parts of the old line behind.
    for (auto* list : {&inputConnectors, &outputConnectors})
        for (NConnector* c : *list)
            if (NLatticeEngine* other = EngineAcross(c))
                view->InvalidateRect(rect.United(other->rect));
}

void NLatticeEngine::Link() {
    NLevelEngine::Link();
    // The super engine is settled first. Reconnecting then unplugs and mates again, which sends
    // Connect through both stacks, so a component added since also hears of the connection.
    if (!InActivityPlane()) return;
    // Reconnecting may change the lists (a component keeps a free connector), so walk copies.
    for (auto list : {inputConnectors, outputConnectors})
        for (NConnector* c : list) c->Reconnect();
}

void NLatticeEngine::Unlink() {
    // The connectors are unlinked while superEngine is still set, as the base class clears it. The
    // lists are copied here as well, so changes to them during the walk do no harm.
    if (InActivityPlane())
        for (auto list : {inputConnectors, outputConnectors})
            for (NConnector* c : list) c->Unlink();
    NLevelEngine::Unlink();
}

bool NLatticeEngine::IsInput(const NConnector& c) const {
    return std::find(inputConnectors.begin(), inputConnectors.end(), &c) != inputConnectors.end();
}

bool NLatticeEngine::IsOutput(const NConnector& c) const {
    return std::find(outputConnectors.begin(), outputConnectors.end(), &c) !=
           outputConnectors.end();
}

bool NLatticeEngine::OwnsConnector(const NConnector& c) const {
    // An output may be parked on its owner, lie on the breadboard or sit in another component's
    // female, so its parent says nothing. An input stays on its owner, and must be a child of it.
    return IsOutput(c) || (IsInput(c) && c.Parent() == this);
}

bool NLatticeEngine::IsFreeInput(const NConnector& c) {
    // Both tests are needed: a male whose connection was refused still sits in the female as a
    // child although there is no mate.
    return !c.mate && c.Children().empty();
}

bool NLatticeEngine::HasFreeInputBesides(const NConnector& c) const {
    return std::any_of(
        inputConnectors.begin(), inputConnectors.end(),
        [&c](const NConnector* other) { return other != &c && IsFreeInput(*other); });
}

// Adds an input just when none is free. With two inputs taken a third appears; with one of them
// still free nothing changes, so repeated calls do not pile up connectors.
void NLatticeEngine::OnInputTaken() {
    if (!KeepsFreeInput() || !InActivityPlane() || beingDestroyed_) return;
    if (std::any_of(inputConnectors.begin(), inputConnectors.end(),
                    [](const NConnector* c) { return c && IsFreeInput(*c); }))
        return;
    CreateInputConnector();
    ArrangeInputs();
}

// Searches from the newest input back, then lets OnInputTaken add one. That may decline, for a
// component that keeps no free input, so the result can be null.
NConnector* NLatticeEngine::FreeInput() {
    for (auto it = inputConnectors.rbegin(); it != inputConnectors.rend(); ++it)
        if (*it && IsFreeInput(**it)) return *it;
    OnInputTaken();
    if (inputConnectors.empty() || !IsFreeInput(*inputConnectors.back())) return nullptr;
    return inputConnectors.back();
}

// The connector is deleted here, so the caller must not touch it afterwards. It leaves the list
// first, so that nothing called during its destruction finds it there.
void NLatticeEngine::RemoveInputConnector(NConnector& c) {
    std::erase(inputConnectors, &c);
    c.Destroy();
    delete &c;
    ArrangeInputs();
}

void NLatticeEngine::RepairReferences() {
    NLevelEngine::RepairReferences();
    RepairConnectorLists();
}

void NLatticeEngine::RepairConnectorLists() {
    // Engine and connectors both call this, in either order. The first call does the work and
    // later ones rely on the marks it left.
    if (listsRepaired_) return;
    listsRepaired_ = true;
    // Only this engine's own connectors, each once, may stay in its lists: a
    // file that lists another engine's connector would have it destroyed twice.
    // The rule is OwnsConnector's, decided on the lists as read; a connector
    // learns here whether its owner keeps it, so that no list is searched per connector.
    std::unordered_set<NConnector*> seen;
    auto keep = [&](const std::vector<NConnector*>& list, bool inputs) {
        std::vector<NConnector*> kept;
        for (NConnector* c : list)
            if (c && c->owner == this && (!inputs || c->Parent() == this) && seen.insert(c).second) {
                c->listedByOwner_ = true;
                kept.push_back(c);
            }
        return kept;
    };
    // Inputs are filtered first and share the seen set with the outputs, so a connector that
    // qualifies in both lists stays an input only.
    std::vector<NConnector*> inputs = keep(inputConnectors, true);
    outputConnectors = keep(outputConnectors, false);
    inputConnectors = std::move(inputs);
}

void NLatticeEngine::ReloadIcon() {
    NLevelEngine::ReloadIcon();
    // An input whose mate belongs to nobody goes, with that mate.
    for (std::size_t i = 0; i < inputConnectors.size();) {
        NConnector* c = inputConnectors[i];
        NConnector* mate = c->mate;
        // The input stays when it has no mate, when the mate has an owner, or when the mate
        // contains this engine, since destroying that mate would take this engine along. The index
        // moves on only here; after a removal the next entry has slid into place i.
        if (!mate || mate->owner || mate->Contains(this)) {
            ++i;
            continue;
        }
        // Both ends are cut by hand, so neither Destroy below finds a mate to unplug.
        c->mate = nullptr;
        mate->mate = nullptr;
        // Out of its female first: a male leaving a female takes a spare female
        // away, and that may be c itself, destroyed below.
        if (DynamicCast<NFemaleConnector>(mate->Parent())) mate->Detach();
        mate->Destroy();
        delete mate;
        c->Destroy();
        std::erase(inputConnectors, c);
        delete c;
    }
}

NObject* NLatticeEngine::Validate() {
    // The question can have an effect: IsFired may ask the controller to take this component on.
    // Null is the failure answer, given after the message and the selection of the component.
    if (!IsFired()) {
        ShowMessage("is not being fired within data flow.");
        if (ViewHost* view = View()) view->Select(*this);
        return nullptr;
    }
    return NLevelEngine::Validate();
}

// A port is measured from the lower left corner, with y pointing up, and an output mirrors x to
// the right edge. With left 100, bottom 140, width 40 and port (5, 10), the input point is (105,
// 130) and the output point (135, 130). Sums are made in 64 bits and clamped.
Point NLatticeEngine::GetInputPoint(int i) const {
    const Point p = GetPort(i);
    return {ClampToInt32(std::int64_t{rect.left} + p.x),
            ClampToInt32(std::int64_t{rect.bottom} - p.y)};
}

Point NLatticeEngine::GetOutputPoint(int i) const {
    const Point p = GetPort(i);
    return {ClampToInt32(std::int64_t{rect.left} + GetSize().width - p.x),
            ClampToInt32(std::int64_t{rect.bottom} - p.y)};
}

void NLatticeEngine::Describe(Description& out) const {
    NLevelEngine::Describe(out);
    if (superEngine) out.emplace_back("super", MagicOf(superEngine));
    if (InActivityPlane()) {
        out.emplace_back("inputs", MagicList(inputConnectors));
        out.emplace_back("outputs", MagicList(outputConnectors));
    }
    if (portCount_ > 0) out.emplace_back("ports", std::to_string(portCount_));
}

bool NLatticeEngine::IsSamePlane(const NObject* other) const {
    return other && SamePlane(*other, *this);
}

void NLatticeEngine::Connect(NConnector& own) {
    // Passes the news up the stack; Disconnect does the same with the former mate, which is no
    // longer reachable through the connector by then.
    for (std::size_t i = 0; i < Children().size(); ++i)
        if (auto* e = DynamicCast<NLatticeEngine>(Children()[i])) e->Connect(own);
}

void NLatticeEngine::Disconnect(NConnector& own, NConnector* formerMate) {
    for (std::size_t i = 0; i < Children().size(); ++i)
        if (auto* e = DynamicCast<NLatticeEngine>(Children()[i])) e->Disconnect(own, formerMate);
}

bool NLatticeEngine::DependsOn(NLatticeEngine& target) {
    // Walks upstream with a visited set: a loop read from a file, or a diamond,
    // is visited once per engine.
    if (target.BreaksLoops()) return false;
    // The walk starts at this engine itself, so a component plugged into itself counts as a loop.
    // When A feeds B, B feeds C and C is then joined to A, C asks about A: the walk goes C, B, A
    // and answers true.
    std::vector<NLatticeEngine*> pending{this};
    std::unordered_set<NLatticeEngine*> visited;
    while (!pending.empty()) {
        NLatticeEngine* e = pending.back();
        pending.pop_back();
        if (!visited.insert(e).second) continue;
        if (e == &target) return true;
        // Tested after the comparison with the target: an engine that breaks loops can be reached,
        // but nothing upstream of it is followed.
        if (e->BreaksLoops()) continue;
        const std::vector<NConnector*>& inputs = e->GetInputConnectors();
        // Pushed in reverse, so the first input is the first to be taken off the stack.
        for (auto it = inputs.rbegin(); it != inputs.rend(); ++it)
            if (NLatticeEngine* up = e->EngineAcross(*it)) pending.push_back(up);
    }
    return false;
}

bool NLatticeEngine::IsFired() {
    // Data flow comes first; the controller is asked only for a component that nothing feeds, and
    // its answer then decides. Off a breadboard there is no controller to ask.
    if (IsFedByDataFlow()) return true;
    NPaletteView* root = FindRoot();
    if (!root) return false;
    NFiringRole* control = FindFiringRole(*root);
    return control && control->AttachComponent(*this);
}

// Every input leads to an engine of this plane; only the last may be the free
// connector that a component keeps for the next cable, and only if it is not the only one.
bool NLatticeEngine::AllInputsConnected() {
    const std::vector<NConnector*>& inputs = GetInputConnectors();
    if (inputs.empty()) return false;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const bool last = i + 1 == inputs.size();
        // One open input fails; of two, the second may be open; of three, an open middle one
        // fails. A mate whose owner has no engine of this plane counts as open.
        if (!EngineAcross(inputs[i]) && !(last && i > 0)) return false;
    }
    return true;
}

void NLatticeEngine::AddPort(std::int32_t x, std::int32_t y) {
    // Ports beyond kMaxPorts are dropped silently, which keeps the count within the array.
    if (portCount_ < kMaxPorts) ports_[static_cast<std::size_t>(portCount_++)] = {x, y};
}

Point NLatticeEngine::GetPort(int i) const {
    if (portCount_ <= 0) return {};
    // Clamping lets callers use an index meant for a component with more ports: index 2 on a
    // single port gives port 0. Without ports the answer is a default point.
    return ports_[static_cast<std::size_t>(std::clamp(i, 0, portCount_ - 1))];
}

NLatticeEngine* NLatticeEngine::CreateNamedDual(std::string_view className) {
    const ClassRecord* record = FindClass(className);
    if (!record || !record->create) return nullptr;
    // The smart pointer frees the object if it turns out not to be a lattice engine. After the
    // release below the caller owns the result.
    std::unique_ptr<Persistent> made = record->create();
    auto* engine = DynamicCast<NLatticeEngine>(made.get());
    if (!engine) return nullptr;
    made.release();
    engine->OnCreate();
    return engine;
}

NLatticeEngine* NLatticeEngine::SamePlaneEngineIn(NObject* object) const {
    if (!object) return nullptr;
    // Looks through the whole subtree, so an engine stacked on the object is found when it is of
    // this plane. The static_cast is sound because the lambda returns nothing but lattice engines.
    return static_cast<NLatticeEngine*>(object->FindFirst([this](NObject& o) -> NObject* {
        return SamePlane(o, *this) ? DynamicCast<NLatticeEngine>(&o) : nullptr;
    }));
}

NLatticeEngine* NLatticeEngine::EngineAcross(const NConnector* connector) const {
    if (!connector || !connector->mate) return nullptr;
    // The mate's owner may be of another plane than this engine; the search then yields the
    // counterpart stacked on it, or null.
    return SamePlaneEngineIn(connector->mate->owner);
}

NConnector* NLatticeEngine::AddConnector(NConnector* c, std::vector<NConnector*>& list,
                                         std::int32_t x, float fx) {
    // The owner is set and the connector listed before AddChild, so code that reacts to the new
    // child already finds it as this engine's. Placing comes last, once it has a parent to be
    // placed against.
    c->owner = this;
    c->OnCreate();
    list.push_back(c);
    AddChild(c);
    c->PlaceAt(x, GetSize().height / 2, fx, -0.5f);
    return c;
}

// Centred on the left edge.
NConnector* NLatticeEngine::CreateInputConnector() {
    return AddConnector(new NFemaleConnector, inputConnectors, 0, 0.0f);
}

// Centred on the right edge.
NConnector* NLatticeEngine::CreateOutputConnector() {
    return AddConnector(new NMaleConnector, outputConnectors, GetSize().width, -0.5f);
}

}  // namespace velmora
