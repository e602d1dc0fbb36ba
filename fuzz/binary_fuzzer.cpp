// Feeds arbitrary bytes to the reader of binary float32 files (see translator_fuzz.h).
#include "translator_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    fuzz::ReadAll<NBinaryTranslator>(data, size);
    return 0;
}
