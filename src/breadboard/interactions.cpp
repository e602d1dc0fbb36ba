#include "breadboard/interactions.h"

#include <cstdlib>
#include <memory>

#include "breadboard/edit_rules.h"
#include "breadboard/kwview.h"
#include "framework/connector.h"
#include "framework/nengine.h"
#include "framework/npalette_view.h"
#include "platform/device_context.h"

namespace velmora {

namespace {

constexpr Colour kBlack{0, 0, 0};

std::int32_t Delta(std::int32_t to, std::int32_t from) {
    return ClampToInt32(std::int64_t{to} - from);
}

}  // namespace

// ------------------------------------------------------------------ placing

bool PlaceComponent::Start(Point p, Modifiers) {
    KWview& view = target_.view;
    view.ClearSelection();
    std::unique_ptr<NObject> made = palette_.CreateComponent();
    auto* component = DynamicCast<NImageView>(made.get());
    if (!component || !component->CanDropOn(&on_)) {
        if (made) made->Destroy();  // never shown: it has no breadboard to leave
        return false;
    }
    made.release();
    NPaletteView& root = view.Root();
    if (&on_ != &root) {
        component->MoveTo(p);  // no parent yet: its top-left corner goes to the point
        on_.AddChild(component);
    } else {
        root.AddChild(component);
        component->PlaceAt(p.x, p.y, -0.5f, -0.5f);
    }
    placed_ = true;
    return false;
}

// ------------------------------------------------------------- rubber band

bool RubberBand::Start(Point p, Modifiers keys) {
    if (!keys.shift) target_.view.ClearSelection();
    anchor_ = corner_ = p;
    InvalidateBand();
    return true;
}

Rect RubberBand::Band() const {
    return Normalised({anchor_.x, anchor_.y, corner_.x, corner_.y});
}

void RubberBand::InvalidateBand() {
    target_.view.InvalidateRect(Band());
}

void RubberBand::Move(Point p) {
    InvalidateBand();
    corner_ = p;
    InvalidateBand();
}

void RubberBand::End(Point p) {
    if (p != corner_) Move(p);
    InvalidateBand();
    target_.view.ClearInspector();
    target_.view.SelectInRect(Band(), true);
}

void RubberBand::Cancel() {
    InvalidateBand();
}

void RubberBand::Draw(DeviceContext& dc) const {
    dc.SetPen(kBlack, 1, PenStyle::Dot);
    dc.SetNoBrush();
    dc.Rectangle(Band());
}

// ---------------------------------------------------------------- move one

bool MoveOne::Start(Point p, Modifiers) {
    start_ = previous_ = p;
    return true;
}

void MoveOne::Move(Point p) {
    const std::vector<NObject*>& selection = target_.view.Selection();
    if (!selection.empty()) {
        const std::int32_t dx = Delta(p.x, previous_.x);
        const std::int32_t dy = Delta(p.y, previous_.y);
        if (auto* v = DynamicCast<NView>(selection.front()); v && (dx || dy)) v->MoveBy(dx, dy);
        target_.viewport.SetCursor(Decide(*selection.front(), p, nullptr) == Drop::Delete
                                       ? CursorShape::Refuse
                                       : CursorShape::Drag);
    }
    previous_ = p;
}

// Moves the first selected object by what the pointer travelled since from.
void MoveOne::MoveBack(Point from) {
    const std::vector<NObject*>& selection = target_.view.Selection();
    if (selection.empty() || from == start_) return;
    if (auto* v = DynamicCast<NView>(selection.front()))
        v->MoveBy(Delta(start_.x, from.x), Delta(start_.y, from.y));
}

MoveOne::Drop MoveOne::Decide(NObject& dragged, Point p, NObject** on) const {
    NPaletteView& root = target_.view.Root();
    NObject* parent = dragged.Parent();
    if (!parent) return Drop::Stay;
    const std::int64_t mx = std::int64_t{start_.x} - p.x;
    const std::int64_t my = std::int64_t{start_.y} - p.y;
    const bool click = std::llabs(mx) + std::llabs(my) <= KWview::kClickDistance;
    // A click on a stacked component leaves it in place.
    if (parent != &root && click) return Drop::Return;
    NObject* under = root.HitTest(p, &dragged);
    if (!under) under = &root;
    if (under == &dragged || under == parent) return parent == &root ? Drop::Stay : Drop::Return;
    if (CanDrop(dragged, *under)) {
        if (on) *on = under;
        return Drop::Stack;
    }
    // Refused: a real drag deletes it, a mere click never does.
    return click ? Drop::Return : Drop::Delete;
}

void MoveOne::End(Point p) {
    if (p != previous_) Move(p);
    KWview& view = target_.view;
    NObject* dragged = view.Selection().empty() ? nullptr : view.Selection().front();
    if (!dragged) return;
    NObject* on = nullptr;
    switch (Decide(*dragged, p, &on)) {
        case Drop::Stay:
            break;
        case Drop::Return:
            MoveBack(p);
            break;
        case Drop::Stack:
            dragged->Detach();
            on->AddChild(dragged);
            break;
        case Drop::Delete:
            view.Deselect(*dragged);
            dragged->Destroy();
            delete dragged;
            dragged = nullptr;
            break;
    }
    view.RedrawAll();
    target_.viewport.SetCursor(CursorShape::Arrow);
    if (dragged) target_.inspector.Inspect(dragged, false);
}

// A lone dragged object goes back to where the drag began.
void MoveOne::Cancel() {
    MoveBack(previous_);
    previous_ = start_;
}

// -------------------------------------------------------------- move group

bool MoveGroup::Start(Point p, Modifiers) {
    start_ = previous_ = p;
    return true;
}

void MoveGroup::MoveAll(std::int32_t dx, std::int32_t dy) {
    if (!dx && !dy) return;
    NPaletteView& root = target_.view.Root();
    // Stacked objects move only with their stack.
    for (NObject* o : target_.view.Selection())
        if (auto* v = DynamicCast<NView>(o); v && o->Parent() == &root) v->MoveBy(dx, dy);
}

void MoveGroup::Move(Point p) {
    MoveAll(Delta(p.x, previous_.x), Delta(p.y, previous_.y));
    target_.viewport.SetCursor(CursorShape::Drag);
    previous_ = p;
}

void MoveGroup::End(Point p) {
    if (p != previous_) Move(p);
    target_.viewport.SetCursor(CursorShape::Arrow);
}

// The group goes back to where the drag began.
void MoveGroup::Cancel() {
    MoveAll(Delta(start_.x, previous_.x), Delta(start_.y, previous_.y));
    previous_ = start_;
}

// ----------------------------------------------------------------- cabling

bool PullCable::Start(Point, Modifiers) {
    KWview& view = target_.view;
    const std::vector<NObject*>& selection = view.Selection();
    if (selection.empty()) return false;
    auto* sender = DynamicCast<NLatticeEngine>(selection.front());
    auto* receiver = DynamicCast<NLatticeEngine>(receiver_);
    // Both ends are checked before anything moves: two different activity
    // components on this breadboard, a free output and a free input.
    NPaletteView& root = view.Root();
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
    view.AnimateTo(*male, female->rect.left, female->rect.top, KWview::kCableSteps, false);
    male->Detach();
    female->AddChild(male);  // mates them, with the loop check
    view.RedrawAll();
    view.Select(receiver, false);
    view.ClearInspector();
    connected_ = true;
    return false;
}

}  // namespace velmora
