#include "editing_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace velmora::test {

void RegisterStandIns() {
    RegisterToyClasses();
    for (const ClassRecord* r :
         {&TanhStandIn::record, &FullSynapseStandIn::record, &MegaScopeStandIn::record})
        if (!FindClass(r->name)) RegisterClass(*r);
}

Point Centre(const NView& v) {
    const Rect icon = v.IconRect();
    return {(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
}

void EditingTest::SetUp() {
    RegisterStandIns();
    Start();
    view = std::make_unique<KWview>(Doc(), viewport, Inspector());
    view->SetActive(true);
    Frame().AttachView(view.get());
}

void EditingTest::TearDown() {
    if (app) Frame().AttachView(nullptr);
    view.reset();
}

void EditingTest::Click(Point p, Modifiers keys) {
    view->OnLeftButtonDown(p, keys);
    view->OnLeftButtonUp(p, keys);
}

void EditingTest::ToggleInspector() {
    ChooseMenuItem("View", "Inspector");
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
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

}  // namespace velmora::test

namespace velmora::test {

void EditingTest::Tick(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    // The indicator sits at the left edge, half way down; the rest of a
    // stretched box is not part of it.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(7, button->height() / 2));
}

}  // namespace velmora::test
