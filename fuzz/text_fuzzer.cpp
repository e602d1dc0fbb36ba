// Feeds arbitrary bytes to the readers of ASCII and column-format text files
// (see translator_fuzz.h). Where the plain reader takes the whole file, the
// column reader delivers at most as many numbers: a subset of them.
#include <cstdlib>

#include "translator_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    const fuzz::Result all = fuzz::ReadAll<NAsciiTranslator>(data, size);
    const fuzz::Result columns = fuzz::ReadAll<NColumnTranslator>(data, size);
    if (size != 0 && !(data[0] & 0x80) && !all.refused && columns.values.size() > all.values.size()) std::abort();
    return 0;
}
