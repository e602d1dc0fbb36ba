/*
 * Turns a buffer snapshot into the bytes of a CSV or .npy file and writes them out. Both formats
 * put one sample in each row, although the snapshot stores channel after channel. The whole file
 * is built in memory first, then handed to a single atomic write.
 */
#include "probes/buffer_export.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/files.h"

namespace velmora {

namespace {

void Append(std::vector<std::uint8_t>& out, std::string_view s) {
    out.insert(out.end(), s.begin(), s.end());
}

}  // namespace

std::vector<std::uint8_t> BufferCsv(const BufferSnapshot& data) {
    std::string out = "sample";
    for (std::int32_t c = 0; c < data.channels; ++c) {
        out += ",channel ";
        out += std::to_string(c);
    }
    out += '\n';
    // Shortest float text fits well within 32 characters, so r.ptr is used without testing the
    // error code.
    char b[32];
    for (std::int32_t k = 0; k < data.length; ++k) {
        out += std::to_string(k);
        for (std::int32_t c = 0; c < data.channels; ++c) {
            // The shortest text that reads back as the same float.
            const auto r = std::to_chars(b, b + sizeof b, data.At(k, c));
            out += ',';
            out.append(b, r.ptr);
        }
        out += '\n';
    }
    return {out.begin(), out.end()};
}

std::vector<std::uint8_t> BufferNpy(const BufferSnapshot& data) {
    std::string header = "{'descr': '<f4', 'fortran_order': False, 'shape': (" +
                         std::to_string(data.length) + ", " + std::to_string(data.channels) +
                         "), }";
    // Magic, version 1.0, header length; the header ends in a newline and pads
    // the whole preamble to a multiple of 64 bytes.
    const std::size_t preamble = 10;
    // For 100 samples of 1 channel the dictionary has 61 characters: (10 + 61 + 1 + 63) / 64 * 64
    // gives 128, so 56 spaces and the newline follow, and the stored header length is 118.
    const std::size_t total = (preamble + header.size() + 1 + 63) / 64 * 64;
    header.append(total - preamble - header.size() - 1, ' ');
    header.push_back('\n');
    std::vector<std::uint8_t> out{0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0};
    out.push_back(static_cast<std::uint8_t>(header.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(header.size() >> 8));
    Append(out, header);
    const std::size_t at = out.size();
    // The loops below write length * channels floats through a raw pointer, so samples must hold
    // exactly that many.
    out.resize(at + sizeof(float) * data.samples.size());
    std::uint8_t* p = out.data() + at;
    for (std::int32_t k = 0; k < data.length; ++k)
        for (std::int32_t c = 0; c < data.channels; ++c) {
            std::uint32_t bits;
            const float v = data.At(k, c);
            std::memcpy(&bits, &v, sizeof bits);
            // Shifting the low byte out first gives little-endian output whatever the host's byte
            // order.
            for (int i = 0; i < 4; ++i) *p++ = static_cast<std::uint8_t>(bits >> (8 * i));
        }
    return out;
}

bool IsNpyPath(const std::string& path) {
    // The comparison is case-sensitive, so a name ending in ".NPY" is written as CSV.
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".npy") == 0;
}

std::string WriteBufferFile(const BufferSnapshot& data, const std::string& path) {
    const std::vector<std::uint8_t> bytes = IsNpyPath(path) ? BufferNpy(data) : BufferCsv(data);
    if (WriteFileAtomically(path, bytes) != 0)
        return "An unexpected error occurred while writing " + path + ".";
    return {};
}

}  // namespace velmora
