/*
 * Runs the commands new, info and resave and compares the exit status, both output streams and the
 * files left behind. Most tests call RunCommand in this process through Invocation, which catches
 * the output in strings and lets a test lower the memory budget. The last two start the built
 * program, because its version output and its reaction to a file size limit need a process of its
 * own. Status 1 stands for a command that failed and 2 for arguments that name no command.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "components/activation/axons.h"
#include "components/activation/synapses.h"
#include "runner/commands.h"
#include "support/budget.h"
#include "support/test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

struct Invocation {
    // The command runs in the body and not in the initialiser list: status is declared before the
    // streams, and the body starts after both have been constructed.
    explicit Invocation(std::vector<std::string> args) { status = RunCommand(args, out, err); }
    int status;
    std::ostringstream out;
    std::ostringstream err;
};

// The process id keeps test programs that run side by side apart. Within one process the same name
// gives the same path, so a test can name a file again later.
std::string Temp(const std::string& name) {
    return (fs::temp_directory_path() / ("velmora-run-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

std::vector<std::uint8_t> ReadAll(const std::string& p) {
    int error = 0;
    return ReadFileBytes(p, error);
}

TEST(VelmoraRun, NewWritesTheEmptyBreadboard) {
    const std::string path = Temp("new.bb");
    Invocation run({"new", path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadAll(path), test::Fixture("empty.bb"));
    fs::remove(path);
}

TEST(VelmoraRun, InfoPrintsTheTree) {
    Invocation run({"info", test::FixturePath("stack.bb")});
    EXPECT_EQ(run.status, 0);
    // Each level of nesting adds two spaces. The count of 6 leaves out the root, and next-magic is
    // one above the highest number in use.
    EXPECT_EQ(run.out.str(),
              "breadboard 2000 x 1000, 6 components\n"
              "NPaletteView next-magic=7\n"
              "  NImageView magic=1 rect=(100, 436, 164, 500)\n"
              "    NImageView magic=2 rect=(132, 436, 164, 468)\n"
              "      NImageView magic=3 rect=(132, 436, 164, 468)\n"
              "  NImageView magic=4 rect=(300, 468, 332, 500)\n"
              "  NView magic=5 rect=(400, 400, 400, 400)\n"
              "  NObject magic=6\n");
    EXPECT_EQ(run.err.str(), "");

    // Kernels show how the loaded file linked them.
    Invocation net({"info", test::FixturePath("network.bb")});
    EXPECT_EQ(net.status, 0);
    const std::string text = net.out.str();
    EXPECT_NE(text.find("outputs=[#7] pes=1 fan-in=0 fan-out=1 parameters=0"), std::string::npos)
        << text;
    EXPECT_NE(text.find("outputs=[#8] pes=1 fan-in=1 fan-out=0 parameters=0"), std::string::npos);
}

// A layer with weights lists the first of them exactly, then how many more.
TEST(VelmoraRun, InfoShowsSizesAndWeights) {
    const std::string path = Temp("weights.bb");
    {
        test::Doc d;
        auto* in = test::Place<NAxon>(d.root(), 100, 500);
        auto* full = test::Place<NFullSynapse>(d.root(), 200, 500);
        auto* out = test::Place<NAxon>(d.root(), 300, 500);
        ASSERT_TRUE(in->SetRows(5) && out->SetRows(2));
        // The cables come before the weights, because the synapse takes its size from both
        // neighbours: 5 inputs by 2 outputs make the 10 weights set below.
        ASSERT_TRUE(test::Cable(*in, *full) && test::Cable(*full, *out));
        std::vector<float> w(10);
        // Steps of an eighth are exact in binary, so they print short: k = 0 gives -0.5 and k = 7
        // gives 0.375, the last of the eight shown.
        for (std::size_t k = 0; k < w.size(); ++k) w[k] = static_cast<float>(k) / 8 - 0.5f;
        full->kernel->setParameters(w);
        ASSERT_FALSE(d.doc.Save(path));
    }
    Invocation run({"info", path});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.str().find("pes=5 fan-in=1 fan-out=1 parameters=10 weights=[-0.5,"
                                 "-0.375,-0.25,-0.125,0,0.125,0.25,0.375,... 2 more]"),
              std::string::npos)
        << run.out.str();
    EXPECT_NE(run.out.str().find("NAxon magic=3"), std::string::npos);
    fs::remove(path);
}

TEST(VelmoraRun, ResaveIsByteIdentical) {
    for (const char* name :
         {"empty.bb", "stack.bb", "size3000x500.bb", "network.bb", "feedforward.bb"}) {
        const std::string out = Temp(name);
        Invocation run({"resave", test::FixturePath(name), out});
        EXPECT_EQ(run.status, 0) << name << run.err.str();
        EXPECT_EQ(ReadAll(out), test::Fixture(name)) << name;
        fs::remove(out);
    }
}

TEST(VelmoraRun, ResaveKeepsWithinTheMemoryBudget) {
    // A file of a few KB whose full synapse would hold 64 MB of weights.
    const std::vector<std::uint8_t> wide = test::WideFeedForward();
    const std::string in = Temp("wide.bb"), out = Temp("wide-out.bb");
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(wide.data()), static_cast<std::streamsize>(wide.size()));
    // Set after the input has been built and written, so that only the command runs under it. The
    // 32 MB are half of what the weights need.
    test::BudgetLimit limit(32u << 20);
    Invocation run({"resave", in, out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.str(), MemoryBudget::ExceededMessage() + "\n");
    EXPECT_FALSE(fs::exists(out)) << "nothing is written";
    fs::remove(in);
}

TEST(VelmoraRun, FailuresGoToStandardErrorWithAnExitStatus) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string missing = Temp("missing.bb");
    const std::string truncated = Temp("truncated.bb");
    {
        std::vector<std::uint8_t> bytes = test::Fixture("stack.bb");
        bytes.resize(bytes.size() / 2);
        std::ofstream(truncated, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    const Case cases[] = {
        {{"info", missing},
         1,
         missing + "\nCannot find this file.\nPlease verify that the correct path and file name "
                   "are given.\n"},
        {{"info", truncated}, 1, "Unexpected file format.\n"},
        {{"resave", truncated, Temp("never.bb")}, 1, "Unexpected file format.\n"},
        {{"frobnicate"}, 2, ""},
        {{}, 2, ""},
    };
    for (const Case& c : cases) {
        Invocation run(c.args);
        EXPECT_EQ(run.status, c.status);
        // An empty err means that the text is not compared; the two cases with status 2 fix only
        // the status and the empty standard output.
        if (!c.err.empty()) {
            EXPECT_EQ(run.err.str(), c.err);
        }
        EXPECT_EQ(run.out.str(), "");
    }
    EXPECT_FALSE(fs::exists(Temp("never.bb")));
    fs::remove(truncated);
}

TEST(VelmoraRun, SavesOntoWhatIsNotARegularFileAreRefused) {
    test::TempDir dir;
    const std::string fifo = (dir / "fifo").string();
    // Opening a FIFO normally blocks until the other end is opened, which nothing does here. The
    // commands have to recognise it and refuse, or the test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    const std::string folder = (dir / "folder").string();
    fs::create_symlink(dir / "made.bb", dir / "dangling");
    const std::string input = test::FixturePath("stack.bb");
    const std::string unwritable = "An unexpected error occurred while writing ";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"new", fifo}, unwritable + fifo + ".\n"},
        {{"resave", input, fifo}, unwritable + fifo + ".\n"},
        {{"resave", input, folder}, unwritable + folder + ".\n"},
        {{"info", fifo}, "An unexpected error occurred while reading " + fifo + ".\n"},
        {{"resave", fifo, (dir / "out.bb").string()},
         "An unexpected error occurred while reading " + fifo + ".\n"},
    };
    for (const Case& c : cases) {
        Invocation run(c.args);
        EXPECT_EQ(run.status, 1) << c.args[0];
        EXPECT_EQ(run.err.str(), c.err);
    }
    // A save that renamed a finished file over its target would have replaced the FIFO.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_FALSE(fs::exists(dir / "out.bb"));

    // A dangling link names the file to make; the link stays.
    Invocation made({"resave", input, (dir / "dangling").string()});
    EXPECT_EQ(made.status, 0) << made.err.str();
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(ReadAll((dir / "made.bb").string()), test::Fixture("stack.bb"));
}

// The program itself prints its version and nothing else.
TEST(VelmoraRun, TheProgramPrintsItsVersion) {
    FILE* pipe = ::popen((std::string(VELMORA_RUN_PROGRAM) + " --version").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[128];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0);
    // rfind from position 0 matches only at the start. The assertion also makes sure that text is
    // not empty before back() is called.
    ASSERT_EQ(text.rfind("velmora-run ", 0), 0u) << text;
    // A dotted version number follows the name.
    EXPECT_NE(text.find('.'), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

// The program itself, under a file size limit as `ulimit -f` sets it: the
// save fails with the full-disk message instead of the process dying, and
// leaves neither the file nor its temporary.
TEST(VelmoraRun, ASaveBeyondTheFileSizeLimitSaysTheDiskIsFull) {
    test::TempDir dir;
    const std::string target = (dir / "big.bb").string();
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    // The limit is lowered in a child, since it would otherwise hold for the test program and its
    // later tests as well.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(err[1], 2);
        // Filled from the current limits so that the hard one stays as it is and only the soft one
        // drops to 100 bytes. Limits survive exec, so the program starts under it.
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 100;  // the breadboard is larger
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::execl(VELMORA_RUN_PROGRAM, "velmora-run", "resave",
                test::FixturePath("feedforward.bb").c_str(), target.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(err[1]);
    // The parent's write end is closed by now, otherwise the read loop below would not meet the
    // end of the pipe. Waiting before reading works because one short message fits into the pipe.
    int status = 0;
    ::waitpid(child, &status, 0);
    std::string message;
    char buffer[256];
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(n));
    ::close(err[0]);
    // Writing past the limit raises SIGXFSZ, which by default ends the process, so a normal exit
    // shows that the program got past the signal. A failed exec would give status 127 below.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(message, "Destination disk drive is full.\n");
    // Counts whatever lies in the directory, so a leftover temporary fails the test just as a
    // partial big.bb does.
    EXPECT_EQ(dir.EntryCount(), 0u);
}

}  // namespace
}  // namespace velmora
