// Run-time class records: the name, schema and create function through which
// palettes create components and archives recreate them.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace velmora {

class Archive;
class Persistent;

struct ClassRecord {
    const char* name;
    std::uint16_t schema;
    const ClassRecord* base;                  // null for the top of the hierarchy
    std::unique_ptr<Persistent> (*create)();  // null: the class is never archived

    bool DerivesFrom(const ClassRecord& other) const {
        for (const ClassRecord* c = this; c; c = c->base)
            if (c == &other) return true;
        return false;
    }
};

// Anything that can be written to an archive as an object.
class Persistent {
public:
    virtual ~Persistent() = default;
    virtual const ClassRecord& GetRuntimeClass() const = 0;
    virtual void Serialize(Archive& ar) = 0;

    bool IsKindOf(const ClassRecord& c) const { return GetRuntimeClass().DerivesFrom(c); }
};

// The class of a record name, or null. Only classes with a create function are found.
const ClassRecord* FindClass(std::string_view name);

// Every archived class known to the program.
const std::vector<const ClassRecord*>& AllClasses();

// Adds a class at run time (tests use it for toy components). Returns false
// when a class of that name is already known.
bool RegisterClass(const ClassRecord& record);

template <class T>
T* DynamicCast(Persistent* p) {
    return p && p->IsKindOf(T::classRecord) ? static_cast<T*>(p) : nullptr;
}
template <class T>
const T* DynamicCast(const Persistent* p) {
    return p && p->IsKindOf(T::classRecord) ? static_cast<const T*>(p) : nullptr;
}

}  // namespace velmora

// Declares the class record of a class; the class must be default-constructible
// when it is archived.
#define VELMORA_DECLARE_CLASS()                                      \
public:                                                              \
    static const ::velmora::ClassRecord classRecord;                 \
    const ::velmora::ClassRecord& GetRuntimeClass() const override { \
        return classRecord;                                          \
    }

#define VELMORA_IMPLEMENT_CLASS(Name, Base, Schema)                                               \
    const ::velmora::ClassRecord Name::classRecord {                                              \
#Name, Schema, &Base::classRecord,                                                        \
            []() -> std::unique_ptr < ::velmora::Persistent> { return std::make_unique<Name>(); } \
    }

#define VELMORA_IMPLEMENT_ROOT_CLASS(Name, Schema)                                                \
    const ::velmora::ClassRecord Name::classRecord {                                              \
#Name, Schema, nullptr,                                                                   \
            []() -> std::unique_ptr < ::velmora::Persistent> { return std::make_unique<Name>(); } \
    }
