/*
 * Turns a graph of objects into little-endian bytes and back. An archive either appends to its own
 * buffer or reads forward through a caller's span, and the Transfer functions pick the direction,
 * so one Serialize body serves both. WriteObject and ReadObject recurse through Serialize and
 * number classes and objects from one shared counter. Both sides must advance it at the same
 * moments, or later class tags name the wrong entry. Reads check the remaining bytes before
 * touching them, and bad input ends in an ArchiveError.
 */
#include "framework/archive.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace velmora {

namespace {
constexpr std::uint16_t kNullTag = 0x0000;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTagBit = 0x8000;
}  // namespace

Archive::Archive() : storing_(true) {
    out_.reserve(512);
}

// The span is not copied, so the caller's bytes must outlive the archive.
Archive::Archive(std::span<const std::uint8_t> data) : storing_(false), data_(data) {}

void Archive::Fail(const std::string& what) const {
    throw ArchiveError(ArchiveError::Kind::BadFormat, what);
}

std::string Archive::StoredPath(const std::string& path) const {
    namespace fs = std::filesystem;
    if (folder_.empty() || path.empty()) return path;
    const fs::path absolute = fs::path(path).lexically_normal();
    if (absolute.is_relative()) return path;
    // With folder /boards, /boards/data/in.txt gives data/in.txt, while /other/in.txt gives
    // ../other/in.txt and is kept absolute.
    const fs::path relative = absolute.lexically_relative(folder_.lexically_normal());
    // Outside the folder (or on another root) the path stays as it is.
    if (relative.empty() || *relative.begin() == "..") return path;
    return relative.generic_string();
}

std::string Archive::ResolvedPath(const std::string& stored) const {
    namespace fs = std::filesystem;
    if (folder_.empty() || stored.empty() || fs::path(stored).is_absolute()) return stored;
    return (folder_ / stored).lexically_normal().string();
}

void Archive::TransferPath(std::string& path) {
    if (IsStoring()) {
        WriteString(StoredPath(path));
        return;
    }
    path = ResolvedPath(ReadString());
}

void Archive::Need(std::size_t n) const {
    if (Remaining() < n) throw ArchiveError(ArchiveError::Kind::EndOfFile, "the data ends early");
}

void Archive::CheckCount(std::uint64_t count, std::size_t elementSize) const {
    // Dividing instead of multiplying keeps a huge count from overflowing. With 10 bytes left and
    // elements of 4, 10 / 4 is 2, so a count of 3 is refused.
    if (elementSize != 0 && count > Remaining() / elementSize)
        Fail("a count is larger than the data that follows");
}

Archive::Nesting::Nesting(Archive& ar) : ar_(ar) {
    if (++ar_.depth_ > kMaxNesting) {
        // A constructor that throws gets no destructor call, so the count is taken back here.
        // Depth 256 still passes; the next level fails.
        --ar_.depth_;
        ar_.Fail("objects are nested too deeply");
    }
}

void Archive::WriteU8(std::uint8_t v) {
    out_.push_back(v);
}

void Archive::WriteU16(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Archive::WriteU32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out_.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Archive::WriteF32(float v) {
    WriteU32(std::bit_cast<std::uint32_t>(v));
}

// Length below 255: one byte. 255 to 65533: 0xFF and a WORD. Longer: 0xFF, 0xFFFF, a DWORD.
void Archive::WriteString(std::string_view s) {
    if (s.size() < 0xFF) {
        WriteU8(static_cast<std::uint8_t>(s.size()));
    } else if (s.size() < 0xFFFE) {
        // A length of 300 is written as FF 2C 01.
        WriteU8(0xFF);
        WriteU16(static_cast<std::uint16_t>(s.size()));
    } else {
        if (s.size() > 0xFFFFFFFFu)
            throw ArchiveError(ArchiveError::Kind::BadFormat, "string too long");
        WriteU8(0xFF);
        WriteU16(0xFFFF);
        WriteU32(static_cast<std::uint32_t>(s.size()));
    }
    out_.insert(out_.end(), s.begin(), s.end());
}

std::uint8_t Archive::ReadU8() {
    Need(1);
    return data_[pos_++];
}

std::uint16_t Archive::ReadU16() {
    Need(2);
    std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

std::uint32_t Archive::ReadU32() {
    Need(4);
    std::uint32_t v = 0;
    // Starts at the highest byte: 78 56 34 12 builds up 0x12, 0x1234, 0x123456 and then
    // 0x12345678.
    for (int i = 3; i >= 0; --i) v = (v << 8) | data_[pos_ + i];
    pos_ += 4;
    return v;
}

float Archive::ReadF32() {
    return std::bit_cast<float>(ReadU32());
}

std::string Archive::ReadString() {
    std::uint32_t length = ReadU8();
    if (length == 0xFF) {
        length = ReadU16();
        // 0xFFFE is no length of this format; 0xFFFF announces a DWORD.
        if (length == 0xFFFE) Fail("bad string length");
        if (length == 0xFFFF) length = ReadU32();
    }
    // Checked before the string is built, so a corrupt length cannot cause a huge allocation.
    Need(length);
    std::string s(reinterpret_cast<const char*>(data_.data() + pos_), length);
    pos_ += length;
    return s;
}

void Archive::Transfer(std::uint16_t& v) {
    storing_ ? WriteU16(v) : void(v = ReadU16());
}
void Archive::Transfer(std::uint32_t& v) {
    storing_ ? WriteU32(v) : void(v = ReadU32());
}
void Archive::Transfer(std::int32_t& v) {
    storing_ ? WriteI32(v) : void(v = ReadI32());
}
void Archive::Transfer(float& v) {
    storing_ ? WriteF32(v) : void(v = ReadF32());
}
void Archive::Transfer(std::string& s) {
    storing_ ? WriteString(s) : void(s = ReadString());
}

void Archive::Transfer(Rect& r) {
    for (std::int32_t* v : {&r.left, &r.top, &r.right, &r.bottom}) TransferCoordinate(*v);
}

void Archive::Transfer(Point& p) {
    TransferCoordinate(p.x);
    TransferCoordinate(p.y);
}

// Storing clamps only the written value and leaves v untouched; loading has already assigned v
// when the range check throws.
void Archive::TransferCoordinate(std::int32_t& v) {
    if (IsStoring()) {
        // Geometry derived from a coordinate at the edge (an icon's top from
        // its bottom) can lie beyond it; what is written must read again.
        WriteI32(std::clamp(v, -kMaxCoordinate, kMaxCoordinate));
        return;
    }
    Transfer(v);
    if (v > kMaxCoordinate || v < -kMaxCoordinate)
        throw ArchiveError(ArchiveError::Kind::BadFormat, "coordinate out of range");
}

void Archive::TransferFlag(bool& flag) {
    if (storing_)
        WriteU16(flag ? 1 : 0);
    else
        flag = ReadU16() != 0;
}

std::uint32_t Archive::NextIndex() {
    // The limit keeps kClassTagBit + index at 0xFFFE or below, so a class tag never collides with
    // kNewClassTag.
    if (indexCount_ >= kMaxIndex)
        throw ArchiveError(ArchiveError::Kind::TooManyObjects,
                           "more than 32766 classes and objects in one archive");
    return ++indexCount_;
}

void Archive::WriteObject(const Persistent* object) {
    if (!object) {
        WriteU16(kNullTag);
        return;
    }
    // A repeated object gets only its index, which also ends cycles in the graph, though
    // ReadObject refuses such a tag.
    if (auto it = objectIndex_.find(object); it != objectIndex_.end()) {
        WriteU16(static_cast<std::uint16_t>(it->second));
        return;
    }
    const ClassRecord& cls = object->GetRuntimeClass();
    if (auto it = classIndex_.find(&cls); it != classIndex_.end()) {
        // The first class has index 1 and its first object 2, so a second object of that class
        // starts with tag 0x8001.
        WriteU16(static_cast<std::uint16_t>(kClassTagBit + it->second));
    } else {
        const std::size_t nameLength = std::strlen(cls.name);
        WriteU16(kNewClassTag);
        WriteU16(cls.schema);
        WriteU16(static_cast<std::uint16_t>(nameLength));
        out_.insert(out_.end(), cls.name, cls.name + nameLength);
        classIndex_.emplace(&cls, NextIndex());
    }
    // Entered before Serialize, so nested objects get higher numbers and a nested pointer back to
    // this one finds its index.
    objectIndex_.emplace(object, NextIndex());
    Nesting nesting(*this);
    const_cast<Persistent*>(object)->Serialize(*this);
}

std::unique_ptr<Persistent> Archive::ReadObject(const ClassRecord& required, bool allowNull) {
    const std::uint16_t tag = ReadU16();
    if (tag == kNullTag) {
        if (!allowNull) Fail("a null object where an object is required");
        return nullptr;
    }
    const ClassRecord* cls = nullptr;
    if (tag == kNewClassTag) {
        const std::uint16_t schema = ReadU16();
        const std::uint16_t nameLength = ReadU16();
        if (nameLength > kMaxClassNameLength) Fail("class name too long");
        Need(nameLength);
        const std::string_view name(reinterpret_cast<const char*>(data_.data() + pos_), nameLength);
        pos_ += nameLength;
        // FindClass yields only classes with a create function, which the call to create below
        // relies on.
        cls = FindClass(name);
        if (!cls) Fail("unknown class " + std::string(name));
        if (cls->schema != schema) Fail("wrong schema for class " + std::string(name));
        NextIndex();
        loadedIndex_.push_back(cls);
    } else if (tag & kClassTagBit) {
        const std::uint32_t k = tag & ~kClassTagBit;
        // Null entries stand for objects, so a class tag that names an object's index is refused
        // too.
        if (k == 0 || k > loadedIndex_.size() || !loadedIndex_[k - 1]) Fail("bad class index");
        cls = loadedIndex_[k - 1];
    } else {
        // An object written earlier: every archived pointer owns its object, so a
        // second owner would free it twice.
        Fail("an object appears twice");
    }
    // The class is checked before an instance is made; the static_cast in the template ReadObject
    // relies on it.
    if (!cls->DerivesFrom(required))
        Fail(std::string("an object of class ") + cls->name + " where " + required.name +
             " is required");
    // Counted before Serialize, as in WriteObject. The null entry keeps loadedIndex_ as long as
    // the counter, so entry k - 1 belongs to index k.
    NextIndex();
    loadedIndex_.push_back(nullptr);
    std::unique_ptr<Persistent> object = cls->create();
    Nesting nesting(*this);
    object->Serialize(*this);
    return object;
}

// A preferred identity that is taken or below kLowestIdentity gives way to the next free one. With
// 1001 and 1002 in use, an object preferring 0 gets 1003, and asking again returns 1003 whatever
// is preferred then.
std::uint32_t Archive::IdentityOf(const void* object, std::uint32_t preferred) {
    if (!object) return 0;
    if (auto it = identities_.find(object); it != identities_.end()) return it->second;
    std::uint32_t id = preferred;
    if (id < kLowestIdentity || usedIdentities_.contains(id)) {
        while (usedIdentities_.contains(nextIdentity_)) ++nextIdentity_;
        id = nextIdentity_++;
    }
    usedIdentities_.insert(id);
    identities_.emplace(object, id);
    return id;
}

// A claim fails once IdentityOf has numbered the object, since the first identity sticks.
bool Archive::ClaimIdentity(const void* object, std::uint32_t id) {
    if (!object || id < kLowestIdentity || usedIdentities_.contains(id) ||
        identities_.contains(object))
        return false;
    usedIdentities_.insert(id);
    identities_.emplace(object, id);
    return true;
}

}  // namespace velmora
