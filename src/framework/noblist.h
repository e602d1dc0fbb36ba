// Ordered list of components: drawn head first, hit-tested tail first.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/class_record.h"

namespace velmora {

class NObject;

// Owns its elements: whatever is still in the list when it is destroyed is
// deleted with it. Removing an element hands it back to the caller.
class NObList final : public Persistent {
    VELMORA_DECLARE_CLASS()
public:
    NObList() = default;
    ~NObList() override { DeleteAll(); }
    NObList(const NObList&) = delete;
    NObList& operator=(const NObList&) = delete;

    // Archived as an OBJECT LIST: a WORD count, then each element as an object.
    void Serialize(Archive& ar) override;

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    NObject* operator[](std::size_t i) const { return items_[i]; }
    NObject* Front() const { return items_.empty() ? nullptr : items_.front(); }
    NObject* Back() const { return items_.empty() ? nullptr : items_.back(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    auto rbegin() const { return items_.rbegin(); }
    auto rend() const { return items_.rend(); }

    void Append(NObject* object) { items_.push_back(object); }
    void Insert(std::size_t position, NObject* object);
    bool Remove(NObject* object);  // false when the object is not in the list
    bool Contains(const NObject* object) const;
    std::ptrdiff_t IndexOf(const NObject* object) const;  // -1 when absent

    // Forgets every element without deleting it.
    void ReleaseAll() { items_.clear(); }
    void DeleteAll();

private:
    std::vector<NObject*> items_;
};

}  // namespace velmora
