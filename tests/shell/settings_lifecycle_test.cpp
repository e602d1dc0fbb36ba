/*
 * Runs the real application against settings files that are good, altered, corrupt, too large or
 * not files at all, and checks what it restores and what it writes back. The usual order is to
 * prepare a file, Start, look at the windows and Stop; the file is read only after Stop, so that
 * it holds what the run saved on closing. Within a test the folders outlast each Stop, which is
 * how one run's settings reach the next.
 */
#include <sys/stat.h>

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <fstream>

#include "breadboard/kwdoc.h"
#include "shell/inspector.h"
#include "shell/main_frame.h"
#include "shell_fixture.h"

namespace velmora::test {
namespace {

using SettingsLifecycle = ShellTest;

// Makes failure messages readable: QRect(40, 50, 640, 420) becomes "40,50 640x420".
std::string Show(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

// Replaces the whole file, and binary mode keeps every byte as given, including NUL. The folder
// has to exist already, because a failed open is not reported here.
void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

TEST_F(SettingsLifecycle, WhatTheUserSetSurvivesARestartAndTheTemplateSeedsOnce) {
    // The last four numbers of WindowPos are left, top, right and bottom, so 10,10,700,500 is a
    // window at 10,10 that is 690 wide and 490 high.
    Write(folders.data / "kw800.ini",
          "; kept by hand\n[Settings]\nWindowPos=0,1,-1,-1,-1,-1,10,10,700,500\nColour=teal\n"
          "[Translators]\nASCII=.asc .txt\n");
    Start(800);
    EXPECT_EQ(Frame().geometry(), QRect(10, 10, 690, 490)) << "placed as the template says";
    Frame().SetLastOpenDirectory("/data/runs");
    ChooseMenuItem("Palettes", "Probes");
    Frame().addToolBar(Qt::LeftToolBarArea, Frame().Palette("Synapse"));
    const QString network = Copy("examples/network.bb", "network.bb");
    dialogs.openAnswer = network;
    Press(QKeySequence("Ctrl+O"));
    Frame().setGeometry(40, 50, 640, 420);
    Stop();

    const std::string written = ReadSettingsFile();
    // The template's comment, its additional key and its other section have to be carried over
    // into the user's own file.
    for (const char* kept : {"; kept by hand", "Colour=teal", "[Translators]", "ASCII=.asc .txt"})
        EXPECT_NE(written.find(kept), std::string::npos) << kept << " in\n" << written;
    EXPECT_NE(written.find("LastOpenDirectory=/data/runs"), std::string::npos);

    // A new template must not undo the user's settings.
    Write(folders.data / "kw800.ini", "[Settings]\nWindowPos=0,1,-1,-1,-1,-1,0,0,300,300\n");
    Start(800);
    EXPECT_EQ(Frame().GetLastOpenDirectory(), "/data/runs");
    EXPECT_FALSE(Frame().Palette("Probes")->isVisible());
    EXPECT_TRUE(Frame().Palette("Axon")->isVisible());
    EXPECT_EQ(Frame().toolBarArea(Frame().Palette("Synapse")), Qt::LeftToolBarArea);
    EXPECT_EQ(Frame().toolBarArea(Frame().Palette("Axon")), Qt::TopToolBarArea);
    EXPECT_EQ(Frame().geometry(), QRect(40, 50, 640, 420));
    ASSERT_EQ(app->Recent().Entries().size(), 1u);
    EXPECT_EQ(app->Recent().Entries()[0], network.toStdString());
    Frame().showMaximized();
    Stop();
    // A maximized window is saved with a different start of the line, but its normal rectangle is
    // kept too, so the next start can be maximized and still know the size to return to.
    EXPECT_NE(ReadSettingsFile().find("WindowPos=2,3,"), std::string::npos) << ReadSettingsFile();

    Start(800);
    EXPECT_TRUE(Frame().isMaximized());
    EXPECT_EQ(Frame().normalGeometry(), QRect(40, 50, 640, 420));
}

TEST_F(SettingsLifecycle, AFloatingPaletteComesBackFloating) {
    Start(800);
    Stop();
    // Bar sections as a previous run wrote them, with Transmitters floated off.
    std::string text = ReadSettingsFile();
    const std::string id = "BarID=" + std::to_string(CMainFrame::kIdFirstPalette + 10);
    const std::size_t at = text.find(id);
    ASSERT_NE(at, std::string::npos);
    // Each bar has a section with the same keys, so the search starts at this bar's id to change
    // its entry and no other. The replaced text is 10 characters long.
    const std::size_t floating = text.find("Floating=0", at);
    text.replace(floating, 10, "Floating=1");
    Write(folders.SettingsFile(), text);

    Start(800);
    QToolBar* transmitters = Frame().Palette("Transmitters");
    EXPECT_TRUE(transmitters->isFloating());
    EXPECT_TRUE(transmitters->isVisible());
    EXPECT_FALSE(Frame().Palette("Probes")->isFloating());
}

TEST_F(SettingsLifecycle, ACorruptFileFallsBackToDefaults) {
    fs::create_directories(folders.config);
    std::string junk =
        "[Settings]\nWindowPos=1,2,3\nLastOpenDirectory\n[General-Summary]\nBars=99999\n";
    // The explicit length carries the string past its leading NUL; taken as a plain C string it
    // would end there and add nothing.
    junk += std::string("\0\xff\xfe[Recent File List\nFile1", 25);
    Write(folders.SettingsFile(), junk);
    Start(800);
    EXPECT_EQ(Frame().GetLastOpenDirectory(), "");
    EXPECT_TRUE(app->Recent().Entries().empty());
    EXPECT_EQ(Frame().toolBarArea(Frame().Palette("Synapse")), Qt::TopToolBarArea);
    EXPECT_TRUE(Frame().Palette("Probes")->isVisible());
    Stop();
    // The next start reads a good file again.
    Start(800);
    EXPECT_TRUE(Frame().Palette("Probes")->isVisible());
    EXPECT_EQ(Frame().toolBarArea(Frame().Palette("Synapse")), Qt::TopToolBarArea);
}

TEST_F(SettingsLifecycle, AnOversizedFileIsNotReadAndEachInstanceHasItsOwnTempFolder) {
    fs::create_directories(folders.config);
    // One byte over the limit. Closing must not write the file either, since settings saved
    // without having read it would replace all that the user had in it.
    const std::string oversized(IniFile::kMaxBytes + 1, ';');
    Write(folders.SettingsFile(), oversized);
    // Instance folders end in a process id. This number is higher than Linux gives out, so no
    // running process can own the folder.
    fs::create_directories(folders.tempBase / "instance-999999999");
    Start(800);
    EXPECT_TRUE(app->Recent().Entries().empty());
    const fs::path temp = app->TempFolder();
    EXPECT_TRUE(fs::is_directory(temp));
    EXPECT_EQ(temp.filename(), "instance-" + std::to_string(::getpid()));
    EXPECT_FALSE(fs::exists(folders.tempBase / "instance-999999999")) << "a dead instance's folder";
    Stop();
    EXPECT_FALSE(fs::exists(temp));
    // Compared inside EXPECT_TRUE so that a failure does not print both huge strings.
    EXPECT_TRUE(ReadSettingsFile() == oversized) << "the file that was not read is left as it was";
}

// A settings file that is a pipe would have held the start up for ever.
TEST_F(SettingsLifecycle, ASettingsFileThatIsNoFileIsLeftAlone) {
    fs::create_directories(folders.config);
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a plain
    // read would never return.
    ASSERT_EQ(::mkfifo(folders.SettingsFile().c_str(), 0600), 0);
    Start(800);
    EXPECT_TRUE(Frame().Palette("Probes")->isVisible());
    Stop();
    EXPECT_TRUE(fs::is_fifo(folders.SettingsFile()));
}

// Placements from the file land on the screen there is, however large or far
// off they were written; what is written back is what the user saw.
TEST_F(SettingsLifecycle, PlacementsFromTheFileAreKeptOnTheScreen) {
    Start(800);
    const QRect inspectorNow = Frame().Inspector().geometry();
    Stop();
    std::string text = ReadSettingsFile();
    const std::string id = "BarID=" + std::to_string(CMainFrame::kIdFirstPalette + 10);
    const std::size_t at = text.find(id);
    ASSERT_NE(at, std::string::npos);
    const std::size_t next = text.find('[', at);
    // Everything from the id to the next section is replaced. If this section is the last, next is
    // npos and the count still reaches to the end of the text.
    text.replace(at, next - at, id + "\nVisible=1\nHorz=1\nFloating=1\nXPos=30000\nYPos=-20000\n");
    const auto replaceValue = [&text](const std::string& key, const std::string& value) {
        const std::size_t k = text.find(key + "=");
        ASSERT_NE(k, std::string::npos) << key;
        text.replace(k, text.find('\n', k) - k, key + "=" + value);
    };
    replaceValue("WindowPos", "0,1,-1,-1,-1,-1,0,0,32767,32767");
    // The Inspector keeps its present width and is only moved far off, to 9000,9000.
    replaceValue("InspectorPos", "0,1,-1,-1,-1,-1,9000,9000," + std::to_string(9000 + inspectorNow.width()) +
                                     ",9400");
    Write(folders.SettingsFile(), text);

    Start(800);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    EXPECT_TRUE(screen.contains(Frame().frameGeometry())) << Show(Frame().frameGeometry());
    EXPECT_TRUE(screen.contains(Frame().Inspector().geometry())) << Show(Frame().Inspector().geometry());
    QToolBar* transmitters = Frame().Palette("Transmitters");
    ASSERT_TRUE(transmitters->isFloating());
    EXPECT_TRUE(screen.contains(transmitters->geometry())) << Show(transmitters->geometry());
    Stop();
    // The saved size must be the fitted one and not the 32767 that was read.
    const auto placement = ParsePlacement(*IniFile::Parse(ReadSettingsFile()).Get("Settings", "WindowPos"));
    ASSERT_TRUE(placement);
    EXPECT_LE(placement->normal.Width(), screen.width());
    EXPECT_LE(placement->normal.Height(), screen.height());
}

}  // namespace
}  // namespace velmora::test
