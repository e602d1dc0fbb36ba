// Feeds arbitrary bytes to the breadboard reader. Whatever it reads must be
// written back without trouble, and a file that reads must read again the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "breadboard/kwdoc.h"
#include "framework/riff_palette.h"
#include "platform/display_window.h"
#include "platform/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    RecordingMessageSink sink;
    FakeClock clock;
    MessageReporter reporter(sink, clock);
    HeadlessWindowFactory windows;
    KWdoc doc(reporter, windows);

    const std::span<const std::uint8_t> bytes(data, size);
    if (doc.OpenBytes(bytes)) {
        if (doc.GetRoot()->Children().size() != 0 || doc.IsModified()) std::abort();
    } else {
        const std::vector<std::uint8_t> once = doc.SaveBytes();
        if (doc.OpenBytes(once)) std::abort();
        if (doc.SaveBytes() != once) std::abort();
    }
    (void)ParseRiffPalette(bytes);
    return 0;
}
