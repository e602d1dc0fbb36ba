/*
 * Maintains a tree in which each object owns its children through a list and each child points
 * back at its parent; adding, detaching and destroying keep both sides in step and notify the
 * tree. Reading an archive takes two stages: Serialize rebuilds the tree but leaves references
 * null with queued fix-ups, and RunLoadPasses later indexes the identities, fills the slots and
 * brings the objects to life. Duplicate sends a subtree through the same write and read path.
 * Document access, such as marking it modified, goes through the nearest NPaletteView above an
 * object, so it does nothing in a tree without one.
 */
#include "framework/nobject.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "framework/access.h"
#include "framework/component_description.h"
#include "framework/npalette_view.h"
#include "platform/host.h"

namespace velmora {

VELMORA_IMPLEMENT_ROOT_CLASS(NObject, 0);

NObject::~NObject() {
    // Deleted without Destroy (an error while reading, or a temporary tree):
    // leave the parent's list so that it never points at freed memory.
    if (parent_) parent_->children_.Remove(this);
    DiscardChildren();
}

void NObject::DiscardChildren() {
    // With the back pointer cleared, each child's destructor skips removing itself from this list
    // while DeleteAll is working on it.
    for (NObject* child : children_) child->parent_ = nullptr;
    children_.DeleteAll();
}

void NObject::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        // The identity actually used is kept in storedId, so a later save can ask for the same one
        // again.
        storedId = ar.IdentityOf(static_cast<const NObject*>(this), storedId);
        ar.WriteU32(storedId);
    } else {
        storedId = ar.ReadU32();
    }
    SerializeReference(ar, parent_);
    children_.Serialize(ar);
    if (ar.IsLoading()) {
        // The list an object is read into is its parent, whatever the REF says:
        // a tree whose parent links disagree with its lists cannot be taken apart safely.
        for (NObject* child : children_) {
            // An access point belongs to its engine's list alone: one standing
            // in the tree would be destroyed on its own while the engine's
            // kernel still writes through it.
            if (child->IsKindOf(NSpatialAccess::classRecord))
                ar.Fail("an access point outside an access point list");
            // Without this, the pending fix-up would overwrite parent_ during ResolveReferences
            // with whatever the file named.
            child->DropFixup(&child->parent_);
            child->parent_ = this;
        }
    }
}

// The children go while this object is still attached, so their removal notices can still reach
// the whole tree. The object is returned undeleted.
NObject* NObject::Destroy() {
    DestroyChildren();
    Detach();
    return this;
}

void NObject::DestroyChildren() {
    // A whole tree that goes tells only what leaves: everything else goes too,
    // and telling every object of every removal would cost the square of its size.
    const bool wholeTree = parent_ == nullptr && !tearingDown_;
    if (wholeTree) tearingDown_ = true;
    // Resets the flag on every way out, exceptions included. Nested calls run on objects that have
    // a parent, so only the outermost one sets and clears it.
    struct Done {
        NObject* top;
        bool own;
        ~Done() {
            if (own) top->tearingDown_ = false;
        }
    } done{this, wholeTree};
    // The tail is fetched anew each round because a child's Destroy may change this list.
    while (NObject* child = children_.Back()) {
        child->Destroy();
        // In case an override did not detach it; a detached child is looked for no more.
        if (child->parent_ == this) children_.Remove(child);
        // A parent pointer left here would make the destructor call Remove on the list a second
        // time.
        child->parent_ = nullptr;
        delete child;
    }
}

void NObject::AddChild(NObject* child) {
    // Null, the object itself and an ancestor are refused silently, the last because it would
    // close a cycle. The child then stays where it was.
    if (!child || child == this || child->Contains(this)) return;
    if (child->parent_) child->Detach();
    child->parent_ = this;
    children_.Append(child);
    MarkModified();
    child->Invalidate();
    NObject* top = TreeTop();
    // The new child is already in the tree, so it hears of its own arrival. One notice goes out
    // for the subtree's top, none for its descendants.
    top->ForEach([child](NObject& o) { o.OnObjectAdded(*child); });
}

bool NObject::ReorderChild(const NObject& child, std::size_t position) {
    const std::ptrdiff_t index = children_.IndexOf(&child);
    if (index < 0) return false;
    NObject* moved = children_[static_cast<std::size_t>(index)];
    children_.Remove(moved);
    children_.Insert(position, moved);
    // The list is back at full size here, so size() - 1 is the tail. With three children, moving
    // index 2 to position 10 gives min(10, 2) = 2, no change, and the document stays unmodified.
    if (static_cast<std::size_t>(index) != std::min(position, children_.size() - 1)) MarkModified();
    return true;
}

void NObject::Detach() {
    if (!parent_) return;
    NObject* top = TreeTop();
    // During a whole-tree teardown only the leaving subtree is told; otherwise every object of the
    // tree is.
    NObject& notified = top->tearingDown_ ? *this : *top;
    notified.ForEach([this](NObject& o) { o.OnObjectRemoved(*this); });
    // This and MarkModified must come before parent_ is cleared, since the document is found by
    // walking up the parents.
    Invalidate();
    MarkModified();
    parent_->children_.Remove(this);
    parent_ = nullptr;
}

void NObject::OfferIdentities(IdentityIndex& index) {
    index.emplace(storedId, this);
}

void NObject::ResolveReferences(const IdentityIndex& index) {
    for (const Fixup& f : fixups_) {
        NObject* target = nullptr;
        if (auto it = index.find(f.id); it != index.end() && it->second->IsKindOf(*f.required))
            target = it->second;
        // The slot's assign function casts without checking, so the class test above is what keeps
        // a wrongly typed target out; such a reference becomes null, like one with an unknown
        // identity.
        f.assign(f.slot, target);
    }
    fixups_.clear();
}

void NObject::AddInspectorPages(std::vector<std::string>& pages) {
    DescribedPages(GetRuntimeClass(), pages);
}

void NObject::Draw(DeviceContext& dc) {
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->Draw(dc);
}

void NObject::DrawLinks(DeviceContext& dc) {
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->DrawLinks(dc);
}

// The base class answers only for its children and never returns itself; a class that can be hit
// has to override this.
NObject* NObject::HitTest(Point p, const NObject* exclude) {
    // What stands on an excluded object is dragged with it: excluded too.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if (*it != exclude)
            if (NObject* hit = (*it)->HitTest(p, exclude)) return hit;
    return nullptr;
}

void NObject::Link() {
    // Link recurses by itself, so one call on the top object reaches the subtree.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->Link();
}

void NObject::Describe(Description& out) const {
    out.emplace_back("magic", std::to_string(magicNumber));
}

NPaletteView* NObject::FindRoot() {
    for (NObject* o = this; o; o = o->parent_)
        if (auto* root = DynamicCast<NPaletteView>(o)) return root;
    return nullptr;
}

NObject* NObject::TreeTop() {
    NObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

// In a tree without an NPaletteView this ends at the topmost ancestor.
NObject* NObject::GetTopComponent() {
    NObject* o = this;
    while (o->parent_ && !o->parent_->IsKindOf(NPaletteView::classRecord)) o = o->parent_;
    return o;
}

bool NObject::Contains(const NObject* other) const {
    if (other == this) return true;
    for (const NObject* child : children_)
        if (!child->IsKindOf(NPaletteView::classRecord) && child->Contains(other)) return true;
    return false;
}

bool NObject::TrySetMagicNumber(std::int32_t n) {
    NObject* top = FindRoot();
    if (!top) top = TreeTop();
    // The search includes this object and the root's own counter. An object numbered 5 gets false
    // when asked to take 5, and a root whose counter stands at 8 blocks 8.
    if (!top->All([n](NObject& o) { return o.magicNumber != n; })) return false;
    magicNumber = n;
    return true;
}

DocumentHost* NObject::Host() {
    NPaletteView* root = FindRoot();
    return root ? root->host : nullptr;
}

ViewHost* NObject::View() {
    DocumentHost* host = Host();
    return host ? host->View() : nullptr;
}

void NObject::MarkModified() {
    if (DocumentHost* host = Host()) host->SetModified();
}

const std::string& NObject::AddAction(std::string_view name, std::string_view category) {
    actions_.emplace_back(std::string(name), std::string(category));
    // The reference points into a vector, so it holds only until the next AddAction may move the
    // entries.
    return actions_.back().first;
}

NObject* NObject::ListActions(const ActionReceiver* receiver, std::string_view category) const {
    bool any = false;
    for (const auto& [name, cat] : actions_) {
        if (cat != category) continue;
        any = true;
        if (!receiver) break;
        (*receiver)(name);
    }
    return any ? const_cast<NObject*>(this) : nullptr;
}

void NObject::WriteReference(Archive& ar, const NObject* target) {
    ar.WriteU32(ar.IdentityOf(target, target ? target->storedId : 0));
    ar.WriteI32(magicNumber);
}

void NObject::ReadReference(Archive& ar, const ClassRecord& required, void* slot,
                            void (*assign)(void*, NObject*)) {
    DropFixup(slot);  // a field read twice keeps its last identity
    ReadFreshReference(ar, required, slot, assign);
}

void NObject::ReadFreshReference(Archive& ar, const ClassRecord& required, void* slot,
                                 void (*assign)(void*, NObject*)) {
    const std::uint32_t id = ar.ReadU32();
    // Every stored reference repeats the owner's magic number, so the last one read decides the
    // value.
    magicNumber = ar.ReadI32();
    assign(slot, nullptr);
    // The fix-up keeps the slot's address, so the field must not move before resolving. Identities
    // below the lowest valid one queue nothing and stay null.
    if (id >= Archive::kLowestIdentity) fixups_.push_back({id, &required, slot, assign});
}

void NObject::DropFixup(const void* slot) {
    std::erase_if(fixups_, [slot](const Fixup& f) { return f.slot == slot; });
}

void NObject::DropFixupsWithin(const void* begin, const void* end) {
    const auto* b = static_cast<const char*>(begin);
    const auto* e = static_cast<const char*>(end);
    // The range is half open. The slots may belong to unrelated objects, where the built-in <
    // gives no dependable order but std::less does.
    std::erase_if(fixups_, [b, e](const Fixup& f) {
        const auto* p = static_cast<const char*>(f.slot);
        return std::less_equal<>()(b, p) && std::less<>()(p, e);
    });
}

NObject* NObject::Duplicate() {
    Archive out;
    // Must precede WriteObject, which hands out identities as it goes.
    ClaimStoredIdentities(out, *this);
    out.WriteObject(this);
    const std::vector<std::uint8_t> bytes = out.TakeBytes();
    Archive in(bytes);
    NObject* copy = in.ReadObject<NObject>(false).release();
    const std::vector<NObject*> left = NPaletteView::ResolveCopies({&copy, 1});
    return left.empty() ? nullptr : left.front();
}

void ClaimStoredIdentities(Archive& ar, NObject& top) {
    top.ForEach([&ar](NObject& o) { ar.ClaimIdentity(&o, o.storedId); });
}

// Each pass covers the whole tree before the next begins: a reference may point at an object later
// in pre-order, so all identities must be offered before any is resolved. With copying set, the
// work stops after OnLoaded, leaving out reconnecting, linking, weights and windows.
void RunLoadPasses(NObject& root, bool copying) {
    IdentityIndex index;
    root.ForEach([&index](NObject& o) { o.OfferIdentities(index); });
    root.ForEach([&index](NObject& o) { o.ResolveReferences(index); });
    root.ForEach([](NObject& o) { o.RepairReferences(); });
    root.ForEach([](NObject& o) { o.ReloadIcon(); });
    root.ForEach([](NObject& o) { o.OnLoaded(); });
    if (copying) return;
    root.ForEach([](NObject& o) { o.ReconnectAfterLoad(); });
    // Called once on the root, not through ForEach, which would link an object again for each of
    // its ancestors.
    root.Link();
    root.ForEach([](NObject& o) { o.ApplyLoadedWeights(); });
    root.ForEach([](NObject& o) { o.OpenWindowAfterLoad(); });
}

}  // namespace velmora
