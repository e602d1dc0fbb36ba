#include "breadboard/kwview.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "breadboard/draw_breadboard.h"
#include "breadboard/kwdoc.h"
#include "framework/archive.h"
#include "framework/connector.h"
#include "framework/nengine.h"
#include "framework/npalette_view.h"
#include "framework/nview.h"
#include "platform/device_context.h"

namespace velmora {

namespace {

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kSelectionColour{128, 0, 0};

Rect Normalised(const Rect& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

bool Intersects(const Rect& a, const Rect& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

Rect Grown(const Rect& r, std::int32_t by) {
    return {ClampToInt32(std::int64_t{r.left} - by), ClampToInt32(std::int64_t{r.top} - by),
            ClampToInt32(std::int64_t{r.right} + by), ClampToInt32(std::int64_t{r.bottom} + by)};
}

Point Moved(Point p, std::int64_t dx, std::int64_t dy) {
    return {ClampToInt32(p.x + dx), ClampToInt32(p.y + dy)};
}

bool CanDrop(NObject& object, NObject& target) {
    const auto* view = DynamicCast<NImageView>(&object);
    return view && view->CanDropOn(&target);
}

bool InActivityPlane(const NObject& o) {
    return std::strcmp(o.GetPlaneName(), "Activity") == 0;
}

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

// Shifts every coordinate by a fixed offset: the view draws in breadboard
// units, the widget paints in client units.
class OffsetDeviceContext final : public DeviceContext {
public:
    OffsetDeviceContext(DeviceContext& dc, Point offset) : dc_(dc), offset_(offset) {}
    void SetPen(Colour c, int width, PenStyle style) override { dc_.SetPen(c, width, style); }
    void SetBrush(Colour c) override { dc_.SetBrush(c); }
    void SetNoBrush() override { dc_.SetNoBrush(); }
    void SetTextColour(Colour c) override { dc_.SetTextColour(c); }
    void Line(Point from, Point to) override { dc_.Line(P(from), P(to)); }
    void Polyline(std::span<const Point> points) override { dc_.Polyline(Ps(points)); }
    void Polygon(std::span<const Point> points) override { dc_.Polygon(Ps(points)); }
    void Rectangle(const Rect& r) override { dc_.Rectangle(R(r)); }
    void Ellipse(const Rect& r) override { dc_.Ellipse(R(r)); }
    void FillRect(const Rect& r, Colour c) override { dc_.FillRect(R(r), c); }
    void Text(Point topLeft, std::string_view text) override { dc_.Text(P(topLeft), text); }
    void DrawIcon(std::uint16_t id, const Rect& dest) override { dc_.DrawIcon(id, R(dest)); }

private:
    Point P(Point p) const { return Moved(p, offset_.x, offset_.y); }
    Rect R(const Rect& r) const { return r.Offset(offset_.x, offset_.y); }
    std::vector<Point> Ps(std::span<const Point> points) const {
        std::vector<Point> out;
        out.reserve(points.size());
        for (Point p : points) out.push_back(P(p));
        return out;
    }

    DeviceContext& dc_;
    Point offset_;
};

}  // namespace

KWview::KWview(KWdoc& doc, Viewport& viewport, InspectorHost& inspector, ShellHost* shell)
    : doc_(doc), viewport_(viewport), inspector_(inspector), shell_(shell) {}

KWview::~KWview() {
    closing_ = true;
    // The document and its components outlive the view: none may reach it any more.
    if (doc_.View() == this) doc_.SetView(nullptr);
}

NPaletteView& KWview::Root() const {
    return *doc_.GetRoot();
}

// ---------------------------------------------------------------- activation

void KWview::SetActive(bool active) {
    if (active && !activatedOnce_) {
        activatedOnce_ = true;
        sixteenColourDisplay_ = viewport_.SixteenColourDisplay();
        SetScrollExtent({doc_.width, doc_.height});
    }
    if (active) doc_.SetView(this);
    if (active_ != active)
        for (NObject* o : selection_) RedrawObject(*o);
    active_ = active;
}

// -------------------------------------------------------------- coordinates

Point KWview::ClientToLogical(Point client) const {
    const Point scroll = viewport_.ScrollPosition();
    return Moved(client, scroll.x, scroll.y);
}

Point KWview::LogicalToClient(Point logical) const {
    const Point scroll = viewport_.ScrollPosition();
    return Moved(logical, -std::int64_t{scroll.x}, -std::int64_t{scroll.y});
}

Point KWview::ToScreen(Point logical) const {
    return viewport_.ClientToScreen(LogicalToClient(logical));
}

// ------------------------------------------------------------------ drawing

void KWview::InvalidateRect(const Rect& r) {
    const Point scroll = viewport_.ScrollPosition();
    viewport_.Invalidate(Grown(r.Offset(-std::int64_t{scroll.x}, -std::int64_t{scroll.y}), 1));
}

void KWview::RedrawAll() {
    const Size size = viewport_.ClientSize();
    viewport_.Invalidate({0, 0, size.width, size.height});
}

void KWview::RedrawObject(NObject& object) {
    if (const auto* v = DynamicCast<NView>(&object)) InvalidateRect(v->rect);
}

void KWview::SetScrollExtent(Size size) {
    // Sizes come from files: a negative one scrolls nothing, a huge one saturates.
    const Size ppi = viewport_.PixelsPerInch();
    auto pixels = [](std::int32_t hundredths, std::int32_t perInch) {
        return ClampToInt32(std::max<std::int64_t>(
            0, std::int64_t{hundredths} * std::max<std::int32_t>(perInch, 0) / 100));
    };
    viewport_.SetScrollExtent({pixels(size.width, ppi.width), pixels(size.height, ppi.height)});
}

void KWview::OnScrolled() {
    RedrawAll();
}

void KWview::OnPaint(DeviceContext& dc, const Rect& client) {
    const Point scroll = viewport_.ScrollPosition();
    OffsetDeviceContext shifted(
        dc, {ClampToInt32(-std::int64_t{scroll.x}), ClampToInt32(-std::int64_t{scroll.y})});
    Draw(shifted, client.Offset(scroll.x, scroll.y));
}

void KWview::Draw(DeviceContext& dc, const Rect& clip) {
    if (!doc_.readyToDraw) return;
    DrawBreadboard(doc_, dc, clip, floating_);
    dc.SetPen(kSelectionColour, 1, PenStyle::Solid);
    dc.SetNoBrush();
    for (NObject* o : selection_) {
        o->Draw(dc);
        if (const auto* v = DynamicCast<NView>(o)) dc.Rectangle(v->rect);
    }
    if (mode_ == DragMode::RubberBand) {
        dc.SetPen(kBlack, 1, PenStyle::Dot);
        dc.SetNoBrush();
        dc.Rectangle(BandRect());
    }
}

// ------------------------------------------------------------------- mouse

void KWview::OnLeftButtonDown(Point client, Modifiers keys) {
    if (!active_) return;
    if (mode_ != DragMode::None) OnCaptureLost();  // a release we never saw
    const Point p = ClientToLogical(client);
    previous_ = p;
    NObject* hit = Root().HitTest(p, nullptr);
    if (armedPaletteItem_) {
        PlaceFromPalette(hit ? *hit : Root(), p);
        return;
    }
    if (hit)
        PressOnObject(*hit, keys);
    else
        StartRubberBand(p, keys);
    if (mode_ != DragMode::None) viewport_.CaptureMouse();
}

void KWview::PressOnObject(NObject& object, Modifiers keys) {
    DisarmPalette();
    NObject* dragged = object.GetDraggable(keys.shift);
    if (!dragged) {
        // Fixed to what it stands on: it does not move, but it is selected and
        // inspected like any other, so that the flag can be cleared again.
        if (!keys.shift || !IsSelected(object)) Select(&object, keys.shift);
        return;
    }
    dragStart_ = previous_;
    if (dragged != &object) Select(dragged, false);
    if (!IsSelected(*dragged)) Select(dragged, keys.shift);
    viewport_.SetCursor(CursorShape::Drag);
    mode_ = selection_.size() > 1 ? DragMode::GroupMove : DragMode::SingleMove;
}

void KWview::StartRubberBand(Point p, Modifiers keys) {
    mode_ = DragMode::RubberBand;
    if (!keys.shift) ClearSelection();
    bandAnchor_ = bandCorner_ = p;
    InvalidateBand();
}

Rect KWview::BandRect() const {
    return Normalised({bandAnchor_.x, bandAnchor_.y, bandCorner_.x, bandCorner_.y});
}

void KWview::InvalidateBand() {
    InvalidateRect(BandRect());
}

void KWview::OnMouseMove(Point client, Modifiers) {
    if (mode_ == DragMode::None) return;
    const Point p = ClientToLogical(client);
    const std::int32_t dx = ClampToInt32(std::int64_t{p.x} - previous_.x);
    const std::int32_t dy = ClampToInt32(std::int64_t{p.y} - previous_.y);
    switch (mode_) {
        case DragMode::RubberBand:
            InvalidateBand();
            bandCorner_ = p;
            InvalidateBand();
            break;
        case DragMode::GroupMove:
            // Stacked objects move only with their stack.
            for (NObject* o : selection_)
                if (auto* v = DynamicCast<NView>(o); v && o->Parent() == &Root() && (dx || dy))
                    v->MoveBy(dx, dy);
            viewport_.SetCursor(CursorShape::Drag);
            break;
        case DragMode::SingleMove:
            if (selection_.empty()) break;
            if (auto* v = DynamicCast<NView>(selection_.front()); v && (dx || dy))
                v->MoveBy(dx, dy);
            viewport_.SetCursor(DecideDrop(*selection_.front(), p, nullptr) == Drop::Delete
                                    ? CursorShape::Refuse
                                    : CursorShape::Drag);
            break;
        case DragMode::None:
            break;
    }
    previous_ = p;
}

void KWview::OnLeftButtonUp(Point client, Modifiers keys) {
    if (mode_ == DragMode::None) return;
    const Point p = ClientToLogical(client);
    if (p != previous_) OnMouseMove(client, keys);  // the release point counts as a move
    const DragMode mode = mode_;
    mode_ = DragMode::None;
    viewport_.ReleaseMouse();
    switch (mode) {
        case DragMode::RubberBand:
            InvalidateBand();
            ClearInspector();
            SelectInRect(BandRect(), true);
            break;
        case DragMode::GroupMove:
            viewport_.SetCursor(CursorShape::Arrow);
            break;
        case DragMode::SingleMove:
            DropSelection(p);
            break;
        case DragMode::None:
            break;
    }
}

void KWview::OnLeftDoubleClick(Point, Modifiers) {}

void KWview::OnCaptureLost() {
    const DragMode mode = mode_;
    mode_ = DragMode::None;
    viewport_.ReleaseMouse();
    viewport_.SetCursor(CursorShape::Arrow);
    if (mode == DragMode::RubberBand) InvalidateBand();
    // A lone dragged object goes back to where the drag began.
    if (mode == DragMode::SingleMove && !selection_.empty())
        if (auto* v = DynamicCast<NView>(selection_.front()); v && previous_ != dragStart_)
            v->MoveBy(ClampToInt32(std::int64_t{dragStart_.x} - previous_.x),
                      ClampToInt32(std::int64_t{dragStart_.y} - previous_.y));
}

KWview::Drop KWview::DecideDrop(NObject& dragged, Point p, NObject** target) const {
    NPaletteView& root = Root();
    NObject* parent = dragged.Parent();
    if (!parent) return Drop::Stay;
    const std::int64_t mx = std::int64_t{dragStart_.x} - p.x;
    const std::int64_t my = std::int64_t{dragStart_.y} - p.y;
    const bool click = std::llabs(mx) + std::llabs(my) <= kClickDistance;
    // A click on a stacked component leaves it in place.
    if (parent != &root && click) return Drop::Return;
    NObject* under = root.HitTest(p, &dragged);
    if (!under) under = &root;
    if (under == &dragged || under == parent) return parent == &root ? Drop::Stay : Drop::Return;
    if (CanDrop(dragged, *under)) {
        if (target) *target = under;
        return Drop::Stack;
    }
    // Refused: a real drag deletes it, a mere click never does.
    return click ? Drop::Return : Drop::Delete;
}

void KWview::DropSelection(Point p) {
    NObject* dragged = selection_.empty() ? nullptr : selection_.front();
    if (!dragged) return;
    NObject* target = nullptr;
    switch (DecideDrop(*dragged, p, &target)) {
        case Drop::Stay:
            break;
        case Drop::Return:
            if (auto* v = DynamicCast<NView>(dragged); v && p != dragStart_)
                v->MoveBy(ClampToInt32(std::int64_t{dragStart_.x} - p.x),
                          ClampToInt32(std::int64_t{dragStart_.y} - p.y));
            break;
        case Drop::Stack:
            dragged->Detach();
            target->AddChild(dragged);
            break;
        case Drop::Delete:
            Deselect(*dragged);
            dragged->Destroy();
            delete dragged;
            dragged = nullptr;
            break;
    }
    RedrawAll();
    viewport_.SetCursor(CursorShape::Arrow);
    if (dragged) inspector_.Inspect(dragged, false);
}

void KWview::OnRightButtonDown(Point client, Modifiers) {
    if (!active_) return;
    ConnectSelectionTo(Root().HitTest(ClientToLogical(client), nullptr));
}

void KWview::OnRightButtonUp(Point, Modifiers) {}

// ---------------------------------------------------------------- palettes

void KWview::SetArmedPaletteItem(PaletteItem* item) {
    if (armedPaletteItem_ && armedPaletteItem_ != item) armedPaletteItem_->ReleaseButtons();
    armedPaletteItem_ = item;
}

void KWview::DisarmPalette() {
    if (!armedPaletteItem_) return;
    armedPaletteItem_->ReleaseButtons();
    armedPaletteItem_ = nullptr;
}

bool KWview::PlaceFromPalette(NObject& target, Point p) {
    if (!armedPaletteItem_) return false;
    ClearSelection();
    std::unique_ptr<NObject> made = armedPaletteItem_->CreateComponent();
    auto* component = DynamicCast<NImageView>(made.get());
    if (!component || !component->CanDropOn(&target)) {
        if (made) made->Destroy();  // never shown: it has no breadboard to leave
        return false;
    }
    made.release();
    NPaletteView& root = Root();
    if (&target != &root) {
        component->MoveTo(p);  // no parent yet: its top-left corner goes to the point
        target.AddChild(component);
    } else {
        root.AddChild(component);
        component->PlaceAt(p.x, p.y, -0.5f, -0.5f);
    }
    return true;
}

// ----------------------------------------------------------------- cabling

bool KWview::ConnectSelectionTo(NObject* target) {
    if (selection_.empty()) return false;
    auto* sender = DynamicCast<NLatticeEngine>(selection_.front());
    auto* receiver = DynamicCast<NLatticeEngine>(target);
    // Both ends are checked before anything moves: two different activity
    // components on this breadboard, a free output and a free input.
    NPaletteView& root = Root();
    if (!sender || !receiver || sender == receiver) return false;
    if (!InActivityPlane(*sender) || !InActivityPlane(*receiver)) return false;
    if (sender->FindRoot() != &root || receiver->FindRoot() != &root) return false;
    if (sender->outputConnectors.empty()) return false;
    auto* male = DynamicCast<NMaleConnector>(sender->outputConnectors.back());
    if (!male || male->mate) return false;
    if (male->Parent() != sender && male->Parent() != &root) return false;  // plugged elsewhere
    auto* female = DynamicCast<NFemaleConnector>(receiver->FreeInput());
    if (!female) return false;

    male->Detach();
    sender->OnOutputTaken(*male);
    root.AddChild(male);
    AnimateTo(*male, female->rect.left, female->rect.top, kCableSteps, false);
    male->Detach();
    female->AddChild(male);  // mates them, with the loop check
    RedrawAll();
    Select(receiver, false);
    ClearInspector();
    return true;
}

// --------------------------------------------------------------- selection

void KWview::Select(NObject* object, bool add) {
    if (!add) ClearSelection();
    if (object && !IsSelected(*object)) {
        selection_.push_back(object);
        object->Invalidate();
    }
    if (object || !add) inspector_.Inspect(object, add);
}

void KWview::SelectInRect(const Rect& r, bool add) {
    if (!add) ClearSelection();
    const Rect band = Normalised(r);
    for (NObject* child : Root().Children())
        if (const auto* v = DynamicCast<NView>(child); v && Intersects(Normalised(v->rect), band))
            Select(child, true);
}

void KWview::SelectAll() {
    for (NObject* child : Root().Children()) Select(child, true);
}

void KWview::Deselect(NObject& object) {
    // Objects are deselected on their way out: the clipboard forgets where they stood.
    std::erase(copiedFrom_, &object);
    if (pasteHome_ == &object) pasteHome_ = nullptr;
    const auto it = std::find(selection_.begin(), selection_.end(), &object);
    if (it != selection_.end()) {
        RedrawObject(object);
        selection_.erase(it);
        ClearInspector();
    } else if (inspector_.Component() == &object) {
        ClearInspector();  // never left showing an object on its way out
    }
}

void KWview::ClearSelection() {
    for (NObject* o : selection_) RedrawObject(*o);
    selection_.clear();
}

bool KWview::IsSelected(const NObject& object) const {
    return std::find(selection_.begin(), selection_.end(), &object) != selection_.end();
}

void KWview::RefreshInspector() {
    if (NObject* shown = inspector_.Component()) inspector_.RefreshIfShown(*shown);
}

void KWview::ShowInspector() {
    if (!inspector_.IsVisible()) inspector_.Show();
}

void KWview::ToggleInspector() {
    if (inspector_.IsVisible()) {
        inspector_.Clear();
        inspector_.Hide();
        return;
    }
    inspector_.Show();
    for (NObject* o : selection_) inspector_.Inspect(o, false);
}

// --------------------------------------------------------------- clipboard

std::vector<NObject*> KWview::TopmostSelected() const {
    NPaletteView& root = Root();
    std::vector<NObject*> out;
    for (NObject* o : selection_) {
        if (o == &root || !root.Contains(o)) continue;
        // What stands on another selected object is copied with it, once.
        const bool inside = std::any_of(selection_.begin(), selection_.end(),
                                        [o](NObject* s) { return s != o && s->Contains(o); });
        if (!inside && std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
    }
    return out;
}

bool KWview::CopyObjects(const std::vector<NObject*>& objects) {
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
    clipboard_ = std::move(copies);
    copiedFrom_ = objects;
    pasteHome_ = objects.empty() ? nullptr : objects.front()->Parent();
    copyFlag_ = true;
    return true;
}

bool KWview::Copy() {
    const std::vector<NObject*> objects = TopmostSelected();
    if (objects.empty() || !CopyObjects(objects)) return false;
    pasteSlide_ = {-kPasteSlide, -kPasteSlide};
    return true;
}

bool KWview::Cut() {
    if (!Copy()) return false;  // nothing is deleted that was not copied
    copyFlag_ = false;
    DeleteSelection();
    copiedFrom_.clear();
    return true;
}

bool KWview::Clear() {
    if (selection_.empty()) return false;
    DeleteSelection();
    return true;
}

void KWview::DeleteSelection() {
    for (NObject* o : selection_) RedrawObject(*o);
    while (!selection_.empty()) {
        NObject* o = selection_.back();
        selection_.pop_back();
        // What stands on it goes with it.
        std::erase_if(selection_, [o](NObject* s) { return o->Contains(s); });
        o->Destroy();
        delete o;
    }
}

// Where a paste goes: where the copied objects stood while nothing else is
// selected, else onto the one selected component.
NObject* KWview::PasteTarget() const {
    NPaletteView& root = Root();
    const bool homeHere = pasteHome_ && (pasteHome_ == &root || root.Contains(pasteHome_));
    NObject* home = homeHere ? pasteHome_ : &root;
    if (selection_.empty() || SameObjects(TopmostSelected(), copiedFrom_)) return home;
    if (selection_.size() == 1) return selection_.front();
    return nullptr;
}

bool KWview::CanPaste() const {
    NObject* target = PasteTarget();
    return target && !clipboard_.empty() && CanDrop(*clipboard_.front(), *target);
}

bool KWview::Paste() {
    if (!CanPaste()) return false;
    NObject* target = PasteTarget();
    NPaletteView& root = Root();
    ClearSelection();

    std::vector<NObject*> read;
    read.reserve(clipboard_.size());
    for (auto& c : clipboard_) read.push_back(c.release());
    clipboard_.clear();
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
        Select(c, true);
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

    if (target == &root && copyFlag_) SlidePasted(selection_);
    // The next paste copies what landed here, so that it lands one slide further.
    if (!CopyObjects(TopmostSelected())) clipboard_.clear();
    RedrawAll();
    return !placed.empty();
}

void KWview::SlidePasted(const std::vector<NObject*>& pasted) {
    std::vector<NObject*> moving;
    Rect bounds;
    for (NObject* o : pasted)
        if (const auto* v = DynamicCast<NView>(o); v && o->Parent() == &Root()) {
            moving.push_back(o);
            bounds = bounds.United(Normalised(v->rect));
        }
    if (moving.empty()) return;
    // Never past the breadboard's top or left edge: there the slide turns, for good.
    const std::int64_t travel = std::int64_t{kPasteSteps - 1} * (kPasteSlide / kPasteSteps);
    if (pasteSlide_.x < 0 && bounds.left - travel < 0) pasteSlide_.x = kPasteSlide;
    if (pasteSlide_.y < 0 && bounds.top - travel < 0) pasteSlide_.y = kPasteSlide;
    AnimateListBy(moving, pasteSlide_.x, pasteSlide_.y, kPasteSteps);
}

// ------------------------------------------------------- alignment, layers

std::vector<NView*> KWview::AlignableSelection() const {
    std::vector<NView*> items;
    for (NObject* o : selection_)
        if (auto* v = DynamicCast<NView>(o); v && o->Parent() == &Root()) items.push_back(v);
    return items;
}

void KWview::Align(Edge edge) {
    const std::vector<NView*> items = AlignableSelection();
    if (items.size() < 2) return;
    auto edgeOf = [edge](const Rect& r) -> std::int64_t {
        switch (edge) {
            case Edge::Left:
                return r.left;
            case Edge::Right:
                return r.right;
            case Edge::Top:
                return r.top;
            case Edge::Bottom:
                return r.bottom;
        }
        return 0;
    };
    const bool horizontal = edge == Edge::Left || edge == Edge::Right;
    const std::int64_t reference = edgeOf(items.front()->rect);
    for (std::size_t i = 1; i < items.size(); ++i) {
        const std::int32_t d = ClampToInt32(reference - edgeOf(items[i]->rect));
        if (d == 0) continue;
        AnimateBy(*items[i], horizontal ? d : 0, horizontal ? 0 : d, kAlignSteps);
    }
}

void KWview::OneLayerBack() {
    if (selection_.empty()) return;
    NObject* o = selection_.front();
    NObject* parent = o->Parent();
    if (!parent) return;
    const std::ptrdiff_t index = parent->Children().IndexOf(o);
    if (index <= 0) return;
    parent->ReorderChild(*o, static_cast<std::size_t>(index - 1));
    RedrawObject(*o);
}

void KWview::OneLayerForward() {
    if (selection_.empty()) return;
    NObject* o = selection_.front();
    NObject* parent = o->Parent();
    if (!parent) return;
    const std::ptrdiff_t index = parent->Children().IndexOf(o);
    if (index < 0 || static_cast<std::size_t>(index) + 1 >= parent->Children().size()) return;
    parent->ReorderChild(*o, static_cast<std::size_t>(index + 1));
    RedrawObject(*o);
}

void KWview::ToBack() {
    for (NObject* o : selection_)
        if (NObject* parent = o->Parent()) {
            parent->ReorderChild(*o, 0);
            RedrawObject(*o);
        }
}

void KWview::ToFront() {
    constexpr std::size_t kTail = std::numeric_limits<std::size_t>::max();
    NPaletteView& root = Root();
    for (NObject* o : selection_) {
        NObject* parent = o->Parent();
        if (!parent) continue;
        parent->ReorderChild(*o, kTail);
        // A stacked object is only in front when its whole stack is.
        if (parent != &root) root.ReorderChild(*o->GetTopComponent(), kTail);
        RedrawObject(*o);
    }
}

// ---------------------------------------------------------------- commands

CommandState KWview::QueryCommand(ViewCommand command) const {
    const bool any = !selection_.empty();
    switch (command) {
        case ViewCommand::Copy:
        case ViewCommand::Cut:
        case ViewCommand::Clear:
        case ViewCommand::LayerBack:
        case ViewCommand::LayerForward:
        case ViewCommand::ToBack:
        case ViewCommand::ToFront:
            return {any, false};
        case ViewCommand::Paste:
            return {CanPaste(), false};
        case ViewCommand::SelectAll:
            return {!Root().Children().empty(), false};
        case ViewCommand::SelectionCursor:
            return {true, armedPaletteItem_ == nullptr};
        case ViewCommand::Inspector:
            return {true, inspector_.IsVisible()};
        case ViewCommand::AlignLeft:
        case ViewCommand::AlignRight:
        case ViewCommand::AlignTop:
        case ViewCommand::AlignBottom:
            return {AlignableSelection().size() >= 2, false};
        case ViewCommand::NeuralWizard:
        case ViewCommand::RunDemo:
            return {shell_ != nullptr, false};
    }
    return {};
}

bool KWview::Execute(ViewCommand command) {
    if (!QueryCommand(command).enabled) return false;
    switch (command) {
        case ViewCommand::Copy:
            return Copy();
        case ViewCommand::Cut:
            return Cut();
        case ViewCommand::Paste:
            return Paste();
        case ViewCommand::Clear:
            return Clear();
        case ViewCommand::SelectAll:
            SelectAll();
            return true;
        case ViewCommand::SelectionCursor:
            DisarmPalette();
            return true;
        case ViewCommand::Inspector:
            ToggleInspector();
            return true;
        case ViewCommand::AlignLeft:
            Align(Edge::Left);
            return true;
        case ViewCommand::AlignRight:
            Align(Edge::Right);
            return true;
        case ViewCommand::AlignTop:
            Align(Edge::Top);
            return true;
        case ViewCommand::AlignBottom:
            Align(Edge::Bottom);
            return true;
        case ViewCommand::LayerBack:
            OneLayerBack();
            return true;
        case ViewCommand::LayerForward:
            OneLayerForward();
            return true;
        case ViewCommand::ToBack:
            ToBack();
            return true;
        case ViewCommand::ToFront:
            ToFront();
            return true;
        // Both begin on an empty breadboard; the shell empties it, after
        // offering to save, or not at all.
        case ViewCommand::NeuralWizard:
            if (!shell_->NewDocument()) return false;
            shell_->ShowNeuralWizard();
            return true;
        case ViewCommand::RunDemo:
            if (!shell_->NewDocument()) return false;
            shell_->ShowDemoPanel();
            return true;
    }
    return false;
}

bool KWview::OnKeyDown(Key key, Modifiers keys) {
    const bool plain = !keys.ctrl && !keys.shift;
    const bool ctrl = keys.ctrl && !keys.shift;
    const bool shift = keys.shift && !keys.ctrl;
    ViewCommand command;
    if ((ctrl && key == Key::C) || (ctrl && key == Key::Insert))
        command = ViewCommand::Copy;
    else if ((ctrl && key == Key::X) || (shift && key == Key::Delete))
        command = ViewCommand::Cut;
    else if ((ctrl && key == Key::V) || (shift && key == Key::Insert))
        command = ViewCommand::Paste;
    else if (plain && key == Key::Delete)
        command = ViewCommand::Clear;
    else if (ctrl && key == Key::A)
        command = ViewCommand::SelectAll;
    else if (plain && key == Key::Escape)
        command = ViewCommand::SelectionCursor;
    else
        return false;
    Execute(command);
    return true;
}

// -------------------------------------------------------------- animations

bool KWview::CanAnimate() const {
    return !closing_ && doc_.readyToDraw && viewport_.IsVisible();
}

void KWview::Step(NView& object, std::int32_t dx, std::int32_t dy) {
    const Rect before = object.rect;
    if (dx || dy) object.MoveBy(dx, dy);
    InvalidateRect(before.United(object.rect));
    viewport_.PresentFrame();
}

void KWview::FinishAt(NView& object, std::int64_t left, std::int64_t top) {
    // Absolute whatever the parent: animated objects stand on the breadboard or nowhere.
    Step(object, ClampToInt32(left - object.rect.left), ClampToInt32(top - object.rect.top));
}

void KWview::AnimateBy(NView& object, std::int32_t dx, std::int32_t dy, int steps) {
    steps = std::max(steps, 1);
    const std::int64_t left = std::int64_t{object.rect.left} + dx;
    const std::int64_t top = std::int64_t{object.rect.top} + dy;
    for (int i = 1; i < steps; ++i) Step(object, dx / steps, dy / steps);
    FinishAt(object, left, top);
}

void KWview::AnimateTo(NView& object, std::int32_t x, std::int32_t y, int steps, bool grow) {
    steps = std::max(steps, 1);
    auto* image = DynamicCast<NImageView>(&object);
    const std::int32_t dx = ClampToInt32((std::int64_t{x} - object.rect.left) / steps);
    const std::int32_t dy = ClampToInt32((std::int64_t{y} - object.rect.top) / steps);
    for (int i = 1; i < steps; ++i) {
        if (grow && image) image->scale = static_cast<float>(i) / static_cast<float>(steps);
        Step(object, dx, dy);
    }
    if (image) image->scale = -1.0f;
    FinishAt(object, x, y);
}

void KWview::AnimateListBy(const std::vector<NObject*>& list, std::int32_t dx, std::int32_t dy,
                           int steps) {
    if (steps < 2) return;
    for (int i = 1; i < steps; ++i) {
        for (NObject* o : list)
            if (auto* v = DynamicCast<NView>(o)) {
                const Rect before = v->rect;
                v->MoveBy(dx / steps, dy / steps);
                InvalidateRect(before.United(v->rect));
            }
        viewport_.PresentFrame();
    }
}

void KWview::AnimateRemoval(NObject& object) {
    // Only a component leaving a breadboard that is being shown slides away;
    // an emptied or loading breadboard and a hidden window go without frames.
    auto* view = DynamicCast<NView>(&object);
    if (!view || object.Parent() || !CanAnimate()) return;
    const Rect before = view->rect;
    const std::int64_t bottom =
        std::int64_t{viewport_.ScrollPosition().y} + viewport_.ClientSize().height;
    floating_.insert(floating_.begin(), view);
    AnimateTo(*view, view->rect.left, ClampToInt32(bottom - view->rect.Height() / 2), kRemovalSteps,
              false);
    std::erase(floating_, view);
    InvalidateRect(before);
    InvalidateRect(view->rect);
}

void KWview::AnimatedPlace(NImageView* object, std::int32_t x, std::int32_t y, std::int32_t targetX,
                           std::int32_t targetY, int steps, bool grow) {
    if (!object) return;
    std::int64_t startX = x;
    if (grow) {
        object->scale = 0.01f;
        startX += object->GetSize().width;
    }
    Root().AddChild(object);
    object->PlaceAt(ClampToInt32(startX), y, -0.5f, -0.5f);
    AnimateTo(*object, targetX, targetY, steps, grow);
    ConnectSelectionTo(object);
}

bool KWview::AnimatedStack(NObject& target, NImageView& object, std::int32_t x, std::int32_t y,
                           int steps) {
    const auto* under = DynamicCast<NView>(&target);
    if (object.Parent() || !under) return false;
    object.scale = 0.01f;
    object.MoveTo({ClampToInt32(std::int64_t{x} + object.GetSize().width), y});
    floating_.insert(floating_.begin(), &object);
    AnimateTo(object, under->rect.left, under->rect.top, steps, true);
    std::erase(floating_, &object);
    target.AddChild(&object);
    return true;
}

}  // namespace velmora
