// Seeing the work: zoom, tooltips, the breadboard's context menu, paper and
// image files, driven with the mouse, keys and menus.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>
#include <fstream>
#include <functional>

#include "breadboard/kwdoc.h"
#include "components/activation/axons.h"
#include "components/activation/synapses.h"
#include "editing_fixture.h"
#include "shell/breadboard_printer.h"
#include "shell/qt_message_sink.h"

namespace velmora::test {
namespace {

Point Moved(Point p, std::int32_t dx, std::int32_t dy) {
    return {p.x + dx, p.y + dy};
}

Point BottomLeft(const NView& v) {
    return {v.rect.left, v.rect.bottom};
}

// Turns the wheel with Ctrl held over a point of the canvas, as a person would.
void CtrlWheel(QWidget* surface, QPoint at, int angle) {
    QWheelEvent wheel(QPointF(at), QPointF(surface->mapToGlobal(at)), {}, {0, angle}, Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(surface, &wheel);
}

// The part of the image that is not white: its bounding box.
QRect Inked(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
    return box;
}

using Zoom = EditingTest;

// Every way to zoom, one after the other; after each the scroll range is the
// zoomed board's, and a drag moves a component by the breadboard distance
// the mouse covered, so that editing works the same at every zoom.
TEST_F(Zoom, EveryWayToZoomKeepsEditingInStep) {
    const Size actual = Canvas().Extent();
    // Near the middle of the window, where zooming about it keeps them in sight.
    auto* axon = Place<TestAxon>(Root(), 860, 440);
    auto* synapse = Place<TestSynapse>(Root(), 1000, 440);
    const auto center = [this] { return Surface()->rect().center(); };
    struct Case {
        const char* how;
        std::function<void()> zoom;
        double expected;  // 0: Fit to Window, checked by what it shows
    };
    const Case cases[] = {
        {"Ctrl++", [&] { Press(QKeySequence("Ctrl++")); }, 1.1},
        {"Ctrl+=", [&] { Press(QKeySequence("Ctrl+=")); }, 1.25},
        {"Ctrl+wheel up", [&] { CtrlWheel(Surface(), center(), 120); }, 1.5},
        {"Ctrl+wheel down twice", [&] { CtrlWheel(Surface(), center(), -240); }, 1.1},
        {"View > Zoom In", [&] { ChooseMenuItem("View", "Zoom In"); }, 1.25},
        {"Ctrl+-", [&] { Press(QKeySequence("Ctrl+-")); }, 1.1},
        {"Ctrl+0", [&] { Press(QKeySequence("Ctrl+0")); }, 1.0},
        {"View > Zoom Out", [&] { ChooseMenuItem("View", "Zoom Out"); }, 0.9},
        {"Ctrl+- again", [&] { Press(QKeySequence("Ctrl+-")); }, 0.75},
        {"View > Fit to Window", [&] { ChooseMenuItem("View", "Fit to Window"); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        c.zoom();
        const double zoom = Canvas().Zoom();
        if (c.expected > 0)
            EXPECT_DOUBLE_EQ(zoom, c.expected);
        else
            EXPECT_GT(zoom, 1.0) << "two small icons fill the window";
        // The scroll range covers the zoomed board, or the window when that is larger.
        QScrollBar* h = Canvas().horizontalScrollBar();
        QScrollBar* v = Canvas().verticalScrollBar();
        EXPECT_NEAR(h->maximum() + h->pageStep(),
                    std::max(actual.width * zoom, 1.0 * h->pageStep()), 1.0);
        EXPECT_NEAR(v->maximum() + v->pageStep(),
                    std::max(actual.height * zoom, 1.0 * v->pageStep()), 1.0);

        // Below actual size a pixel covers more than one breadboard unit.
        const int slack = zoom < 1 ? static_cast<int>(std::ceil(1 / zoom)) : 0;
        const Point before = BottomLeft(*axon);
        Drag(Grip(*axon), Moved(Grip(*axon), 40, -24));
        EXPECT_NEAR(axon->rect.left, before.x + 40, slack);
        EXPECT_NEAR(axon->rect.bottom, before.y - 24, slack);
        Drag(Grip(*axon), Moved(Grip(*axon), -40, 24));
    }
    // Cabling with the right button finds its target through the zoom too.
    Click(Grip(*axon));
    RightClick(Grip(*synapse));
    ASSERT_FALSE(synapse->inputConnectors.empty());
    EXPECT_NE(synapse->inputConnectors[0]->mate, nullptr);
}

TEST_F(Zoom, WheelZoomKeepsThePointUnderThePointerAndPlainWheelScrolls) {
    const QPoint at(300, 200);
    const Point under = Canvas().ToLogical(at);
    CtrlWheel(Surface(), at, 360);
    EXPECT_DOUBLE_EQ(Canvas().Zoom(), 1.5);
    const Point still = Canvas().ToLogical(at);
    EXPECT_NEAR(still.x, under.x, 1);
    EXPECT_NEAR(still.y, under.y, 1);
    // A touchpad's small turns add up to a notch.
    for (int i = 0; i < 3; ++i) CtrlWheel(Surface(), at, 40);
    EXPECT_DOUBLE_EQ(Canvas().Zoom(), 1.75);

    const int top = Canvas().verticalScrollBar()->value();
    QWheelEvent plain(QPointF(at), QPointF(Surface()->mapToGlobal(at)), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Surface(), &plain);
    EXPECT_GT(Canvas().verticalScrollBar()->value(), top);
    EXPECT_DOUBLE_EQ(Canvas().Zoom(), 1.75);
}

// Scaled, not stretched: at twice the size an icon has detail a stretched
// bitmap cannot have, where the two pixels of a breadboard unit differ.
TEST_F(Zoom, IconsAreDrawnAfreshAtTwiceTheSize) {
    auto* axon = Place<NTanhAxon>(Root(), 40, 100);
    CtrlWheel(Surface(), {0, 0}, 5 * 120);
    ASSERT_DOUBLE_EQ(Canvas().Zoom(), 2.0);
    ASSERT_EQ(Canvas().horizontalScrollBar()->value(), 0);
    const QImage image = Surface()->grab().toImage();
    const QRect icon(axon->rect.left * 2, axon->rect.top * 2, axon->rect.Width() * 2,
                     axon->rect.Height() * 2);
    int split = 0;
    for (int y = icon.top(); y < icon.bottom(); y += 2)
        for (int x = icon.left(); x < icon.right(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p ||
                image.pixel(x + 1, y + 1) != p)
                ++split;
        }
    EXPECT_GT(split, 20);
}

using ZoomSettings = ShellTest;

TEST_F(ZoomSettings, TheZoomIsKeptWithTheWindowAndReadBackClamped) {
    Start(1024);
    Press(QKeySequence("Ctrl++"));
    Press(QKeySequence("Ctrl++"));
    Stop();
    EXPECT_NE(ReadSettingsFile().find("Zoom=125"), std::string::npos) << ReadSettingsFile();
    Start(1024);
    EXPECT_DOUBLE_EQ(Frame().Canvas().Zoom(), 1.25);
    Stop();

    const struct {
        const char* text;
        double zoom;
    } stored[] = {{"50", 0.5},  {"100000", 4.0}, {"-5", 0.25}, {"abc", 1.0},
                  {"nan", 1.0}, {"1e400", 1.0},  {"", 1.0}};
    for (const auto& s : stored) {
        std::ofstream(folders.SettingsFile(), std::ios::binary)
            << "[Settings]\nZoom=" << s.text << "\n";
        Start(1024);
        EXPECT_DOUBLE_EQ(Frame().Canvas().Zoom(), s.zoom) << s.text;
        Stop();
    }
}

class BreadboardHelp : public EditingTest {
protected:
    // What a hover shows at a breadboard point: the event the toolkit sends
    // when the pointer rests.
    QString TipAt(Point p) {
        // A tip goes after a short delay.
        QToolTip::hideText();
        for (int i = 0; i < 200 && QToolTip::isVisible(); ++i) QTest::qWait(5);
        const QPoint at = Client(p);
        QTest::mouseMove(Surface(), at);
        QHelpEvent help(QEvent::ToolTip, at, Surface()->mapToGlobal(at));
        QApplication::sendEvent(Surface(), &help);
        for (int i = 0; i < 200 && QToolTip::isVisible() && QToolTip::text().isEmpty(); ++i)
            QTest::qWait(5);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    QMenu* OpenMenu(Point p, Qt::KeyboardModifiers keys) {
        QTest::mouseClick(Surface(), Qt::RightButton, keys, Client(p));
        return Canvas().ContextMenu();
    }

    static QStringList Items(QMenu* menu) {
        QStringList items;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) items << a->text().remove('&');
        return items;
    }

    static void Choose(QMenu* menu, const QString& item) {
        for (QAction* a : menu->actions())
            if (a->text().remove('&') == item) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        FAIL() << "no item " << item.toStdString();
    }
};

TEST_F(BreadboardHelp, HoveringAComponentNamesItItsNumberAndSize) {
    auto* in = Place<NAxon>(Root(), 100, 300);
    auto* full = Place<NFullSynapse>(Root(), 300, 300);
    auto* tanh = Place<NTanhAxon>(Root(), 500, 300);
    ASSERT_TRUE(tanh->SetRows(4));
    ASSERT_TRUE(Cable(*in, *full) && Cable(*full, *tanh));
    const struct {
        Point at;
        const char* tip;
    } cases[] = {
        {Grip(*in), "Axon 1 \u2014 1 \u00d7 1 PEs"},
        {Grip(*full), "Full Synapse 2 \u2014 4 weights"},
        {Grip(*tanh), "Tanh Axon 3 \u2014 4 \u00d7 1 PEs"},
        {{700, 600}, ""},  // bare breadboard
    };
    for (const auto& c : cases) EXPECT_EQ(TipAt(c.at).toStdString(), c.tip);
}

TEST_F(BreadboardHelp, RightClickMenuOnBareBreadboardOrWithCtrlKeepsCabling) {
    auto* axon = Place<TestAxon>(Root(), 100, 300);
    auto* synapse = Place<TestSynapse>(Root(), 300, 300);
    auto* other = Place<TestAxon>(Root(), 500, 300);
    const QStringList items = {"Inspect", "Open Window",    "Cut",         "Copy",
                               "Delete",  "Bring to Front", "Send to Back"};

    Click({700, 600});  // nothing selected
    QMenu* menu = OpenMenu({700, 600}, {});
    ASSERT_TRUE(menu) << "bare breadboard";
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(Items(menu), items);
    EXPECT_FALSE(menu->actions()[1]->isEnabled()) << "no component to open a window of";
    EXPECT_FALSE(menu->actions()[3]->isEnabled()) << "nothing selected to cut";
    menu->close();

    // Without Ctrl the right button still cables the selection to its target.
    Click(Grip(*axon));
    QTest::mouseClick(Surface(), Qt::RightButton, {}, Client(Grip(*synapse)));
    EXPECT_FALSE(Canvas().ContextMenu());
    ASSERT_FALSE(synapse->inputConnectors.empty());
    EXPECT_NE(synapse->inputConnectors[0]->mate, nullptr);

    // With Ctrl it selects what it is on and opens the menu for it.
    menu = OpenMenu(Grip(*axon), Qt::ControlModifier);
    ASSERT_TRUE(menu);
    EXPECT_EQ(View().Selection(), std::vector<NObject*>{axon});
    Choose(menu, "Bring to Front");
    EXPECT_EQ(Root().Children().Back(), axon);

    menu = OpenMenu(Grip(*other), Qt::ControlModifier);
    ASSERT_TRUE(menu);
    Choose(menu, "Inspect");
    EXPECT_TRUE(Inspector().isVisible());
    menu = OpenMenu(Grip(*other), Qt::ControlModifier);
    Choose(menu, "Inspect");
    EXPECT_TRUE(Inspector().isVisible()) << "Inspect shows, never hides";

    menu = OpenMenu(Grip(*other), Qt::ControlModifier);
    Choose(menu, "Delete");
    EXPECT_FALSE(Root().Children().Contains(other));
}

using Paper = EditingTest;

// Paper and images show the part that holds the components: a small network
// far from the origin fills the page instead of being a speck on the board.
TEST_F(Paper, ThePrintedAreaIsTheComponentsScaledToThePage) {
    Place<NAxon>(Root(), 1200, 700);
    Place<NFullSynapse>(Root(), 1300, 700);
    Place<NAxon>(Root(), 1400, 700);
    QImage page(1000, 700, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    RenderBreadboard(Doc(), painter, QRectF(page.rect()), PrintedArea(Doc()));
    painter.end();
    const QRect inked = Inked(page);
    EXPECT_GT(inked.width(), page.width() * 8 / 10) << "the network spans the page";
    EXPECT_TRUE(inked.intersects(QRect(0, 0, 500, 700)) &&
                inked.intersects(QRect(500, 0, 500, 700)));
}

TEST_F(Paper, ExportImageWritesPngOrSvgByTheChosenType) {
    auto* axon = Place<NAxon>(Root(), 600, 400);
    Place<NFullSynapse>(Root(), 700, 400);
    const Rect bounds = Canvas().ComponentsBounds();

    dialogs.exportAnswer = QString::fromStdString((root / "board.png").string());
    ChooseMenuItem("File", "Export Image...");
    QImage png(dialogs.exportAnswer, "PNG");
    ASSERT_FALSE(png.isNull());
    // The components and a margin round them, at actual size.
    EXPECT_GT(png.width(), bounds.Width());
    EXPECT_LT(png.width(), bounds.Width() + 100);
    EXPECT_GT(png.height(), bounds.Height());
    const QRect inked = Inked(png);
    EXPECT_NEAR(inked.width(), bounds.Width(), 12);
    EXPECT_GE(inked.height(), axon->rect.Height() / 2);

    dialogs.exportAnswer = QString::fromStdString((root / "board.svg").string());
    ChooseMenuItem("File", "Export Image...");
    QFile svg(dialogs.exportAnswer);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    EXPECT_TRUE(text.contains("<svg")) << "an SVG drawing, not a PNG under its name";
    EXPECT_FALSE(text.startsWith("\x89PNG"));

    // Components far apart, as a file may place them: a smaller image, not a huge one.
    Place<NAxon>(Root(), 900000, 400);
    dialogs.exportAnswer = QString::fromStdString((root / "far.png").string());
    ChooseMenuItem("File", "Export Image...");
    const QImage far(dialogs.exportAnswer, "PNG");
    ASSERT_FALSE(far.isNull());
    EXPECT_LE(far.width(), 8192);
    EXPECT_FALSE(Inked(far).isEmpty());

    // A folder that is not there: said, and nothing else changes.
    dialogs.exportAnswer = QString::fromStdString((root / "no-such" / "board.png").string());
    ChooseMenuItem("File", "Export Image...");
    Settle();
    ASSERT_FALSE(app->Sink().OpenBoxes().empty());
    EXPECT_EQ(app->Sink().OpenBoxes().back()->text(),
              "The image could not be written to " + dialogs.exportAnswer + ".");
}

}  // namespace
}  // namespace velmora::test
