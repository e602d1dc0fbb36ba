// `velmora-run run`: a breadboard run headless, what it reads out, what it
// saves, and its exit statuses.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "components/activation/axons.h"
#include "components/activation/synapses.h"
#include "control/ncontrol.h"
#include "runner/commands.h"
#include "runner/run_command.h"
#include "probes/probe.h"
#include "support/test_support.h"

namespace velmora {
namespace {

// Runs the `run` and `info` commands inside the test process and checks their exit status,
// messages, and the files they write. Most tests save a breadboard to a temporary folder through
// SmallNetwork, or take a bundled example, and pass component magic numbers as text on the command
// line. Invocation executes the command in its constructor body, when both streams already exist,
// so status and output are complete once the object is built. Lines then reads a CSV back for
// comparison. One test calls RunBreadboard with options directly, and the last starts the built
// program in a child process because it needs a real signal.
struct Invocation {
    explicit Invocation(std::vector<std::string> args) { status = RunCommand(args, out, err); }
    int status;
    std::ostringstream out;
    std::ostringstream err;
};

// A file that cannot be opened gives an empty vector, just like an empty file, so callers check
// the size or emptiness before indexing. A newline at the end adds no extra entry, so the size is
// the header plus the data rows.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// in (2 PEs, y = x + bias, biases 1 and 2) -> full synapse (0.5, 0.25) ->
// out (1 PE, bias 0.125): every sample, with nothing fed in, out is
// 0.5 * 1 + 0.25 * 2 + 0.125 = 1.125.
struct SmallNetwork {
    // The document lives only as long as this constructor; afterwards the saved file and the three
    // magic numbers are all that is left. The defaults make a run of 2 epochs * 3 exemplars = 6
    // samples.
    explicit SmallNetwork(const std::string& path, bool dynamic = false, std::int32_t epochs = 2,
                          std::int32_t exemplars = 3) {
        test::Doc d;
        // Either controller is handled through the NStaticControl pointer, so the epoch and
        // exemplar counts below are set the same way for both.
        NStaticControl* c = dynamic ? test::Place<NDynamicControl>(d.root(), 600, 200)
                                    : test::Place<NStaticControl>(d.root(), 600, 200);
        c->SetEpochs(epochs);
        c->SetExemplarsPerEpoch(exemplars);
        auto* in = test::Place<NBiasAxon>(d.root(), 100, 500);
        auto* full = test::Place<NFullSynapse>(d.root(), 200, 500);
        auto* out = test::Place<NBiasAxon>(d.root(), 300, 500);
        // Two rows give `in` two biases and, with the single PE of `out`, give `full` two weights.
        // Size and cables come before the parameters so that the vectors set below match the
        // kernels' lengths.
        EXPECT_TRUE(in->SetRows(2));
        EXPECT_TRUE(test::Cable(*in, *full) && test::Cable(*full, *out));
        in->kernel->setParameters(std::vector<float>{1.0f, 2.0f});
        full->kernel->setParameters(std::vector<float>{0.5f, 0.25f});
        out->kernel->setParameters(std::vector<float>{0.125f});
        // The magic numbers are kept by the saved file, which is how a test can name a component
        // on the command line after this document is gone.
        control = c->magicNumber;
        input = in->magicNumber;
        output = out->magicNumber;
        // Save returns something that tests true on failure, hence the inverted check here and
        // wherever a document is saved or opened.
        EXPECT_FALSE(d.doc.Save(path));
    }
    std::int32_t control, input, output;
};

TEST(RunCommand, WatchedPointsGoToTheCsvAtTheChosenMoments) {
    test::TempDir dir;
    const std::string bb = (dir / "net.bb").string(), csv = (dir / "out.csv").string();
    SmallNetwork net(bb);
    const std::string o = std::to_string(net.output), i = std::to_string(net.input),
                      c = std::to_string(net.control);
    struct Case {
        const char* every;
        std::vector<std::string> rows;
    };
    // Each exemplar here is one sample, so "sample" and "exemplar" give the same six rows and the
    // sample column stays 0. The last column is the watched Epoch, which lags the first one: all
    // through the second epoch the row starts with 1 while Epoch still reads 0, and it reads 1
    // only in the row taken at that epoch's end.
    const Case cases[] = {
        {"sample",
         {"0,0,0,1.125,1,2,0", "0,1,0,1.125,1,2,0", "0,2,0,1.125,1,2,0", "1,0,0,1.125,1,2,0",
          "1,1,0,1.125,1,2,0", "1,2,0,1.125,1,2,0"}},
        {"exemplar",
         {"0,0,0,1.125,1,2,0", "0,1,0,1.125,1,2,0", "0,2,0,1.125,1,2,0", "1,0,0,1.125,1,2,0",
          "1,1,0,1.125,1,2,0", "1,2,0,1.125,1,2,0"}},
        // At an epoch end the exemplar counter is 0 again and "Epoch" holds the epoch just ended.
        {"epoch", {"0,0,0,1.125,1,2,0", "1,0,0,1.125,1,2,1"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.every);
        // All three cases write to the same csv path, so the full comparison below also requires
        // each run to replace the previous file instead of appending to it.
        Invocation run({"run", bb, "--watch", o + ":Activity", "--watch", i + ":Activity", "--watch",
                        c + ":Epoch", "--csv", csv, "--every", k.every, "--quiet"});
        ASSERT_EQ(run.status, 0) << run.err.str();
        std::vector<std::string> lines = Lines(csv);
        ASSERT_FALSE(lines.empty());
        // Columns follow the order of the --watch options, not the order of the data flow, and a
        // watched point takes one column per value: the 2-PE input spreads over [0] and [1].
        EXPECT_EQ(lines[0], "epoch,exemplar,sample," + o + ":Activity[0]," + i + ":Activity[0]," +
                                i + ":Activity[1]," + c + ":Epoch[0]");
        lines.erase(lines.begin());
        EXPECT_EQ(lines, k.rows);
    }
}

TEST(RunCommand, EpochsCanBeOverriddenAndTheResultSaved) {
    test::TempDir dir;
    const std::string bb = (dir / "net.bb").string(), saved = (dir / "saved.bb").string(),
                      csv = (dir / "out.csv").string();
    SmallNetwork net(bb);
    // The file asks for 2 epochs, so five epoch rows can only come from the option.
    Invocation run({"run", bb, "--epochs", "5", "--watch", std::to_string(net.output) + ":Activity",
                    "--csv", csv, "--every", "epoch", "--save", saved});
    ASSERT_EQ(run.status, 0) << run.err.str();
    EXPECT_EQ(Lines(csv).size(), 1u + 5u);
    Invocation info({"info", saved});
    // The saved breadboard carries the overriding epoch count, while the exemplar count and the
    // weights are still those SmallNetwork set.
    EXPECT_NE(info.out.str().find("epochs=5 exemplars=3"), std::string::npos) << info.out.str();
    EXPECT_NE(info.out.str().find("weights=[0.5,0.25]"), std::string::npos) << info.out.str();
}

TEST(RunCommand, ExitStatusesAndMessages) {
    test::TempDir dir;
    const std::string bb = (dir / "net.bb").string();
    SmallNetwork net(bb);
    const std::string idle = (dir / "idle.bb").string();
    {
        // A controller with no axon on the breadboard: the file opens, but the run is refused
        // because there is nothing to fire.
        test::Doc d;
        test::Place<NStaticControl>(d.root(), 600, 200);
        ASSERT_FALSE(d.doc.Save(idle));
    }
    const std::string o = std::to_string(net.output);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errHas;
    };
    // Status 1 goes with a file that cannot be read or written, status 2 with arguments or a
    // breadboard that cannot be run. Each message is matched by a fragment, so the wording around
    // it may change.
    const Case cases[] = {
        {{"run", (dir / "missing.bb").string()}, 1, "Cannot find this file."},
        {{"run", test::FixturePath("stack.bb")}, 2, "holds no controller"},
        {{"run", idle}, 2, "Activation Controller 1 hasn't located any components to fire."},
        {{"run", bb, "--controller", "2"}, 2, "There is no controller 2"},
        {{"run", bb, "--watch", "999:Activity"}, 2, "has no component 999"},
        {{"run", bb, "--watch", o + ":Nothing"}, 2, "has no \"Nothing\""},
        {{"run", bb, "--watch", "x:Activity"}, 2, "is not a component number"},
        {{"run", bb, "--csv", (dir / "no" / "such" / "dir.csv").string()}, 1, "Cannot write"},
        {{"run", bb, "--epochs", "0"}, 2, "--epochs"},
        {{"run", bb, "--every", "minute"}, 2, "--every"},
        {{"run", bb, "--bogus"}, 2, "--bogus"},
        {{"run"}, 2, "FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        Invocation run(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.str().find(c.errHas), std::string::npos) << run.err.str();
    }
    // Help that was asked for is a success and goes to the output stream, unlike the bare "run"
    // above, which reports the missing FILE on the error stream.
    Invocation help({"run", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.str().find("--watch"), std::string::npos) << help.out.str();
}

// A data storage of 6 samples on the output: after the run it holds the six
// outputs, 1.125 each, written as CSV or .npy by the file's extension.
TEST(RunCommand, DumpWritesADataStoragesBufferAfterTheRun) {
    test::TempDir dir;
    const std::string bb = (dir / "net.bb").string();
    SmallNetwork net(bb);
    std::string storage;
    {
        test::Doc d;
        ASSERT_FALSE(d.doc.Open(bb));
        // The objects SmallNetwork placed no longer exist, so the output axon is looked up in the
        // reopened document by its magic number.
        auto* out = DynamicCast<NEngine>(d.root().FindFirst(
            [&](NObject& o) { return o.magicNumber == net.output ? &o : nullptr; }));
        ASSERT_NE(out, nullptr);
        auto* s = test::Place<NDataStorage>(*out, out->rect.left, out->rect.bottom);
        // 2 epochs * 3 exemplars = 6 samples, so the run fills the buffer exactly and no row is
        // left over from before it.
        s->SetBufferLength(6);
        storage = std::to_string(s->magicNumber);
        ASSERT_FALSE(d.doc.Save(bb));
    }
    const std::string csv = (dir / "out.csv").string(), npy = (dir / "out.npy").string();
    // --dump takes a component and a file and may be repeated, here to write one buffer in both
    // formats during a single run.
    Invocation run({"run", bb, "--dump", storage, csv, "--dump", storage, npy, "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err.str();
    EXPECT_EQ(Lines(csv), (std::vector<std::string>{"sample,channel 0", "0,1.125", "1,1.125", "2,1.125",
                                                     "3,1.125", "4,1.125", "5,1.125"}));
    std::ifstream in(npy, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The .npy header is padded to 128 bytes here, followed by six 4-byte floats: 152 bytes in
    // all.
    ASSERT_EQ(bytes.size(), 128u + 6 * 4);
    // The format's first byte is not a text character, so the comparison starts at the second.
    EXPECT_EQ(bytes.substr(1, 5), "NUMPY");
    EXPECT_NE(bytes.find("'shape': (6, 1)"), std::string::npos);
    float last;
    // The last four bytes are the last sample. They are copied out because a position inside a
    // string need not be aligned for a float.
    std::memcpy(&last, bytes.data() + bytes.size() - 4, 4);
    // Exact equality is fine, since 1.125 and every term of its sum have exact binary
    // representations.
    EXPECT_EQ(last, 1.125f);

    struct Case {
        std::vector<std::string> dump;
        int status;
        std::string errHas;
    };
    // The first three name something that is not a data storage, the fourth lacks its file, and
    // the last fails only when the file is written, after the run, which is why its status is 1.
    const Case cases[] = {
        {{"--dump", std::to_string(net.output), csv}, 2, "is no data storage"},
        {{"--dump", "999", csv}, 2, "is no data storage"},
        {{"--dump", "x", csv}, 2, "is not a component number"},
        {{"--dump", storage}, 2, "--dump"},
        {{"--dump", storage, (dir / "no" / "such" / "dir.csv").string()}, 1, "while writing"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"run", bb, "--quiet"};
        args.insert(args.end(), c.dump.begin(), c.dump.end());
        SCOPED_TRACE(c.dump.back());
        Invocation bad(args);
        EXPECT_EQ(bad.status, c.status);
        EXPECT_NE(bad.err.str().find(c.errHas), std::string::npos) << bad.err.str();
    }
}

// The bundled example: a sine period of 20 samples into a 1-3-1 network with
// fixed weights; the watched output is what the weights make of each input.
TEST(RunCommand, TheBundledSineExampleRunsOutOfTheBox) {
    test::TempDir dir;
    const std::string csv = (dir / "sine.csv").string();
    Invocation run({"run", std::string(VELMORA_TESTS_DIR) + "/../examples/sine.bb", "--watch",
                    "2:Activity", "--watch", "6:Activity", "--csv", csv, "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err.str();
    Invocation info({"info", std::string(VELMORA_TESTS_DIR) + "/../examples/sine.bb"});
    EXPECT_NE(info.out.str().find("NFunction magic=19"), std::string::npos) << info.out.str();
    EXPECT_NE(info.out.str().find("channels=1 length=20 sources=[NSinWaveFunction]"), std::string::npos);
    const std::vector<std::string> lines = Lines(csv);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "epoch,exemplar,sample,2:Activity[0],6:Activity[0]");
    // These repeat the weights and biases stored in the example, so changing the example's weights
    // means changing them here and in the scope test.
    const double w1[3] = {0.5, -1.0, 1.5}, b1[3] = {0.0, 0.1, -0.1}, w2[3] = {1.0, 0.5, -0.25};
    for (int i = 0; i < 20; ++i) {
        std::istringstream row(lines[i + 1]);
        std::string cell;
        std::vector<double> cells;
        while (std::getline(row, cell, ',')) cells.push_back(std::stod(cell));
        ASSERT_EQ(cells.size(), 5u);
        // The exemplar column counts straight from 0 to 19, so the 20 rows are one epoch and one
        // full sine period.
        EXPECT_EQ(cells[1], i);
        const double x = std::sin(2 * M_PI * i / 20);
        EXPECT_NEAR(cells[3], x, 1e-6) << i;
        // out = sum_j w2_j tanh(w1_j x + b1_j) + 0.2
        double y = 0.2;
        // At i = 5, x is sin(pi / 2) = 1 and y is 0.2 + tanh(0.5) + 0.5 * tanh(-0.9) - 0.25 *
        // tanh(1.4), about 0.083.
        for (int j = 0; j < 3; ++j) y += w2[j] * std::tanh(w1[j] * x + b1[j]);
        EXPECT_NEAR(cells[4], y, 1e-5) << i;
    }
}

// The File Input example reads clusters.csv beside it, from whatever folder
// it is run in, showing how far the reading got; copied without its data
// file, the file is missing and no run starts.
TEST(RunCommand, TheClustersExampleReadsItsDataFileWithProgress) {
    test::TempDir dir;
    RunOptions options;
    options.file = std::string(VELMORA_TESTS_DIR) + "/../examples/clusters.bb";
    options.watches = {"2:Activity"};
    options.csv = (dir / "watched.csv").string();
    options.progress = true;
    const std::filesystem::path before = std::filesystem::current_path();
    // Running from an unrelated folder shows that the data file is looked for beside the
    // breadboard and not in the current folder.
    std::filesystem::current_path(dir.path);
    std::ostringstream out, err;
    const int status = RunBreadboard(options, out, err);
    // Only the breadboard is copied, so the data file it expects beside it is absent.
    std::filesystem::copy_file(options.file, dir / "alone.bb");
    std::ostringstream out2, err2;
    const int missing = RunBreadboard(
        [&] {
            // The second run names its file relatively and drops the csv, which would otherwise
            // point at the first run's watched.csv, still to be read below.
            RunOptions o = options;
            o.file = "alone.bb";
            o.csv.clear();
            return o;
        }(),
        out2, err2);
    // The folder is restored before the first ASSERT, which would leave the test at once and let
    // later tests run from a temporary folder.
    std::filesystem::current_path(before);
    ASSERT_EQ(status, 0) << err.str();
    EXPECT_NE(err.str().find("reading file data: 150 samples (of at most 150)"), std::string::npos) << err.str();
    const std::vector<std::string> lines = Lines(options.csv);
    ASSERT_EQ(lines.size(), 151u);
    // The three counters are followed by the first 15 characters of the data file's first line
    // after its header, so the watched values must print exactly as they were written there.
    EXPECT_EQ(lines[1], "0,0,0," + Lines(std::string(VELMORA_TESTS_DIR) + "/../examples/clusters.csv")[1].substr(0, 15));
    EXPECT_EQ(missing, 2);
    // The message gives the full path even though the breadboard was named only as "alone.bb".
    const std::string named = "can't open file: " + (dir / "clusters.csv").string() + ".";
    EXPECT_NE(err2.str().find(named), std::string::npos) << err2.str();
}

// The scope example: the sine and the network's output gathered on one
// 2-PE axon, whose Data Storage (magic number 35) keeps the last 100 samples
// for the MegaScope on it.
TEST(RunCommand, TheScopeExampleRecordsTheSineAndTheOutput) {
    test::TempDir dir;
    const std::string csv = (dir / "scope.csv").string();
    Invocation run({"run", std::string(VELMORA_TESTS_DIR) + "/../examples/scope.bb", "--dump", "35",
                    csv, "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err.str();
    const std::vector<std::string> lines = Lines(csv);
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines[0], "sample,channel 0,channel 1");
    const double w1[3] = {0.5, -1.0, 1.5}, b1[3] = {0.0, 0.1, -0.1}, w2[3] = {1.0, 0.5, -0.25};
    for (int i = 0; i < 100; ++i) {
        std::istringstream row(lines[i + 1]);
        std::string cell;
        std::vector<double> cells;
        while (std::getline(row, cell, ',')) cells.push_back(std::stod(cell));
        ASSERT_EQ(cells.size(), 3u);
        // The hundred samples kept are five whole periods starting at phase 0, so sample 25 equals
        // sample 5, where x is 1.
        const double x = std::sin(2 * M_PI * (i % 20) / 20);
        EXPECT_NEAR(cells[1], x, 1e-6) << i;
        double y = 0.2;
        for (int j = 0; j < 3; ++j) y += w2[j] * std::tanh(w1[j] * x + b1[j]);
        EXPECT_NEAR(cells[2], y, 1e-5) << i;
    }
}

// The program itself: Ctrl+C stops a long run at its next dispatch point,
// --save still writes what was reached, and the status says it was interrupted.
TEST(RunCommand, AnInterruptStopsTheRunAndStillSaves) {
    test::TempDir dir;
    const std::string bb = (dir / "long.bb").string(), saved = (dir / "saved.bb").string(),
                      csv = (dir / "epochs.csv").string();
    // One epoch of 2^30 exemplars is meant to outlast the test by far, so the run can end only
    // through the signal.
    SmallNetwork net(bb, /*dynamic=*/true, 1, 1 << 30);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child does nothing but become the program. If that fails it leaves through _exit, so it
    // neither goes on running tests nor flushes the parent's buffered output a second time.
    if (child == 0) {
        ::execl(VELMORA_RUN_PROGRAM, "velmora-run", "run", bb.c_str(), "--save", saved.c_str(),
                "--csv", csv.c_str(), "--every", "epoch", "--quiet", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The header is written once the handler is in place, just before the run starts.
    int status = 0;
    while (!std::filesystem::exists(csv) || std::filesystem::file_size(csv) == 0) {
        // With WNOHANG, waitpid returns 0 while the child is still running. Without this check, a
        // program that died early would leave the loop waiting forever for the header.
        ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the program ended before its run";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A short pause lets the program get from writing the header into the run itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(child, SIGINT);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A normal exit shows that the program handled the signal; one killed by it would fail here.
    ASSERT_TRUE(WIFEXITED(status));
    // 128 + 2, the shell's convention for a program ended by SIGINT.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(Lines(csv).size(), 1u) << "the epoch never ended";
}

}  // namespace
}  // namespace velmora
