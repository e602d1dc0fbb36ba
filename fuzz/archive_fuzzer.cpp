// Feeds arbitrary bytes to the breadboard reader. Whatever it reads must be
// written back without trouble, a file that reads must read again the same,
// and a breadboard that reads must draw, prepare a run, fire, copy and be
// taken apart without touching anything that is gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "breadboard/kwdoc.h"
#include "framework/connector.h"
#include "framework/nsoma.h"
#include "framework/riff_palette.h"
#include "framework/run_protocol.h"
#include "platform/device_context.h"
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
        NPaletteView& root = *doc.GetRoot();
        NullDeviceContext dc;
        root.Draw(dc);
        root.DrawLinks(dc);
        root.ForEach([](NObject& o) { o.Invalidate(); });
        if (PrepareNetwork(root)) EndNetworkRun(root);
        ResetNetwork(root);
        JogNetwork(root);
        // Fire every kernel twice, as a controller would its entry points.
        std::vector<NObject*> somas;
        root.Collect(somas, [](NObject& o) { return o.IsKindOf(NSoma::classRecord); });
        if (somas.size() < 200)
            for (int sample = 0; sample < 2; ++sample)
                for (NObject* o : somas)
                    if (auto* soma = DynamicCast<NSoma>(o); soma && soma->kernel)
                        soma->kernel->fire();
        for (std::size_t i = 0; i < root.Children().size(); ++i) {
            NObject* copy = root.Children()[i]->Duplicate();
            copy->Destroy();
            delete copy;
        }
        // Press on every output connector, every other one with Shift.
        std::vector<NObject*> males;
        root.Collect(males, [](NObject& o) { return o.IsKindOf(NMaleConnector::classRecord); });
        for (std::size_t i = 0; i < males.size(); ++i) males[i]->GetDraggable(i % 2 == 0);
        const std::vector<std::uint8_t> once = doc.SaveBytes();
        if (doc.OpenBytes(once)) std::abort();
        if (doc.SaveBytes() != once) std::abort();
    }
    (void)ParseRiffPalette(bytes);
    return 0;
}
