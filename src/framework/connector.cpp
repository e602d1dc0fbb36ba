#include "framework/connector.h"

#include <algorithm>

#include "platform/device_context.h"
#include "platform/host.h"

#include "framework/nengine.h"
#include "framework/npalette_view.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NConnector, NImageView, 0);
VELMORA_IMPLEMENT_CLASS(NFemaleConnector, NConnector, 0);
VELMORA_IMPLEMENT_CLASS(NMaleConnector, NConnector, 0);
VELMORA_IMPLEMENT_CLASS(NCable, NImageView, 0);
VELMORA_IMPLEMENT_CLASS(ArrowObject, NImageView, 0);

namespace {

// Chains read from a file may loop; no walk along one goes further than this.
constexpr std::uint32_t kMaxChain = Archive::kMaxIndex;

Point Centre(const NView& v) {
    const Rect r = v.IconRect();
    return {ClampToInt32((std::int64_t{r.left} + r.right) / 2),
            ClampToInt32((std::int64_t{r.top} + r.bottom) / 2)};
}

}  // namespace

// ------------------------------------------------------------- NConnector

void NConnector::Serialize(Archive& ar) {
    NImageView::Serialize(ar);
    SerializeReference(ar, owner);
    SerializeReference(ar, mate);
}

NObject* NConnector::Destroy() {
    if (mate) {
        MoveToRoot();
        Unmate();
    }
    if (owner) {
        std::erase(owner->inputConnectors, this);
        std::erase(owner->outputConnectors, this);
    }
    return NImageView::Destroy();
}

void NConnector::RepairReferences() {
    NImageView::RepairReferences();
    // Only what the file states both ways holds: an owner that lists this
    // connector (and, for an input, holds it as a child), a mate that names it
    // back and is of the other kind. The owner decides its lists by the same
    // rule, so the order in which the two are repaired does not matter.
    if (owner) {
        owner->RepairConnectorLists();
        if (!listedByOwner_) owner = nullptr;
    }
    if (mate &&
        (mate == this || mate->mate != this ||
         IsKindOf(NMaleConnector::classRecord) == mate->IsKindOf(NMaleConnector::classRecord)))
        mate = nullptr;
}

void NConnector::Describe(Description& out) const {
    NImageView::Describe(out);
    out.emplace_back("owner", owner ? "#" + std::to_string(owner->magicNumber) : "-");
    out.emplace_back("mate", mate ? "#" + std::to_string(mate->magicNumber) : "-");
}

Point NConnector::GetInputPoint(int) const {
    const Rect icon = IconRect();
    return {ClampToInt32((std::int64_t{icon.left} + icon.right) / 2),
            ClampToInt32((std::int64_t{icon.top} + icon.bottom) / 2)};
}

Verdict NConnector::CanConnectTo(const NConnector* other) const {
    if (!other) return Verdict::Refuse(RefusalReason::NoTarget, owner);
    if (mate) return Verdict::Refuse(RefusalReason::Occupied, owner);
    if (!const_cast<NConnector*>(this)->FindRoot())
        return Verdict::Refuse(RefusalReason::OffBreadboard, owner);
    return Verdict::Allow();
}

void NConnector::Unmate() {
    if (mate) mate->mate = nullptr;
    mate = nullptr;
}

NObject* NConnector::NeighbourFor(const NLatticeEngine&) {
    return this;
}

void NConnector::MoveToRoot() {
    NPaletteView* root = FindRoot();
    if (!root || Parent() == root) return;
    Detach();
    root->AddChild(this);  // rectangles are absolute: the connector stays where it is
}

// ------------------------------------------------------- NFemaleConnector

NObject* NFemaleConnector::Destroy() {
    // A male plugged in from another component survives, unplugged, on the breadboard.
    while (auto* male = DynamicCast<NMaleConnector>(Children().Back())) {
        male->Unmate();
        male->MoveToRoot();
        if (male->Parent() == this) break;  // no breadboard to move it to
    }
    return NConnector::Destroy();
}

void NFemaleConnector::AddChild(NObject* child) {
    NConnector::AddChild(child);
    auto* male = DynamicCast<NMaleConnector>(child);
    if (!male || male->Parent() != this) return;
    const Size size = GetSize();
    male->PlaceAt(size.width / 2, size.height / 2, -0.5f, -0.5f);
    Reconnect();
    if (owner) {
        // Taken even when the connection was refused: the male stays plugged in.
        owner->OnInputTaken();
        owner->Invalidate();
    }
}

void NFemaleConnector::Unmate() {
    if (mate) mate->Unmate();
}

NObject* NFemaleConnector::NeighbourFor(const NLatticeEngine&) {
    auto* male = DynamicCast<NMaleConnector>(mate);
    return male ? static_cast<NObject*>(male->cable) : nullptr;
}

void NFemaleConnector::Reconnect() {
    if (mate) {
        mate->Reconnect();
    } else if (NObject* last = Children().Back()) {
        if (auto* male = DynamicCast<NMaleConnector>(last)) male->Reconnect();
    }
}

// --------------------------------------------------------- NMaleConnector

void NMaleConnector::Serialize(Archive& ar) {
    NConnector::Serialize(ar);
    SerializeReference(ar, cable);
}

void NMaleConnector::RepairReferences() {
    NConnector::RepairReferences();
    // The chain of bend points runs from the male connector back to the sender.
    if (cable && cable->next != this) cable = nullptr;
}

std::vector<NCable*> NMaleConnector::BendPoints() const {
    std::vector<NCable*> chain;
    for (NCable* b = cable; b && chain.size() < kMaxChain; b = b->previous) {
        if (std::find(chain.begin(), chain.end(), b) != chain.end()) break;
        chain.push_back(b);
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

NObject* NMaleConnector::Destroy() {
    Invalidate();
    destroying = true;
    for (NCable* bend : BendPoints()) {
        if (bend->Contains(this)) continue;  // only a damaged file puts it there
        bend->Destroy();
        delete bend;
    }
    cable = nullptr;
    // A synapse keeps exactly one output: it makes a new one for the one that goes.
    if (owner && owner->IsSynapse() && Parent() != owner && !owner->IsBeingDestroyed())
        owner->CreateOutputConnector();
    if (auto* female = DynamicCast<NFemaleConnector>(Parent())) LeaveFemale(*female);
    return NConnector::Destroy();
}

NObject* NMaleConnector::GetDraggable(bool shift) {
    NObject* parent = Parent();
    NPaletteView* root = FindRoot();
    if (root && parent == root) {
        if (shift) {
            // A new bend point stays where the connector is; the connector moves on.
            auto* bend = new NCable;
            bend->OnCreate();
            root->AddChild(bend);
            bend->MoveBy(rect.left - bend->rect.left, rect.top - bend->rect.top);
            bend->previous = cable;
            bend->next = this;
            if (cable) cable->next = bend;
            cable = bend;
        }
    } else if (auto* female = DynamicCast<NFemaleConnector>(parent)) {
        LeaveFemale(*female);
    } else if (owner && parent == owner) {
        owner->OnOutputTaken(*this);
    }
    return this;
}

void NMaleConnector::LeaveFemale(NFemaleConnector& female) {
    MoveToRoot();
    Unmate();
    // Mated or not, the female it leaves is a spare when its owner has another
    // free input: a component that keeps one free input keeps only one.
    NLatticeEngine* receiver = female.owner;
    if (receiver && !receiver->IsBeingDestroyed() && NLatticeEngine::IsFreeInput(female) &&
        receiver->HasFreeInputBesides(female))
        receiver->RemoveInputConnector(female);
}

void NMaleConnector::ReconnectAfterLoad() {
    Reconnect();
}

Verdict NMaleConnector::CanConnectTo(const NConnector* other) const {
    if (Verdict v = NConnector::CanConnectTo(other); !v) return v;
    if (!owner || !other->owner) return Verdict::Refuse(RefusalReason::Unowned, owner);
    if (!owner->IsSamePlane(other->owner)) return Verdict::Refuse(RefusalReason::WrongPlane, owner);
    return Verdict::Allow();
}

void NMaleConnector::Unmate() {
    NConnector* former = mate;
    if (!former) return;
    if (former->owner) former->owner->Invalidate();
    former->mate = nullptr;
    mate = nullptr;
    if (owner) owner->Disconnect(*this, former);
    if (former->owner) former->owner->Disconnect(*former, this);
}

NObject* NMaleConnector::NeighbourFor(const NLatticeEngine& engine) {
    if (cable) return BendPoints().front();  // the bend point nearest the sender
    if (NLatticeEngine* across = engine.EngineAcross(this)) return across;
    return this;
}

Verdict NMaleConnector::ConnectTo(NFemaleConnector& female) {
    refusal_ = Mate(female);
    return refusal_;
}

Verdict NMaleConnector::Mate(NFemaleConnector& female) {
    if (Verdict v = CanConnectTo(&female); !v) return v;
    if (Verdict v = female.CanConnectTo(this); !v) return v;
    // The components' own refusals are the ones the user is told about.
    Verdict accepted = owner->AcceptsConnection(*this, *female.owner);
    if (accepted) accepted = female.owner->AcceptsConnection(female, *owner);
    if (!accepted) {
        ShowRefusal(accepted);
        return accepted;
    }
    mate = &female;
    female.mate = this;
    owner->Connect(*this);
    female.owner->Connect(female);
    if (owner->DependsOn(*female.owner)) {
        // Told in the receiver's name: it is the component that would feed itself.
        const Verdict loop = Verdict::Refuse(RefusalReason::Loop, female.owner);
        ShowRefusal(loop);
        Unmate();
        return loop;
    }
    return Verdict::Allow();
}

bool NMaleConnector::PluggedUnmated() const {
    return !mate && DynamicCast<NFemaleConnector>(Parent()) != nullptr;
}

void NMaleConnector::SetCablePen(DeviceContext& dc) const {
    if (PluggedUnmated())
        dc.SetPen(kRefusedCableColour, 1, PenStyle::Dash);
    else
        dc.SetPen({0, 0, 0}, 1, PenStyle::Solid);
}

void NMaleConnector::Reconnect() {
    NConnector* former = mate;
    if (former) {
        Unmate();
        if (auto* female = DynamicCast<NFemaleConnector>(former)) ConnectTo(*female);
    } else if (auto* female = DynamicCast<NFemaleConnector>(Parent())) {
        ConnectTo(*female);
    }
    Invalidate();
    if (mate && mate->owner) mate->owner->Invalidate();
    if (former && former->owner) former->owner->Invalidate();
}

// ----------------------------------------------------------------- NCable

void NCable::Serialize(Archive& ar) {
    NImageView::Serialize(ar);
    SerializeReference(ar, previous);
    SerializeReference(ar, next);
}

NObject* NCable::Destroy() {
    // The neighbours close the gap this bend point leaves.
    if (previous && previous->next == this) previous->next = next;
    if (auto* bend = DynamicCast<NCable>(next); bend && bend->previous == this)
        bend->previous = previous;
    if (auto* male = DynamicCast<NMaleConnector>(next); male && male->cable == this)
        male->cable = previous;
    previous = nullptr;
    next = nullptr;
    return NImageView::Destroy();
}

Point NCable::GetInputPoint(int) const {
    return Centre(*this);
}

Point NCable::GetOutputPoint(int) const {
    return Centre(*this);
}

NMaleConnector* NCable::Male() const {
    const NObject* n = next;
    for (std::uint32_t steps = 0; n && steps < kMaxChain; ++steps) {
        if (auto* male = DynamicCast<NMaleConnector>(const_cast<NObject*>(n))) return male;
        const auto* bend = DynamicCast<NCable>(n);
        n = bend ? bend->next : nullptr;
    }
    return nullptr;
}

void NCable::Draw(DeviceContext& dc) {
    NMaleConnector* male = Male();
    ViewHost* view = View();
    if (male && view && view->IsSelected(*male)) NImageView::Draw(dc);

    // Each bend point draws the leg to the next one, with the pen and points
    // of the sender's and receiver's lines, so that the cable is one line.
    auto* nextMale = DynamicCast<NMaleConnector>(next);
    if (nextMale && nextMale->mate) return;  // the receiver draws the last leg
    const auto* nextView = DynamicCast<NImageView>(next);
    if (!nextView) return;
    if (male)
        male->SetCablePen(dc);
    else
        dc.SetPen({0, 0, 0}, 1, PenStyle::Solid);
    dc.Line(GetOutputPoint(0), nextView->GetInputPoint(0));
}

void NCable::Invalidate() {
    ViewHost* view = View();
    if (!view) return;
    Rect r = rect;
    if (previous) r = r.United(previous->rect);
    const NObject* n = next;
    for (std::uint32_t steps = 0; n && steps < kMaxChain; ++steps) {
        if (const auto* v = DynamicCast<NView>(n)) r = r.United(v->rect);
        const auto* bend = DynamicCast<NCable>(n);
        n = bend ? bend->next : nullptr;
    }
    view->InvalidateRect(r);
}

std::uint16_t ArrowObject::GetIconId() const {
    ViewHost* view = const_cast<ArrowObject*>(this)->View();
    return view && view->SixteenColourDisplay() ? 22003 : 22004;
}

Verdict ArrowObject::CanDropOn(const NObject* target) const {
    if (!target) return Verdict::Refuse(RefusalReason::NoTarget, this);
    if (target->IsKindOf(NPaletteView::classRecord))
        return Verdict::Refuse(RefusalReason::NeedsComponent, this);
    return NImageView::CanDropOn(target);
}

void ArrowObject::OnObjectAdded(NObject& added) {
    // It stands left of the component's icon, halfway up, pointing at it.
    if (&added == this)
        if (const auto* target = DynamicCast<NImageView>(Parent()))
            PlaceAt(0, target->GetSize().height / 2, -1.0f, -0.5f);
    NImageView::OnObjectAdded(added);
}

void NCable::RepairReferences() {
    NImageView::RepairReferences();
    // Neighbours in a chain name each other; a link stated one way only goes.
    if (previous && (previous == this || previous->next != this)) previous = nullptr;
    if (next == this) next = nullptr;
    if (auto* bend = DynamicCast<NCable>(next); bend && bend->previous != this) next = nullptr;
    if (auto* male = DynamicCast<NMaleConnector>(next); male && male->cable != this) next = nullptr;
    if (next && !next->IsKindOf(NCable::classRecord) &&
        !next->IsKindOf(NMaleConnector::classRecord))
        next = nullptr;
}

}  // namespace velmora
