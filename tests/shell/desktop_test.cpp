// Everyday use of the desktop: what an opened breadboard shows, the
// Inspector's size, What's This, the status bar and the manual, driven with
// the mouse and keys.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QWhatsThis>

#include "breadboard/kwdoc.h"
#include "components/activation/axons.h"
#include "components/activation/synapses.h"
#include "editing_fixture.h"
#include "shell/palette.h"

namespace velmora::test {
namespace {

// Whether every one of the breadboard's components lies wholly in sight.
bool AllInSight(CanvasView& canvas) {
    // Two opposite corners are enough: the viewport is an upright rectangle, so if it holds both
    // it holds everything between them. Right and bottom lie one past the last point, so a box
    // from 100 to 148 is tested at 100 and 147.
    const Rect b = canvas.ComponentsBounds();
    const QRect seen = canvas.viewport()->rect();
    return seen.contains(canvas.ToClient({b.left, b.top})) &&
           seen.contains(canvas.ToClient({b.right - 1, b.bottom - 1}));
}

using OpenedBreadboard = EditingTest;

// Both axons lie further out than the 800 x 600 window reaches, so opening the file has to scroll
// to bring them into sight. A new breadboard at the origin comes before each opening; otherwise a
// scroll position left from the last one could pass for the right one.
TEST_F(OpenedBreadboard, ScrollsToItsComponentsAndANewOneStartsAtTheOrigin) {
    Frame().resize(800, 600);
    Settle();
    Place<TestAxon>(Root(), 1500, 900);
    Place<TestAxon>(Root(), 1700, 860);
    const QString file = QString::fromStdString((root / "far.bb").string());
    // The answer has to be in place before the command, which asks for the file name while it
    // runs.
    dialogs.saveAnswer = file;
    ChooseMenuItem("File", "Save As...");
    Press(QKeySequence("Ctrl+N"));
    EXPECT_EQ(Canvas().horizontalScrollBar()->value(), 0);

    dialogs.openAnswer = file;
    Press(QKeySequence("Ctrl+O"));
    EXPECT_TRUE(AllInSight(Canvas())) << "File > Open";

    Press(QKeySequence("Ctrl+N"));
    EXPECT_EQ(Canvas().horizontalScrollBar()->value(), 0);
    EXPECT_EQ(Canvas().verticalScrollBar()->value(), 0);

    // A recent-file entry reads as its number, a space and the full path; the file opened last is
    // number 1.
    ChooseMenuItem("File", "1 " + file);
    EXPECT_TRUE(AllInSight(Canvas())) << "the recent-file list";
    // Opening builds the components anew, so what Place returned no longer stands for anything on
    // this breadboard; the component is looked up again.
    auto* reopened = DynamicCast<NView>(Root().Children().Front());
    ASSERT_TRUE(reopened);
    Click(Grip(*reopened));
    EXPECT_EQ(View().Selection(), std::vector<NObject*>{static_cast<NObject*>(reopened)})
        << "a click reaches it";
}

// The engines of the example are stored with "open window after archive" set
// and have no window of their own: nothing pops up, until the user asks.
TEST_F(OpenedBreadboard, ShowsNoInspectorUntilTheUserAsks) {
    dialogs.openAnswer = Copy("examples/feedforward.bb", "feedforward.bb");
    Press(QKeySequence("Ctrl+O"));
    Settle();
    // Had the file failed to open, the Inspector would be hidden as well and the next check would
    // prove nothing.
    ASSERT_FALSE(Doc().GetRoot()->Children().empty());
    EXPECT_FALSE(Inspector().isVisible());
    ToggleInspector();
    EXPECT_TRUE(Inspector().isVisible());
}

using InspectorSize = EditingTest;

// Each component's pages are shown at least at the size they ask for (the
// screen permitting), and the window stays on the screen.
TEST_F(InspectorSize, FitsThePagesWithinTheScreen) {
    auto* axon = Place<NAxon>(Root(), 100, 300);
    auto* probe = Place<TestProbe>(*axon, 116, 300);
    auto* synapse = Place<NArbitrarySynapse>(Root(), 300, 300);
    ToggleInspector();
    const QRect screen = Inspector().screen()->availableGeometry();
    for (NView* component : std::initializer_list<NView*>{probe, synapse, axon}) {
        Click(Grip(*component));
        Settle();
        for (const QString& tab : Tabs()) {
            ChooseTab(tab);
            Settle();
            QWidget* page = Inspector().Sheet().currentWidget();
            // A page may give a minimum larger than its preferred size, so the larger of the two
            // counts in each direction.
            const QSize wanted = page->sizeHint().expandedTo(page->minimumSizeHint());
            // A page that asks for more than the screen holds is measured against the screen less
            // a margin: on 800 x 600, one that wants 900 x 700 must get at least 760 x 520.
            EXPECT_GE(page->width(), std::min(wanted.width(), screen.width() - 40))
                << tab.toStdString();
            EXPECT_GE(page->height(), std::min(wanted.height(), screen.height() - 80))
                << tab.toStdString();
            EXPECT_TRUE(screen.contains(Inspector().geometry())) << tab.toStdString();
        }
    }
}

using WhatsThisTexts = EditingTest;

TEST_F(WhatsThisTexts, ExplainEveryPaletteButtonAndInspectorField) {
    for (KWPalette* palette : Frame().findChildren<KWPalette*>())
        for (QAction* button : palette->actions()) {
            if (button->isSeparator()) continue;
            // The text is rich text, so the label is escaped before the search: an "&" in it
            // stands there as "&amp;".
            EXPECT_TRUE(button->whatsThis().contains(button->text().toHtmlEscaped()))
                << button->objectName().toStdString();
        }

    auto* axon = Place<NAxon>(Root(), 100, 300);
    Place<TestProbe>(*axon, 116, 300);
    auto* synapse = Place<NArbitrarySynapse>(Root(), 300, 300);
    auto* full = Place<NFullSynapse>(Root(), 500, 300);
    ToggleInspector();
    // The Inspector's pages follow the selection, so each component is clicked before its pages
    // are gone through.
    for (NView* component : std::initializer_list<NView*>{axon, synapse, full}) {
        Click(Grip(*component));
        for (NInspector* page : Inspector().Pages())
            for (QWidget* control : page->findChildren<QWidget*>()) {
                // The search also returns labels, frames and other helper widgets, which need no
                // text. Check boxes, radio buttons and push buttons all pass as QAbstractButton.
                if (!qobject_cast<QAbstractButton*>(control) &&
                    !qobject_cast<QLineEdit*>(control) && !qobject_cast<QComboBox*>(control))
                    continue;
                EXPECT_FALSE(control->whatsThis().isEmpty())
                    << page->windowTitle().toStdString() << " "
                    << control->objectName().toStdString();
            }
    }
    // A field's text names it by its label.
    Click(Grip(*axon));
    ChooseTab("Engine");
    EXPECT_TRUE(Control<QLineEdit>("magicNumber")->whatsThis().startsWith("<b>Magic Number</b>"));

    // Shift+F1, then a click on a palette button, shows its text.
    QToolBar* axons = Frame().Palette("Axon");
    QAction* first = axons->actions().front();
    Press(QKeySequence("Shift+F1"));
    // Outside this mode the click below would press the button for real, so the test stops here if
    // Shift+F1 did not work.
    ASSERT_TRUE(QWhatsThis::inWhatsThisMode());
    QWidget* button = axons->widgetForAction(first);
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
    bool shown = false;
    // Qt shows the text in a private top-level widget that no public call returns, so it is
    // recognised by its class name.
    for (QWidget* w : QApplication::topLevelWidgets())
        shown = shown || (w->isVisible() && QString(w->metaObject()->className()) == "QWhatsThat");
    EXPECT_TRUE(shown);
    // The text is a window of its own and would otherwise stay open after the test.
    QWhatsThis::hideText();
    EXPECT_FALSE(first->isChecked()) << "the click asked, it did not arm the palette";
}

using StatusBar = EditingTest;

TEST_F(StatusBar, ShowsReadyAfterAPromptAndFollowsTheLockKeys) {
    QStatusBar* status = Frame().statusBar();
    QToolBar* system = Frame().findChild<QToolBar*>("System");
    QWidget* save = system->widgetForAction(Frame().Command(CMainFrame::kIdSave));
    // Resting the mouse on a button shows its action's status tip; moving on to the breadboard
    // takes it away, and the prompt must then come back instead of an empty bar.
    QTest::mouseMove(save);
    Settle();
    EXPECT_EQ(status->currentMessage(), "Save the breadboard");
    QTest::mouseMove(Surface(), Surface()->rect().center());
    Settle();
    EXPECT_EQ(status->currentMessage(), "Ready");

    // The titles are compared with their "&" mnemonic marks, as the actions store them.
    for (const QString menu : {"&Edit", "&Layout"}) {
        for (QAction* item : Frame().menuBar()->actions()) {
            if (item->text() != menu) continue;
            for (QAction* command : item->menu()->actions())
                EXPECT_TRUE(command->isSeparator() || !command->statusTip().isEmpty())
                    << command->text().toStdString();
        }
    }

    // A pane shows its key as on by being enabled and as off by being disabled; its text plays no
    // part.
    const auto on = [this](const char* pane) {
        return Frame().statusBar()->findChild<QLabel*>(pane)->isEnabled();
    };
    Click({900, 700});  // the breadboard has the keys
    // The key is sent as a character without the Shift modifier, so "A" can only mean Caps Lock is
    // on, and the "a" after it that it is off. The Caps Lock key itself then switches the pane
    // each time.
    QTest::keyClick(Surface(), 'A');
    EXPECT_TRUE(on("CAP")) << "a capital without Shift";
    QTest::keyClick(Surface(), 'a');
    EXPECT_FALSE(on("CAP"));
    QTest::keyClick(Surface(), Qt::Key_CapsLock);
    EXPECT_TRUE(on("CAP"));
    QTest::keyClick(Surface(), Qt::Key_CapsLock);
    EXPECT_FALSE(on("CAP"));
    QTest::keyClick(Surface(), Qt::Key_5, Qt::KeypadModifier);
    EXPECT_TRUE(on("NUM")) << "a digit from the keypad";
    // The same keypad gives Home instead of a digit when Num Lock is off, so this key must clear
    // the pane again.
    QTest::keyClick(Surface(), Qt::Key_Home, Qt::KeypadModifier);
    EXPECT_FALSE(on("NUM"));
    // None of the keys so far may touch this pane; only Scroll Lock itself turns it on.
    EXPECT_FALSE(on("SCRL"));
    QTest::keyClick(Surface(), Qt::Key_ScrollLock);
    EXPECT_TRUE(on("SCRL"));
}

using Manual = EditingTest;

TEST_F(Manual, OpensInTheProgramWithoutABrowser) {
    // With no browser to hand the manual to, F1 has to show it in a window of the program.
    dialogs.browserInstalled = false;
    Press(QKeySequence(Qt::Key_F1));
    Settle();
    auto* manual = Frame().findChild<QTextBrowser*>("ManualWindow");
    ASSERT_TRUE(manual && manual->isVisible());
    EXPECT_TRUE(manual->isWindow());
    const QString text = manual->toPlainText();
    for (const char* topic : {"Placing components", "Cables", "Stacking", "Bend points",
                              "The Inspector", "Keyboard shortcuts", "Ctrl+Insert", "Shift+F1"})
        EXPECT_TRUE(text.contains(topic)) << topic;
    // The window is closed, not deleted: the help command must show this same object again, at its
    // own section, which is why the pointer is still used below.
    manual->close();
    ChooseMenuItem("Help", "Using Help");
    Settle();
    EXPECT_TRUE(manual->isVisible());
    EXPECT_EQ(manual->source().fragment(), "using-help");
    EXPECT_EQ(Frame().findChildren<QTextBrowser*>("ManualWindow").size(), 1) << "one window";
}

}  // namespace
}  // namespace velmora::test
