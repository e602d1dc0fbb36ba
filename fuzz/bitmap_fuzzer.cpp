// Feeds arbitrary bytes to the bitmap reader (see translator_fuzz.h): every
// grey value lies in 0..1.
#include <cstdlib>

#include "translator_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    for (float v : fuzz::ReadAll<NBitmapTranslator>(data, size).values)
        if (!(v >= 0.0f && v <= 1.0f)) std::abort();
    return 0;
}
