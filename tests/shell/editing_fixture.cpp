/*
 * Drives the desktop program through Qt's simulated mouse and keys, so that a test goes through
 * the same widgets as a user. SetUp registers the classes, starts the program and sizes its
 * window; the other helpers need that done first. Mouse helpers for the breadboard take breadboard
 * points and pass them through Client, which reports a point out of sight. Grip finds a point to
 * press on a component, and the Inspector helpers then work on the pages of whatever is selected.
 */
#include "editing_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <chrono>

namespace velmora::test {

using namespace std::chrono_literals;

void RegisterStandIns() {
    RegisterToyClasses();
    for (const ClassRecord* r :
         {&TanhStandIn::record, &FullSynapseStandIn::record, &MegaScopeStandIn::record})
        if (!FindClass(r->name)) RegisterClass(*r);
}

void EditingTest::SetUp() {
    // Before the start: the palettes enable the buttons of the classes there are.
    RegisterStandIns();
    Start(1024);
    Frame().resize(1920, 1000);
    Viewport().SetFramePause(0ms);
    Settle();
}

QPoint EditingTest::Client(Point p) {
    const QPoint client = Canvas().ToClient(p);
    // A point out of sight is reported but still returned, so the test goes on and later failures
    // may only follow from this one.
    EXPECT_TRUE(Surface()->rect().contains(client))
        << "(" << p.x << ", " << p.y << ") is out of sight, at (" << client.x() << ", "
        << client.y() << ") of a canvas " << Surface()->width() << " x " << Surface()->height();
    return client;
}

void EditingTest::Click(Point p, Qt::KeyboardModifiers keys) {
    QTest::mouseClick(Surface(), Qt::LeftButton, keys, Client(p));
}

void EditingTest::Drag(Point from, Point to, Qt::KeyboardModifiers keys) {
    QTest::mousePress(Surface(), Qt::LeftButton, keys, Client(from));
    // The stop half way gives the canvas a move before the last one: from (100, 100) to (200, 160)
    // it is at (150, 130). Client is asked again for each event, so if the canvas scrolls
    // meanwhile the release still meets the same breadboard point.
    QTest::mouseMove(Surface(), Client({(from.x + to.x) / 2, (from.y + to.y) / 2}));
    QTest::mouseMove(Surface(), Client(to));
    QTest::mouseRelease(Surface(), Qt::LeftButton, keys, Client(to));
}

void EditingTest::RightClick(Point p) {
    QTest::mouseClick(Surface(), Qt::RightButton, {}, Client(p));
}

void EditingTest::Key(Qt::Key key, Qt::KeyboardModifiers keys) {
    QTest::keyClick(&Canvas(), key, keys);
}

void EditingTest::ClickToolButton(int id) {
    // A bar without the command gives no widget, and a button folded away is not visible; both are
    // passed over, and the first one in sight is clicked.
    for (QToolBar* bar : Frame().findChildren<QToolBar*>())
        if (QWidget* button = bar->widgetForAction(Action(id)); button && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    FAIL() << "no toolbar button for command " << id;
}

Point EditingTest::Grip(NView& v) {
    const Point centre = Centre(v);
    // Tries the centre, then the four corners of a growing square up to 15 points out. With the
    // centre at (100, 300) covered, (99, 299) comes next; the first point where the hit test gives
    // v itself wins.
    for (std::int32_t r = 0; r < 16; ++r)
        for (const Point p : {Point{centre.x - r, centre.y - r}, Point{centre.x + r, centre.y - r},
                              Point{centre.x - r, centre.y + r}, Point{centre.x + r, centre.y + r}})
            if (Root().HitTest(p, nullptr) == &v) return p;
    ADD_FAILURE() << "nothing of the icon can be taken hold of";
    return centre;
}

void EditingTest::ToggleInspector() {
    ChooseMenuItem("View", "Inspector");
    // The menu item also hides the Inspector, and then there is no window to wait for.
    if (Inspector().isVisible()) {
        QApplication::setActiveWindow(&Inspector());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Inspector()));
    }
}

QStringList EditingTest::Tabs() {
    QStringList titles;
    for (int i = 0; i < Inspector().Sheet().count(); ++i) titles << Inspector().Sheet().tabText(i);
    return titles;
}

void EditingTest::ChooseTab(const QString& title) {
    QTabBar* bar = Inspector().Sheet().tabBar();
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i) == title) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            return;
        }
    ADD_FAILURE() << "no tab " << title.toStdString();
}

void EditingTest::Type(QLineEdit* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton);
    // Selecting everything first makes the typing replace the old text: "2" typed over "15" leaves
    // "2". Return then commits the value.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

void EditingTest::Tick(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    // The indicator sits at the left edge, half way down; the rest of a
    // stretched box is not part of it.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(7, button->height() / 2));
}

}  // namespace velmora::test
