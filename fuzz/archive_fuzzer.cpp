// Feeds arbitrary bytes to the breadboard reader. Whatever it reads must be
// written back without trouble, a file that reads must read again the same,
// and a breadboard that reads must draw, prepare a run, fire and copy; lose
// a component, then jog, reset and fire what is left; and be taken apart,
// cabled as it is, without touching anything that is gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "app/families.h"
#include "breadboard/kwdoc.h"
#include "framework/connector.h"
#include "framework/nsoma.h"
#include "framework/riff_palette.h"
#include "framework/run_protocol.h"
#include "kernels/memory_budget.h"
#include "platform/device_context.h"
#include "platform/display_window.h"
#include "platform/messages.h"

namespace {
// Bend points made by pressing with Shift, or a stream grown to a large point,
// may pass the number of objects a file can hold: that save is refused, which
// is no fault.
void SaveIfItFits(velmora::KWdoc& doc) {
    try {
        (void)doc.SaveBytes();
    } catch (const velmora::ArchiveError& e) {
        if (e.kind() != velmora::ArchiveError::Kind::TooManyObjects) std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    velmora::RegisterAllFamilies();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    // Well below the run's memory limit, so that a file too large is refused
    // by the budget, as a user's would be, rather than stopping the run; and
    // small enough that firing what fits takes seconds, not the timeout, in a
    // sanitizer build.
    static const bool budget = (MemoryBudget::SetLimit(std::uint64_t{64} << 20), true);
    (void)budget;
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
        // A file repaired on reading (a fresh source for every channel that
        // named none) may come to hold more objects than a file can: its save
        // is refused with a message, as any such save is.
        std::vector<std::uint8_t> once;
        try {
            once = doc.SaveBytes();
        } catch (const ArchiveError& e) {
            if (e.kind() != ArchiveError::Kind::TooManyObjects) std::abort();
            return 0;
        }
        NullDeviceContext dc;
        root.Draw(dc);
        root.DrawLinks(dc);
        root.ForEach([](NObject& o) { o.Invalidate(); });
        if (PrepareNetwork(root)) EndNetworkRun(root);
        // Fire every kernel twice, as a controller would its entry points.
        auto fireAll = [&root] {
            std::vector<NObject*> somas;
            root.Collect(somas, [](NObject& o) { return o.IsKindOf(NSoma::classRecord); });
            if (somas.size() >= 200) return;
            for (int sample = 0; sample < 2; ++sample)
                for (NObject* o : somas)
                    if (auto* soma = DynamicCast<NSoma>(o); soma && soma->kernel)
                        soma->kernel->fire();
        };
        ResetNetwork(root);
        JogNetwork(root);
        fireAll();
        // A stream grown to its point's size at the reset may hold more
        // sources than an archive counts: that copy is refused, as its save is.
        for (std::size_t i = 0; i < root.Children().size(); ++i) {
            NObject* copy = nullptr;
            try {
                copy = root.Children()[i]->Duplicate();
            } catch (const velmora::ArchiveError& e) {
                if (e.kind() != velmora::ArchiveError::Kind::TooManyObjects) std::abort();
                continue;
            }
            copy->Destroy();
            delete copy;
        }
        // What was read reads again the same.
        if (doc.OpenBytes(once)) std::abort();
        if (doc.SaveBytes() != once) std::abort();

        // One engine goes, as Clear takes it (with what stands on it); the
        // rest is jogged, reset and fired.
        std::vector<NObject*> engines;
        root.Collect(engines, [](NObject& o) { return o.IsKindOf(NEngine::classRecord); });
        if (!engines.empty()) {
            NObject* gone = engines[size % engines.size()];
            gone->Destroy();
            delete gone;
            JogNetwork(root);
            ResetNetwork(root);
            fireAll();
            SaveIfItFits(doc);
        }
        // Every other input: press on every output connector, every other one
        // with Shift. The rest is taken apart with its cables plugged in.
        if (size % 2 == 1) {
            std::vector<NObject*> males;
            root.Collect(males,
                         [](NObject& o) { return o.IsKindOf(NMaleConnector::classRecord); });
            for (std::size_t i = 0; i < males.size(); ++i) males[i]->GetDraggable(i % 2 == 0);
            SaveIfItFits(doc);
        }
    }
    (void)ParseRiffPalette(bytes);
    return 0;
}
