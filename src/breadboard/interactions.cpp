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
    const Verdict verdict = component ? component->CanDropOn(&on_) : Verdict::Refuse(RefusalReason::NoTarget, nullptr);
    if (!verdict) {
        if (component) view.Prompt(RefusalPrompt(verdict, *component));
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
        // Centred near an edge it would stick out where no scrolling reaches.
        const Point in = view.KeepOnBoard(component->rect, 0, 0);
        if (in.x || in.y) component->MoveBy(in.x, in.y);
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
    moved_ = {};
    return true;
}

void MoveOne::Move(Point p) {
    const std::vector<NObject*>& selection = target_.view.Selection();
    if (!selection.empty()) {
        if (auto* v = DynamicCast<NView>(selection.front())) {
            // Measured from the press, so that the object meets the pointer
            // again when it comes back from beyond the edge.
            const Rect before = v->rect.Offset(-std::int64_t{moved_.x}, -std::int64_t{moved_.y});
            const Point to = target_.view.KeepOnBoard(before, std::int64_t{p.x} - start_.x,
                                                      std::int64_t{p.y} - start_.y);
            const std::int32_t dx = Delta(to.x, moved_.x);
            const std::int32_t dy = Delta(to.y, moved_.y);
            if (dx || dy) v->MoveBy(dx, dy);
            moved_ = to;
        }
        target_.viewport.SetCursor(Decide(*selection.front(), p, nullptr, nullptr) ==
                                           Drop::Refused
                                       ? CursorShape::Refuse
                                       : CursorShape::Drag);
    }
    previous_ = p;
}

// Puts the first selected object back where the drag began.
void MoveOne::MoveBack() {
    const std::vector<NObject*>& selection = target_.view.Selection();
    if (!selection.empty() && (moved_.x || moved_.y))
        if (auto* v = DynamicCast<NView>(selection.front())) v->MoveBy(-moved_.x, -moved_.y);
    moved_ = {};
}

MoveOne::Drop MoveOne::Decide(NObject& dragged, Point p, NObject** on, Verdict* why) const {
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
    const Verdict verdict = DropVerdict(dragged, *under);
    if (verdict) {
        if (on) *on = under;
        return Drop::Stack;
    }
    if (why) *why = verdict;
    // A refused drop goes back; a mere click says nothing about it.
    return click ? Drop::Return : Drop::Refused;
}

void MoveOne::End(Point p) {
    if (p != previous_) Move(p);
    KWview& view = target_.view;
    NObject* dragged = view.Selection().empty() ? nullptr : view.Selection().front();
    if (!dragged) return;
    NObject* on = nullptr;
    Verdict why;
    switch (Decide(*dragged, p, &on, &why)) {
        case Drop::Stay:
            break;
        case Drop::Return:
            MoveBack();
            break;
        case Drop::Stack:
            dragged->Detach();
            on->AddChild(dragged);
            break;
        case Drop::Refused:
            // Deleting is Delete's and Cut's: a slip of the mouse loses nothing.
            MoveBack();
            view.Prompt(RefusalPrompt(why, *dragged));
            break;
    }
    view.RedrawAll();
    target_.viewport.SetCursor(CursorShape::Arrow);
    target_.inspector.Inspect(dragged, false);
}

// A lone dragged object goes back to where the drag began.
void MoveOne::Cancel() {
    MoveBack();
    previous_ = start_;
}

// -------------------------------------------------------------- move group

bool MoveGroup::Start(Point p, Modifiers) {
    start_ = previous_ = p;
    moved_ = {};
    return true;
}

// Stacked objects move only with their stack.
Rect MoveGroup::Extent() const {
    NPaletteView& root = target_.view.Root();
    Rect extent;
    bool any = false;
    for (NObject* o : target_.view.Selection())
        if (auto* v = DynamicCast<NView>(o); v && o->Parent() == &root) {
            extent = any ? extent.United(v->rect) : v->rect;
            any = true;
        }
    return extent;
}

void MoveGroup::MoveAll(std::int64_t dx, std::int64_t dy) {
    if (!dx && !dy) return;
    NPaletteView& root = target_.view.Root();
    for (NObject* o : target_.view.Selection())
        if (auto* v = DynamicCast<NView>(o); v && o->Parent() == &root)
            v->MoveBy(ClampToInt32(dx), ClampToInt32(dy));
}

void MoveGroup::Move(Point p) {
    const Rect before = Extent().Offset(-std::int64_t{moved_.x}, -std::int64_t{moved_.y});
    const Point to = target_.view.KeepOnBoard(before, std::int64_t{p.x} - start_.x,
                                              std::int64_t{p.y} - start_.y);
    MoveAll(std::int64_t{to.x} - moved_.x, std::int64_t{to.y} - moved_.y);
    moved_ = to;
    target_.viewport.SetCursor(CursorShape::Drag);
    previous_ = p;
}

void MoveGroup::End(Point p) {
    if (p != previous_) Move(p);
    target_.viewport.SetCursor(CursorShape::Arrow);
}

// The group goes back to where the drag began.
void MoveGroup::Cancel() {
    MoveAll(-std::int64_t{moved_.x}, -std::int64_t{moved_.y});
    moved_ = {};
    previous_ = start_;
}

// ------------------------------------------------------- taking a connector

TakeConnector::TakeConnector(const EditTarget& target, NMaleConnector& male)
    : Interaction(target),
      male_(male),
      owner_(male.owner),
      receiver_(nullptr) {
    if (auto* female = DynamicCast<NFemaleConnector>(male.Parent())) receiver_ = female->owner;
}

TakeConnector::~TakeConnector() = default;

bool TakeConnector::Start(Point p, Modifiers) {
    start_ = p;
    outputs_ = owner_ ? owner_->outputConnectors.size() : 0;
    // A parked output is its component's: pressing it selects the component,
    // which the right button then cables from.
    if (receiver_ || !owner_)
        target_.view.Select(&male_, false);
    else
        target_.view.Select(owner_, false);
    selection_ = target_.view.Selection();  // what a cancel leaves selected, as after any press
    return true;
}

void TakeConnector::Move(Point p) {
    if (!move_) {
        const std::int64_t d = std::llabs(std::int64_t{p.x} - start_.x) +
                               std::llabs(std::int64_t{p.y} - start_.y);
        if (d <= KWview::kClickDistance) return;
        male_.GetDraggable(false);  // unplugs, or lets the owner make a new free output
        target_.view.Select(&male_, false);
        target_.viewport.SetCursor(CursorShape::Drag);
        move_ = std::make_unique<MoveOne>(target_);
        move_->Start(start_, {});
    }
    move_->Move(p);
}

// The outputs the owner made when this one came off, now that it is back.
void TakeConnector::DropSpareOutputs() {
    if (!owner_ || male_.Parent() != owner_) return;
    while (owner_->outputConnectors.size() > outputs_) {
        NConnector* spare = owner_->outputConnectors.back();
        if (spare == &male_ || spare->Parent() != owner_ || spare->mate) break;
        spare->Destroy();  // leaves the owner's list
        delete spare;
    }
    target_.view.RedrawAll();
}

void TakeConnector::End(Point p) {
    if (!move_) Move(p);
    if (!move_) {
        target_.viewport.SetCursor(CursorShape::Arrow);  // a click: nothing came off
        return;
    }
    move_->End(p);
    DropSpareOutputs();
}

void TakeConnector::Cancel() {
    if (move_) {
        move_->Cancel();
        DropSpareOutputs();
        // An unplugged one goes back into its component's free socket.
        if (receiver_ && male_.Parent() == &target_.view.Root())
            if (auto* female = DynamicCast<NFemaleConnector>(receiver_->FreeInput())) {
                male_.Detach();
                female->AddChild(&male_);
            }
    }
    target_.view.ClearSelection();
    for (NObject* o : selection_) target_.view.Select(o, true);
    target_.view.RedrawAll();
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
