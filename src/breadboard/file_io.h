// Whole-file reads and crash-safe writes, reporting the operating system's error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace velmora {

// Reads the whole file; on failure returns an errno value in error.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, int& error);

// Writes to a temporary file beside the target, flushes it to disk and renames
// it over the target, so that a failed write leaves the previous file intact.
// Returns 0 or an errno value.
int WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The messages users see when a breadboard cannot be read or written.
std::string OpenErrorMessage(int error, const std::string& path);
std::string SaveErrorMessage(int error, const std::string& path);

}  // namespace velmora
