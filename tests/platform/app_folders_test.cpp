#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/app_folders.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A folder of the test's own, gone when the test ends.
class Scratch {
public:
    explicit Scratch(const std::string& name)
        : dir_(fs::temp_directory_path() /
               ("velmora-test-" + std::to_string(::getpid()) + "-" + name)) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~Scratch() { fs::remove_all(dir_); }
    const fs::path& operator*() const { return dir_; }

private:
    fs::path dir_;
};

long DeadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

void Touch(const fs::path& file, const std::string& text = "x") {
    std::ofstream(file) << text;
}

TEST(InstanceTempFolder, StaleFoldersOfDeadInstancesGoLiveOnesStay) {
    const Scratch scratch("stale");
    const fs::path base = *scratch;
    ::chmod(base.c_str(), 0700);
    const long dead = DeadPid();
    ASSERT_FALSE(ProcessIsAlive(dead));
    const fs::path deadDir = base / ("instance-" + std::to_string(dead));
    const fs::path liveDir = base / ("instance-" + std::to_string(::getppid()));
    fs::create_directories(deadDir / "sub");
    Touch(deadDir / "sub" / "KWTMP1");
    fs::create_directories(liveDir);
    Touch(liveDir / "KWTMP1");
    fs::create_directories(base / "instance-12abc");
    Touch(base / "notes");

    EXPECT_EQ(InstanceTempFolder::RemoveStale(base), 1);
    EXPECT_FALSE(fs::exists(deadDir));
    EXPECT_TRUE(fs::exists(liveDir / "KWTMP1")) << "another running instance's file";
    EXPECT_TRUE(fs::exists(base / "instance-12abc"));
    EXPECT_TRUE(fs::exists(base / "notes"));
}

TEST(InstanceTempFolder, IsPrivateAndGoesWithTheInstance) {
    const Scratch scratch("own");
    const fs::path base = *scratch / "deeper";
    fs::path made;
    {
        InstanceTempFolder folder(base, 4242);
        made = folder.Path();
        ASSERT_EQ(made, base / "instance-4242");
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(::stat(base.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u) << "nobody else may list the instances";
        Touch(made / "KWTMP1");
    }
    EXPECT_FALSE(fs::exists(made));
}

TEST(SettingsFile, TheTemplateSeedsItOnlyOnce) {
    const Scratch scratch("seed");
    const fs::path dir = *scratch;
    Touch(dir / "kw800.ini", "[Settings]\nWindowPos=first\n");
    const fs::path working = dir / "config" / "kw.ini";
    ASSERT_EQ(SeedSettingsFile(working, dir / SettingsTemplateName(800)), 0);
    Touch(working, "[Settings]\nWindowPos=mine\n");
    ASSERT_EQ(SeedSettingsFile(working, dir / SettingsTemplateName(800)), 0);
    std::ifstream in(working);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "[Settings]\nWindowPos=mine\n");
    EXPECT_EQ(SeedSettingsFile(dir / "other" / "kw.ini", dir / "kw640.ini"), 0)
        << "a missing template is no error";
    EXPECT_FALSE(fs::exists(dir / "other" / "kw.ini"));

    EXPECT_EQ(SettingsTemplateName(640), "kw640.ini");
    EXPECT_EQ(SettingsTemplateName(800), "kw800.ini");
    EXPECT_EQ(SettingsTemplateName(1280), "kw1024.ini");
}

}  // namespace
}  // namespace velmora
