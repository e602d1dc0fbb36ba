/*
 * Reads a colour palette out of RIFF bytes. LoadRiffPalette gathers the file into memory and hands
 * it to ParseRiffPalette, which walks the chunks until it meets "data" and decodes its entries.
 * The little-endian readers check no bounds, so each caller proves the range first.
 */
#include "framework/riff_palette.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace velmora {

namespace {

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    // Each byte is widened before its shift, so a high byte of 0x80 or more cannot run into the
    // sign bit of an int.
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
bool Tag(std::span<const std::uint8_t> b, std::size_t at, const char (&tag)[5]) {
    return std::memcmp(b.data() + at, tag, 4) == 0;
}

constexpr std::uint16_t kPaletteVersion = 0x300;
constexpr std::size_t kMaxPaletteFile = 1 << 20;

}  // namespace

std::optional<std::vector<PaletteEntry>> ParseRiffPalette(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || !Tag(bytes, 0, "RIFF") || !Tag(bytes, 8, "PAL ")) return std::nullopt;
    // The RIFF size may claim more than the file holds; only what is there is read.
    const std::size_t end = std::min<std::size_t>(bytes.size(), std::size_t{U32(bytes, 4)} + 8);
    std::size_t at = 12;
    // A chunk header takes 8 bytes. Subtracting in the size check below, rather than adding, keeps
    // a huge size from wrapping around.
    while (at + 8 <= end) {
        const std::size_t size = U32(bytes, at + 4);
        const std::size_t body = at + 8;
        if (size > end - body) return std::nullopt;
        if (Tag(bytes, at, "data")) {
            if (size < 4 || U16(bytes, body) != kPaletteVersion) return std::nullopt;
            const std::size_t count = U16(bytes, body + 2);
            // Four bytes go to version and count, four to each entry: 256 entries need a chunk of
            // at least 1028 bytes.
            if (count > (size - 4) / 4) return std::nullopt;
            std::vector<PaletteEntry> entries(count);
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t e = body + 4 + 4 * i;
                entries[i] = {bytes[e], bytes[e + 1], bytes[e + 2], bytes[e + 3]};
            }
            return entries;
        }
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    return std::nullopt;
}

std::optional<std::vector<PaletteEntry>> LoadRiffPalette(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    char buffer[4096];
    // The last, short read fails yet still delivers bytes, so gcount keeps the loop going for
    // them.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (bytes.size() > kMaxPaletteFile) return std::nullopt;
    }
    return ParseRiffPalette(bytes);
}

}  // namespace velmora
