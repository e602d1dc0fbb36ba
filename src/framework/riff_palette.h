// Colour palettes in RIFF "PAL " files: a "data" chunk holding a logical
// palette (WORD version 0x300, WORD entry count, then red, green, blue, flags).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// The palette, or nothing when the bytes are not a palette file of version 0x300.
std::optional<std::vector<PaletteEntry>> ParseRiffPalette(std::span<const std::uint8_t> bytes);
std::optional<std::vector<PaletteEntry>> LoadRiffPalette(const std::filesystem::path& path);

}  // namespace velmora
