/*
 * Checks reading and atomic saving against real file system objects: pipes, devices, folders,
 * links, and files of other users. Most checks look at both the error number and what is on disk
 * afterwards, including whether temporary files remain. Two helpers fork because the state they
 * need belongs to a process: KillASaveHalfWay leaves the file of a dead save, and SaveAsUser gives
 * up root for a single save. Cases that need privileges are left out when the test runs without
 * them.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iostream>

#include "platform/files.h"
#include "support/test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Spells "board", the text that later checks read back.
const std::vector<std::uint8_t> kBytes = {'b', 'o', 'a', 'r', 'd'};

void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Drops the error, so a file that cannot be read gives an empty string, which differs from the
// texts compared here.
std::string ReadText(const fs::path& p) {
    int error = 0;
    const auto bytes = ReadFileBytes(p, error);
    return std::string(bytes.begin(), bytes.end());
}

bool IsTemporary(const fs::path& p) {
    return p.filename().string().starts_with(".velmora-save");
}

// Goes into subfolders too, because a save through a link may put its file in another folder than
// the link's.
std::size_t TemporaryCount(const fs::path& dir) {
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir)) n += IsTemporary(e.path());
    return n;
}

// A process that dies by SIGKILL while its save's temporary file is open,
// as a save killed part way leaves it. Answers the dead process's id.
long KillASaveHalfWay(const fs::path& dir) {
    int ready[2];
    if (::pipe(ready) != 0) return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        // Taken inside the child, so the name carries the id of the process about to die, not the
        // test's.
        const fs::path temporary = dir / SaveTemporaryName(::getpid(), 0);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        // The byte goes into the pipe only after the file exists and holds its first data. The
        // child then sleeps with the file open until it is killed.
        if (fd >= 0 && ::write(fd, "half", 4) == 4 && ::write(ready[1], "x", 1) == 1) ::pause();
        ::_exit(1);
    }
    char c = 0;
    // Waiting for that byte keeps the kill from coming before the file is there. SIGKILL cannot be
    // caught, so no cleanup runs in the child, and the wait after it reaps the child so that its
    // id no longer belongs to a process.
    const bool started = ::read(ready[0], &c, 1) == 1;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    return started ? child : 0;
}

TEST(ReadFileBytes, OnlyRegularFilesAreReadAndNoneBeyondTheBound) {
    TempDir dir;
    WriteText(dir / "file", "board");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "fifo", dir / "link-to-fifo");
    struct Case {
        fs::path path;
        int error;
    };
    // A pipe with no writer and an endless device would hang or fill memory if read.
    const Case cases[] = {
        {dir / "fifo", EINVAL},   {"/dev/zero", EINVAL},         {dir / "folder", EISDIR},
        {"/dev/null", EINVAL},    {dir / "link-to-fifo", EINVAL}, {dir / "missing", ENOENT},
        {dir / "file", 0},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so success must store 0 itself.
        int error = -1;
        const auto bytes = ReadFileBytes(c.path, error);
        EXPECT_EQ(error, c.error) << c.path;
        EXPECT_EQ(bytes.empty(), c.error != 0) << c.path;
    }
    int error = -1;
    // The bound is inclusive: the file has 5 bytes, so a bound of 5 reads it whole and a bound of
    // 4 gives EFBIG with no bytes.
    EXPECT_EQ(ReadFileBytes(dir / "file", error, 5), kBytes);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(ReadFileBytes(dir / "file", error, 4).empty());
    EXPECT_EQ(error, EFBIG) << "a file over the bound is refused, not cut";
}

TEST(WriteFileAtomically, OnlyARegularFileOrANewNameIsWritten) {
    TempDir dir;
    WriteText(dir / "file", "old");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Making a device node usually needs root, so the result decides whether the device case runs.
    const bool device = ::mknod((dir / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    fs::create_directory(dir / "folder");
    fs::create_directory(dir / "sub");
    fs::create_symlink(dir / "fifo", dir / "link-to-fifo");
    fs::create_symlink(dir / "file", dir / "link-to-file");
    // A relative target counts from the folder that holds the link, so this one leads to "made" in
    // the test folder.
    fs::create_symlink("made", dir / "dangling");
    // Counted from sub, this leads to made-below in the test folder. Resolving it from any other
    // folder would put the file elsewhere.
    fs::create_symlink("../made-below", dir / "sub" / "relative-dangling");
    // Two links in a row with no file at the end: the save has to follow both before it creates
    // anything.
    fs::create_symlink(dir / "dangling", dir / "link-to-dangling");
    fs::create_symlink(dir / "loop-b", dir / "loop-a");
    fs::create_symlink(dir / "loop-a", dir / "loop-b");

    struct Case {
        const char* name;
        int error;
        const char* written;  // the file that then holds the bytes
    };
    const Case cases[] = {
        {"fifo", EINVAL, nullptr},
        {"null", EINVAL, nullptr},
        {"folder", EISDIR, nullptr},
        {"link-to-fifo", EINVAL, nullptr},
        {"loop-a", ELOOP, nullptr},
        {"new", 0, "new"},
        {"file", 0, "file"},
        {"link-to-file", 0, "file"},
        {"dangling", 0, "made"},
        {"sub/relative-dangling", 0, "made-below"},
        {"link-to-dangling", 0, "made"},
    };
    for (const Case& c : cases) {
        if (!device && std::strcmp(c.name, "null") == 0) {
            std::cout << "no device node case: mknod is not allowed here\n";
            continue;
        }
        EXPECT_EQ(WriteFileAtomically(dir / c.name, kBytes), c.error) << c.name;
        if (c.written) {
            EXPECT_EQ(ReadText(dir / c.written), "board") << c.name;
        }
    }
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    if (device) {
        EXPECT_TRUE(fs::is_character_file(dir / "null"));
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    for (const char* link : {"link-to-fifo", "link-to-file", "dangling", "sub/relative-dangling",
                             "link-to-dangling"})
        EXPECT_TRUE(fs::is_symlink(dir / link)) << link << " stays a link";
    // Holds after the refused saves as well as the successful ones.
    EXPECT_EQ(TemporaryCount(dir.path), 0u);
}

TEST(WriteFileAtomically, TemporaryFilesOfDeadSavesGoAndNothingElse) {
    TempDir dir;
    const long dead = KillASaveHalfWay(dir.path);
    ASSERT_GT(dead, 0);
    // The number 0 matches the one KillASaveHalfWay used, so this rebuilds the name of the file
    // the dead child left.
    const std::string stale = SaveTemporaryName(dead, 0);
    ASSERT_TRUE(fs::exists(dir / stale)) << "the killed save left its temporary file";

    // Ours but alive (pid 1 always is), another host's, the user's own, and
    // names of ours that are not plain files.
    const std::vector<std::string> kept = {
        SaveTemporaryName(1, 0),
        ".velmora-save-" + std::to_string(dead) + "-1@another-host",
        ".velmora-save-notes",
        "board.bak",
    };
    for (const std::string& name : kept) WriteText(dir / name, "keep");
    // These two names carry the dead process's id, so only their being a folder and a link
    // protects them from removal.
    fs::create_directory(dir / SaveTemporaryName(dead, 1));
    fs::create_symlink(dir / "board.bak", dir / SaveTemporaryName(dead, 2));

    // The cleanup has no call of its own here; it happens as part of an ordinary save into the
    // same folder.
    ASSERT_EQ(WriteFileAtomically(dir / "board", kBytes), 0);
    EXPECT_FALSE(fs::exists(dir / stale));
    for (const std::string& name : kept) EXPECT_EQ(ReadText(dir / name), "keep") << name;
    EXPECT_TRUE(fs::is_directory(dir / SaveTemporaryName(dead, 1)));
    EXPECT_TRUE(fs::is_symlink(dir / SaveTemporaryName(dead, 2)));
    EXPECT_EQ(ReadText(dir / "board"), "board");
}

TEST(WriteFileAtomically, TemporaryNamesAreShortAndNameTheirProcess) {
    // Long numbers on purpose: the second is the largest 32-bit unsigned value, with ten digits,
    // and the name must still stay under 100 characters.
    const std::string name = SaveTemporaryName(4194304, 4294967295u);
    EXPECT_LT(name.size(), 100u);
    EXPECT_EQ(SaveTemporaryOwner(name), 4194304);
    // Each of these lacks something: a process id, the number after it, the host after the @, an
    // id that is a number, an id above zero, or the prefix itself.
    for (const char* other : {".velmora-save-", ".velmora-save-12", ".velmora-save-12-3",
                              ".velmora-save-x-3@h", ".velmora-save-0-3@h", "board"})
        EXPECT_EQ(SaveTemporaryOwner(other), std::nullopt) << other;

    // A name at the system's limit still saves: the temporary name does not grow with it.
    TempDir dir;
    // The longest name a folder entry may have. A temporary name made by adding a suffix to it
    // would be refused by the system.
    const std::string longest(NAME_MAX, 'b');
    EXPECT_EQ(WriteFileAtomically(dir / longest, kBytes), 0);
    EXPECT_EQ(ReadText(dir / longest), "board");
    EXPECT_EQ(WriteFileAtomically(dir / (longest + "b"), kBytes), ENAMETOOLONG);
    // Only the first save left an entry; the one refused for its name left neither a file nor a
    // temporary.
    EXPECT_EQ(dir.EntryCount(), 1u);
}

// Saves in a child process as another user; answers its exit status.
int SaveAsUser(uid_t uid, gid_t gid, const fs::path& path) {
    // Root that has been given up through setuid cannot be taken back, so the change is made in a
    // child and the test itself stays root.
    const pid_t child = ::fork();
    if (child == 0) {
        // The order matters: once setuid has dropped root, changing the groups would no longer be
        // allowed. Status 99 marks a failed switch; otherwise the child exits with the error
        // number of the save, 0 for success.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(99);
        ::_exit(WriteFileAtomically(path, kBytes));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WriteFileAtomically, AReplacedFileKeepsOwnerGroupAndModeWhereTheUserMaySetThem) {
    TempDir dir;
    struct Case {
        mode_t mode;
        uid_t owner;
        gid_t group;
    };
    const Case cases[] = {
        {0600, ::geteuid(), ::getegid()},
        {0640, ::geteuid(), ::getegid()},
        {02754, ::geteuid(), ::getegid()},
        {0604, 12345, 23456},  // only root may keep another user's owner and group
    };
    for (const Case& c : cases) {
        // Root may set any owner. Other users can only run the cases that already carry their own
        // ids.
        const bool mayChown = ::geteuid() == 0 || (c.owner == ::geteuid() && c.group == ::getegid());
        if (!mayChown) continue;
        // The name uses the mode in decimal, so 0600 gives mode384. The modes differ, so each case
        // gets its own file.
        const fs::path file = dir / ("mode" + std::to_string(c.mode));
        WriteText(file, "old");
        // The owner is set before the mode because chown can clear the set-group-id bit that 02754
        // asks for.
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        ASSERT_EQ(WriteFileAtomically(file, kBytes), 0);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // The mask 07777 covers the set-id and sticky bits as well as the permissions, so losing
        // the 02000 of 02754 would show.
        EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mode;
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.group);
    }

    // A user who may write another's file but not give it away: the file
    // becomes the user's, with the mode kept but no set-user-id bit.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    // The second user has to create a temporary file in this folder and rename it over the old
    // one, which needs write access to the folder, not just to the file.
    ASSERT_EQ(::chmod(dir.path.c_str(), 0777), 0);
    const fs::path shared = dir / "shared";
    WriteText(shared, "old");
    ASSERT_EQ(::chown(shared.c_str(), 12345, 12345), 0);
    // 04666 lets everyone write the file and adds the set-user-id bit. Kept under a new owner,
    // that bit would lend the new owner's rights to whoever runs the file, so 0666 is expected
    // below.
    ASSERT_EQ(::chmod(shared.c_str(), 04666), 0);
    ASSERT_EQ(SaveAsUser(23456, 23456, shared), 0);
    struct stat st {};
    ASSERT_EQ(::stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(st.st_uid, 23456u);
    EXPECT_EQ(ReadText(shared), "board");
}

}  // namespace
}  // namespace velmora
