// What every translator fuzz target checks: a file of any bytes is read to its
// end or refused with a message, never past its size estimate, always to the
// same values when it is read a second time, and only as finite numbers.
#pragma once

#include <stdio.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "input/translators.h"

namespace velmora::fuzz {

struct Result {
    std::vector<float> values;
    bool refused = false;
};

// Reads the bytes whole through a translator made for the test; the column
// selection and segmentation come from the first byte, so they are fuzzed too.
template <class T>
Result ReadAll(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    T t;
    t.OnCreate();
    if constexpr (std::is_base_of_v<NColumnTranslator, T>) t.SetSelected(data[0] % 4, false);
    if (data[0] & 0x80) {
        t.segment = true;
        t.offset = data[0] & 0x07;
        t.duration = (data[0] >> 3) & 0x0F;
    }
    std::vector<float> first;
    for (int pass = 0; pass < 2; ++pass) {
        FILE* f = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
        if (!f) return {};
        t.Begin(f, "fuzz.dat");
        const std::uint64_t estimate = t.SizeEstimate(f);
        std::vector<float> values;
        for (float v; t.Next(f, v);) {
            if (!std::isfinite(v)) std::abort();
            values.push_back(v);
        }
        fclose(f);
        if (values.size() > estimate && t.Error().empty() && !t.segment) std::abort();
        if (pass == 0) first = values;
        else if (values != first) std::abort();
    }
    return {first, !t.Error().empty()};
}

}  // namespace velmora::fuzz
