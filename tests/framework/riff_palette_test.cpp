/*
 * Feeds ParseRiffPalette with palettes put together byte by byte, one well formed and several
 * broken, and expects a result without a value as the only sign of refusal. The loader gives the
 * same answer for a path that does not exist.
 */
#include <gtest/gtest.h>

#include "framework/riff_palette.h"
#include "support/bytes.h"

namespace velmora {
namespace {

using test::Bytes;

// RIFF "PAL " with an optional odd-sized chunk before "data".
Bytes Palette(std::uint16_t version, std::uint16_t count, std::size_t entries, bool extraChunk) {
    Bytes body;
    body.text("PAL ");
    if (extraChunk) body.text("note").u32(3).text("abc").u8(0);  // padded to even
    // The data size is 4 bytes for version and count plus 4 for each entry, so 3 entries give 16.
    // The count is a separate argument, so that a test can make it disagree with the entries.
    body.text("data").u32(static_cast<std::uint32_t>(4 + 4 * entries)).u16(version).u16(count);
    for (std::size_t i = 0; i < entries; ++i)
        body.u8(static_cast<std::uint8_t>(i)).u8(0x80).u8(0xFF).u8(0);
    Bytes file;
    file.text("RIFF").u32(static_cast<std::uint32_t>(body.b.size()));
    file.b.insert(file.b.end(), body.b.begin(), body.b.end());
    return file;
}

TEST(RiffPalette, ReadsTheLogicalPaletteOfTheDataChunk) {
    const auto entries = ParseRiffPalette(Palette(0x300, 3, 3, true).b);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[2], (PaletteEntry{2, 0x80, 0xFF, 0}));
}

TEST(RiffPalette, RefusesWhatIsNotAVersion300Palette) {
    Bytes chunkTooLong = Palette(0x300, 2, 2, false);
    // Offset 16 is the low byte of the data size, after "RIFF", its size, "PAL " and "data" at 4
    // bytes each. It turns 12 into 240.
    chunkTooLong.b[16] = 0xF0;  // "data" size far beyond the file
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"another version", Palette(0x200, 2, 2, false).b},
        {"more entries than the chunk holds", Palette(0x300, 200, 2, false).b},
        {"chunk longer than the file", chunkTooLong.b},
        {"no data chunk", Bytes{}.text("RIFF").u32(4).text("PAL ").b},
        {"not RIFF", Bytes{}.text("RIFX").u32(4).text("PAL ").b},
        {"empty", {}},
    };
    for (const Case& c : cases) EXPECT_FALSE(ParseRiffPalette(c.bytes).has_value()) << c.what;
    EXPECT_FALSE(LoadRiffPalette("/nonexistent/KWC.PAL").has_value());
}

}  // namespace
}  // namespace velmora
