#include "breadboard/clipboard.h"

#include <algorithm>
#include <new>

#include "breadboard/edit_rules.h"
#include "breadboard/kwview.h"
#include "framework/archive.h"
#include "framework/connector.h"
#include "framework/nengine.h"
#include "framework/npalette_view.h"

namespace velmora {

namespace {

// A connector whose component did not come along, or a bend point whose cable
// leads to no such connector, belongs to nothing on the breadboard.
bool Ownerless(NObject& o) {
    if (const auto* c = DynamicCast<NConnector>(&o)) return c->owner == nullptr;
    if (const auto* bend = DynamicCast<NCable>(&o)) {
        const NMaleConnector* male = bend->Male();
        return !male || !male->owner;
    }
    return false;
}

bool SameObjects(std::vector<NObject*> a, std::vector<NObject*> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

}  // namespace

ViewClipboard::ViewClipboard(KWview& view)
    : view_(view), pasteSlide_{-KWview::kPasteSlide, -KWview::kPasteSlide} {}

void ViewClipboard::Forget(const NObject& object) {
    std::erase(copiedFrom_, &object);
    if (pasteHome_ == &object) pasteHome_ = nullptr;
}

void ViewClipboard::ForgetPlaces() {
    copiedFrom_.clear();
    pasteHome_ = nullptr;
}

std::vector<NObject*> ViewClipboard::TopmostSelected() const {
    NPaletteView& root = view_.Root();
    const std::vector<NObject*>& selection = view_.Selection();
    std::vector<NObject*> out;
    for (NObject* o : selection) {
        if (o == &root || !root.Contains(o)) continue;
        // What stands on another selected object is copied with it, once.
        const bool inside = std::any_of(selection.begin(), selection.end(),
                                        [o](NObject* s) { return s != o && s->Contains(o); });
        if (!inside && std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
    }
    return out;
}

bool ViewClipboard::CopyObjects(const std::vector<NObject*>& objects) {
    std::vector<std::unique_ptr<NObject>> copies;
    try {
        std::vector<std::uint8_t> bytes;
        {
            NObList list;  // borrows the objects for the write
            struct Release {
                NObList& list;
                ~Release() { list.ReleaseAll(); }
            } release{list};
            for (NObject* o : objects) list.Append(o);
            Archive out;
            out.WriteObject(&list);
            bytes = out.TakeBytes();
        }
        Archive in(bytes);
        std::unique_ptr<NObList> read = in.ReadObject<NObList>(false);
        copies.reserve(read->size());
        for (NObject* o : *read) copies.emplace_back(o);
        read->ReleaseAll();
    } catch (const ArchiveError&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The old copies never came to life (nothing resolved, no kernels): deleting them is enough.
    contents_ = std::move(copies);
    copiedFrom_ = objects;
    pasteHome_ = objects.empty() ? nullptr : objects.front()->Parent();
    copyFlag_ = true;
    return true;
}

bool ViewClipboard::Copy() {
    const std::vector<NObject*> objects = TopmostSelected();
    if (objects.empty() || !CopyObjects(objects)) return false;
    pasteSlide_ = {-KWview::kPasteSlide, -KWview::kPasteSlide};
    return true;
}

bool ViewClipboard::Cut() {
    if (!Copy()) return false;  // nothing is deleted that was not copied
    copyFlag_ = false;
    view_.DeleteSelection();
    copiedFrom_.clear();
    return true;
}

bool ViewClipboard::Clear() {
    if (view_.Selection().empty()) return false;
    view_.DeleteSelection();
    return true;
}

// Where a paste goes: where the copied objects stood while nothing else is
// selected, else onto the one selected component.
NObject* ViewClipboard::PasteTarget() const {
    NPaletteView& root = view_.Root();
    const bool homeHere = pasteHome_ && (pasteHome_ == &root || root.Contains(pasteHome_));
    NObject* home = homeHere ? pasteHome_ : &root;
    if (view_.Selection().empty() || SameObjects(TopmostSelected(), copiedFrom_)) return home;
    if (view_.Selection().size() == 1) return view_.Selection().front();
    return nullptr;
}

bool ViewClipboard::CanPaste() const {
    NObject* target = PasteTarget();
    return target && !contents_.empty() && CanDrop(*contents_.front(), *target);
}

bool ViewClipboard::Paste() {
    if (!CanPaste()) return false;
    NObject* target = PasteTarget();
    NPaletteView& root = view_.Root();
    view_.ClearSelection();

    std::vector<NObject*> read;
    read.reserve(contents_.size());
    for (auto& c : contents_) read.push_back(c.release());
    contents_.clear();
    const std::vector<NObject*> copies = NPaletteView::ResolveCopies(read);

    // Decided for all before any is added: whether a copy belongs to something
    // depends only on what came along.
    std::vector<NObject*> discarded;
    std::vector<NObject*> owned;
    for (NObject* c : copies) (Ownerless(*c) ? discarded : owned).push_back(c);
    std::vector<NObject*> placed;
    for (NObject* c : owned) {
        NObject* place = CanDrop(*c, *target) ? target : CanDrop(*c, root) ? &root : nullptr;
        if (!place) {
            discarded.push_back(c);
            continue;
        }
        place->AddChild(c);
        placed.push_back(c);
        view_.Select(c, true);
    }
    // What came along inside a copy (what stands on it, its connectors) still
    // carries the originals' numbers: those already in use are numbered afresh.
    for (NObject* c : placed)
        c->ForEach([c, &root](NObject& o) {
            if (&o == c || o.magicNumber == 0) return;
            const std::int32_t n = o.magicNumber;
            o.magicNumber = 0;
            if (!o.TrySetMagicNumber(n)) root.OnObjectAdded(o);
        });
    if (!discarded.empty()) {
        // Taken apart in a container of their own, so that whatever one of them
        // takes along (a cable's bend points) leaves that container's list.
        NPaletteView bin;
        for (NObject* o : discarded) bin.AddChild(o);
        bin.DestroyChildren();
    }

    // A copy whose cable led to a component left behind lost that connector;
    // it gets a free one again, as a new component has.
    std::vector<NLatticeEngine*> engines;
    for (NObject* o : placed)
        o->ForEach([&engines](NObject& e) {
            if (auto* lattice = DynamicCast<NLatticeEngine>(&e); lattice && InActivityPlane(e))
                engines.push_back(lattice);
        });
    for (NLatticeEngine* e : engines) {
        if (e->inputConnectors.empty()) e->CreateInputConnector();
        if (e->outputConnectors.empty()) e->CreateOutputConnector();
    }

    if (target == &root && copyFlag_) SlidePasted(view_.Selection());
    // The next paste copies what landed here, so that it lands one slide further.
    if (!CopyObjects(TopmostSelected())) contents_.clear();
    view_.RedrawAll();
    return !placed.empty();
}

void ViewClipboard::SlidePasted(const std::vector<NObject*>& pasted) {
    std::vector<NObject*> moving;
    Rect bounds;
    for (NObject* o : pasted)
        if (const auto* v = DynamicCast<NView>(o); v && o->Parent() == &view_.Root()) {
            moving.push_back(o);
            bounds = bounds.United(Normalised(v->rect));
        }
    if (moving.empty()) return;
    // Never past the breadboard's top or left edge: there the slide turns, for good.
    const std::int64_t travel =
        std::int64_t{KWview::kPasteSteps - 1} * (KWview::kPasteSlide / KWview::kPasteSteps);
    if (pasteSlide_.x < 0 && bounds.left - travel < 0) pasteSlide_.x = KWview::kPasteSlide;
    if (pasteSlide_.y < 0 && bounds.top - travel < 0) pasteSlide_.y = KWview::kPasteSlide;
    view_.AnimateListBy(moving, pasteSlide_.x, pasteSlide_.y, KWview::kPasteSteps);
}

}  // namespace velmora
