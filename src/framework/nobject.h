// NObject: the base of everything that stands on a breadboard.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/archive.h"
#include "framework/class_record.h"
#include "framework/noblist.h"
#include "platform/geometry.h"

namespace velmora {

class DeviceContext;
class DocumentHost;
class NPaletteView;
class ViewHost;

// Identity read from a file -> the object that carries it, first in pre-order.
using IdentityIndex = std::unordered_map<std::uint32_t, NObject*>;

// Receives the names of actions of one category.
using ActionReceiver = std::function<void(const std::string& actionName)>;

// What `velmora-run info` shows of an object, one (label, value) pair at a time.
using Description = std::vector<std::pair<std::string, std::string>>;

class NObject : public Persistent {
    VELMORA_DECLARE_CLASS()
public:
    NObject() = default;
    ~NObject() override;
    NObject(const NObject&) = delete;
    NObject& operator=(const NObject&) = delete;

    // --- The virtual protocol, in slot order. Overrides call the base. ---

    // Fields: identity, parent REF, children OBJECT LIST.
    void Serialize(Archive& ar) override;
    // Destroys and deletes every child, then leaves the tree. The caller deletes this object.
    virtual NObject* Destroy();
    // Called once on a component made from a palette or by a wizard, never on one read from a file.
    virtual NObject* OnCreate() { return this; }
    // Takes ownership of child and numbers it when this tree is a breadboard.
    virtual void AddChild(NObject* child);
    virtual const char* GetPlaneName() const { return "NObject"; }
    // Leaves the parent; ownership passes to the caller.
    virtual void Detach();
    virtual void OnObjectAdded(NObject& /*added*/) {}
    virtual void OnObjectRemoved(NObject& /*removed*/) {}
    // Enters the identities this object answers to; an earlier entry wins.
    virtual void OfferIdentities(IdentityIndex& index);
    // Points every reference read from a file at its object, or at null.
    virtual void ResolveReferences(const IdentityIndex& index);
    // Right after resolving, over the whole tree: drops every reference that
    // the file states one way only, before any pass acts on one.
    virtual void RepairReferences() {}
    virtual void OnLoaded() {}
    virtual void ReloadIcon() {}
    // The Inspector pages of its class and bases, from their descriptions.
    virtual void AddInspectorPages(std::vector<std::string>& pages);
    virtual void Draw(DeviceContext& dc);
    virtual void DrawLinks(DeviceContext& dc);
    virtual void Unlink() {}
    // What a mouse press on this object drags; shift tells whether Shift is held.
    virtual NObject* GetDraggable(bool /*shift*/) { return this; }
    // The topmost object at p, asking the children from the tail of the list.
    virtual NObject* HitTest(Point p, const NObject* exclude);
    virtual void OnEpochEnd(NObject& /*controller*/) {}
    virtual void OnExemplarEnd() {}
    virtual void Reset() {}
    virtual NObject* Validate() { return this; }
    virtual NObject* PrepareRun() { return this; }
    virtual void EndRun() {}
    virtual void Invalidate() {}
    virtual void Jog() {}
    virtual void Randomize() {}
    virtual void ResetState() {}
    virtual void ShowWindow(const Rect* /*where*/) {}
    virtual void Link();
    virtual void RecalcBounds() {}
    virtual void PerformAction(std::string_view /*action*/, NObject* /*argument*/) {}
    virtual void OnWeightUpdate() {}
    // The load passes that follow OnLoaded, in their order around Link: male
    // connectors mate again, somas hand their stored weights to their kernels,
    // engines reopen the windows that were open when the file was written.
    virtual void ReconnectAfterLoad() {}
    virtual void ApplyLoadedWeights() {}
    virtual void OpenWindowAfterLoad() {}
    // Adds what this class contributes to `velmora-run info`.
    virtual void Describe(Description& out) const;

    // --- Tree ---

    NObject* Parent() const { return parent_; }
    // Destroys and deletes the children, tail of the list first.
    void DestroyChildren();
    // Deletes the children without the destroy protocol: for a tree that was
    // never brought to life, such as one whose reading failed half way.
    void DiscardChildren();
    const NObList& Children() const { return children_; }
    // Changes the drawing order only: child moves to the given place in the
    // list (the tail when beyond it) and stays where it is in the tree.
    bool ReorderChild(const NObject& child, std::size_t position);

    // Pre-order traversals: the object, then each child's subtree, head to tail.
    template <class F>
    void ForEach(F&& f) {
        f(*this);
        for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->ForEach(f);
    }
    // Stops at the first object for which pred is false; answers whether none was.
    template <class F>
    bool All(F&& pred) {
        if (!pred(*this)) return false;
        for (std::size_t i = 0; i < children_.size(); ++i)
            if (!children_[i]->All(pred)) return false;
        return true;
    }
    // The first non-null answer of f.
    template <class F>
    NObject* FindFirst(F&& f) {
        if (NObject* r = f(*this)) return r;
        for (std::size_t i = 0; i < children_.size(); ++i)
            if (NObject* r = children_[i]->FindFirst(f)) return r;
        return nullptr;
    }
    template <class F>
    void Collect(std::vector<NObject*>& list, F&& pred) {
        ForEach([&](NObject& o) {
            if (pred(o)) list.push_back(&o);
        });
    }

    // The nearest NPaletteView among this object and its ancestors, or null.
    NPaletteView* FindRoot();
    // The topmost ancestor, whatever its class.
    NObject* TreeTop();
    // The bottom of this object's stack: the ancestor standing on the root.
    NObject* GetTopComponent();
    // True when other is this object or lies below it (NPaletteViews are not searched).
    bool Contains(const NObject* other) const;
    bool TrySetMagicNumber(std::int32_t n);

    // The document and view this object lives in, when it lives in one.
    DocumentHost* Host();
    ViewHost* View();
    void MarkModified();

    // --- Actions ---

    const std::string& AddAction(std::string_view name, std::string_view category);
    // Hands the name of every action of the category to the receiver; answers
    // this object when it has one, else null. A null receiver only asks.
    NObject* ListActions(const ActionReceiver* receiver, std::string_view category) const;
    std::size_t ActionCount() const { return actions_.size(); }

    // --- Identity ---

    std::int32_t magicNumber = 0;  // on the root: the next number to hand out
    std::uint32_t storedId = 0;    // identity read from, or last written to, an archive

    // Copies this subtree through a memory archive. References that lead out of
    // it come back null; the copy has no parent.
    NObject* Duplicate();

protected:
    // REF: the target's identity and this object's magic number. On reading the
    // field is null until ResolveReferences finds the target.
    template <class T>
    void SerializeReference(Archive& ar, T*& field) {
        if (ar.IsStoring())
            WriteReference(ar, field);
        else
            ReadReference(ar, T::classRecord, &field, &AssignAs<T>);
    }

    // REF LIST: a DWORD count, then that many REFs. Reading replaces the list;
    // it must not grow before the references are resolved.
    template <class T>
    void SerializeReferenceList(Archive& ar, std::vector<T*>& list) {
        SerializeReferenceList(ar, list, T::classRecord);
    }
    // The same, with every target required to be of class `required` (derived from T).
    template <class T>
    void SerializeReferenceList(Archive& ar, std::vector<T*>& list, const ClassRecord& required) {
        if (ar.IsStoring()) {
            ar.WriteU32(static_cast<std::uint32_t>(list.size()));
            for (T* target : list) WriteReference(ar, target);
            return;
        }
        const std::uint32_t count = ar.ReadU32();
        ar.CheckCount(count, 8);
        ReadReferences(ar, list, count, required);
    }
    // `count` REFs read into `list`, which they replace (the count, already
    // checked, stands elsewhere in the stored form). The list read before, if
    // any, leaves no fix-up behind; each slot of the new one is fresh, so
    // reading stays linear in the list's length.
    template <class T>
    void ReadReferences(Archive& ar, std::vector<T*>& list, std::uint32_t count,
                        const ClassRecord& required = T::classRecord) {
        if (!list.empty()) DropFixupsWithin(list.data(), list.data() + list.size());
        std::vector<T*>(count, nullptr).swap(list);
        for (T*& slot : list) ReadFreshReference(ar, required, &slot, &AssignAs<T>);
    }

    // Children in the order they are drawn; only the tree operations change it.
    NObList& MutableChildren() { return children_; }

    // Forgets a reference read from a file before it is resolved: the caller
    // knows better (the list an object was read into names its owner).
    void DropFixup(const void* slot);
    // An object outside every child list has no parent, whatever the file says.
    void ForgetParentReference() {
        DropFixup(&parent_);
        parent_ = nullptr;
    }

private:
    struct Fixup {
        std::uint32_t id;
        const ClassRecord* required;
        void* slot;
        void (*assign)(void* slot, NObject* target);
    };
    template <class T>
    static void AssignAs(void* slot, NObject* target) {
        *static_cast<T**>(slot) = static_cast<T*>(target);
    }
    void WriteReference(Archive& ar, const NObject* target);
    void ReadReference(Archive& ar, const ClassRecord& required, void* slot,
                       void (*assign)(void*, NObject*));
    // The same, for a slot that holds no pending fix-up.
    void ReadFreshReference(Archive& ar, const ClassRecord& required, void* slot,
                            void (*assign)(void*, NObject*));
    void DropFixupsWithin(const void* begin, const void* end);

    std::vector<Fixup> fixups_;
    bool tearingDown_ = false;  // on the top of a tree whose children are all destroyed
    std::vector<std::pair<std::string, std::string>> actions_;  // (name, category)
    NObject* parent_ = nullptr;
    NObList children_;

    friend class NPaletteView;
};

// Claims, before the tree is written, the identities its objects were read
// with, so that only new or duplicated objects get new ones.
void ClaimStoredIdentities(Archive& ar, NObject& top);

// The passes that bring a tree read from an archive to life, in their order.
// copying: only the first three (a duplicate or a paste), else all of them.
void RunLoadPasses(NObject& root, bool copying);

}  // namespace velmora
