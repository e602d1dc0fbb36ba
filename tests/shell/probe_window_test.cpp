// A Data Storage and a MegaScope placed with the palette on an axon, the
// scope's window driven with the mouse: selecting, scrolling, hovering, the
// offsets typed on its page, and its exports.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

#include "editing_fixture.h"
#include "probes/megascope.h"
#include "shell/content_pane.h"

namespace velmora::test {
namespace {

// The one child of that class standing on parent, or null.
template <class T>
T* Only(NObject& parent) {
    T* found = nullptr;
    int count = 0;
    for (NObject* o : parent.Children())
        if (auto* t = DynamicCast<T>(o)) {
            found = t;
            ++count;
        }
    return count == 1 ? found : nullptr;
}

class ProbeWindow : public EditingTest {
protected:
    void PressProbesButton(int id) {
        QToolBar* bar = Frame().Palette("Probes");
        ASSERT_NE(bar, nullptr);
        for (QAction* a : bar->actions())
            if (a->data().toInt() == id) {
                ASSERT_TRUE(a->isEnabled());
                QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
                return;
            }
        FAIL() << "no button " << id;
    }
    // A tanh axon with a storage of 200 samples and a scope on it, placed with the mouse.
    void Build() {
        axon = Place<TestAxon>(Root(), 300, 400);
        PressProbesButton(13202);
        Click(Grip(*axon));
        storage = Only<NDataStorage>(*axon);
        ASSERT_NE(storage, nullptr);
        storage->SetBufferLength(200);
        PressProbesButton(13204);
        Click(Grip(*storage));
        ClickToolButton(CMainFrame::kIdSelectionCursor);
        scope = Only<NMegaScope>(*storage);
        ASSERT_NE(scope, nullptr);
        ASSERT_EQ(storage->attachedDisplay, scope);
        scope->ShowWindow(nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = w->findChild<ContentPane*>(); p && w->isVisible()) pane = p;
        ASSERT_NE(pane, nullptr);
        pane->window()->resize(300, 300);
        QApplication::processEvents();
    }
    // Sample k of channel c is sin(0.1 k) / (c + 1).
    void Feed(int n) {
        std::vector<float> frame(static_cast<std::size_t>(storage->Buffer().ChannelCount()));
        for (int k = 0; k < n; ++k) {
            for (std::size_t c = 0; c < frame.size(); ++c)
                frame[c] = static_cast<float>(std::sin(k * 0.1) / static_cast<double>(c + 1));
            storage->OnDataPointer(frame.data());
        }
    }
    QWidget* Canvas() { return pane->Canvas(); }
    // The window x of a sample at the present sweep (the drawing area starts 5 pixels in).
    int XOf(int sample) {
        const double w = Canvas()->width() - 10;
        return 5 + static_cast<int>(sample * w / 100.0) + 1;
    }

    TestAxon* axon = nullptr;
    NDataStorage* storage = nullptr;
    NMegaScope* scope = nullptr;
    ContentPane* pane = nullptr;
};

TEST_F(ProbeWindow, RepaintsOnlyForNewDataAndSelectsWithTheMouse) {
    Build();
    Feed(200);
    pane->Poll();
    QApplication::processEvents();
    const int painted = pane->Repaints();
    pane->Poll();
    QApplication::processEvents();
    EXPECT_EQ(pane->Repaints(), painted) << "nothing new, nothing painted";
    Feed(1000);  // ten notifications: one repaint shows the latest
    pane->Poll();
    QApplication::processEvents();
    EXPECT_EQ(pane->Repaints(), painted + 1);

    // Drag from sample 70 back to sample 20.
    QTest::mousePress(Canvas(), Qt::LeftButton, {}, QPoint(XOf(70), 100));
    QTest::mouseMove(Canvas(), QPoint(XOf(40), 120));
    QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, QPoint(XOf(20), 120));
    EXPECT_EQ(scope->selectionStart, 20);
    EXPECT_EQ(scope->selectionEnd, 70);
    EXPECT_TRUE(scope->selectionShown);

    // Hovering tells the sample and its value.
    const QPoint over(XOf(30), 80);
    QMouseEvent hover(QEvent::MouseMove, over, Canvas()->mapToGlobal(over), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Canvas(), &hover);
    BufferSnapshot s;
    scope->TakeSnapshot(s);
    EXPECT_TRUE(pane->HoverText().startsWith("sample 30: ")) << pane->HoverText().toStdString();
    EXPECT_EQ(pane->HoverText().mid(11).toFloat(), s.At(30, 0));

    const QString shot = QString(VELMORA_TEST_OUT) + "/megascope.png";
    ASSERT_TRUE(pane->window()->grab().toImage().save(shot));
}

TEST_F(ProbeWindow, TheBarsScrollThroughALongBufferAndPanTheTraces) {
    Build();
    Feed(200);
    QScrollBar* sweep = pane->HorizontalBar();
    ASSERT_TRUE(sweep->isVisible());
    EXPECT_EQ(sweep->maximum(), 1024);
    // A click on the bar right of its handle moves a page on.
    QTest::mouseClick(sweep, Qt::LeftButton, {}, QPoint(sweep->width() - 20, sweep->height() / 2));
    EXPECT_NEAR(scope->sweepPosition, 102 / 1024.0, 1e-6);
    QScrollBar* pan = pane->VerticalBar();
    EXPECT_EQ(pan->value(), 1000);
    QTest::mouseClick(pan, Qt::LeftButton, {}, QPoint(pan->width() / 2, pan->height() - 20));
    EXPECT_EQ(scope->panPosition, 1100);

    // Offsets typed on the scope's page, in units and samples.
    Click(Grip(*scope));
    ToggleInspector();
    ChooseTab("MegaScope");
    Type(Control<QLineEdit>("verticalOffset"), "0.5");
    const double h = Canvas()->height() - 10;
    EXPECT_NEAR(scope->channels[0].verticalOffset, h * 0.5 / 10, 1e-3) << "one unit per division";
    Type(Control<QLineEdit>("horizontalOffset"), "80");
    const double w = Canvas()->width() - 10;
    EXPECT_NEAR(scope->channels[0].horizontalOffset, w * 50 / 100, 1e-3) << "at most half a screen";

    // The channel, its visibility and the grid on the page every temporal probe shares.
    ChooseTab("TemporalProbe");
    Type(Control<QLineEdit>("channel"), "1");
    EXPECT_EQ(scope->currentChannel, 1);
    Tick(Control<QCheckBox>("visible"));
    EXPECT_EQ(scope->channelSettings[1].visible, 0);
    EXPECT_EQ(scope->channelSettings[0].visible, 1);
    QComboBox* grid = Control<QComboBox>("grid");
    EXPECT_EQ(grid->currentText(), "Lines");
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(scope->gridStyle, 2);
}

TEST_F(ProbeWindow, ExportsExactlyWhatTheBufferHolds) {
    Build();
    Feed(250);
    const QString folder = QString(VELMORA_TEST_OUT);
    QString answer;
    ContentPane::SetFileAsker([&](QWidget*, bool) { return answer; });
    for (const char* name : {"scope.png", "scope.svg", "scope.csv", "scope.npy"}) {
        answer = folder + "/" + name;
        QFile::remove(answer);
        const bool image = answer.endsWith(".png") || answer.endsWith(".svg");
        pane->Menu()->actions()[image ? 0 : 1]->trigger();
        EXPECT_TRUE(QFile::exists(answer)) << name;
    }
    ContentPane::SetFileAsker({});
    EXPECT_FALSE(QImage(folder + "/scope.png").isNull());
    QFile csv(folder + "/scope.csv");
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 201);
    const int channels = storage->Buffer().ChannelCount();
    ASSERT_EQ(channels, 2) << "the axon's two PEs";
    EXPECT_EQ(lines[0], "sample,channel 0,channel 1");
    // The oldest kept is sample 50 of the 250 fed, the newest sample 249.
    EXPECT_EQ(lines[1].section(',', 1, 1).toFloat(), static_cast<float>(std::sin(50 * 0.1)));
    EXPECT_EQ(lines[200].section(',', 2, 2).toFloat(), static_cast<float>(std::sin(249 * 0.1) / 2));
    EXPECT_EQ(QFile(folder + "/scope.npy").size(), 128 + 200 * channels * 4);
}

}  // namespace
}  // namespace velmora::test
