// Shared pieces of the tests: fixture files, a toy component and a document
// wired to recording hosts.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "breadboard/kwdoc.h"
#include "framework/access.h"
#include "framework/connector.h"
#include "framework/nsoma.h"
#include "framework/nview.h"
#include "platform/display_window.h"
#include "platform/messages.h"
#include "support/recording.h"

namespace velmora::test {

std::vector<std::uint8_t> Fixture(const std::string& name);
std::string FixturePath(const std::string& name);

// A fresh folder under the system's temporary folder, removed with its contents.
struct TempDir {
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("velmora-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
    std::size_t EntryCount() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(path),
                                                      std::filesystem::directory_iterator()));
    }
    std::filesystem::path path;
    static inline int counter = 0;
};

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

// An axon kernel with a few parameters: jogging adds 0.5, randomizing sets the range.
class TestKernel : public NAxonKernel {
public:
    explicit TestKernel(std::size_t n) { parameters_.assign(n, 0.25f); }
    void jog() override {
        for (float& p : parameters_) p += 0.5f;
    }
    void randomize() override {
        for (float& p : parameters_) p = randomRange;
    }
};

// Activation components: an axon with two weights and one port, and a synapse.
class TestAxon : public NSoma {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override { return std::make_unique<TestKernel>(2); }
    void DefinePorts() override { AddPort(0, 16); }
    // Like an axon, it always keeps a free output connector.
    void OnOutputTaken(NConnector&) override { CreateOutputConnector(); }
};

class TestSynapse : public NSoma {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override { return std::make_unique<NSynapseKernel>(); }
};

// A backpropagation component that stands on a TestAxon.
class TestBackAxon : public NLatticeEngine {
    VELMORA_DECLARE_CLASS()
public:
    const char* GetPlaneName() const override { return "Backprop"; }
    const ClassRecord& GetSuperEngineClass() const override { return TestAxon::classRecord; }
};

// A gradient component that stands on any backpropagation component.
class TestGradient : public NLevelEngine {
    VELMORA_DECLARE_CLASS()
public:
    const char* GetPlaneName() const override { return "Gradient"; }
    const ClassRecord& GetSuperEngineClass() const override { return TestBackAxon::classRecord; }
    const char* GetSuperEnginePlane() const override { return "Backprop"; }
};

// Access components: a reader that counts its data notifications, and an injector.
class TestProbe : public NAccess {
    VELMORA_DECLARE_CLASS()
public:
    bool WantsData() const override { return true; }
    void OnDataPointer(const float* block) override {
        ++notified;
        lastBlock = block;
    }
    int notified = 0;
    const float* lastBlock = nullptr;
};

class TestInjector : public NAccess {
    VELMORA_DECLARE_CLASS()
public:
    bool IsInjector() const override { return true; }
};

// An engine with a display window.
class TestWindowEngine : public NEngine {
    VELMORA_DECLARE_CLASS()
public:
    bool CreateDisplayWindow() override;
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

// Creates a component as a palette would and drops it on parent with its icon at (left, bottom).
template <class T>
T* Place(NObject& parent, std::int32_t left, std::int32_t bottom) {
    RegisterToyClasses();
    auto* t = new T;
    t->OnCreate();
    t->MoveBy(left - t->rect.left, bottom - t->rect.bottom);
    parent.AddChild(t);
    return t;
}

// Plugs the first free output of from into the first free input of to; answers whether they mated.
bool Cable(NLatticeEngine& from, NLatticeEngine& to);

// Inputs with nothing plugged into them.
std::size_t FreeInputCount(const NLatticeEngine& e);

}  // namespace velmora::test
