// Writing what a buffer holds, oldest sample first: as CSV with a header row
// ("sample,channel 0,channel 1,..."), or as a NumPy .npy file (little-endian
// float32, shape (samples, channels), C order) when the name ends in ".npy".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "probes/circular_buffer.h"

namespace velmora {

std::vector<std::uint8_t> BufferCsv(const BufferSnapshot& data);
std::vector<std::uint8_t> BufferNpy(const BufferSnapshot& data);
bool IsNpyPath(const std::string& path);
// Writes the file by its extension; the message the user sees, empty on success.
std::string WriteBufferFile(const BufferSnapshot& data, const std::string& path);

}  // namespace velmora
