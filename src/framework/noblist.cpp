/*
 * Keeps an ordered array of object pointers that it owns, finds elements by pointer identity, and
 * archives itself as a 16-bit count followed by the objects.
 */
#include "framework/noblist.h"

#include <algorithm>
#include <iterator>

#include "framework/archive.h"
#include "framework/nobject.h"

namespace velmora {

VELMORA_IMPLEMENT_ROOT_CLASS(NObList, 0);

void NObList::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        // 65535 elements still fit the count; 65536 throws before anything is written, where the
        // cast would have wrapped it to 0.
        if (items_.size() > 0xFFFF)
            throw ArchiveError(ArchiveError::Kind::TooManyObjects, "list too long");
        ar.WriteU16(static_cast<std::uint16_t>(items_.size()));
        for (NObject* o : items_) ar.WriteObject(o);
        return;
    }
    const std::uint16_t count = ar.ReadU16();
    ar.CheckCount(count, 2);  // every element takes at least its tag
    for (std::uint16_t i = 0; i < count; ++i)
        items_.push_back(ar.ReadObject<NObject>(false).release());
}

void NObList::Insert(std::size_t position, NObject* object) {
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(position, items_.size())),
                  object);
}

bool NObList::Remove(NObject* object) {
    // From the tail: taking a tree apart removes the last element each time.
    auto it = std::find(items_.rbegin(), items_.rend(), object);
    if (it == items_.rend()) return false;
    // base() of a reverse iterator lies one past its element, hence the extra step: for a match at
    // index 2, it.base() is index 3 and next(it).base() is index 2.
    items_.erase(std::next(it).base());
    return true;
}

bool NObList::Contains(const NObject* object) const {
    return IndexOf(object) >= 0;
}

std::ptrdiff_t NObList::IndexOf(const NObject* object) const {
    auto it = std::find(items_.begin(), items_.end(), object);
    return it == items_.end() ? -1 : it - items_.begin();
}

void NObList::DeleteAll() {
    while (!items_.empty()) {
        NObject* o = items_.back();
        items_.pop_back();
        delete o;
    }
}

}  // namespace velmora
