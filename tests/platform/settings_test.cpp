/*
 * Checks how settings survive a trip through INI text: the file editor itself, then the window
 * placement, toolbar layout and recent file list stored with it. Most tests parse a literal text,
 * change it through one of these types and compare the resulting text or values. Damaged input has
 * to yield an empty result or a refusal instead of a half-filled object. The editor keeps lines it
 * does not understand, so saving one kind of setting must leave the others as they were.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/app_settings.h"
#include "platform/ini_file.h"

namespace velmora {
namespace {

TEST(IniFile, ARewriteKeepsCommentsUnknownKeysAndOrder) {
    const std::string text =
        "; written by hand\n"
        "[Settings]\n"
        "WindowPos=0,1,-1,-1,-1,-1,1,2,3,4\n"
        "  Colour = blue  \n"
        "# another comment\n"
        "\n"
        "[Mine]\n"
        "odd line without equals\n"
        "Key=1\n";
    IniFile ini = IniFile::Parse(text);
    EXPECT_EQ(ini.Text(), text) << "an untouched file comes back byte for byte";

    EXPECT_EQ(ini.Get("settings", "COLOUR"), "blue") << "names compare without case";
    // The key is found without regard to case and only its value is replaced, so the file keeps
    // the spelling WindowPos.
    ASSERT_TRUE(ini.Set("Settings", "windowpos", "2,3,-1,-1,-1,-1,5,6,7,8"));
    // A new key goes after the last line of its section that is not blank, which keeps the blank
    // line as the separator before [Mine].
    ASSERT_TRUE(ini.Set("Settings", "LastOpenDirectory", "/data"));
    // A section not yet in the file is appended at the end, with a blank line put before it.
    ASSERT_TRUE(ini.Set("Recent File List", "File1", "/a.bb"));
    EXPECT_EQ(ini.Text(),
              "; written by hand\n"
              "[Settings]\n"
              "WindowPos=2,3,-1,-1,-1,-1,5,6,7,8\n"
              "  Colour = blue  \n"
              "# another comment\n"
              "LastOpenDirectory=/data\n"
              "\n"
              "[Mine]\n"
              "odd line without equals\n"
              "Key=1\n"
              "\n"
              "[Recent File List]\n"
              "File1=/a.bb\n");
}

TEST(IniFile, ValuesThatWouldAddLinesAreRefused) {
    IniFile ini;
    // Written out, this value would open a second [Settings] section. The next calls try an equals
    // sign in a key, a closing bracket in a section name and a NUL in a key, which would not read
    // back as the same names.
    EXPECT_FALSE(ini.Set("Settings", "LastOpenDirectory", "/x\n[Settings]\nWindowPos=1"));
    EXPECT_FALSE(ini.Set("Settings", "Key=2", "v"));
    EXPECT_FALSE(ini.Set("Sec]tion", "Key", "v"));
    // The explicit length of 3 carries the NUL into the string; without it the key would end at K
    // and be a valid name.
    EXPECT_FALSE(ini.Set("Settings", std::string("K\0y", 3), "v"));
    EXPECT_EQ(ini.Text(), "");
}

TEST(WindowPlacement, OnlyTenNumbersWithASaneRectangleArePlacements) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"2,3,-1,-1,-1,-1,10,20,810,620", true},
        {" 0, 1, -1, -1, -1, -1, 0, 0, 640, 480", true},
        {"0,1,-1,-1,-1,-1,10,20,810", false},        // nine numbers
        {"0,1,-1,-1,-1,-1,10,20,810,620,5", false},  // eleven
        {"0,1,-1,-1,-1,-1,10,20,810,x", false},
        {"0,1,-1,-1,-1,-1,10,20,10,620", false},         // empty rectangle
        {"0,1,-1,-1,-1,-1,0,0,2000000,600", false},      // no screen is that wide
        {"-1,1,-1,-1,-1,-1,0,0,640,480", false},         // flags are unsigned
        {"0,1,-1,-1,-1,-1,0,0,99999999999,480", false},  // out of range
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ParsePlacement(c.text).has_value(), c.valid) << c.text;

    // The first number holds the flags, the second the show state, and the last four the normal
    // rectangle. The length is not in the text: the parser fills in 44.
    const auto p = ParsePlacement("2,3,-1,-1,-8,-8,10,20,810,620");
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Maximized());
    EXPECT_EQ(p->length, 44u);
    EXPECT_EQ(p->normal, (Rect{10, 20, 810, 620}));
    EXPECT_EQ(FormatPlacement(*p), "2,3,-1,-1,-8,-8,10,20,810,620");
    // Show state 2 counts as maximised only if the flags hold 2 as well; with flags 0 the same
    // state does not.
    EXPECT_TRUE(ParsePlacement("2,2,-1,-1,-1,-1,0,0,10,10")->Maximized())
        << "minimised from a maximised window";
    EXPECT_FALSE(ParsePlacement("0,2,-1,-1,-1,-1,0,0,10,10")->Maximized());
}

TEST(BarLayout, RoundTripsAndReplacesTheOldSections) {
    BarLayout layout;
    layout.bars.push_back({59601, true, true, false, 0, 0, {59392, 59550, 0, 59458, 0}});
    layout.bars.push_back({59392, true, true, false, 0, 0, {}});
    layout.bars.push_back({59457, false, false, true, 300, -20, {}});
    // The old text holds a bar number beyond the new layout's three bars, and a lower-case section
    // with the same number as a new one.
    IniFile ini = IniFile::Parse(
        "[General-Bar7]\nBarID=1\n[Other]\nKeep=1\n"
        "[general-bar2]\nBarID=59457\nBars=2\nBar#0=59392\nBar#1=0\n");
    SaveBarLayout(ini, "General", layout);
    EXPECT_FALSE(ini.HasSection("General-Bar7")) << "a bar of an older, longer layout";
    // The third bar has an empty list, so no Bars key is written for it; a value here could only
    // come from the old section.
    EXPECT_EQ(ini.Get("General-Bar2", "Bars"), std::nullopt)
        << "an old section whose name differs only in case leaves nothing behind";
    EXPECT_EQ(ini.Get("Other", "Keep"), "1");
    EXPECT_EQ(ini.Get("General-Bar0", "Bar#2"), "0");
    // Going through the text checks writing and reading together, including the negative position
    // and the zeros inside the first bar's list.
    EXPECT_EQ(LoadBarLayout(IniFile::Parse(ini.Text()), "General"), layout);
}

TEST(BarLayout, DamagedCountsAndRecordsGiveNoLayout) {
    const std::string good =
        "[General-Summary]\nBars=1\n[General-Bar0]\nBarID=59601\nBars=2\nBar#0=59392\nBar#1=0\n";
    // The undamaged text has to load first, or the refusals below could come from a mistake shared
    // by all the texts.
    ASSERT_TRUE(LoadBarLayout(IniFile::Parse(good), "General"));
    // The texts cover counts that are huge, negative or larger than the entries present, a flag
    // that is neither 0 nor 1, two bars with one ID, and a position that is no number.
    const char* damaged[] = {
        "[General-Summary]\nBars=4000000000\n",
        "[General-Summary]\nBars=-1\n",
        "[General-Summary]\nBars=2\n[General-Bar0]\nBarID=59601\n",  // a record missing
        "[General-Summary]\nBars=1\n[General-Bar0]\nBarID=59601\nBars=99999\n",
        "[General-Summary]\nBars=1\n[General-Bar0]\nBarID=59601\nBars=3\nBar#0=1\n",
        "[General-Summary]\nBars=1\n[General-Bar0]\nBarID=59601\nVisible=7\n",
        "[General-Summary]\nBars=2\n[General-Bar0]\nBarID=5\n[General-Bar1]\nBarID=5\n",
        "[General-Summary]\nBars=1\n[General-Bar0]\nBarID=5\nXPos=left\n",
    };
    for (const char* text : damaged)
        EXPECT_FALSE(LoadBarLayout(IniFile::Parse(text), "General")) << text;
}

TEST(WindowPlacement, FitsOnTheScreensThereAre) {
    const Rect wide{0, 0, 1024, 768};
    const Rect second{1024, 0, 2944, 1080};
    const std::vector<Rect> two = {wide, second};
    struct Case {
        const char* what;
        Rect wanted;
        std::vector<Rect> screens;
        Rect fitted;
    };
    // A rectangle that fits is moved and keeps its size: one 400 wide at 5000 ends at the right
    // edge, so its left is 1024 - 400 = 624. The one from 900 to 1700 has 124 columns on the first
    // screen and 676 on the second, so it moves to 1024. The full number range is 2^32 - 1 wide,
    // more than 32-bit signed arithmetic can hold.
    const Case cases[] = {
        {"fits already", {10, 20, 810, 620}, {wide}, {10, 20, 810, 620}},
        {"larger than any screen", {0, 0, 32767, 32767}, {wide}, {0, 0, 1024, 768}},
        {"off to the right and below", {5000, 6000, 5400, 6300}, {wide}, {624, 468, 1024, 768}},
        {"above and left", {-900, -50, -100, 250}, {wide}, {0, 0, 800, 300}},
        {"on the second screen", {1100, 100, 1700, 500}, two, {1100, 100, 1700, 500}},
        {"mostly on the second", {900, 100, 1700, 500}, two, {1024, 100, 1824, 500}},
        {"nearest the second", {4000, 200, 4400, 400}, two, {2544, 200, 2944, 400}},
        {"at the ends of the number range",
         {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {wide}, {0, 0, 1024, 768}},
        {"no screens", {5000, 6000, 5400, 6300}, {}, {5000, 6000, 5400, 6300}},
    };
    for (const Case& c : cases) EXPECT_EQ(FitToScreens(c.wanted, c.screens), c.fitted) << c.what;
}

TEST(IniFile, SectionsAreFoundByNameWhateverTheirNumber) {
    IniFile ini = IniFile::Parse("[A]\nk=1\n[a]\nk=2\n[B]\nk=3\n");
    EXPECT_EQ(ini.Get("a", "k"), "1") << "the first of two sections of one name";
    ini.RemoveSection("B");
    EXPECT_EQ(ini.Get("A", "k"), "1");
    // The predicate gets the name as written, so its exact comparison removes [A] and leaves [a].
    ini.RemoveSections([](std::string_view name) { return name == "A"; });
    EXPECT_EQ(ini.Get("A", "k"), "2") << "then the next of that name";
    ASSERT_TRUE(ini.Set("C", "k", "4"));
    EXPECT_EQ(ini.Get("c", "K"), "4");
    EXPECT_EQ(ini.Text(), "[a]\nk=2\n\n[C]\nk=4\n");
}

// 50 000 bar sections left by a damaged layout, as one user's file held:
// saving the layout removes every one of them and keeps the rest in order.
TEST(BarLayout, SavingOverManyStaleSectionsRemovesThemAll) {
    std::string text = "[Settings]\nLastOpenDirectory=/data\n";
    // General-Barrier, added after the loop, shares the prefix but has no number behind it, so a
    // match on the prefix alone would delete it.
    for (int i = 0; i < 50000; ++i) text += "[General-Bar" + std::to_string(i) + "]\n";
    text += "[General-Barrier]\nKeep=1\n[Recent File List]\nFile1=/a.bb\n";
    IniFile ini = IniFile::Parse(text);
    BarLayout layout;
    layout.bars.push_back({59601, true, true, false, 0, 0, {59392, 0}});
    SaveBarLayout(ini, "General", layout);
    // Kept sections stay in their order and the new ones follow at the end, the summary before its
    // bars.
    EXPECT_EQ(ini.SectionNames(),
              (std::vector<std::string>{"Settings", "General-Barrier", "Recent File List",
                                        "General-Summary", "General-Bar0"}));
    EXPECT_EQ(LoadBarLayout(ini, "General"), layout);
}

TEST(RecentFiles, NewestFirstFourAtMostEachOnce) {
    RecentFiles recent;
    // After /e the list is e, d, c, b, as /a fell off the end; adding /c again moves it to the
    // front instead of storing it twice.
    for (const char* p : {"/a", "/b", "/c", "/d", "/e", "/c"}) recent.Add(p);
    // A name with a line break could not be stored on one line of the file, so it is not taken.
    recent.Add("/bad\nname");
    EXPECT_EQ(recent.Entries(), (std::vector<std::string>{"/c", "/e", "/d", "/b"}));

    IniFile ini = IniFile::Parse("[Recent File List]\nFile1=/old1\nFile2=/old2\n");
    RecentFiles one;
    one.Add("/only");
    one.Save(ini);
    EXPECT_EQ(ini.Get("Recent File List", "File2"), std::nullopt)
        << "a shorter list drops the rest";
    RecentFiles loaded;
    // The repeated /x and the empty File3 are skipped, and reading goes on to File4 instead of
    // stopping at the gap.
    loaded.Load(IniFile::Parse("[Recent File List]\nFile1=/x\nFile2=/x\nFile3=\nFile4=/y\n"));
    EXPECT_EQ(loaded.Entries(), (std::vector<std::string>{"/x", "/y"}));
}

}  // namespace
}  // namespace velmora
