// The desktop program edited as a person would: mouse and keys on the real
// breadboard (CanvasView), palettes, menus, toolbars and the Inspector
// through their widgets. Points are breadboard points; the fixture turns
// them into points of the canvas at its present scroll position.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "breadboard/board.h"
#include "breadboard/kwview.h"
#include "framework/class_record.h"
#include "shell/canvas_view.h"
#include "shell/inspector.h"
#include "shell/main_frame.h"
#include "shell/qt_viewport.h"
#include "shell_fixture.h"
#include "support/test_support.h"

class QAbstractButton;
class QAction;
class QLineEdit;

namespace velmora::test {

// A toy under the name of a component class the program may not have yet, so
// that its palette button can be pressed; registered only while the name is free.
template <class Base, const char* Name, std::uint16_t Icon>
class StandIn final : public Base {
public:
    static const ClassRecord record;
    const ClassRecord& GetRuntimeClass() const override { return record; }
    std::uint16_t GetIconId() const override { return Icon; }
};

template <class Base, const char* Name, std::uint16_t Icon>
const ClassRecord StandIn<Base, Name, Icon>::record{
    Name, 0, &Base::classRecord,
    []() -> std::unique_ptr<Persistent> { return std::make_unique<StandIn>(); }};

inline constexpr char kTanhAxon[] = "NTanhAxon";
inline constexpr char kFullSynapse[] = "NFullSynapse";
inline constexpr char kMegaScope[] = "NMegaScope";
using TanhStandIn = StandIn<TestAxon, kTanhAxon, 1025>;
using FullSynapseStandIn = StandIn<TestSynapse, kFullSynapse, 1033>;
using MegaScopeStandIn = StandIn<TestProbe, kMegaScope, 13204>;

// Registers the toy classes and the stand-ins for classes that are still missing.
void RegisterStandIns();

class EditingTest : public ShellTest {
protected:
    // The main window wide enough that no toolbar or palette folds a button
    // away; the breadboard not scrolled.
    void SetUp() override;

public:
    CanvasView& Canvas() { return Frame().Canvas(); }
    KWview& View() { return Canvas().View(); }
    QtViewport& Viewport() { return Canvas().Port(); }
    QWidget* Surface() { return Canvas().viewport(); }
    NPaletteView& Root() { return *Doc().GetRoot(); }
    InspectorFrame& Inspector() { return Frame().Inspector(); }
    QAction* Action(int id) { return Frame().Command(id); }

    // Where a breadboard point is on the canvas; it must be in sight.
    QPoint Client(Point p);
    void Click(Point p, Qt::KeyboardModifiers keys = {});
    void Drag(Point from, Point to, Qt::KeyboardModifiers keys = {});
    void RightClick(Point p);
    // Keys go to the breadboard, which has the focus after a click.
    void Key(Qt::Key key, Qt::KeyboardModifiers keys = {});
    // Clicks the visible toolbar button of a command.
    void ClickToolButton(int id);
    // Where a person would press to take hold of v: a point of its icon that
    // nothing stacked on it or plugged into it covers.
    Point Grip(NView& v);

    // View > Inspector, with the mouse; the Inspector becomes the active window.
    void ToggleInspector();
    QStringList Tabs();
    void ChooseTab(const QString& title);
    // A control of the page on show, by its object name.
    template <class T>
    T* Control(const char* name) {
        QWidget* page = Inspector().Sheet().currentWidget();
        T* control = page ? page->findChild<T*>(name) : nullptr;
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // Selects the field's text, types the text and presses Return.
    static void Type(QLineEdit* field, const QString& text);
    // Clicks a check box or radio button on its indicator, as a person would.
    static void Tick(QAbstractButton* button);
};

}  // namespace velmora::test
