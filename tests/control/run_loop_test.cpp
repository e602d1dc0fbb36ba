// The activation controllers' loop: counters, epoch ends, the "Epoch" point,
// stops and steps, and the run thread that takes posted Stop, Reset and Jog
// where the loop dispatches.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "control/ncontrol.h"
#include "control/run_session.h"
#include "framework/access.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using test::Doc;
using test::Place;

// An axon kernel that counts its firings.
class CountingKernel : public NAxonKernel {
public:
    // Counts before handing on to the base kernel, so the tally is the number of calls, one per
    // sample the loop fires.
    void fire() override {
        ++fires;
        NAxonKernel::fire();
    }
    int fires = 0;
};

// An entry point of the data flow: an axon whose input is free.
class CountingAxon : public NSoma {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override { return std::make_unique<CountingKernel>(); }
    void DefinePorts() override { AddPort(0, 16); }
    // The unchecked cast relies on CreateKernel above having made the kernel. With any other
    // kernel type behind the pointer it would be undefined behaviour.
    int Fires() const { return static_cast<const CountingKernel&>(*kernel).fires; }
};
VELMORA_IMPLEMENT_CLASS(CountingAxon, NSoma, 0);

// Registers for both ends at every run start and records what it sees.
class Listener : public NObject {
    VELMORA_DECLARE_CLASS()
public:
    // Registering here and not once at creation matters because the control's epoch list is empty
    // again after a run. The search result is used unchecked, so the tree must already hold a
    // controller when a run starts.
    void Reset() override {
        control = FindStaticControl(*FindRoot());
        control->RegisterForEpochEnd(*this);
        control->RegisterForExemplarEnd(*this);
    }
    void OnExemplarEnd() override {
        ++exemplarEnds;
        // The hook gets the count after the increment, so it starts at 1, and it runs on across
        // epochs: with four exemplars per epoch, 6 is the second exemplar of the second epoch.
        if (onExemplarEnd) onExemplarEnd(exemplarEnds);
    }
    void OnEpochEnd(NObject& sender) override {
        EXPECT_EQ(&sender, control);
        // The counter still holds the index of the epoch that is ending, so three epochs record 0,
        // 1, 2, while the display is given "1", "2", "3".
        epochIndices.push_back(control->EpochCounter());
        epochReadings.push_back(*control->EpochAccess()->data);
    }
    NStaticControl* control = nullptr;
    int exemplarEnds = 0;
    std::vector<std::int32_t> epochIndices;
    std::vector<float> epochReadings;
    // Runs inside the loop, on whichever thread drives it. A hook that blocks therefore holds the
    // whole run in place, which the run thread tests use.
    std::function<void(int)> onExemplarEnd;
};
VELMORA_IMPLEMENT_CLASS(Listener, NObject, 0);

class RecordingDisplay : public ControlDisplay {
public:
    void SetEpochText(std::string_view t) override { epochTexts.emplace_back(t); }
    void SetExemplarText(std::string_view t) override { exemplarTexts.emplace_back(t); }
    void SetSampleText(std::string_view t) override { sampleTexts.emplace_back(t); }
    void RunFinished() override { ++finished; }
    std::vector<std::string> epochTexts, exemplarTexts, sampleTexts;
    int finished = 0;
};

template <class Control>
struct Board {
    // The controller goes in first because entry points attach to the first controller in the
    // document. Placing the axon and the listener here gives each test something to fire and
    // something to observe.
    Board(std::int32_t epochs, std::int32_t exemplars) {
        control = Place<Control>(d.root(), 600, 200);
        control->SetEpochs(epochs);
        control->SetExemplarsPerEpoch(exemplars);
        control->display = &display;
        axon = Place<CountingAxon>(d.root(), 100, 500);
        listener = new Listener;
        d.root().AddChild(listener);
    }
    // The document's tree holds the components, and the pointers below are only borrowed: Board
    // deletes none of them.
    Doc d;
    RecordingDisplay display;
    Control* control;
    CountingAxon* axon;
    Listener* listener;
};

using StaticBoard = Board<NStaticControl>;
using DynamicBoard = Board<NDynamicControl>;

TEST(ActivationController, NoEntryPointReportsAndChangesNoCounter) {
    Doc d;
    auto* control = Place<NStaticControl>(d.root(), 600, 200);
    control->SetEpochs(3);
    // With no axon on the breadboard the run is refused before the loop begins: one message,
    // counters still 0, and no stop request left behind for a later run.
    control->Run();
    ASSERT_EQ(d.sink.shown.size(), 1u);
    EXPECT_EQ(d.sink.shown[0].text, "Activation Controller 1 hasn't located any components to fire.");
    EXPECT_EQ(control->EpochCounter(), 0);
    EXPECT_EQ(control->ExemplarCounter(), 0);
    EXPECT_FALSE(control->StopRequested());
}

TEST(ActivationController, ThreeEpochsOfFourExemplars) {
    StaticBoard b(3, 4);
    auto* probe = new test::TestProbe;
    probe->OnCreate();
    b.control->AddChild(probe);
    ASSERT_EQ(probe->accessName, "Epoch");
    // Only the difference is checked later, so notifications sent while the probe was being
    // attached do not matter.
    const int before = probe->notified;
    b.control->Run();
    // 3 epochs of 4 exemplars, each firing the entry point once, make 12.
    EXPECT_EQ(b.axon->Fires(), 12);
    EXPECT_EQ(b.listener->exemplarEnds, 12);
    EXPECT_EQ(b.display.epochTexts, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(b.listener->epochIndices, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(b.listener->epochReadings, (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(b.control->EpochCounter(), 0);
    EXPECT_EQ(b.control->ExemplarCounter(), 0);
    EXPECT_EQ(*b.control->EpochAccess()->data, 0.0f) << "after the run";
    EXPECT_EQ(probe->notified - before, 4) << "three epoch ends and the run's end";
    EXPECT_EQ(b.display.finished, 1);
    EXPECT_TRUE(b.control->EpochList().empty()) << "registration lasts one run";
}

TEST(ActivationController, AStopDuringTheSecondExemplarSkipsTheRestOfTheEpoch) {
    StaticBoard b(3, 4);
    b.listener->onExemplarEnd = [&](int n) {
        // The request arrives from inside the loop, while exemplar 2's end is being told, so the
        // loop sees it before it fires a third exemplar.
        if (n == 2) b.control->PerformAction("Stop network", nullptr);
    };
    b.control->Run();
    // The stopped epoch is counted although its end was never announced, so the counter moves from
    // 0 to 1. The exemplar counter keeps its 2, and that is where the next run takes up.
    EXPECT_EQ(b.control->EpochCounter(), 1);
    EXPECT_EQ(b.control->ExemplarCounter(), 2);
    EXPECT_TRUE(b.display.epochTexts.empty()) << "the stopped epoch does not end";
    EXPECT_FALSE(b.control->StopRequested()) << "finishing clears the flag";

    b.listener->onExemplarEnd = nullptr;
    // With the count back at 0, a hook left in place would stop this run at its second exemplar
    // too.
    b.listener->exemplarEnds = 0;
    b.control->Run();
    // Exemplars 2 and 3 of the interrupted epoch, its end, then epoch 2.
    EXPECT_EQ(b.listener->exemplarEnds, 2 + 4);
    // The interrupted epoch already counted once, so the resumed remainder ends as epoch index 1,
    // shown as "2", and only one full epoch is left of the three.
    EXPECT_EQ(b.display.epochTexts, (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(b.control->EpochCounter(), 0);
    EXPECT_EQ(b.control->ExemplarCounter(), 0);
}

TEST(ActivationController, StepsWrapAtTheLastEpoch) {
    StaticBoard b(2, 3);
    // Three steps fill an epoch of three exemplars, so the third one also ends epoch 0 and moves
    // the counter to 1.
    for (int i = 0; i < 3; ++i) b.control->StepExemplar();
    EXPECT_EQ(b.control->EpochCounter(), 1);
    EXPECT_EQ(b.display.exemplarTexts, (std::vector<std::string>{"1", "2", "3"}));
    // Starts at exemplar 0 of the last epoch, so it fires all three exemplars, which brings the
    // firings to 3 + 3 = 6. Its end wraps the epoch counter back to 0.
    b.control->StepEpoch();
    EXPECT_EQ(b.control->EpochCounter(), 0) << "wrapped after the last epoch";
    EXPECT_EQ(b.control->ExemplarCounter(), 0);
    EXPECT_EQ(b.axon->Fires(), 6);
    EXPECT_EQ(b.display.epochTexts, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(b.display.finished, 4) << "every step finishes";

    // Four steps from 0/0: the first three complete epoch 0, and the fourth is exemplar 0 of epoch
    // 1, which leaves both counters at 1.
    b.control->StepExemplar();
    b.control->StepExemplar();
    b.control->StepExemplar();
    b.control->StepExemplar();
    EXPECT_EQ(b.control->EpochCounter(), 1);
    EXPECT_EQ(b.control->ExemplarCounter(), 1);
}

TEST(ActivationController, ADynamicControllerFiresEverySampleAndWrapsFromSamples) {
    DynamicBoard b(1, 2);
    b.control->SetSamplesPerExemplar(5);
    b.control->Run();
    // 1 epoch x 2 exemplars x 5 samples = 10 firings, but only 2 exemplar ends: samples inside an
    // exemplar do not announce one.
    EXPECT_EQ(b.axon->Fires(), 10);
    EXPECT_EQ(b.listener->exemplarEnds, 2);

    DynamicBoard s(1, 1);
    s.control->SetSamplesPerExemplar(2);
    s.control->StepSample();
    EXPECT_EQ(s.control->SampleCounter(), 1);
    EXPECT_EQ(s.listener->exemplarEnds, 0);
    // The second of two samples carries all the way up: the sample counter wraps, the exemplar
    // ends, and being the only one it ends the only epoch.
    s.control->StepSample();
    EXPECT_EQ(s.control->SampleCounter(), 0);
    EXPECT_EQ(s.listener->exemplarEnds, 1);
    EXPECT_EQ(s.control->EpochCounter(), 0) << "the only epoch wraps";
    EXPECT_EQ(s.display.sampleTexts, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(s.display.epochTexts, (std::vector<std::string>{"1"}));
}

// Entry points attach to the first controller; a second one with nothing to
// fire does not stop the first from running, and refuses its own run.
TEST(ActivationController, ASecondControllerNeitherBlocksNorRunsTheFirstsNetwork) {
    StaticBoard b(1, 2);
    // Placed after the axon and the first controller, so it finds no entry point of its own.
    auto* other = Place<NDynamicControl>(b.d.root(), 700, 200);
    EXPECT_TRUE(b.control->Run());
    EXPECT_EQ(b.axon->Fires(), 2);
    EXPECT_TRUE(b.d.sink.shown.empty());
    EXPECT_FALSE(other->Run());
    ASSERT_EQ(b.d.sink.shown.size(), 1u);
    // The name ends in the number the root handed out: the first controller, the axon and the
    // listener came before, so this one is 4.
    EXPECT_EQ(b.d.sink.shown[0].text, "NDynamicControl 4 hasn't located any components to fire.");
}

TEST(ActivationController, CountsAreNeverBelowOne) {
    NDynamicControl c;
    c.SetEpochs(0);
    c.SetExemplarsPerEpoch(-5);
    c.SetSamplesPerExemplar(0);
    EXPECT_EQ(c.epochsPerExperiment, 1);
    EXPECT_EQ(c.exemplarsPerEpoch, 1);
    EXPECT_EQ(c.samplesPerExemplar, 1);
    // Changing the mode lifts a sample count of 1 to 2, here and again when it is switched back
    // below. Setting the count to 1 in between leaves the mode as it is.
    c.SetFixedPoint(false);  // "Trajectory"
    EXPECT_EQ(c.samplesPerExemplar, 2);
    c.SetSamplesPerExemplar(1);  // "Static" again
    EXPECT_FALSE(c.fixedPoint);
    c.SetFixedPoint(true);
    EXPECT_EQ(c.samplesPerExemplar, 2);
    EXPECT_TRUE(c.fixedPoint);
}

TEST(ActivationController, ResetZeroesTheCountersAndJogMovesTheWeights) {
    StaticBoard b(3, 4);
    auto* weighted = Place<test::TestAxon>(b.d.root(), 300, 500);
    b.listener->onExemplarEnd = [&](int n) {
        // Exemplar 6 is the second of epoch index 1. The stopped epoch still counts, so the run
        // leaves the epoch counter at 2, which gives the reset something to clear.
        if (n == 6) b.control->RequestStop();
    };
    b.control->Run();
    ASSERT_EQ(b.control->EpochCounter(), 2);
    weighted->variance = 0.125f;
    // The test kernel randomizes to this very value, so the weight after a reset can be compared
    // exactly. Binary fractions such as 0.125 and 0.5 keep the sums exact in float.
    weighted->kernel->randomRange = 0.125f;
    b.control->JogWeights();
    EXPECT_EQ(weighted->kernel->parameters()[0], 0.75f) << "TestKernel's jog adds 0.5";
    b.control->ResetNetwork();
    EXPECT_EQ(b.control->EpochCounter(), 0);
    EXPECT_EQ(b.control->ExemplarCounter(), 0);
    EXPECT_EQ(weighted->kernel->parameters()[0], 0.125f) << "randomized";
}

TEST(ActivationController, StoredFormsAndCountsReadFromAFile) {
    struct Case {
        const char* name;
        std::int32_t epochs, exemplars, samples;
        std::uint16_t reserved, fixed;
        std::int32_t expectEpochs, expectExemplars, expectSamples;
        bool expectFixed;
    };
    // A stored mode of 2 reads as true, so any difference from a plain 0 or 1 is tolerated there.
    // In the zero case the mode is false with a sample count of 1: reading does not lift it to 2
    // as SetFixedPoint does.
    const Case cases[] = {
        {"plain", 7, 9, 3, 0x1234, 1, 7, 9, 3, true},
        {"zero counts become one", 0, 0, 0, 0, 0, 1, 1, 1, false},
        {"negative counts become one", -4, -1, -9, 0, 2, 1, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NDynamicControl written;
        Archive out;
        written.Serialize(out);
        std::vector<std::uint8_t> bytes = out.TakeBytes();
        // The controller's fields are the last 16 bytes, after the level engine.
        ASSERT_GE(bytes.size(), 16u);
        // Cuts off three 32-bit counts and two 16-bit fields, 3 x 4 + 2 x 2 = 16 bytes, so that
        // values the setters would never let through can be put in their place. The part before
        // stays as the program wrote it.
        bytes.resize(bytes.size() - 16);
        test::Bytes tail;
        tail.u32(static_cast<std::uint32_t>(c.epochs))
            .u32(static_cast<std::uint32_t>(c.exemplars))
            .u32(static_cast<std::uint32_t>(c.samples))
            .u16(c.reserved)
            .u16(c.fixed);
        bytes.insert(bytes.end(), tail.b.begin(), tail.b.end());
        Archive in(bytes);
        NDynamicControl read;
        read.Serialize(in);
        // Proves that reading took exactly the 16 bytes of the tail, with no field skipped or read
        // at another width.
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(read.epochsPerExperiment, c.expectEpochs);
        EXPECT_EQ(read.exemplarsPerEpoch, c.expectExemplars);
        EXPECT_EQ(read.samplesPerExemplar, c.expectSamples);
        EXPECT_EQ(read.reserved, c.reserved);
        EXPECT_EQ(read.fixedPoint, c.expectFixed);
    }
}

// A run on the run thread; Listener hooks hold the loop at chosen points.
struct Gate {
    // Guards both flags, which the run thread and the test thread each read and write.
    std::mutex m;
    std::condition_variable cv;
    bool reached = false, released = false;
    // Called on the run thread. The wait gives up the mutex, so Release can get in, and the flag
    // covers a release that comes before the wait. Nothing sets the flags back, so a gate holds
    // the loop once.
    void Reach() {
        std::unique_lock lock(m);
        reached = true;
        cv.notify_all();
        cv.wait(lock, [&] { return released; });
    }
    void AwaitReach() {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return reached; });
    }
    // Has to come before waiting for the session: the run thread sits in Reach until then, and the
    // run could not end.
    void Release() {
        std::lock_guard lock(m);
        released = true;
        cv.notify_all();
    }
};

TEST(RunThread, APostedStopActsAtTheNextExemplarEndOfADynamicController) {
    DynamicBoard b(3, 4);
    Gate gate;
    b.listener->onExemplarEnd = [&](int n) {
        if (n == 1) gate.Reach();
    };
    // Declared after the board and the gate, so it is destroyed before them. Its destructor stops
    // the run, and until then the run thread uses both.
    RunSession session(*b.control);
    ASSERT_TRUE(session.Start(RunSession::Kind::Run));
    gate.AwaitReach();
    EXPECT_TRUE(session.Running());
    EXPECT_FALSE(session.Start(RunSession::Kind::Exemplar)) << "no step during a run";
    session.Stop();
    gate.Release();
    // The counters belong to the run thread while it runs, so they are read only after this
    // returns.
    session.Wait();
    // Posted during exemplar 1's end, taken at exemplar 2's dispatch point.
    EXPECT_EQ(b.control->EpochCounter(), 1);
    EXPECT_EQ(b.control->ExemplarCounter(), 2);
    EXPECT_EQ(b.listener->exemplarEnds, 2);
}

// Same board size and same moment of posting as the test above. The dynamic controller stops after
// 2 exemplar ends, the static one only after all 4 of the epoch.
TEST(RunThread, AStaticControllerTakesPostsOnlyAtEpochEnds) {
    StaticBoard b(3, 4);
    Gate gate;
    b.listener->onExemplarEnd = [&](int n) {
        if (n == 1) gate.Reach();
    };
    RunSession session(*b.control);
    ASSERT_TRUE(session.Start(RunSession::Kind::Run));
    gate.AwaitReach();
    session.Stop();
    gate.Release();
    session.Wait();
    // The whole of epoch 0, its end, then the stop is seen before epoch 1.
    EXPECT_EQ(b.listener->exemplarEnds, 4);
    EXPECT_EQ(b.display.epochTexts, (std::vector<std::string>{"1"}));
    // The epoch ended normally, so the exemplar counter below is back at 0, unlike after a stop in
    // mid-epoch.
    EXPECT_EQ(b.control->EpochCounter(), 1);
    EXPECT_EQ(b.control->ExemplarCounter(), 0);
}

TEST(RunThread, ResetAndJogPostedDuringARunActInOrderWithoutStoppingIt) {
    StaticBoard b(2, 2);
    auto* weighted = Place<test::TestAxon>(b.d.root(), 300, 500);
    weighted->kernel->randomRange = 0.125f;
    Gate gate;
    b.listener->onExemplarEnd = [&](int n) {
        if (n == 1) gate.Reach();
    };
    RunSession session(*b.control);
    ASSERT_TRUE(session.Start(RunSession::Kind::Run));
    gate.AwaitReach();
    session.Reset();
    // The order of posting shows in the result: reset then jog gives 0.125 + 0.5 = 0.625, while
    // jog then reset would leave 0.125.
    session.Jog();
    gate.Release();
    session.Wait();
    // Reset at the end of epoch 0 (weights 0.125), then jog (+0.5); the run
    // goes on and completes.
    EXPECT_EQ(weighted->kernel->parameters()[0], 0.625f);
    // The reset zeroes the epoch counter before the ending epoch is counted, so it still becomes 1
    // and one epoch follows: 2 + 2 exemplars.
    EXPECT_EQ(b.listener->exemplarEnds, 4);
    EXPECT_EQ(b.control->EpochCounter(), 0);

    // Without a run, they act at once.
    session.Jog();
    // 0.625 + 0.5, read straight after the call with no Wait in between.
    EXPECT_EQ(weighted->kernel->parameters()[0], 1.125f);
}

TEST(RunThread, ABlowUpResetsStopsAndTellsOnce) {
    StaticBoard b(3, 100);
    auto* downstream = Place<CountingAxon>(b.d.root(), 300, 500);
    b.listener->onExemplarEnd = [&](int n) {
        if (n != 3) return;
        // Reported from inside the loop, so it works at once: the run ends after this exemplar,
        // although a static controller takes posted requests only at epoch ends.
        b.axon->ReportNonFinite();
        // What it feeds blows up in the same sample: no second reset, no second message.
        downstream->ReportNonFinite();
    };
    RunSession session(*b.control);
    ASSERT_TRUE(session.Start(RunSession::Kind::Run));
    session.Wait();
    EXPECT_EQ(b.listener->exemplarEnds, 3);
    EXPECT_EQ(b.control->EpochCounter(), 1) << "reset to 0, then the stopped epoch counts";
    // The reset put the counter to 0 during exemplar 3's end, and that exemplar was counted
    // afterwards, which gives 1 and not 3.
    EXPECT_EQ(b.control->ExemplarCounter(), 1);
    ASSERT_EQ(b.d.sink.shown.size(), 1u);
    EXPECT_NE(b.d.sink.shown[0].text.find("blew up."), std::string::npos);
}

TEST(RunThread, EveryRunMayTellOfItsOwnBlowUp) {
    StaticBoard b(3, 4);
    b.listener->onExemplarEnd = [&](int n) {
        // The listener's count runs on over both runs. The first blow-up leaves both counters at
        // 1, so the second run fires the three remaining exemplars of that epoch as 3 to 5, and 6
        // is the first of the next.
        if (n == 2 || n == 6) b.axon->ReportNonFinite();
    };
    RunSession session(*b.control);
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(session.Start(RunSession::Kind::Run));
        session.Wait();
        b.d.clock.Advance(MessageReporter::kRepeatSeconds);  // past the repeat pause
    }
    EXPECT_EQ(b.d.sink.shown.size(), 2u);
}

// The view belongs to the desktop's thread: what the run's thread asks of it
// (a refusal selects its component) waits until the run has ended.
TEST(RunThread, TheViewIsAskedOnlyFromTheDocumentsThread) {
    Doc d;
    auto* control = Place<NStaticControl>(d.root(), 600, 200);
    // Set by hand here: while it is on, the document holds back what other threads ask of the
    // view.
    d.doc.SetRunInProgress(true);
    RunSession session(*control);
    // Start succeeds although nothing can fire. The refusal happens on the run thread, and
    // LastPrepared reports it afterwards.
    ASSERT_TRUE(session.Start(RunSession::Kind::Run));
    session.Wait();
    EXPECT_FALSE(session.LastPrepared());
    EXPECT_TRUE(d.view.selected.empty()) << "nothing reached the view from the run's thread";
    EXPECT_EQ(d.sink.shown.size(), 1u) << "the message goes straight to the sink";
    // Ending the run on the document's own thread hands over the selection that was waiting.
    d.doc.SetRunInProgress(false);
    EXPECT_EQ(d.view.selected, (std::vector<NObject*>{control}));
}

TEST(RunThread, DestroyingTheSessionStopsTheRun) {
    // So many exemplars that the run cannot finish by itself. A dynamic controller is needed,
    // since a static one would take the stop only at the end of that epoch.
    DynamicBoard b(1, 1 << 30);
    {
        RunSession session(*b.control);
        ASSERT_TRUE(session.Start(RunSession::Kind::Run));
        // False means the time ran out with the run still going, so the closing brace below
        // destroys the session in mid-run.
        EXPECT_FALSE(session.WaitFor(std::chrono::milliseconds(20)));
    }
    EXPECT_GT(b.control->ExemplarCounter(), 0);
    EXPECT_FALSE(b.control->StopRequested());
}

}  // namespace
}  // namespace velmora
