/*
 * Checks the folders the program keeps for itself: the temporary folder of each running instance,
 * the settings file seeded from a template, and the choice of folders from environment variables.
 * The tests work on real files, processes and variables instead of fakes. Scratch therefore gives
 * a test its own folder tree, and Environment puts changed variables back when it goes out of
 * scope. DeadPid supplies the id of a process that has really ended, which the stale folder test
 * needs for its folder name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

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
        // The process id in the name keeps test programs running side by side apart. Ids are
        // reused, though, so a folder left by an earlier run is cleared first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~Scratch() { fs::remove_all(dir_); }
    const fs::path& operator*() const { return dir_; }

private:
    fs::path dir_;
};

// The wait matters: an ended child that nobody has waited for remains a zombie, and its id still
// counts as existing. After the wait the system may hand the id out again, so the caller checks
// that it is dead before relying on it.
long DeadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Replaces the content of an existing file. The parent folder must exist, since the stream does
// not create it and its failure is not reported here.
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
    // The parent process is running and is not this one, so its folder stands for another live
    // instance.
    const fs::path liveDir = base / ("instance-" + std::to_string(::getppid()));
    fs::create_directories(deadDir / "sub");
    Touch(deadDir / "sub" / "KWTMP1");
    fs::create_directories(liveDir);
    Touch(liveDir / "KWTMP1");
    // Starts like an instance folder, but letters follow the number, so it must not be taken for
    // process 12.
    fs::create_directories(base / "instance-12abc");
    Touch(base / "notes");

    // The result counts instance folders, not the entries inside them: the dead one holds a
    // subfolder and a file, yet the answer is 1.
    EXPECT_EQ(InstanceTempFolder::RemoveStale(base), 1);
    EXPECT_FALSE(fs::exists(deadDir));
    EXPECT_TRUE(fs::exists(liveDir / "KWTMP1")) << "another running instance's file";
    EXPECT_TRUE(fs::exists(base / "instance-12abc"));
    EXPECT_TRUE(fs::exists(base / "notes"));
}

TEST(InstanceTempFolder, IsPrivateAndGoesWithTheInstance) {
    const Scratch scratch("own");
    // This folder does not exist yet, so the constructor has to create it as well as the instance
    // folder inside it.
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
        // The mask 077 looks only at the group and other bits; the owner's bits are left open
        // here, unlike the exact 0700 asked of the instance folder.
        EXPECT_EQ(st.st_mode & 077, 0u) << "nobody else may list the instances";
        // With a file inside, the destructor has to remove a folder that is not empty.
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
    // Stands for the user's own change between two starts. The second seeding must report success
    // and still leave this text alone.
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

namespace velmora {
namespace {

// Sets or clears environment variables for one test and puts them back after.
class Environment {
public:
    void Set(const char* name, const char* value) {
        // Only the first Set of a name records the old value. XDG_RUNTIME_DIR is cleared and later
        // set in the test below, and the destructor must return to what was there before both.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    // An empty optional means the variable was not set at all, which is different from being set
    // to an empty string.
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(AppFolders, OverridesFirstThenTheUsersFoldersNeverARelativeOne) {
    Environment env;
    env.Set("HOME", "/home/u");
    env.Set("VELMORA_CONFIG_DIR", nullptr);
    env.Set("VELMORA_DATA_DIR", nullptr);
    env.Set("VELMORA_TEMP_DIR", nullptr);
    // A relative path is passed over, so the config folder comes from HOME:
    // /home/u/.config/velmora.
    env.Set("XDG_CONFIG_HOME", "relative/config");
    env.Set("XDG_RUNTIME_DIR", nullptr);
    env.Set("XDG_CACHE_HOME", nullptr);
    AppFolders f = AppFolders::FromEnvironment("/opt/velmora/bin");
    EXPECT_EQ(f.config, "/home/u/.config/velmora");
    EXPECT_EQ(f.SettingsFile(), "/home/u/.config/velmora/kw.ini");
    EXPECT_EQ(f.data, "/opt/velmora/share/velmora") << "installed: no templates beside the program";
    EXPECT_EQ(f.tempBase, "/home/u/.cache/velmora/tmp");

    env.Set("XDG_CONFIG_HOME", "/xdg/config");
    env.Set("XDG_RUNTIME_DIR", "/run/user/1000");
    f = AppFolders::FromEnvironment("/opt/velmora/bin");
    EXPECT_EQ(f.config, "/xdg/config/velmora");
    EXPECT_EQ(f.tempBase, "/run/user/1000/velmora");

    // The overrides are taken as they stand, with no velmora folder appended, and they win over
    // the XDG variables still set from the round before.
    env.Set("VELMORA_CONFIG_DIR", "/c");
    env.Set("VELMORA_DATA_DIR", "/d");
    env.Set("VELMORA_TEMP_DIR", "/t");
    f = AppFolders::FromEnvironment("/opt/velmora/bin");
    EXPECT_EQ(f.config, "/c");
    EXPECT_EQ(f.data, "/d");
    EXPECT_EQ(f.tempBase, "/t");

    // A build tree has the templates beside the program.
    const Scratch build("build");
    Touch(*build / "kw1024.ini");
    // The override from the previous round is still /d and would hide the template found beside
    // the program.
    env.Set("VELMORA_DATA_DIR", nullptr);
    EXPECT_EQ(AppFolders::FromEnvironment(*build).data, *build);
}

}  // namespace
}  // namespace velmora
