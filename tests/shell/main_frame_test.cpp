/*
 * Drives the main window with key presses and menu picks and checks what a user would see: titles,
 * files on disk, menus, tool bars, message boxes and child windows. Tests start the program
 * through the ShellTest fixture, set the answers its dialogs object will give, issue the command,
 * then read what that object recorded. An answer has to be in place before the command that asks
 * for it, and Settle has to run before message boxes are looked for. DocumentCommands and
 * MainWindow are aliases of one fixture and differ in suite name only, while SaveQuestion derives
 * from it to add parameters. Some tests also leave a PDF or pictures in VELMORA_TEST_OUT.
 */
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QLabel>
#include <fstream>
#include <functional>

#include "breadboard/kwdoc.h"
#include "shell/canvas_view.h"
#include "shell/command_icons.h"
#include "shell/inspector.h"
#include "shell/main_frame.h"
#include "shell/qt_message_sink.h"
#include "shell/sign_on_window.h"
#include "shell_fixture.h"

namespace velmora::test {
namespace {

// Reads in binary mode so that no line ending is translated and two files can be compared byte for
// byte. A file that cannot be opened gives an empty vector, not an error.
std::vector<char> Bytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives the visible entries of one top-level menu, in menu order and without separators. The
// mnemonic ampersands are stripped from both the menu title and the items, so callers write plain
// names; text() returns a copy, so the actions themselves keep theirs. An unknown title gives an
// empty list.
QStringList MenuItems(CMainFrame& frame, const QString& title) {
    QStringList items;
    for (QAction* a : frame.menuBar()->actions())
        if (a->menu() && a->text().remove('&') == title)
            for (QAction* item : a->menu()->actions())
                if (!item->isSeparator() && item->isVisible()) items << item->text().remove('&');
    return items;
}

using DocumentCommands = ShellTest;

TEST_F(DocumentCommands, OpenSaveAsSaveAndNewThroughKeysAndMenus) {
    Start();
    EXPECT_EQ(Frame().windowTitle(), "Untitled - Velmora");
    const QString network = Copy("examples/network.bb", "network.bb");
    dialogs.openAnswer = network;
    Press(QKeySequence("Ctrl+O"));
    EXPECT_EQ(Frame().windowTitle(), "network.bb - Velmora");
    EXPECT_EQ(Doc().GetRoot()->Children().size(), 3u);

    const QString copy = QString::fromStdString((root / "copy.bb").string());
    dialogs.saveAnswer = copy;
    ChooseMenuItem("File", "Save As...");
    EXPECT_EQ(Frame().windowTitle(), "copy.bb - Velmora");
    EXPECT_EQ(Bytes(copy), Bytes(network)) << "a breadboard read and written back is unchanged";

    // Marks the document changed directly, without an edit; the star in the title is the visible
    // sign of that flag.
    Doc().SetModified();  // a component changed
    EXPECT_EQ(Frame().windowTitle(), "copy.bb* - Velmora");
    // With the file gone, finding it again after Ctrl+S proves that the save really wrote it, not
    // that the earlier Save As left it there.
    fs::remove(copy.toStdString());
    Press(QKeySequence("Ctrl+S"));
    // The single suggestion is the one from Save As above, so Ctrl+S added none.
    EXPECT_EQ(dialogs.saveSuggestions.size(), 1u) << "a named breadboard saves without a dialog";
    EXPECT_TRUE(fs::exists(copy.toStdString()));
    EXPECT_EQ(Frame().windowTitle(), "copy.bb - Velmora");

    Press(QKeySequence("Ctrl+N"));
    EXPECT_TRUE(dialogs.askedAbout.empty()) << "nothing to save, nothing asked";
    EXPECT_EQ(Frame().windowTitle(), "Untitled - Velmora");
    EXPECT_TRUE(Doc().GetRoot()->Children().empty());

    dialogs.saveAnswer.clear();  // the user cancels the Save As dialog
    Press(QKeySequence("Ctrl+S"));
    // The second suggestion comes from this Ctrl+S: a new breadboard has no path, so plain Save
    // has to ask for one. The size is asserted because the next line indexes the entry.
    ASSERT_EQ(dialogs.saveSuggestions.size(), 2u);
    EXPECT_TRUE(dialogs.saveSuggestions[1].endsWith("/Untitled"));
    EXPECT_EQ(Frame().windowTitle(), "Untitled - Velmora");
}

TEST_F(DocumentCommands, TheScrollExtentFollowsTheBreadboardSize) {
    Start();
    dialogs.openAnswer = Copy("tests/fixtures/size3000x500.bb", "wide.bb");
    Press(QKeySequence("Ctrl+O"));
    CanvasView& canvas = Frame().Canvas();
    // The breadboard's size counts hundredths of an inch.
    const QWidget* port = canvas.viewport();
    // Multiplying before dividing keeps the integer arithmetic exact for longer. At 96 dpi, 3000
    // becomes 3000 * 96 / 100 = 2880 pixels and 500 becomes 480.
    const Size extent{3000 * port->logicalDpiX() / 100, 500 * port->logicalDpiY() / 100};
    EXPECT_EQ(canvas.Extent(), extent);
    // The bar's range is the part of the extent that does not fit, so at its maximum the right
    // edge of the breadboard meets the right edge of the viewport.
    EXPECT_EQ(canvas.horizontalScrollBar()->maximum(), extent.width - canvas.viewport()->width());
    canvas.horizontalScrollBar()->setValue(700);
    // A logical point is the client point plus the scroll offset: 5 + 700 = 705 across. The
    // vertical offset was not set here, so it is read from its bar instead of being taken as zero.
    EXPECT_EQ(canvas.ToLogical(QPoint(5, 6)),
              (Point{705, 6 + canvas.verticalScrollBar()->value()}));
}

// Unsaved changes and each command that would throw them away.
enum class Trigger { New, Open, Close };
// One pairing of a command with the user's reply to the save question.
struct SaveQuestionCase {
    Trigger trigger;
    DialogProvider::SaveAnswer answer;
};

class SaveQuestion : public ShellTest, public ::testing::WithParamInterface<SaveQuestionCase> {};

// Cancel must stop the command with nothing changed, Discard must go on without writing, and Save
// must write first and then go on. All dialog answers are prepared up front, even those a given
// case should never use, so a dialog shown by mistake would leave a trace.
TEST_P(SaveQuestion, ComesBeforeAnythingEmptiesAModifiedBreadboard) {
    const auto [trigger, answer] = GetParam();
    Start();
    const std::string saved = (root / "saved.bb").string();
    dialogs.saveAnswer = QString::fromStdString(saved);
    dialogs.openAnswer = Copy("tests/fixtures/stack.bb", "stack.bb");
    dialogs.saveQuestionAnswer = answer;
    Doc().SetModified();

    switch (trigger) {
        case Trigger::New:
            Press(QKeySequence("Ctrl+N"));
            break;
        case Trigger::Open:
            Press(QKeySequence("Ctrl+O"));
            break;
        case Trigger::Close:
            Frame().close();
            break;
    }

    // Comparing the whole vector checks that the question came exactly once, and that it names the
    // document without the star of the title.
    EXPECT_EQ(dialogs.askedAbout, std::vector<QString>{"Untitled"});
    const bool proceeded = answer != DialogProvider::SaveAnswer::Cancel;
    EXPECT_EQ(fs::exists(saved), answer == DialogProvider::SaveAnswer::Save);
    // The window goes away only when the trigger was Close and the answer let it proceed; in the
    // other cases it has to stay up.
    EXPECT_EQ(Frame().isVisible(), trigger != Trigger::Close || !proceeded);
    if (!proceeded) {
        EXPECT_TRUE(Doc().IsModified());
        EXPECT_EQ(Frame().windowTitle(), "Untitled* - Velmora");
        EXPECT_TRUE(dialogs.openFolders.empty()) << "no file dialog after Cancel";
        // The settings file may exist already, so its mere presence proves nothing; the test looks
        // for the General-Summary text inside it. The exists check comes first so that a missing
        // file is not read.
        EXPECT_FALSE(fs::exists(folders.SettingsFile()) &&
                     ReadSettingsFile().find("General-Summary") != std::string::npos)
            << "a cancelled close writes no settings";
    } else if (trigger == Trigger::Open) {
        EXPECT_EQ(Frame().windowTitle(), "stack.bb - Velmora");
    } else if (trigger == Trigger::New) {
        EXPECT_FALSE(Doc().IsModified());
        EXPECT_EQ(Frame().windowTitle(), "Untitled - Velmora");
    }
}

// All nine pairs of the three commands and the three answers. A new command or answer needs its
// own rows here, since nothing generates them.
INSTANTIATE_TEST_SUITE_P(
    AllCommands, SaveQuestion,
    ::testing::Values(SaveQuestionCase{Trigger::New, DialogProvider::SaveAnswer::Cancel},
                      SaveQuestionCase{Trigger::New, DialogProvider::SaveAnswer::Discard},
                      SaveQuestionCase{Trigger::New, DialogProvider::SaveAnswer::Save},
                      SaveQuestionCase{Trigger::Open, DialogProvider::SaveAnswer::Cancel},
                      SaveQuestionCase{Trigger::Open, DialogProvider::SaveAnswer::Discard},
                      SaveQuestionCase{Trigger::Open, DialogProvider::SaveAnswer::Save},
                      SaveQuestionCase{Trigger::Close, DialogProvider::SaveAnswer::Cancel},
                      SaveQuestionCase{Trigger::Close, DialogProvider::SaveAnswer::Discard},
                      SaveQuestionCase{Trigger::Close, DialogProvider::SaveAnswer::Save}));

TEST_F(DocumentCommands, ASaveThatFailsDuringTheQuestionKeepsTheBreadboard) {
    Start();
    // The parent folder does not exist, so the write fails although the user picked a name and
    // answered Save. Ctrl+N must then behave as if cancelled.
    dialogs.saveAnswer = QString::fromStdString((root / "no-such-folder" / "x.bb").string());
    dialogs.saveQuestionAnswer = DialogProvider::SaveAnswer::Save;
    Doc().SetModified();
    Press(QKeySequence("Ctrl+N"));
    Settle();
    EXPECT_TRUE(Doc().IsModified()) << "the work stays when it could not be saved";
    ASSERT_EQ(app->Sink().OpenBoxes().size(), 1);
    EXPECT_TRUE(app->Sink().OpenBoxes()[0]->text().startsWith(
        "An unexpected error occurred while writing"));
}

TEST_F(DocumentCommands, AFileThatCannotBeReadShowsWhyAndLeavesAnEmptyBreadboard) {
    Start();
    const QString garbage = QString::fromStdString((root / "garbage.bb").string());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the program opens the file.
    std::ofstream(garbage.toStdString()) << "not a breadboard at all";
    struct Case {
        QString path;
        QString message;
    };
    const Case cases[] = {
        {garbage, "Unexpected file format."},
        {QString::fromStdString((root / "missing.bb").string()),
         QString::fromStdString((root / "missing.bb").string()) + "\nCannot find this file."},
    };
    for (const Case& c : cases) {
        // A good breadboard is opened first in each round. Without it, the empty document and the
        // Untitled title expected below could simply be left over from the start.
        dialogs.openAnswer = Copy("examples/network.bb", "good.bb");
        Press(QKeySequence("Ctrl+O"));
        dialogs.openAnswer = c.path;
        Press(QKeySequence("Ctrl+O"));
        EXPECT_TRUE(app->Sink().OpenBoxes().empty()) << "boxes wait for the event loop";
        Settle();
        const auto boxes = app->Sink().OpenBoxes();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0]->text().startsWith(c.message)) << boxes[0]->text().toStdString();
        EXPECT_EQ(boxes[0]->windowTitle(), "Velmora");
        EXPECT_EQ(Frame().windowTitle(), "Untitled - Velmora");
        EXPECT_TRUE(Doc().GetRoot()->Children().empty());
        // The path that failed is not put into the recent list, so the good file opened just
        // before it is still at the front.
        EXPECT_EQ(app->Recent().Entries().front(), (root / "good.bb").string());
        // Dismissing the box lets the next round count exactly one box again.
        QTest::mouseClick(boxes[0]->button(QMessageBox::Ok), Qt::LeftButton);
        Settle();
        EXPECT_TRUE(app->Sink().OpenBoxes().empty());
    }
}

TEST_F(DocumentCommands, RecentFilesAreListedNewestFirstAndOpenFromTheMenu) {
    Start();
    const QString a = Copy("examples/network.bb", "a.bb");
    const QString b = Copy("tests/fixtures/stack.bb", "b.bb");
    for (const QString& path : {a, b}) {
        dialogs.openAnswer = path;
        Press(QKeySequence("Ctrl+O"));
    }
    // The last file opened has number 1: after a, then b, the menu reads 1 b, 2 a. Choosing 2
    // reopens a and moves it to the front, giving 1 a, 2 b.
    QStringList items = MenuItems(Frame(), "File");
    ASSERT_TRUE(items.contains("1 " + b) && items.contains("2 " + a))
        << items.join("|").toStdString();
    ChooseMenuItem("File", "2 " + a);
    EXPECT_EQ(Frame().windowTitle(), "a.bb - Velmora");
    items = MenuItems(Frame(), "File");
    EXPECT_TRUE(items.contains("1 " + a) && items.contains("2 " + b));
}

using MainWindow = ShellTest;

TEST_F(MainWindow, PalettesMenuShowsAndHidesEachPaletteInItsOrder) {
    Start(1024);  // a window tall enough for bars down the side
    QStringList names;
    for (const char* name : CMainFrame::kPaletteNames) names << name;
    EXPECT_EQ(MenuItems(Frame(), "Palettes"), names);
    EXPECT_EQ(MenuItems(Frame(), "ToolBars"), (QStringList{"System", "Alignment"}));
    EXPECT_EQ(Frame().toolBarArea(Frame().Palette("Axon")), Qt::TopToolBarArea);
    EXPECT_EQ(Frame().toolBarArea(Frame().Palette("Backprop")), Qt::BottomToolBarArea);
    EXPECT_EQ(Frame().toolBarArea(Frame().Palette("Probes")), Qt::RightToolBarArea);
    EXPECT_EQ(Frame().toolBarArea(Frame().Palette("Schedule")), Qt::TopToolBarArea);

    QToolBar* probes = Frame().Palette("Probes");
    ASSERT_TRUE(probes->isVisible());
    ChooseMenuItem("Palettes", "Probes");
    EXPECT_FALSE(probes->isVisible());
    // The test counts Probes as 7 places after the first palette's command id, so adding or moving
    // a palette ahead of it changes this number. The check mark has to follow the bar's
    // visibility.
    EXPECT_FALSE(Frame().Command(CMainFrame::kIdFirstPalette + 7)->isChecked());
    ChooseMenuItem("Palettes", "Probes");
    EXPECT_TRUE(probes->isVisible());
    ChooseMenuItem("View", "Status Bar");
    EXPECT_FALSE(Frame().statusBar()->isVisible());
}

TEST_F(MainWindow, PrintingRendersTheBreadboardIntoAPdf) {
    Start();
    dialogs.openAnswer = Copy("examples/network.bb", "network.bb");
    Press(QKeySequence("Ctrl+O"));
    const fs::path pdf = root / "breadboard.pdf";
    dialogs.pdfPath = QString::fromStdString(pdf.string());
    Press(QKeySequence("Ctrl+P"));
    ASSERT_TRUE(fs::exists(pdf));
    const auto bytes = Bytes(dialogs.pdfPath);
    // A PDF file begins with these five characters, and the size limit below guards against a file
    // with a header but hardly any content.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "%PDF-");
    EXPECT_GT(bytes.size(), 2000u);
    fs::copy_file(pdf, fs::path(VELMORA_TEST_OUT) / "breadboard.pdf",
                  fs::copy_options::overwrite_existing);

    ChooseMenuItem("File", "Print Preview");
    Settle();
    QDialog* preview = nullptr;
    // The preview is found by its Qt class name among the top-level windows. Asking for a visible
    // one passes over any that is merely hidden, and the search can run at all only because the
    // menu command returns while the preview is still open.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QPrintPreviewDialog") && w->isVisible())
            preview = qobject_cast<QDialog*>(w);
    ASSERT_TRUE(preview);
    preview->close();
}

// At the size each settings template gives its screen: at 1024 every bar
// shows all its buttons; at 800 the bars fold so that the breadboard keeps
// 60 % of the screen's 600 pixels, and every button is reached through its
// bar's extension arrow.
TEST_F(MainWindow, BarsFitTheTemplatesSizesAndEveryButtonIsReachable) {
    for (const auto& [screen, width] : {std::pair{800, 780}, std::pair{1024, 984}}) {
        // Settings left by the previous round would otherwise decide the layout instead of the
        // screen size given to Start.
        fs::remove(folders.SettingsFile());  // each start seeds from its template
        Start(screen);
        Settle();
        ASSERT_EQ(Frame().width(), width);
        const fs::path png =
            fs::path(VELMORA_TEST_OUT) / ("bars-" + std::to_string(width) + ".png");
        EXPECT_TRUE(Frame().grab().save(QString::fromStdString(png.string())));
        if (width == 984) {
            for (QToolBar* bar : Frame().findChildren<QToolBar*>()) {
                if (!bar->isVisible()) continue;
                // Qt gives the arrow at the end of an overfull tool bar this object name. A bar
                // with no such child, or with a hidden one, has room for all its buttons.
                const auto* more = bar->findChild<QWidget*>("qt_toolbar_ext_button");
                EXPECT_TRUE(!more || !more->isVisible())
                    << bar->windowTitle().toStdString() << " at " << width;
            }
        } else {
            // 600 * 6 / 10 is 360 pixels for the breadboard, and the frame may take at most 600 -
            // 30 = 570.
            EXPECT_GE(Frame().Canvas().height(), 600 * 6 / 10);
            EXPECT_LE(Frame().height(), 600 - 30) << "room for the title bar on the screen";
            for (QToolBar* bar : Frame().findChildren<QToolBar*>()) {
                ASSERT_TRUE(bar->isVisible()) << bar->windowTitle().toStdString();
                auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
                for (QAction* button : bar->actions()) {
                    QWidget* w = bar->widgetForAction(button);
                    // Actions without a widget and buttons already in view need no arrow; the rest
                    // must appear after a click on it.
                    if (!w || w->isVisible()) continue;
                    ASSERT_TRUE(more && more->isVisible()) << bar->windowTitle().toStdString();
                    QTest::mouseClick(more, Qt::LeftButton);
                    // The bar opens out with an animation.
                    EXPECT_TRUE(QTest::qWaitFor([w] { return w->isVisible(); }, 2000))
                        << bar->windowTitle().toStdString() << " "
                        << button->objectName().toStdString();
                    // Folds the bar again so that the next hidden button is also tested from the
                    // folded state. The wait only gives the animation time, and its result is not
                    // checked.
                    QTest::mouseClick(more, Qt::LeftButton);
                    QTest::qWaitFor([w] { return !w->isVisible(); }, 2000);
                }
            }
        }
        if (width == 780) {
            EXPECT_EQ(Frame().toolBarArea(Frame().Palette("Probes")), Qt::TopToolBarArea)
                << "too low a window for it down the side";
        }
        // Ends this run so that the next round can start the program afresh at the other size.
        Stop();
    }
}

TEST_F(MainWindow, ScreenshotShowsTheBreadboard) {
    Start(1024);
    Settle();
    dialogs.openAnswer = Copy("examples/feedforward.bb", "feedforward.bb");
    Press(QKeySequence("Ctrl+O"));
    Settle();
    const QImage shot = Frame().grab().toImage();
    const fs::path png = fs::path(VELMORA_TEST_OUT) / "main-window.png";
    ASSERT_TRUE(shot.save(QString::fromStdString(png.string())));
    // Reading the picture back shows that the saved file is complete. Image pixels equal widget
    // units here only at a device pixel ratio of 1.
    EXPECT_EQ(QImage(QString::fromStdString(png.string())).size(), Frame().size());

    // The first axon's icon stands at (100..132, 468..500) on the breadboard.
    CanvasView& canvas = Frame().Canvas();
    // The point (116, 484) is the icon's middle, 100 + 16 and 468 + 16. It goes from breadboard to
    // viewport to frame coordinates, because the picture was taken of the whole frame.
    const QPoint icon = canvas.viewport()->mapTo(&Frame(), canvas.ToClient({116, 484}));
    const QPoint empty = canvas.viewport()->mapTo(&Frame(), canvas.ToClient({700, 300}));
    EXPECT_EQ(shot.pixelColor(empty), QColor(Qt::white));
    EXPECT_NE(shot.pixelColor(icon), QColor(Qt::white));
}

TEST_F(MainWindow, HelpOpensTheBundledManualAboutShowsTheProgram) {
    Start();
    Press(QKeySequence(Qt::Key_F1));
    ChooseMenuItem("Help", "Using Help");
    ASSERT_EQ(dialogs.openedUrls.size(), 2u);
    EXPECT_TRUE(dialogs.openedUrls[0].isLocalFile());
    EXPECT_TRUE(QFile::exists(dialogs.openedUrls[0].toLocalFile()));
    EXPECT_TRUE(dialogs.openedUrls[0].toLocalFile().endsWith("/velmora.html"));
    EXPECT_EQ(dialogs.openedUrls[1].fragment(), "using-help");

    // With the manual gone, F1 has to explain itself in a message box.
    fs::remove(folders.data / "velmora.html");
    Press(QKeySequence(Qt::Key_F1));
    Settle();
    ASSERT_EQ(app->Sink().OpenBoxes().size(), 1);
    EXPECT_EQ(app->Sink().OpenBoxes()[0]->text(),
              "Could not locate Help file.  Please contact Tarnwell for assistance.");

    ChooseMenuItem("Help", "About Velmora...");
    auto* about = Frame().findChild<QDialog*>("AboutDialog");
    ASSERT_TRUE(about && about->isVisible());
    EXPECT_EQ(about->windowTitle(), "About Velmora");
    const QString text = about->findChild<QLabel*>("AboutText")->text();
    EXPECT_TRUE(text.contains("Icon-based simulation environment for neural networks"));
    EXPECT_TRUE(text.contains(QString("Version ") + VELMORA_VERSION));
    // Pixmaps have no comparison of their own, so both are turned into images, which compare by
    // content.
    EXPECT_EQ(about->findChild<QLabel*>("ProgramIcon")->pixmap().toImage(),
              ProgramIcon().pixmap(48, 48).toImage())
        << "the program's own icon";
    EXPECT_EQ(QApplication::windowIcon().pixmap(48, 48).toImage(),
              ProgramIcon().pixmap(48, 48).toImage());
    // The QPointer turns null when the dialog is destroyed, so it tells deletion apart from mere
    // hiding. Deferred deletes are sent by hand below, since they may otherwise wait for control
    // to return to an outer event loop.
    QPointer<QDialog> watch(about);
    QTest::mouseClick(about->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    Settle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

TEST_F(MainWindow, TheSignOnWindowGoesAtAClickWithoutBlocking) {
    Start(800, true);
    QPointer<SignOnWindow> signOn(app->SignOn());
    ASSERT_TRUE(signOn && signOn->isVisible());
    EXPECT_EQ(signOn->size(), QSize(499, 425));
    EXPECT_TRUE(Frame().isVisible()) << "the main window is up while it shows";
    // Above the main window, as its own window, centred on it.
    EXPECT_EQ(signOn->parentWidget(), &Frame());
    ASSERT_TRUE(signOn->windowHandle());
    EXPECT_EQ(signOn->windowHandle()->transientParent(), Frame().windowHandle());
    // Centres are whole pixels and the window's sides are odd, 499 by 425, so a small rounding
    // difference is allowed.
    EXPECT_LE((signOn->geometry().center() - Frame().geometry().center()).manhattanLength(), 2);
    // It blocks nothing: the main window's menus work while it shows.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Uses a menu while the sign-on window is up; it must work and must not dismiss that window,
    // which only the click further down does.
    ChooseMenuItem("View", "Inspector");
    EXPECT_TRUE(Frame().Inspector().isVisible());
    EXPECT_TRUE(signOn->isVisible());
    QTest::mouseClick(signOn, Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(signOn.isNull());
}

}  // namespace
}  // namespace velmora::test
