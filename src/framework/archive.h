// The breadboard archive: little-endian primitives, counted strings, tagged
// objects with class records, and the identities that references are written as.
//
// Object tags (one WORD):
//   0x0000             null
//   0x0001 .. 0x7FFE   an object written earlier in this archive, by index
//   0xFFFF             a new class: WORD schema, WORD name length, name; then the fields
//   0x8000 + k         an object of the class with index k; then the fields
// Classes and objects share one index counter starting at 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/class_record.h"
#include "platform/geometry.h"

namespace velmora {

class ArchiveError : public std::runtime_error {
public:
    enum class Kind {
        EndOfFile,       // the data ends early
        BadFormat,       // anything inconsistent: tags, classes, counts, nesting
        TooManyObjects,  // the index counter would pass 0x7FFE
    };
    ArchiveError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class Archive {
public:
    static constexpr std::uint32_t kMaxIndex = 0x7FFE;
    static constexpr std::size_t kMaxClassNameLength = 63;
    static constexpr int kMaxNesting = 256;
    // Coordinates lie within +-2^28: a file beyond it is refused, and moving
    // keeps every view within it, so that sums never saturate and whatever
    // is saved reads back.
    static constexpr std::int32_t kMaxCoordinate = 1 << 28;
    // Identities at or below this value are never resolved, so they are never written.
    static constexpr std::uint32_t kLowestIdentity = 1001;

    Archive();                                             // storing into memory
    explicit Archive(std::span<const std::uint8_t> data);  // loading from memory

    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsStoring() const { return storing_; }
    bool IsLoading() const { return !storing_; }

    // Primitives.
    void WriteU8(std::uint8_t v);
    void WriteU16(std::uint16_t v);
    void WriteU32(std::uint32_t v);
    void WriteI32(std::int32_t v) { WriteU32(static_cast<std::uint32_t>(v)); }
    void WriteF32(float v);
    void WriteString(std::string_view s);
    std::uint8_t ReadU8();
    std::uint16_t ReadU16();
    std::uint32_t ReadU32();
    std::int32_t ReadI32() { return static_cast<std::int32_t>(ReadU32()); }
    float ReadF32();
    std::string ReadString();

    // Two-way transfers: write when storing, read when loading.
    void Transfer(std::uint16_t& v);
    void Transfer(std::uint32_t& v);
    void Transfer(std::int32_t& v);
    void Transfer(float& v);
    void Transfer(Rect& r);
    void Transfer(Point& p);
    void Transfer(std::string& s);
    void TransferFlag(bool& flag);  // FLAG: a WORD, 0 false, anything else true

    // Objects. Reading refuses back-references and, unless allowNull, the null
    // tag: every object pointer we archive owns its object.
    void WriteObject(const Persistent* object);
    std::unique_ptr<Persistent> ReadObject(const ClassRecord& required, bool allowNull);
    template <class T>
    std::unique_ptr<T> ReadObject(bool allowNull) {
        return std::unique_ptr<T>(static_cast<T*>(ReadObject(T::classRecord, allowNull).release()));
    }

    // Identity under which an object is written; the same object always gets
    // the same identity within one archive. The preferred identity (the one
    // read from a file) is kept when it is valid and still free.
    std::uint32_t IdentityOf(const void* object, std::uint32_t preferred);
    // Gives the object the identity only if it is valid and nobody holds it yet.
    // Claiming the identities read from a file before writing keeps a file that
    // is read and written back byte-identical.
    bool ClaimIdentity(const void* object, std::uint32_t id);

    // Throws unless count elements of at least elementSize bytes can still follow.
    void CheckCount(std::uint64_t count, std::size_t elementSize) const;
    // A coordinate; reading refuses one beyond kMaxCoordinate, writing keeps
    // within it.
    void TransferCoordinate(std::int32_t& v);
    std::size_t Remaining() const { return data_.size() - pos_; }
    bool AtEnd() const { return Remaining() == 0; }

    // Guards recursion through nested objects.
    class Nesting {
    public:
        explicit Nesting(Archive& ar);
        ~Nesting() { --ar_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Archive& ar_;
    };

    // The folder of the breadboard file being read or written; empty for a
    // breadboard in memory (undo steps, the clipboard). Paths of data files
    // are stored relative to it when they lie under it.
    void SetFolder(std::filesystem::path folder) { folder_ = std::move(folder); }
    const std::filesystem::path& Folder() const { return folder_; }
    // A path of the user's as it is stored: relative to Folder() when it lies
    // under it, else as it is.
    std::string StoredPath(const std::string& path) const;
    // A stored path as the program uses it: a relative one taken from Folder().
    std::string ResolvedPath(const std::string& stored) const;
    // Transfers a path of the user's in its stored form.
    void TransferPath(std::string& path);

    const std::vector<std::uint8_t>& Bytes() const { return out_; }
    std::vector<std::uint8_t> TakeBytes() { return std::move(out_); }

    // A value read from the file makes no sense: the read fails as a bad format.
    [[noreturn]] void Fail(const std::string& what) const;

private:
    void Need(std::size_t n) const;
    std::uint32_t NextIndex();

    bool storing_;
    std::vector<std::uint8_t> out_;
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    std::filesystem::path folder_;

    std::uint32_t indexCount_ = 0;
    // Storing.
    std::unordered_map<const ClassRecord*, std::uint32_t> classIndex_;
    std::unordered_map<const Persistent*, std::uint32_t> objectIndex_;
    std::unordered_map<const void*, std::uint32_t> identities_;
    std::unordered_set<std::uint32_t> usedIdentities_;
    std::uint32_t nextIdentity_ = kLowestIdentity;
    // Loading: index -> class record, or null where the index names an object.
    std::vector<const ClassRecord*> loadedIndex_;
};

}  // namespace velmora
