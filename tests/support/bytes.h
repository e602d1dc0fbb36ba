// Hand-built archive bytes for the reader's error paths.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

struct Bytes {
    std::vector<std::uint8_t> b;

    Bytes& u8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& text(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& newClass(const std::string& name, std::uint16_t schema = 0) {
        return u16(0xFFFF).u16(schema).u16(static_cast<std::uint16_t>(name.size())).text(name);
    }
    // identity, parent REF (identity and magic), then a child count
    Bytes& object(std::uint32_t id, std::uint32_t parentId, std::uint32_t magic,
                  std::uint16_t children) {
        return u32(id).u32(parentId).u32(magic).u16(children);
    }
    Bytes& rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t bottom) {
        return u32(static_cast<std::uint32_t>(l))
            .u32(static_cast<std::uint32_t>(t))
            .u32(static_cast<std::uint32_t>(r))
            .u32(static_cast<std::uint32_t>(bottom));
    }
    Bytes& ref(std::uint32_t target, std::uint32_t magic) { return u32(target).u32(magic); }
    // A document header and a root with the given number of children.
    static Bytes Document(std::uint16_t children, std::uint32_t rootId = 5000) {
        Bytes d;
        d.u32(2000).u32(1000).object(rootId, 0, 1, children);
        return d;
    }
};

// Replaces the single occurrence of from in bytes by to; a pattern found
// never or twice is a broken test, reported as such.
inline ::testing::AssertionResult ReplaceOnce(std::vector<std::uint8_t>& bytes, const Bytes& from,
                                              const Bytes& to) {
    const auto& f = from.b;
    auto at = std::search(bytes.begin(), bytes.end(), f.begin(), f.end());
    if (at == bytes.end()) return ::testing::AssertionFailure() << "pattern not found";
    if (std::search(at + 1, bytes.end(), f.begin(), f.end()) != bytes.end())
        return ::testing::AssertionFailure() << "pattern found twice";
    const auto offset = at - bytes.begin();
    bytes.erase(at, at + static_cast<std::ptrdiff_t>(f.size()));
    bytes.insert(bytes.begin() + offset, to.b.begin(), to.b.end());
    return ::testing::AssertionSuccess();
}

}  // namespace velmora::test
