#include "breadboard/kwview.h"

#include <algorithm>

#include "breadboard/draw_breadboard.h"
#include "breadboard/edit_rules.h"
#include "breadboard/interactions.h"
#include "breadboard/kwdoc.h"
#include "framework/connector.h"
#include "framework/nengine.h"
#include "framework/npalette_view.h"
#include "framework/nview.h"
#include "platform/device_context.h"

namespace velmora {

namespace {

constexpr Colour kSelectionColour{128, 0, 0};

// The component a press on a connector sitting on it means.
NObject* BodyUnder(NObject& hit) {
    NObject* o = &hit;
    while (DynamicCast<NConnector>(o) && o->Parent() && !DynamicCast<NPaletteView>(o->Parent()))
        o = o->Parent();
    return o;
}

bool Intersects(const Rect& a, const Rect& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

Rect Grown(const Rect& r, std::int32_t by) {
    return {ClampToInt32(std::int64_t{r.left} - by), ClampToInt32(std::int64_t{r.top} - by),
            ClampToInt32(std::int64_t{r.right} + by), ClampToInt32(std::int64_t{r.bottom} + by)};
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
    EndGestureEdit();  // the document lives on: its edits must not stay open
    // The document and its components outlive the view: none may reach it any more.
    if (doc_.View() == this) doc_.SetView(nullptr);
}

bool KWview::Editable() const {
    return !doc_.RunInProgress();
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

namespace {

// Sizes come from files: a negative one scrolls nothing, a huge one saturates.
std::int32_t Pixels(std::int32_t hundredths, std::int32_t perInch) {
    return ClampToInt32(std::max<std::int64_t>(
        0, std::int64_t{hundredths} * std::max<std::int32_t>(perInch, 0) / 100));
}

}  // namespace

void KWview::SetScrollExtent(Size size) {
    const Size ppi = viewport_.PixelsPerInch();
    viewport_.SetScrollExtent({Pixels(size.width, ppi.width), Pixels(size.height, ppi.height)});
}

Rect KWview::Board() const {
    const Size ppi = viewport_.PixelsPerInch();
    return {0, 0, Pixels(doc_.width, ppi.width), Pixels(doc_.height, ppi.height)};
}

Point KWview::KeepOnBoard(const Rect& r, std::int64_t dx, std::int64_t dy) const {
    const Rect board = Board();
    const Rect n = Normalised(r);
    const auto within = [](std::int64_t d, std::int64_t low, std::int64_t high,
                           std::int64_t begin, std::int64_t end) {
        // From low, the near edge reaches the board's start; from high, the far edge its end.
        return std::max(begin - low, std::min(d, end - high));
    };
    return {ClampToInt32(within(dx, n.left, n.right, board.left, board.right)),
            ClampToInt32(within(dy, n.top, n.bottom, board.top, board.bottom))};
}

void KWview::Prompt(std::string_view text) {
    if (text.empty() && !prompting_) return;  // the bar is someone else's
    viewport_.ShowPrompt(text);
    prompting_ = !text.empty();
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
    if (interaction_) interaction_->Draw(dc);
}

// ------------------------------------------------------------------- mouse

void KWview::Begin(std::unique_ptr<Interaction> gesture, Point p, Modifiers keys) {
    if (!gesture->Start(p, keys)) return;
    interaction_ = std::move(gesture);
    viewport_.CaptureMouse();
}

void KWview::OnLeftButtonDown(Point client, Modifiers keys) {
    if (!active_) return;
    if (interaction_) OnCaptureLost();  // a release we never saw
    Prompt({});
    hovering_ = false;
    const Point p = ClientToLogical(client);
    NObject* hit = Root().HitTest(p, nullptr);
    if (!Editable()) {
        // The network runs: a press selects and inspects, nothing moves or is placed.
        DisarmPalette();
        if (hit)
            Select(BodyUnder(*hit), keys.shift);
        else
            Begin(std::make_unique<RubberBand>(Target()), p, keys);
        return;
    }
    if (armedPaletteItem_) {
        PlaceFromPalette(hit ? *BodyUnder(*hit) : Root(), p);
        return;
    }
    // The press itself may change the breadboard (a connector pulled off its socket).
    BeginGestureEdit();
    std::unique_ptr<Interaction> gesture =
        hit ? PressOnObject(*hit, p, keys) : std::make_unique<RubberBand>(Target());
    if (gesture) Begin(std::move(gesture), p, keys);
    if (!interaction_) {
        EndGestureEdit();
    } else if (const auto* take = dynamic_cast<const TakeConnector*>(interaction_.get())) {
        // Whether it comes off is known only once it moves: the connector names the edit.
        dragged_ = &take->Connector();
        draggedFrom_ = dragged_->Parent();
    } else if (Mode() == DragMode::SingleMove && !selection_.empty()) {
        dragged_ = selection_.front();
        draggedFrom_ = dragged_->Parent();
    }
}

void KWview::BeginGestureEdit() {
    if (gestureEdit_) return;
    gestureEdit_ = true;
    doc_.BeginEdit();
}

void KWview::EndGestureEdit() {
    if (!gestureEdit_) return;
    gestureEdit_ = false;
    std::string_view name = "Move";
    // Only a dragged object still on the breadboard is looked at: a refused drop may have deleted it.
    if (dragged_ && Root().Contains(dragged_)) {
        if (dragged_->IsKindOf(NConnector::classRecord))
            name = "Cable";
        else if (dragged_->Parent() != draggedFrom_)
            name = dragged_->Parent() == &Root() ? "Unstack" : "Stack";
    }
    dragged_ = nullptr;
    draggedFrom_ = nullptr;
    doc_.EndEdit(name);
}

// Decides what is dragged (a connector may come off its socket or leave a
// bend point behind here) and how: alone or with the rest of the selection.
std::unique_ptr<Interaction> KWview::PressOnObject(NObject& pressed, Point p, Modifiers keys) {
    DisarmPalette();
    NObject* object = &pressed;
    // Connectors sit on their component's icon: the component is what a press
    // there means, unless it is plainly on the connector.
    if (auto* male = DynamicCast<NMaleConnector>(object)) {
        const bool parked = male->owner && male->Parent() == male->owner;
        const bool plugged = DynamicCast<NFemaleConnector>(male->Parent()) != nullptr;
        if (parked || (plugged && (keys.ctrl || OnGrip(*male, p)))) {
            viewport_.SetCursor(CursorShape::Drag);
            return std::make_unique<TakeConnector>(Target(), *male);
        }
        if (plugged) object = BodyUnder(*object);
    } else if (DynamicCast<NFemaleConnector>(object) && !keys.ctrl) {
        object = BodyUnder(*object);  // a socket is never dragged; Ctrl selects it
    }
    NObject* dragged = object->GetDraggable(keys.shift);
    if (!dragged) {
        // Fixed to what it stands on: it does not move, but it is selected and
        // inspected like any other, so that the flag can be cleared again.
        if (!keys.shift || !IsSelected(*object)) Select(object, keys.shift);
        return nullptr;
    }
    if (dragged != object) Select(dragged, false);
    if (!IsSelected(*dragged)) Select(dragged, keys.shift);
    viewport_.SetCursor(CursorShape::Drag);
    if (selection_.size() > 1) return std::make_unique<MoveGroup>(Target());
    return std::make_unique<MoveOne>(Target());
}

void KWview::OnMouseMove(Point client, Modifiers) {
    if (!interaction_) {
        if (active_) ShowWhyUnplugged(ClientToLogical(client));
        return;
    }
    if (interaction_->Mode() != DragMode::None) AutoScroll(client);
    interaction_->Move(ClientToLogical(client));
}

// The pointer left the client area in a drag: the view follows it, by how far
// it is out, up to a step per event.
void KWview::AutoScroll(Point client) {
    const Size size = viewport_.ClientSize();
    const auto overshoot = [](std::int32_t v, std::int32_t length) -> std::int32_t {
        if (v < 0) return std::max(v, -kAutoScrollStep);
        if (v >= length) return std::min<std::int64_t>(std::int64_t{v} - length + 1, kAutoScrollStep);
        return 0;
    };
    const std::int32_t dx = overshoot(client.x, size.width);
    const std::int32_t dy = overshoot(client.y, size.height);
    if (!dx && !dy) return;
    const Point before = viewport_.ScrollPosition();
    viewport_.ScrollTo(Moved(before, dx, dy));
    if (viewport_.ScrollPosition() != before) RedrawAll();
}

// A plug its socket refused is told about when the pointer rests on it.
void KWview::ShowWhyUnplugged(Point p) {
    NObject* hit = Root().HitTest(p, nullptr);
    if (auto* female = DynamicCast<NFemaleConnector>(hit))
        hit = female->Children().Back();  // the plug it holds
    auto* male = DynamicCast<NMaleConnector>(hit);
    const Verdict why = male ? male->Refusal() : Verdict::Allow();
    if (!why) {
        Prompt("Not connected: " + RefusalPrompt(why, *male));
        viewport_.SetCursor(CursorShape::Refuse);
        hovering_ = true;
    } else if (hovering_) {
        Prompt({});
        viewport_.SetCursor(CursorShape::Arrow);
        hovering_ = false;
    }
}

void KWview::OnLeftButtonUp(Point client, Modifiers) {
    if (!interaction_) return;
    const std::unique_ptr<Interaction> ending = std::move(interaction_);
    viewport_.ReleaseMouse();
    ending->End(ClientToLogical(client));
    EndGestureEdit();
}

void KWview::OnLeftDoubleClick(Point, Modifiers) {}

void KWview::OnCaptureLost() {
    const std::unique_ptr<Interaction> cancelled = std::move(interaction_);
    viewport_.ReleaseMouse();
    viewport_.SetCursor(CursorShape::Arrow);
    if (cancelled) cancelled->Cancel();
    EndGestureEdit();
}

void KWview::OnRightButtonDown(Point client, Modifiers) {
    if (!active_) return;
    ConnectSelectionTo(Root().HitTest(ClientToLogical(client), nullptr));
}

void KWview::OnRightButtonUp(Point, Modifiers) {}

// ---------------------------------------------------------------- palettes

void KWview::SetArmedPaletteItem(PaletteItem* item) {
    if (item && !Editable()) {
        item->ReleaseButtons();  // nothing is placed while the network runs
        DisarmPalette();
        return;
    }
    if (armedPaletteItem_ && armedPaletteItem_ != item) armedPaletteItem_->ReleaseButtons();
    armedPaletteItem_ = item;
}

void KWview::DisarmPalette() {
    if (!armedPaletteItem_) return;
    armedPaletteItem_->ReleaseButtons();
    armedPaletteItem_ = nullptr;
}

bool KWview::PlaceFromPalette(NObject& target, Point p) {
    if (!armedPaletteItem_ || !Editable()) return false;
    DocumentEdit edit(doc_, "Place");
    PlaceComponent place(Target(), *armedPaletteItem_, target);
    place.Start(p, {});
    return place.Placed();
}

// ----------------------------------------------------------------- cabling

bool KWview::ConnectSelectionTo(NObject* target) {
    if (!Editable()) return false;
    DocumentEdit edit(doc_, "Connect");
    PullCable pull(Target(), target);
    pull.Start({}, {});
    return pull.Connected();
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
    clipboard_.Forget(object);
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

}  // namespace velmora
