/*
 * Links the variables an engine publishes to the components standing on it. A point holds at most
 * one component and passes it the block's size, name, place and data pointer; the component passes
 * size, name and data on to the one stacked on it. Selecting a name releases the old point,
 * strikes the name from the siblings' lists and attaches through the parent engine. Frames enter
 * through HandFrame and climb the stack in SetData, where the phase gate decides who is told.
 * Sizes must be set before data, because SetCols drops the pointer of an empty block.
 */
#include "framework/access.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NSpatialAccess, NObject, 0);
VELMORA_IMPLEMENT_CLASS(NAccess, NEngine, 0);

// ---------------------------------------------------------- NSpatialAccess

NSpatialAccess::NSpatialAccess(NEngine* engine, std::string_view name, std::int32_t code)
    : owner(engine), position(code) {
    SetName(name);
}

std::string NSpatialAccess::Name() const {
    return {name_.data(), strnlen(name_.data(), name_.size())};
}

void NSpatialAccess::SetName(std::string_view name) {
    name_.fill(0);
    // At most 127 bytes are copied into the zeroed buffer, so a longer name is cut and a
    // terminator always remains.
    std::memcpy(name_.data(), name.data(), std::min(name.size(), kNameBytes - 1));
}

// A reference read from a file is filled in here, past SetAttached.
void NSpatialAccess::ResolveReferences(const IdentityIndex& index) {
    NObject::ResolveReferences(index);
    // Assigning the pointer to itself looks idle, but it sets the frame wish that goes with it;
    // without this a loaded point would not ask for frames.
    SetAttached(attached);
}

void NSpatialAccess::Serialize(Archive& ar) {
    NObject::Serialize(ar);
    // Nothing stands on an access point; children read under one would never come to life.
    if (ar.IsLoading() && !Children().empty()) ar.Fail("an access point with children");
    // Reading and writing share this sequence, so the order of the calls is the file layout.
    SerializeReference(ar, owner);
    SerializeReference(ar, attached);
    ar.Transfer(rows);
    ar.Transfer(columns);
    ar.Transfer(position);
    ar.TransferFlag(needsInjector);
    ar.TransferFlag(needsReader);
    ar.TransferCoordinate(anchorX);
    ar.TransferCoordinate(anchorY);
    ar.Transfer(anchorFx);
    ar.Transfer(anchorFy);
    if (ar.IsLoading()) {
        // Fractions of an icon's size: anything else would throw the attached component far off.
        for (float* f : {&anchorFx, &anchorFy})
            *f = std::isfinite(*f) ? std::clamp(*f, -1.0f, 1.0f) : 0.0f;
    }
    // 128 WORDs: each byte of the name buffer, sign-extended.
    for (char& c : name_) {
        // Byte 0xE9 is stored as 0xFFE9, and reading keeps the low byte, 0xE9 again.
        if (ar.IsStoring())
            ar.WriteU16(
                static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(c))));
        else
            c = static_cast<char>(ar.ReadU16() & 0xFF);
    }
}

void NSpatialAccess::Describe(Description& out) const {
    NObject::Describe(out);
    out.emplace_back("name", Name());
}

void NSpatialAccess::AdoptOwner(NEngine& engine) {
    DropFixup(&owner);
    owner = &engine;
    ForgetParentReference();
}

std::int32_t NSpatialAccess::AnchorCode() const {
    return position >= 0 && position < 16 ? position : 0;
}

// With a null access this only asks whether the point is free and enabled; the injector and reader
// demands need a component to test.
bool NSpatialAccess::IsAvailableFor(const NAccess* access) const {
    if (attached || !enabled) return false;
    if (!access) return true;
    return (!needsInjector || access->IsInjector()) && (!needsReader || access->WantsData());
}

void NSpatialAccess::ComputeAnchor() {
    // An anchorX of -1 means not computed yet. Any other value, including one read from a file, is
    // kept until SetPosition resets it.
    if (anchorX != -1 || !owner) return;
    const Size size = owner->GetSize();
    struct Anchor {
        std::int32_t offset;
        float fraction;
    };
    // Turns one axis of the code into an offset on the owner plus a fraction. Code 6 is column 2,
    // row 1: on a 48 by 40 owner that gives x 48 with -0.5 and y 20 with -0.25.
    auto anchor = [](std::int32_t extent, std::int32_t cell) -> Anchor {
        switch (cell) {
            case 0:
                return {0, 0.0f};
            case 1:
                return {extent / 2, -0.25f};
            case 2:
                return {extent, -0.5f};
            default:
                return {extent, 0.0f};
        }
    };
    const Anchor x = anchor(size.width, AnchorCode() % 4);
    const Anchor y = anchor(size.height, AnchorCode() / 4);
    anchorX = x.offset;
    anchorFx = x.fraction;
    anchorY = y.offset;
    anchorFy = y.fraction;
}

// A null access with the right name detaches whichever component is there, so callers must first
// make sure that the point is theirs. Attaching the present holder again is allowed and serves to
// refresh it.
bool NSpatialAccess::Attach(std::string_view name, NAccess* access) {
    ComputeAnchor();
    if (name != Name()) return false;
    // A point takes one component; a second one is refused, not swapped in.
    if (access && attached && attached != access) return false;
    SetAttached(access);
    if (access) {
        // Rows go before columns because SetCols multiplies the two to detect an empty block; the
        // data pointer comes last so that this check cannot clear it.
        access->SetRows(rows).SetCols(columns).SetAccessName(Name());
        access->PlaceAt(anchorX, anchorY, anchorFx, anchorFy);
        if (access->WantsData()) access->SetData(data);
    }
    return true;
}

void NSpatialAccess::DescribeData(const float* block, std::int32_t r, std::int32_t c) {
    data = block;
    rows = r;
    columns = c;
    // Attaching the same component again hands it the new size and block, and through it the whole
    // stack above.
    if (attached) Attach(Name(), attached);
}

void NSpatialAccess::HandFrame(const float* block) {
    data = block;
    // An injector is not handed the block on attaching, but it writes into every frame.
    if (attached && (attached->WantsData() || attached->IsInjector())) attached->SetData(block);
}

void NSpatialAccess::SetPosition(std::int32_t code) {
    position = code;
    // Forgets the computed anchor, so that the Attach below works out the new place and moves the
    // component there.
    anchorX = -1;
    if (attached) Attach(Name(), attached);
}

void NSpatialAccess::OfferTo(NAccess& access) {
    if (IsAvailableFor(&access)) access.AddName(Name());
}

// Each cell is a third of the owner's size: at width 48, column 1 covers x from 16 up to but not
// including 32. Column or row 3 lies just past the icon's edge. The products are 64-bit so that
// large sizes don't overflow.
bool NSpatialAccess::HitAnchorCell(std::int32_t x, std::int32_t y, const NAccess& access) const {
    if (!owner || !IsAvailableFor(&access)) return false;
    const Size size = owner->GetSize();
    const std::int64_t column = AnchorCode() % 4;
    const std::int64_t row = AnchorCode() / 4;
    const std::int64_t w = size.width;
    const std::int64_t h = size.height;
    return x >= w * column / 3 && x < w * (column + 1) / 3 && y >= h * row / 3 &&
           y < h * (row + 1) / 3;
}

// ------------------------------------------------------------------ NAccess

void NAccess::Serialize(Archive& ar) {
    NEngine::Serialize(ar);
    ar.Transfer(accessName);
    ar.TransferFlag(accessDuringTesting);
    ar.Transfer(rows);
    ar.Transfer(columns);
    SerializeReference(ar, stackedAccess);
}

NEngine* NAccess::ParentEngine() const {
    return DynamicCast<NEngine>(Parent());
}

std::vector<NAccess*> NAccess::Siblings() const {
    std::vector<NAccess*> others;
    if (const NObject* parent = Parent())
        for (NObject* o : parent->Children())
            if (auto* a = DynamicCast<NAccess>(o); a && a != this) others.push_back(a);
    return others;
}

void NAccess::RefreshIfInspected() {
    if (ViewHost* view = View(); view && view->Inspected() == this) view->RefreshInspector();
}

// True only if the parent really points back at this component. A chosen name alone proves
// nothing, since the attach may have been refused. The stacked name is checked against the
// parent's own pointer, not its access points.
bool NAccess::HoldsItsPoint(NEngine& engine) const {
    if (accessName.empty()) return false;
    if (auto* below = DynamicCast<NAccess>(&engine); below && accessName == kStackedAccess)
        return below->stackedAccess == this;
    const NSpatialAccess* point = engine.FindAccessPoint(accessName);
    return point && point->attached == this;
}

NObject* NAccess::Destroy() {
    // Only the point this component holds is let go: a detach by name would
    // also free a point that another component holds under that name.
    if (NEngine* engine = ParentEngine(); engine && HoldsItsPoint(*engine))
        AttachTo(*engine, accessName, nullptr);
    accessNames.clear();
    return NEngine::Destroy();
}

void NAccess::OnObjectAdded(NObject& added) {
    if (&added == this) {
        if (NEngine* engine = ParentEngine()) {
            // Names are listed first because ChooseNameByPosition falls back on the first one
            // listed when the position yields none.
            ListNamesFrom(*engine);
            ChooseNameByPosition(*engine);
            SelectAccessName(accessName);
        }
        RefreshIfInspected();
    }
    NEngine::OnObjectAdded(added);
}

void NAccess::OnObjectRemoved(NObject& removed) {
    if (&removed == this && !accessName.empty()) {
        ReleaseName();
        accessNames.clear();
        RefreshIfInspected();
    }
    // Nothing below may keep pointing at a component that leaves.
    if (&removed == this)
        if (NEngine* engine = ParentEngine()) engine->ForgetAccess(*this);
    NEngine::OnObjectRemoved(removed);
}

// Gives the chosen name back to the others on the same engine and lets go of its point.
void NAccess::ReleaseName() {
    // The siblings get the name back in their lists, and the null block then clears the data
    // pointers up the whole stack. accessName itself stays set; the caller decides what becomes of
    // it.
    for (NAccess* other : Siblings()) other->AddName(accessName);
    if (NEngine* engine = ParentEngine(); engine && HoldsItsPoint(*engine))
        AttachTo(*engine, accessName, nullptr);
    SetData(nullptr);
}

void NAccess::RepairReferences() {
    NEngine::RepairReferences();
    // Only the component standing on this one, under "Stacked Access", is stacked on it.
    if (stackedAccess && (stackedAccess->Parent() != this || stackedAccess == this ||
                          stackedAccess->accessName != kStackedAccess))
        stackedAccess = nullptr;
}

void NAccess::OnLoaded() {
    NEngine::OnLoaded();
    if (NEngine* engine = ParentEngine()) {
        ListNamesFrom(*engine);
        // The point this component holds counts as taken and is not offered, so its own name has
        // to be added back to the list.
        if (!accessName.empty()) AddName(accessName);
    }
}

Verdict NAccess::CanDropOn(const NObject* target) const {
    if (Verdict v = NEngine::CanDropOn(target); !v) return v;
    auto* engine = DynamicCast<NEngine>(const_cast<NObject*>(target));
    if (!engine || !const_cast<NAccess*>(this)->CanAttachTo(*engine))
        return Verdict::Refuse(RefusalReason::NoAccessPoint, this);
    return Verdict::Allow();
}

void NAccess::Describe(Description& out) const {
    NEngine::Describe(out);
    out.emplace_back("attached", accessName.empty() ? "-" : "\"" + accessName + "\"");
    if (accessDuringTesting) out.emplace_back("during", "Testing");
    if (stackedAccess)
        out.emplace_back("stacked", "#" + std::to_string(stackedAccess->magicNumber));
}

bool NAccess::CanAcceptAccess(NAccess& access) {
    return NEngine::CanAcceptAccess(access) || (!stackedAccess && &access != this);
}

// Handles the stacked place itself and leaves other names to the base class. Null frees the place;
// a second component is refused while one stands there, but the same one may connect again.
bool NAccess::ConnectAccess(std::string_view name, NAccess* access) {
    if (name != kStackedAccess) return NEngine::ConnectAccess(name, access);
    if (!access) {
        stackedAccess = nullptr;
        return true;
    }
    if (access == this || (stackedAccess && stackedAccess != access)) return false;
    stackedAccess = access;
    access->PlaceAt(0, GetSize().height, 0.0f, 0.0f);  // on top of this icon
    // The stacked component gets dataName, the name of the variable below, so it reports the same
    // source as this one.
    access->SetRows(rows).SetCols(columns).SetAccessName(dataName);
    access->SetData(data);
    return true;
}

void NAccess::ListAccessNames(NAccess& access) {
    if (!stackedAccess) access.AddName(kStackedAccess);
    NEngine::ListAccessNames(access);
}

std::string NAccess::AccessNameAt(std::int32_t x, std::int32_t y, NAccess& access) {
    if (!stackedAccess) return kStackedAccess;
    return NEngine::AccessNameAt(x, y, access);
}

void NAccess::ForgetAccess(NAccess& access) {
    if (stackedAccess == &access) stackedAccess = nullptr;
    NEngine::ForgetAccess(access);
}

std::string NAccess::StackedAccessName() const {
    return stackedAccess ? "" : kStackedAccess;
}

bool NAccess::CanAttachTo(NEngine& engine) {
    return engine.CanAcceptAccess(*this);
}

void NAccess::AttachTo(NEngine& engine, std::string_view name, NAccess* access) {
    engine.ConnectAccess(name, access);
}

void NAccess::ListNamesFrom(NEngine& engine) {
    engine.ListAccessNames(*this);
}

void NAccess::ChooseNameByPosition(NEngine& engine) {
    // Distances are taken in 64 bits and clamped afterwards, so extreme coordinates cannot
    // overflow. With left edges at 110 and 100, x is 10; with height 20 and bottoms at 150 and
    // 180, y is |10 - 150 + 180| = 40.
    const std::int64_t x = std::llabs(std::int64_t{rect.left} - engine.rect.left);
    const std::int64_t y =
        std::llabs(std::int64_t{GetSize().height} / 2 - rect.bottom + engine.rect.bottom);
    accessName = engine.AccessNameAt(ClampToInt32(x), ClampToInt32(y), *this);
    if (accessName.empty() && !accessNames.empty()) accessName = accessNames.front();
}

NAccess& NAccess::SetRows(std::int32_t n) {
    rows = n;
    if (stackedAccess) stackedAccess->SetRows(n);
    return *this;
}

NAccess& NAccess::SetAccessName(std::string_view name) {
    dataName = name;
    if (stackedAccess) stackedAccess->SetAccessName(name);
    return *this;
}

NAccess& NAccess::SetCols(std::int32_t n) {
    columns = n;
    if (stackedAccess) stackedAccess->SetCols(n);
    // A block without cells has no data to point at. The product is widened first, so a large size
    // cannot wrap round to 0.
    if (std::int64_t{rows} * columns == 0) data = nullptr;
    return *this;
}

void NAccess::SetData(const float* block) {
    // Everyone in the stack stores the pointer, but OnDataPointer is called only for a non-null
    // block and where the component's setting equals its own phase. One set to "Testing" stays
    // silent while phase is false, yet the components above it are still visited.
    for (NAccess* a = this; a; a = a->stackedAccess) {
        a->data = block;
        if (block && a->accessDuringTesting == a->phase) a->OnDataPointer(block);
    }
}

void NAccess::AddName(std::string_view name) {
    // A name already listed is not added twice, so repeated offers and releases do no harm and the
    // order stays.
    if (std::find(accessNames.begin(), accessNames.end(), name) == accessNames.end())
        accessNames.emplace_back(name);
    RefreshIfInspected();
}

void NAccess::RemoveName(std::string_view name) {
    // The copy keeps the comparison value intact even if the view points into the list being
    // erased from.
    std::erase(accessNames, std::string(name));
    RefreshIfInspected();
}

// Moves this component to another name; an empty one just detaches it. The old name is released
// before accessName changes, because ReleaseName works on the current value. AttachTo reports
// nothing back, so the name stays chosen even if the engine refuses.
void NAccess::SelectAccessName(std::string_view name) {
    std::string chosen(name);  // name may be accessName itself
    if (!accessName.empty()) ReleaseName();
    accessName = std::move(chosen);
    if (!accessName.empty()) {
        for (NAccess* other : Siblings()) other->RemoveName(accessName);
        if (NEngine* engine = ParentEngine()) AttachTo(*engine, accessName, this);
    }
    RefreshIfInspected();
}

void NAccess::SetAccessDuringTesting(bool testing) {
    accessDuringTesting = testing;
    RefreshIfInspected();
}

}  // namespace velmora
