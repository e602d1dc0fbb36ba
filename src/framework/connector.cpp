#include "framework/connector.h"

#include <algorithm>

#include "framework/nengine.h"
#include "framework/npalette_view.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NConnector, NImageView, 0);
VELMORA_IMPLEMENT_CLASS(NFemaleConnector, NConnector, 0);
VELMORA_IMPLEMENT_CLASS(NMaleConnector, NConnector, 0);
VELMORA_IMPLEMENT_CLASS(NCable, NImageView, 0);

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
    if (owner && !owner->OwnsConnector(*this)) owner = nullptr;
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

bool NConnector::CanConnectTo(const NConnector* other) const {
    return other && !mate && const_cast<NConnector*>(this)->FindRoot();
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
    if (owner) owner->Invalidate();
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

void NMaleConnector::ReconnectAfterLoad() {
    Reconnect();
}

bool NMaleConnector::CanConnectTo(const NConnector* other) const {
    return NConnector::CanConnectTo(other) && owner && other->owner &&
           owner->IsSamePlane(other->owner);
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
    if (cable) {
        // The first bend point, nearest the sender; a chain read from a file
        // may loop, so the walk is bounded.
        NCable* first = cable;
        for (std::uint32_t steps = 0; first->previous && steps < Archive::kMaxIndex; ++steps)
            first = first->previous;
        return first;
    }
    if (NLatticeEngine* across = engine.EngineAcross(this)) return across;
    return this;
}

bool NMaleConnector::ConnectTo(NFemaleConnector& female) {
    if (!CanConnectTo(&female) || !female.CanConnectTo(this)) return false;
    mate = &female;
    female.mate = this;
    owner->Connect(*this);
    female.owner->Connect(female);
    if (owner->DependsOn(*female.owner)) {
        Unmate();
        return false;
    }
    return true;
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
