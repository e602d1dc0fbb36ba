// The desktop program itself, started as a shell would start it on a machine
// without a display: help and version need none.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

struct Outcome {
    int status = -1;
    std::string out;
};

// Runs the program with only PATH and HOME in its environment.
Outcome RunWithoutDisplay(const std::vector<std::string>& args) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], 1);
        ::dup2(pipe[1], 2);
        ::close(pipe[0]);
        std::vector<char*> argv{const_cast<char*>(VELMORA_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        char path[] = "PATH=/usr/bin:/bin";
        char home[] = "HOME=/nonexistent";
        char* env[] = {path, home, nullptr};
        ::execve(VELMORA_PROGRAM, argv.data(), env);
        ::_exit(127);
    }
    ::close(pipe[1]);
    Outcome outcome;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        outcome.out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

TEST(VelmoraProgram, HelpAndVersionNeedNoDisplay) {
    for (const char* option : {"--help", "-h"}) {
        const Outcome help = RunWithoutDisplay({option});
        EXPECT_EQ(help.status, 0) << option << ": " << help.out;
        EXPECT_EQ(help.out.rfind("usage: velmora ", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos);
    }
    const Outcome version = RunWithoutDisplay({"--version"});
    EXPECT_EQ(version.status, 0) << version.out;
    EXPECT_EQ(version.out, std::string("velmora ") + VELMORA_VERSION + "\n");
    // A file named after the options is not opened: the program ends first.
    const Outcome both = RunWithoutDisplay({"--version", "missing.bb"});
    EXPECT_EQ(both.status, 0);
}

}  // namespace
}  // namespace velmora
