/*
 * Exercises a document through New, Open and Save, both on bytes in memory and on real files in a
 * temporary directory. Results are judged by the saved bytes, the object tree, the modified flag
 * and what the view was told. Open and Save answer with nothing on success and with the user's
 * message on failure, so the error cases compare whole texts. Tests of a failing Open first load
 * stack.bb, so that an empty breadboard afterwards is the work of the failed call.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "breadboard/file_io.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::Doc;
using test::Fixture;
using test::MakeIcon;
using test::TempDir;

std::vector<std::uint8_t> ReadAll(const fs::path& p) {
    int error = 0;
    return ReadFileBytes(p, error);
}

TEST(Document, NewIsTheTwentyTwoByteEmptyBreadboard) {
    Doc d;
    // Gives New something to remove, and uses up a number, so that the check for number 1 below
    // shows that the counter was started again.
    d.root().AddChild(MakeIcon(0, 100));
    d.doc.New();
    EXPECT_TRUE(d.root().Children().empty());
    EXPECT_FALSE(d.doc.IsModified());
    EXPECT_EQ(d.doc.SaveBytes(), Fixture("empty.bb"));

    d.root().AddChild(MakeIcon(0, 100));
    EXPECT_EQ(d.root().Children()[0]->magicNumber, 1) << "after New, numbers start at 1";
}

TEST(Document, SizeRecordIsHonouredAndNewResetsIt) {
    Doc d;
    ASSERT_EQ(d.doc.OpenBytes(Fixture("size3000x500.bb")), std::nullopt);
    EXPECT_EQ(d.doc.width, 3000);
    EXPECT_EQ(d.doc.height, 500);
    EXPECT_EQ(d.view.scrollExtent, (Size{3000, 500}));
    d.doc.New();
    // The view keeps its own extent, so New has to pass the default size on to it as well as reset
    // the document's fields.
    EXPECT_EQ(d.view.scrollExtent, (Size{2000, 1000}));
    EXPECT_EQ(d.doc.width, 2000);
}

TEST(Document, OpeningEmptiesTheOldBreadboardFirst) {
    Doc d;
    ASSERT_EQ(d.doc.OpenBytes(Fixture("stack.bb")), std::nullopt);
    // The first open may already have cleared the selection, so only a rise above this count shows
    // that the second one did.
    const int clears = d.view.selectionClears;
    ASSERT_EQ(d.doc.OpenBytes(Fixture("empty.bb")), std::nullopt);
    EXPECT_GT(d.view.selectionClears, clears);
    EXPECT_GT(d.view.inspectorClears, 0);
    EXPECT_EQ(d.view.deselected.size(), 4u) << "the four icons of stack.bb left the selection";
    EXPECT_TRUE(d.root().Children().empty());
}

TEST(Document, SaveAndOpenThroughFiles) {
    TempDir dir;
    Doc d;
    NImageView* icon = MakeIcon(40, 300);
    d.root().AddChild(icon);
    // An icon inside an icon: the round trip has to bring back the nesting, not just a flat list
    // of two objects.
    icon->AddChild(MakeIcon(72, 268));
    ASSERT_TRUE(d.doc.IsModified());
    ASSERT_EQ(d.doc.Save(dir / "board"), std::nullopt);
    EXPECT_FALSE(d.doc.IsModified());
    EXPECT_EQ(dir.EntryCount(), 1u) << "no temporary file is left behind";

    Doc e;
    ASSERT_EQ(e.doc.Open(dir / "board"), std::nullopt);
    ASSERT_EQ(e.root().Children().size(), 1u);
    EXPECT_EQ(e.root().Children()[0]->Children().size(), 1u);
    // The two icons hold numbers 1 and 2. Opening must move the counter past them to 3, or the
    // next object added would repeat a number.
    EXPECT_EQ(e.root().NextMagicNumber(), 3);
    EXPECT_EQ(e.doc.SaveBytes(), ReadAll(dir / "board"));
}

TEST(Document, SavingThroughALinkReplacesTheFileItPointsAt) {
    TempDir dir;
    Doc d;
    ASSERT_EQ(d.doc.Save(dir / "real"), std::nullopt);
    fs::create_symlink(dir / "real", dir / "link");
    // Changes the content between the two saves, so that the file behind the link can match
    // SaveBytes only if the second save reached it.
    d.root().AddChild(MakeIcon(0, 50));
    ASSERT_EQ(d.doc.Save(dir / "link"), std::nullopt);
    // Renaming a new file onto the link's own path would turn the link into a plain file and leave
    // the real one with its old content.
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(ReadAll(dir / "real"), d.doc.SaveBytes());
}

TEST(Document, AFailedSaveLeavesThePreviousFileIntact) {
    TempDir dir;
    Doc d;
    ASSERT_EQ(d.doc.Save(dir / "board"), std::nullopt);
    const std::vector<std::uint8_t> before = ReadAll(dir / "board");
    // The empty breadboard takes 22 bytes and would fit under the limit of 64 set below; twenty
    // icons make sure the write runs into it.
    for (int i = 0; i < 20; ++i) d.root().AddChild(MakeIcon(i * 40, 100));

    // A file size limit makes the write fail part way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit fails
    // with EFBIG instead, and Save can report it.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard one stays, so an unprivileged process may raise the
    // soft limit again afterwards.
    small.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The result is kept and the limit restored before anything is asserted, since a failing
    // ASSERT leaves the test at once and would leave the limit in force for later tests.
    const std::optional<std::string> failure = d.doc.Save(dir / "board");
    ::setrlimit(RLIMIT_FSIZE, &old);

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, "Destination disk drive is full.");
    EXPECT_EQ(ReadAll(dir / "board"), before);
    EXPECT_EQ(dir.EntryCount(), 1u);
    // The changes are still not on disk, so a failed save must not clear the flag.
    EXPECT_TRUE(d.doc.IsModified());
}

TEST(Document, FileErrorsGiveTheirMessagesAndAnEmptyBreadboard) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    const std::string missing = (dir / "missing").string();
    const std::string folder = (dir / "folder").string();
    Doc d;
    ASSERT_EQ(d.doc.OpenBytes(Fixture("stack.bb")), std::nullopt);

    auto failure = d.doc.Open(missing);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, missing +
                            "\nCannot find this file.\nPlease verify that the correct path and "
                            "file name are given.");
    EXPECT_TRUE(d.root().Children().empty());
    EXPECT_FALSE(d.doc.IsModified());

    failure = d.doc.Open(folder);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, "An unexpected error occurred while reading " + folder + ".");

    failure = d.doc.Save(folder);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, "An unexpected error occurred while writing " + folder + ".");
    // Saving onto a folder must fail without putting a file in its place.
    EXPECT_TRUE(fs::is_directory(folder));

    // The system's error is the same as for a missing file, but on saving it gets the general
    // writing message, not the advice to check the file name.
    failure = d.doc.Save(dir / "no-such-folder" / "board");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, "An unexpected error occurred while writing " +
                            (dir / "no-such-folder" / "board").string() + ".");
}

TEST(Document, WhatIsNotARegularFileIsRefusedAtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A pipe nobody writes to would block for ever; the device would be read for a gigabyte.
    for (const fs::path& p : {dir / "fifo", fs::path("/dev/zero"), fs::path("/dev/null")}) {
        Doc d;
        ASSERT_EQ(d.doc.OpenBytes(Fixture("stack.bb")), std::nullopt);
        const auto failure = d.doc.Open(p);
        ASSERT_TRUE(failure.has_value()) << p;
        EXPECT_EQ(*failure, "An unexpected error occurred while reading " + p.string() + ".");
        EXPECT_TRUE(d.root().Children().empty());
    }
}

TEST(Document, ASizeThatIsNotAboveZeroIsTheNewBreadboardsSize) {
    // Writes width and height over the first eight bytes, low byte first: 3000 is 0x0BB8 and
    // becomes B8 0B 00 00, -1 becomes FF FF FF FF. The cast to unsigned keeps the sign out of the
    // shift.
    const auto withSize = [](std::int32_t w, std::int32_t h) {
        std::vector<std::uint8_t> bytes = Fixture("empty.bb");
        for (int i = 0; i < 4; ++i) {
            bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(w) >> (8 * i));
            bytes[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(h) >> (8 * i));
        }
        return bytes;
    };
    struct Case {
        std::vector<std::uint8_t> bytes;
        Size size;
    };
    // Each side is judged alone: (0, 500) gives 2000 x 500, as only the width falls back, and
    // (3000, -1) gives 3000 x 1000. The smallest valid size, 1 x 1, is kept as it is.
    const Case cases[] = {
        {std::vector<std::uint8_t>(22, 0), {2000, 1000}},  // 22 zero bytes
        {withSize(0, 500), {2000, 500}},
        {withSize(3000, -1), {3000, 1000}},
        {withSize(INT32_MIN, INT32_MIN), {2000, 1000}},
        {withSize(1, 1), {1, 1}},
    };
    for (const Case& c : cases) {
        Doc d;
        ASSERT_EQ(d.doc.OpenBytes(c.bytes), std::nullopt);
        EXPECT_EQ((Size{d.doc.width, d.doc.height}), c.size);
        EXPECT_EQ(d.view.scrollExtent, c.size);
        // Falling back to a default size is not an edit, so the user is not left with unsaved
        // changes just by opening the file.
        EXPECT_FALSE(d.doc.IsModified());
    }
}

TEST(Document, OperatingSystemErrorsMapToTheirMessages) {
    const std::string p = "/x/board";
    struct Case {
        int error;
        const char* open;
        const char* save;
    };
    // The same error can mean different things in the two directions. EROFS and ENOSPC have a
    // message of their own only when saving, while ENOENT has one only when opening.
    const Case cases[] = {
        {ENOENT,
         "/x/board\nCannot find this file.\nPlease verify that the correct path and file name are "
         "given.",
         "An unexpected error occurred while writing /x/board."},
        {EACCES, "Unable to read from /x/board, it is opened by someone else.",
         "Unable to write to /x/board, it is read-only or opened by someone else."},
        {EROFS, "An unexpected error occurred while reading /x/board.",
         "Unable to write to /x/board, it is read-only or opened by someone else."},
        {ENOSPC, "An unexpected error occurred while reading /x/board.",
         "Destination disk drive is full."},
        {EIO, "An unexpected error occurred while reading /x/board.",
         "An unexpected error occurred while writing /x/board."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpenErrorMessage(c.error, p), c.open) << c.error;
        EXPECT_EQ(SaveErrorMessage(c.error, p), c.save) << c.error;
    }
    // A path may contain what looks like a placeholder. It has to appear in the message unchanged,
    // not be filled in a second time.
    EXPECT_EQ(OpenErrorMessage(EIO, "/odd/%1/name"),
              "An unexpected error occurred while reading /odd/%1/name.");
}

// Has no expectation of its own: it passes if tearing down nested components neither crashes nor
// upsets a sanitizer. The document is on the heap so that its end falls inside the test.
TEST(Document, DestroyingTheDocumentTakesEveryComponentDown) {
    auto d = std::make_unique<Doc>();
    ASSERT_EQ(d->doc.OpenBytes(Fixture("stack.bb")), std::nullopt);
    d.reset();  // the sanitizers see any double destruction or leak
}

}  // namespace
}  // namespace velmora
