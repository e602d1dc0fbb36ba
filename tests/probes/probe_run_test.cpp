// Probes during a run: samples are recorded on the run thread while the
// desktop takes snapshots; nothing is dropped or duplicated, and every
// snapshot is one consistent moment of the buffer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "control/ncontrol.h"
#include "control/run_session.h"
#include "probes/megascope.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using test::Doc;
using test::Place;

// An instant probe that keeps the first value of every sample it is given.
class Recorder : public NAccess {
    VELMORA_DECLARE_CLASS()
public:
    bool WantsData() const override { return true; }
    void OnDataPointer(const float* block) override { seen.push_back(block[0]); }
    std::vector<float> seen;
};
VELMORA_IMPLEMENT_CLASS(Recorder, NAccess, 0);

// Each snapshot must hold consecutive samples ending at the newest written.
void ExpectConsecutive(const BufferSnapshot& s) {
    const auto newest = static_cast<std::int64_t>(s.written) - 1;
    for (std::int32_t k = 0; k < s.length; ++k) {
        const std::int64_t expected = newest - (s.length - 1 - k);
        if (expected < 0) continue;  // not written yet
        ASSERT_EQ(s.At(k, 0), static_cast<float>(expected)) << "sample " << k;
        ASSERT_EQ(s.At(k, 1), static_cast<float>(-expected));
    }
}

TEST(ProbesDuringARun, SnapshotsTakenWhileRecordingAreConsistentAndNothingIsLost) {
    Doc d;
    auto* storage = Place<NDataStorage>(d.root(), 100, 500);
    storage->SetRows(1).SetCols(2);
    storage->SetBufferLength(64);
    storage->SetMessageEvery(7);
    auto* scope = Place<NMegaScope>(*storage, 100, 500);
    ASSERT_EQ(storage->attachedDisplay, scope);

    constexpr int kSamples = 20000;
    const std::uint64_t before = scope->Generation();
    std::atomic<bool> done{false}, reading{false};
    std::thread run([&] {
        while (!reading) std::this_thread::yield();  // recording starts under the reader's eyes
        float frame[2];
        for (int k = 0; k < kSamples; ++k) {
            frame[0] = static_cast<float>(k);
            frame[1] = static_cast<float>(-k);
            storage->OnDataPointer(frame);
        }
        done = true;
    });
    BufferSnapshot s;
    reading = true;
    do {
        scope->TakeSnapshot(s);
        ExpectConsecutive(s);
    } while (!done);
    run.join();
    scope->TakeSnapshot(s);
    EXPECT_EQ(s.written, static_cast<std::uint64_t>(kSamples));
    ExpectConsecutive(s);
    EXPECT_EQ(s.At(63, 0), kSamples - 1.0f) << "the newest sample";
    EXPECT_EQ(scope->Generation() - before, static_cast<std::uint64_t>(kSamples / 7))
        << "one notification per interval, whatever the reader did";
}

TEST(ProbesDuringARun, TheStorageHoldsExactlyWhatTheRunDelivered) {
    Doc d;
    ASSERT_FALSE(d.doc.Open(std::string(VELMORA_TESTS_DIR) + "/../examples/sine.bb"));
    NStaticControl* control = FindStaticControl(d.root());
    ASSERT_NE(control, nullptr);
    auto* output = DynamicCast<NEngine>(d.root().FindFirst(
        [](NObject& o) { return o.magicNumber == 6 ? &o : nullptr; }));
    ASSERT_NE(output, nullptr);
    auto* recorder = Place<Recorder>(*output, output->rect.left, output->rect.bottom);
    ASSERT_EQ(recorder->accessName, "Activity");
    auto* storage = Place<NDataStorage>(*recorder, 0, 0);
    ASSERT_EQ(storage->accessName, NAccess::kStackedAccess);
    storage->SetBufferLength(15);
    storage->SetMessageEvery(4);
    auto* scope = Place<NMegaScope>(*storage, 0, 0);
    control->SetEpochs(3);

    recorder->seen.clear();  // what attaching handed over is no sample of the run
    BufferSnapshot s;
    scope->TakeSnapshot(s);
    const std::uint64_t writtenBefore = s.written;
    RunSession session(*control);
    const std::uint64_t before = scope->Generation();
    ASSERT_TRUE(session.Start(RunSession::Kind::Run));
    while (!session.WaitFor(std::chrono::milliseconds(0))) scope->TakeSnapshot(s);
    ASSERT_TRUE(session.LastPrepared());

    scope->TakeSnapshot(s);
    ASSERT_EQ(recorder->seen.size(), 60u) << "three epochs of 20 samples";
    EXPECT_EQ(s.written - writtenBefore, 60u);
    for (std::int32_t k = 0; k < 15; ++k) EXPECT_EQ(s.At(k, 0), recorder->seen[45 + k]) << k;
    EXPECT_GE(scope->Generation() - before, 15u) << "60 samples, one notification every 4";
}

}  // namespace
}  // namespace velmora
