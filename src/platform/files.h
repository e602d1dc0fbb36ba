// Whole-file reads and crash-safe writes that touch only regular files,
// reporting the operating system's error as an errno value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Nothing the program reads is larger than this unless the caller says so.
inline constexpr std::uint64_t kMaxReadBytes = std::uint64_t{1} << 30;

// Reads the whole of a regular file; on failure returns an errno value in
// error: EISDIR for a folder, EINVAL for anything else that is not a regular
// file (a pipe or a device is never waited on nor read), EFBIG when the file
// holds more than maxBytes.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path, int& error,
                                        std::uint64_t maxBytes = kMaxReadBytes);

// Writes to a temporary file beside the target, flushes it to disk and renames
// it over the target, so that a failed write leaves the previous file intact.
// Links are followed: a link to a regular file updates that file and the link
// stays; a dangling link creates the file it names. Only a regular file or a
// new name is written: a folder answers EISDIR, a device, pipe or socket
// EINVAL. A replaced file keeps its mode, and its owner and group where this
// user may set them. Temporary files that dead processes left beside the
// target are removed first. Returns 0 or an errno value.
int WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The name of a save's temporary file: hidden, short whatever the target's
// name, and naming the process and host that write it.
std::string SaveTemporaryName(long pid, unsigned serial);
// The process that wrote a temporary file of that name on this host, or nothing
// when the name is not one of ours or comes from another host.
std::optional<long> SaveTemporaryOwner(std::string_view name);

// A file larger than the process may write then fails with EFBIG, which the
// program reports, instead of killing it; called at start-up.
void IgnoreFileSizeSignal();

}  // namespace velmora
