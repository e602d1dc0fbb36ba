// Input streams on a running network: what they inject, their stream files,
// their channels, and what they keep in the breadboard file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "components/activation/axons.h"
#include "control/ncontrol.h"
#include "input/sources.h"
#include "support/test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::Doc;
using test::Place;

// Records what the point shows after the streams below it have written.
class Recorder : public NAccess {
    VELMORA_DECLARE_CLASS()
public:
    bool WantsData() const override { return true; }
    void OnDataPointer(const float* block) override {
        for (std::int32_t i = 0; i < rows * columns; ++i) seen.push_back(block[i]);
    }
    std::vector<float> seen;
};
VELMORA_IMPLEMENT_CLASS(Recorder, NAccess, 0);

template <class T>
T* StackOn(NEngine& on, const std::string& name) {
    auto* a = new T;
    a->OnCreate();
    on.AddChild(a);
    a->SelectAccessName(name);
    return a;
}

// A controller and a layer of `pes` PEs whose "Activity" is fed by `count`
// streams stacked one on the other, with a recorder on the last.
template <class Stream, class Control = NStaticControl, class Axon = NAxon>
struct Fed {
    explicit Fed(std::int32_t pes, std::int32_t exemplars = 1, int count = 1) {
        fs::create_directories(folder.path);
        SetStreamFolder(folder.path);
        control = Place<Control>(d.root(), 600, 200);
        control->SetExemplarsPerEpoch(exemplars);
        axon = Place<Axon>(d.root(), 100, 500);
        EXPECT_TRUE(axon->SetRows(pes));
        stream = StackOn<Stream>(*axon, "Activity");
        NAccess* top = stream;
        for (int i = 1; i < count; ++i) top = StackOn<Stream>(*top, NAccess::kStackedAccess);
        recorder = StackOn<Recorder>(*top, NAccess::kStackedAccess);
    }
    ~Fed() { SetStreamFolder({}); }
    test::TempDir folder;
    Doc d;
    Control* control;
    Axon* axon;
    Stream* stream;
    Recorder* recorder;
};

TEST(Streams, ANewFunctionInputRendersOneSinePeriodAndWraps) {
    Fed<NFunction> f(1, 10);
    ASSERT_EQ(f.stream->accessName, "Activity");
    ASSERT_EQ(f.stream->channels, 1u);
    EXPECT_EQ(f.stream->length, 8u);
    ASSERT_TRUE(f.control->Run());
    ASSERT_EQ(f.recorder->seen.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(f.recorder->seen[i], std::sin(2 * M_PI * (i % 8) / 8), 1e-6) << i;
    EXPECT_EQ(fs::file_size(f.stream->TemporaryPath()), 8u * 4u);
}

TEST(Streams, TheLengthLimitsAndZeroNeverDivide) {
    Fed<NFunction> f(2, 4);
    f.stream->SetLength(3);
    static_cast<NFunctionSource*>(f.stream->ChannelSources()[0])->SetPhaseShift(90);  // starts at -1
    ASSERT_TRUE(f.control->Run());
    EXPECT_EQ(fs::file_size(f.stream->TemporaryPath()), 24u) << "3 samples of 2 floats";
    ASSERT_EQ(f.recorder->seen.size(), 8u);
    EXPECT_EQ(f.recorder->seen[0], -1.0f);
    EXPECT_EQ(f.recorder->seen[6], -1.0f) << "the fourth injection is sample 0 again";

    f.stream->SetLength(NStreamInput::kMaxValues);
    EXPECT_EQ(f.stream->length, NStreamInput::kMaxValues / 2);
    f.stream->SetLength(0);
    for (NDataSource* s : f.stream->ChannelSources())
        EXPECT_EQ(static_cast<NFunctionSource*>(s)->samplesPerCycle, 1u);
    f.recorder->seen.clear();
    EXPECT_TRUE(f.control->Run());
    EXPECT_EQ(f.recorder->seen, std::vector<float>(8, 0.0f)) << "an empty stream injects nothing";
}

TEST(Streams, OffAndAccumulate) {
    Fed<NFunction> f(1, 2, 2);
    auto* second = DynamicCast<NFunction>(f.stream->stackedAccess);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->stackedAccess, f.recorder);
    second->accumulate = true;
    ASSERT_TRUE(f.control->Run());
    ASSERT_EQ(f.recorder->seen.size(), 2u);
    EXPECT_NEAR(f.recorder->seen[1], 2 * std::sin(2 * M_PI / 8), 1e-6) << "both samples added";

    f.stream->enabled = false;
    second->enabled = false;
    f.recorder->seen.clear();
    ASSERT_TRUE(f.control->Run());
    EXPECT_EQ(f.recorder->seen, std::vector<float>(2, 0.0f)) << "off: the frame as the network wrote it";
}

TEST(Streams, AFixedPointRunConsumesOneSamplePerExemplar) {
    Fed<NFunction, NDynamicControl> f(1, 10);
    f.stream->SetLength(16);
    f.control->SetSamplesPerExemplar(4);
    f.control->SetFixedPoint(true);
    ASSERT_TRUE(f.control->Run());
    EXPECT_EQ(f.stream->currentSample, 10u);
    // Injected at the first sample of each exemplar only.
    ASSERT_EQ(f.recorder->seen.size(), 40u);
    EXPECT_NEAR(f.recorder->seen[4], std::sin(2 * M_PI / 16), 1e-6);
    EXPECT_EQ(f.recorder->seen[5], 0.0f);
    EXPECT_FALSE(f.stream->fixedPoint) << "the run's end leaves fixed-point mode";
}

TEST(Streams, AHeldSampleIsPresentedAtEverySampleOfItsExemplar) {
    Fed<NFunction, NDynamicControl> f(1, 10);
    f.stream->hold = true;
    // Sample 0 is -1, so that a held sample never looks like no injection.
    static_cast<NFunctionSource*>(f.stream->ChannelSources()[0])->SetPhaseShift(90);
    f.control->SetSamplesPerExemplar(3);
    f.control->SetFixedPoint(true);
    ASSERT_TRUE(f.control->Run());
    ASSERT_EQ(f.recorder->seen.size(), 30u);
    // Exemplar e shows sample e mod 8 at each of its three samples, wrapping after 8.
    for (int e = 0; e < 10; ++e)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(f.recorder->seen[3 * e + k], std::sin(2 * M_PI * ((e % 8) + 6) / 8), 1e-6)
                << e << "," << k;
    EXPECT_EQ(f.stream->currentSample, 2u);
    EXPECT_FALSE(f.stream->holding) << "the run's end leaves hold";
    EXPECT_TRUE(f.stream->hold) << "the setting stays";
}

// A stream of more than 64 KiB is read through a buffer that holds all of
// it, on a FILE of its own: it still wraps, holds and reads a saved file.
TEST(Streams, AStreamLargerThanTheReadBufferWrapsHoldsAndReadsSavedFiles) {
    constexpr std::uint32_t kLength = 20000;  // 80 000 bytes
    const auto at = [](std::size_t i) { return std::sin(2 * M_PI * double(i % kLength) / kLength); };
    {
        Fed<NFunction> f(1, 2 * kLength + 3);
        f.stream->SetLength(kLength);
        ASSERT_TRUE(f.control->Run());
        ASSERT_EQ(f.recorder->seen.size(), 2u * kLength + 3);
        for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{kLength - 1}, std::size_t{kLength},
                              std::size_t{kLength + 1}, std::size_t{2 * kLength + 2}})
            EXPECT_NEAR(f.recorder->seen[i], at(i), 1e-6) << i;

        // The same samples from a saved copy of the user's, read-only.
        test::TempDir dir;
        const fs::path saved = dir / "long.bin";
        ASSERT_FALSE(f.stream->SaveStreamAs(saved));
        f.stream->UseSavedStream(saved.string());
        ASSERT_EQ(f.stream->length, kLength);
        f.recorder->seen.clear();
        ASSERT_TRUE(f.control->Run());
        ASSERT_EQ(f.recorder->seen.size(), 2u * kLength + 3);
        for (std::size_t i : {std::size_t{3}, std::size_t{kLength + 5}, std::size_t{2 * kLength + 1}})
            EXPECT_NEAR(f.recorder->seen[i], at(i), 1e-6) << i;
    }
    Fed<NFunction, NDynamicControl> f(1, kLength + 2);
    f.stream->SetLength(kLength);
    f.stream->hold = true;
    f.control->SetSamplesPerExemplar(2);
    f.control->SetFixedPoint(true);
    ASSERT_TRUE(f.control->Run());
    ASSERT_EQ(f.recorder->seen.size(), 2u * (kLength + 2));
    for (std::size_t e : {std::size_t{0}, std::size_t{kLength - 1}, std::size_t{kLength + 1}}) {
        EXPECT_NEAR(f.recorder->seen[2 * e], at(e), 1e-6) << e;
        EXPECT_EQ(f.recorder->seen[2 * e + 1], f.recorder->seen[2 * e]) << e;
    }
}

TEST(Streams, AccumulateAddsToWhatTheNetworkWroteIntoThePoint) {
    // A bias axon with no input writes its biases into its own "Activity".
    Fed<NFunction, NStaticControl, NBiasAxon> f(2, 8);
    f.stream->accumulate = true;
    const std::vector<float> biases{0.5f, -2.0f};
    ASSERT_EQ(f.axon->kernel->parameters().size(), biases.size());
    std::copy(biases.begin(), biases.end(), f.axon->kernel->parameters().begin());
    ASSERT_TRUE(f.control->Run());
    ASSERT_EQ(f.recorder->seen.size(), 16u);
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(f.recorder->seen[2 * i + c], biases[c] + std::sin(2 * M_PI * i / 8), 1e-6)
                << i << "," << c;
}

TEST(Streams, ChannelsGrowWithTheirNeighboursSourceAndApplySourceKeepsParameters) {
    Fed<NFunction> f(2);
    auto* ch1 = static_cast<NFunctionSource*>(f.stream->ChannelSources()[1]);
    ch1->SetAmplitude(3.0f);
    ch1->SetPhaseShift(90);
    ASSERT_TRUE(f.axon->SetRows(3));
    ASSERT_EQ(f.stream->channels, 3u);
    auto* ch2 = f.stream->ChannelSources()[2];
    ASSERT_TRUE(ch2->IsKindOf(NSinWaveFunction::classRecord));
    EXPECT_EQ(static_cast<NFunctionSource*>(ch2)->amplitude, 3.0f);
    EXPECT_EQ(static_cast<NFunctionSource*>(ch2)->phaseShift, 90);

    f.stream->SetRangeMode(false);
    f.stream->SetCurrentChannel(1);
    f.stream->ApplySource(NSquareWaveFunction::classRecord);
    auto* square = f.stream->ChannelSources()[1];
    ASSERT_TRUE(square->IsKindOf(NSquareWaveFunction::classRecord));
    EXPECT_EQ(static_cast<NFunctionSource*>(square)->amplitude, 3.0f);
    EXPECT_EQ(static_cast<NFunctionSource*>(square)->phaseShift, 90);
    EXPECT_TRUE(f.stream->ChannelSources()[0]->IsKindOf(NSinWaveFunction::classRecord));
    EXPECT_EQ(f.stream->SourceCount(), 3u) << "the replaced sine went";

    ASSERT_TRUE(f.axon->SetRows(1));
    EXPECT_EQ(f.stream->SourceCount(), 1u);
}

TEST(Streams, UniformNoiseStaysWithinItsSpread) {
    Fed<NNoise> f(1, 1000);
    EXPECT_EQ(f.stream->length, 1000u);
    ASSERT_TRUE(f.control->Run());
    ASSERT_EQ(f.recorder->seen.size(), 1000u);
    for (float v : f.recorder->seen) EXPECT_LE(std::fabs(v), 0.2739f);
}

// A stream on a point and one standing alone are written again byte for byte.
TEST(Streams, ABreadboardWithStreamsIsWrittenAgainByteForByte) {
    static const bool registered = (RegisterClass(Recorder::classRecord), true);
    (void)registered;
    Fed<NNoise> f(2, 3);
    f.stream->SetRangeMode(false);
    f.stream->ApplySource(NGaussianNoise::classRecord);
    auto* alone = new NFunction;
    alone->OnCreate();
    f.d.root().AddChild(alone);
    const std::vector<std::uint8_t> saved = f.d.doc.SaveBytes();
    ASSERT_EQ(f.d.doc.OpenBytes(saved), std::nullopt);
    EXPECT_EQ(f.d.doc.SaveBytes(), saved);
}

// Written and read back: every channel still finds its source, shared or not,
// and renders what it did.
TEST(Streams, ChannelSourcesAreFoundAgainAfterReopening) {
    static const bool registered = (RegisterClass(Recorder::classRecord), true);
    (void)registered;
    test::TempDir dir;
    const std::string path = (dir / "streams.bb").string();
    std::vector<float> before;
    {
        Fed<NFunction> f(3, 8);
        f.stream->SetRangeMode(false);
        f.stream->SetCurrentChannel(2);
        f.stream->ApplySource(NSawToothFunction::classRecord);
        static_cast<NFunctionSource*>(f.stream->ChannelSources()[2])->SetOffset(0.5f);
        ASSERT_TRUE(f.control->Run());
        before = f.recorder->seen;
        ASSERT_FALSE(f.d.doc.Save(path));
    }
    Fed<NFunction> g(1);
    ASSERT_FALSE(g.d.doc.Open(path));
    NFunction* stream = nullptr;
    Recorder* recorder = nullptr;
    NStaticControl* control = FindStaticControl(g.d.root());
    g.d.root().ForEach([&](NObject& o) {
        if (auto* s = DynamicCast<NFunction>(&o)) stream = s;
        if (auto* r = DynamicCast<Recorder>(&o)) recorder = r;
    });
    ASSERT_TRUE(stream && recorder && control);
    ASSERT_EQ(stream->ChannelSources().size(), 3u);
    for (NDataSource* s : stream->ChannelSources()) ASSERT_NE(s, nullptr);
    EXPECT_TRUE(stream->ChannelSources()[2]->IsKindOf(NSawToothFunction::classRecord));
    EXPECT_EQ(stream->ChannelSources()[2]->refCount, 1u);
    ASSERT_TRUE(control->Run());
    EXPECT_EQ(recorder->seen, before);
}

TEST(Streams, SavedStreamsAreTheUsersFiles) {
    Fed<NFunction> f(1, 3);
    test::TempDir dir;
    const fs::path saved = dir / "wave.bin";
    ASSERT_FALSE(f.stream->SaveStreamAs(saved));
    EXPECT_EQ(fs::file_size(saved), 32u);

    // Saving onto the file the stream reads keeps its content.
    f.stream->UseSavedStream(saved.string());
    ASSERT_TRUE(f.stream->valid);
    ASSERT_FALSE(f.stream->SaveStreamAs(saved));
    EXPECT_EQ(fs::file_size(saved), 32u);
    ASSERT_TRUE(f.control->Run());
    EXPECT_NEAR(f.recorder->seen[1], std::sin(2 * M_PI / 8), 1e-6);

    // Invalidating and closing never delete it.
    f.stream->InvalidateStream();
    f.stream->CloseStream();
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_TRUE(f.stream->temporary);

    // An empty file of the user's: an empty stream and a message.
    const fs::path empty = dir / "empty.bin";
    std::ofstream(empty).close();
    f.stream->UseSavedStream(empty.string());
    f.recorder->seen.clear();
    ASSERT_TRUE(f.control->Run());
    EXPECT_EQ(f.stream->length, 0u);
    EXPECT_EQ(f.recorder->seen, std::vector<float>(3, 0.0f));
    ASSERT_FALSE(f.d.sink.shown.empty());
    EXPECT_NE(f.d.sink.shown.back().text.find("holds no samples"), std::string::npos);
    EXPECT_TRUE(fs::exists(empty));

    // Closing our own temporary file deletes it.
    f.stream->temporary = true;
    f.stream->OpenStream();
    const fs::path temp = f.stream->TemporaryPath();
    ASSERT_TRUE(fs::exists(temp));
    f.stream->CloseStream();
    EXPECT_FALSE(fs::exists(temp));
}

// Each channel is rescaled into lower..upper through a copy of our own; the
// user's file stays as it was.
TEST(Streams, NormalizeSpansEveryChannelFromLowerToUpper) {
    Fed<NFunction> f(2, 5);
    test::TempDir dir;
    const fs::path data = dir / "data.bin";
    const float values[] = {2, 5, 3, 5, 4, 5, 5, 5, 6, 5};  // channel 0: 2..6; channel 1: 5
    {
        std::ofstream out(data, std::ios::binary);
        out.write(reinterpret_cast<const char*>(values), sizeof values);
    }
    f.stream->normalize = true;
    f.stream->UseSavedStream(data.string());
    ASSERT_EQ(f.stream->length, 5u);
    ASSERT_TRUE(f.control->Run());
    EXPECT_EQ(f.recorder->seen, (std::vector<float>{0, 1, 0.25f, 1, 0.5f, 1, 0.75f, 1, 1, 1}));
    EXPECT_EQ(fs::file_size(data), sizeof values);
    std::ifstream in(data, std::ios::binary);
    float back[10];
    in.read(reinterpret_cast<char*>(back), sizeof back);
    EXPECT_EQ(std::vector<float>(back, back + 10), std::vector<float>(values, values + 10));
    const fs::path copy = f.stream->TemporaryPath();
    f.stream->CloseStream();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(data));
}

// A breadboard may name any path as a stream file: only regular files are read.
TEST(Streams, AStreamFileThatIsNoRegularFileIsNotRead) {
    Fed<NFunction> f(1, 2);
    test::TempDir dir;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    f.stream->UseSavedStream(fifo.string());  // would block in open() without a writer
    EXPECT_FALSE(f.stream->IsOpen());
    f.stream->UseSavedStream(dir.path.string());
    EXPECT_FALSE(f.stream->IsOpen());
    ASSERT_TRUE(f.control->Run());
    EXPECT_EQ(f.recorder->seen, std::vector<float>(2, 0.0f));
}

TEST(Streams, TheOfferedFileNameReplacesOnlyTheLastExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/data/run.bb", "/data/run.bin"},
        {"/data/run.2024.bb", "/data/run.2024.bin"},
        {"/data.d/run", "/data.d/run.bin"},
        {"", "Untitled.bin"},
    };
    for (const auto& [document, offered] : cases) EXPECT_EQ(DefaultStreamFileName(document), offered) << document;
}

// A stream read with another size than its point's is rebuilt for the point
// before the run, never read past either.
TEST(Streams, AStreamSizedForAnotherPointIsRebuiltAtTheRunStart) {
    Fed<NFunction> f(3, 2);
    f.stream->channels = 5;
    f.stream->sampleSize = 20;
    f.stream->valid = false;
    ASSERT_TRUE(f.control->Run());
    EXPECT_EQ(f.stream->channels, 3u);
    EXPECT_EQ(f.stream->ChannelSources().size(), 3u);
    EXPECT_EQ(f.recorder->seen.size(), 6u);
}

// Counts and sizes read from a file are checked before any buffer is made.
TEST(Streams, StoredSizesAreCheckedOnReading) {
    struct Case {
        const char* name;
        std::uint32_t channels, length, sampleSize;
        bool reads;
        std::uint32_t expectLength;
    };
    const Case cases[] = {
        {"consistent", 2, 5, 8, true, 5},
        {"sample size disagrees", 2, 5, 4, false, 0},
        {"channels beyond the limit", 0x40000000, 1, 0, false, 0},
        {"length beyond the limit is lowered", 2, 0xFFFFFFFF, 8, true, NStreamInput::kMaxValues / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NStreamInput written;
        Archive out;
        written.Serialize(out);
        std::vector<std::uint8_t> bytes = out.TakeBytes();
        // A temporary stream ends with three uint32 and eight uint16.
        const std::size_t at = bytes.size() - 28;
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t v = i == 0 ? c.channels : i == 1 ? c.length : c.sampleSize;
            for (int b = 0; b < 4; ++b) bytes[at + 4 * i + b] = static_cast<std::uint8_t>(v >> (8 * b));
        }
        Archive in(bytes);
        NStreamInput read;
        if (!c.reads) {
            EXPECT_THROW(read.Serialize(in), ArchiveError);
            continue;
        }
        read.Serialize(in);
        EXPECT_EQ(read.channels, c.channels);
        EXPECT_EQ(read.length, c.expectLength);
    }
}

}  // namespace
}  // namespace velmora
