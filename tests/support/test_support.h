// Shared pieces of the tests: fixture files, a toy component and a document
// wired to recording hosts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "breadboard/kwdoc.h"
#include "framework/nview.h"
#include "platform/display_window.h"
#include "platform/messages.h"
#include "platform/recording.h"

namespace velmora::test {

std::vector<std::uint8_t> Fixture(const std::string& name);
std::string FixturePath(const std::string& name);

// A toy component with a label STRING and a partner REF after the view fields.
class TestLink : public NImageView {
    VELMORA_DECLARE_CLASS()
public:
    std::string label;
    TestLink* partner = nullptr;  // a typed reference: any other class resolves to null

    void Serialize(Archive& ar) override;
};

// A toy holding a REF LIST of links.
class TestHub : public NObject {
    VELMORA_DECLARE_CLASS()
public:
    std::vector<TestLink*> links;

    void Serialize(Archive& ar) override;
};

// Registers the toy classes once per process.
void RegisterToyClasses();

struct Doc {
    Doc() : reporter(sink, clock), doc(reporter, windows) {
        RegisterToyClasses();
        doc.SetView(&view);
        doc.New();
    }
    RecordingMessageSink sink;
    FakeClock clock;
    MessageReporter reporter;
    RecordingWindowFactory windows;
    RecordingViewHost view;
    KWdoc doc;

    NPaletteView& root() { return *doc.GetRoot(); }
};

// A new image view with its icon rectangle at (left, bottom).
NImageView* MakeIcon(std::int32_t left, std::int32_t bottom);

}  // namespace velmora::test
