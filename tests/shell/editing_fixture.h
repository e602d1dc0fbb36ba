// The desktop program with an editing view over its breadboard, attached to
// the main window as palettes and the Inspector expect it. The breadboard is
// clicked through the view; palettes and the Inspector through their widgets.
#pragma once

#include <QString>
#include <QStringList>
#include <QTabBar>
#include <memory>

#include "breadboard/kwview.h"
#include "framework/class_record.h"
#include "platform/viewport.h"
#include "shell/inspector.h"
#include "shell/main_frame.h"
#include "shell_fixture.h"
#include "support/test_support.h"

class QAbstractButton;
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

// Registers the stand-ins for classes that are still missing.
void RegisterStandIns();

// The centre of a view's icon, where a person would press.
Point Centre(const NView& v);

class EditingTest : public ShellTest {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    InspectorFrame& Inspector() { return Frame().Inspector(); }
    KWview& View() { return *view; }
    NPaletteView& Root() { return *Doc().GetRoot(); }

    // Presses and releases the left button at a breadboard point.
    void Click(Point p, Modifiers keys = {});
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

    RecordingViewport viewport;
    std::unique_ptr<KWview> view;
};

}  // namespace velmora::test
