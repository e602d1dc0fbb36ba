// The desktop side of supervised learning, driven through real widgets on
// examples/xor.bb (a 2-2-1 tanh network under an Activation Controller of 4
// exemplars per epoch, with a Backprop Controller whose plane of 6 duals and
// 4 Momentum components is built): the learning pages, "Add" and "Remove" of
// the plane, learning from the controller's icon, the update counter across
// runs, and pages scrolled in an Inspector smaller than they are.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <cstring>

#include "components/activation/synapses.h"
#include "components/learning/back_components.h"
#include "components/learning/criteria.h"
#include "components/learning/gradient_search.h"
#include "control/back_control.h"
#include "control/ncontrol.h"
#include "editing_fixture.h"
#include "framework/component_description.h"
#include "shell/control_window.h"
#include "shell/desktop_run.h"
#include "shell/kw_app.h"

namespace velmora::test {
namespace {

// The two counts are compared together through the defaulted operator==, so one EXPECT_EQ covers
// the whole plane.
struct PlaneCount {
    int duals = 0;      // components of the backpropagation plane
    int gradients = 0;  // gradient-search components
    bool operator==(const PlaneCount&) const = default;
};

// Lets GoogleTest print the counts in a failure message; it is found because it stands in the same
// namespace as the type.
std::ostream& operator<<(std::ostream& out, const PlaneCount& c) {
    return out << c.duals << " duals, " << c.gradients << " gradients";
}

// Fixture holding the opened example and shortcuts to its two controllers. The helpers that look
// things up walk the breadboard afresh at each call, so they stay valid after an undo; the two
// stored pointers do not and need Find again.
class LearningPages : public EditingTest {
protected:
    // A failed ASSERT here returns from this helper only, so the calling test goes on with the
    // controllers possibly null.
    void OpenXor() {
        ASSERT_TRUE(Frame().OpenDocument(Copy("examples/xor.bb", "xor.bb")));
        Settle();
        ASSERT_TRUE(Find());
    }
    // The controllers again: Undo rebuilds the breadboard.
    bool Find() {
        // Both pointers are replaced on each call, and the result is false if either controller is
        // missing.
        control = FindStaticControl(Root());
        backprop = First<NBackStaticControl>();
        return control && backprop;
    }
    template <class T>
    T* First() {
        // The callback has no way to end the walk, so the test on found is what keeps the first
        // match from being overwritten. The result is null when nothing matches.
        T* found = nullptr;
        Root().ForEach([&](NObject& o) {
            if (!found) found = DynamicCast<T>(&o);
        });
        return found;
    }
    template <class T>
    std::vector<T*> All() {
        // Objects of derived classes match as well: an NDeltaBarDelta is also collected by
        // All<NQuickprop>, which the counts in the first test take into account.
        std::vector<T*> found;
        Root().ForEach([&](NObject& o) {
            if (T* t = DynamicCast<T>(&o)) found.push_back(t);
        });
        return found;
    }
    PlaneCount Plane() {
        PlaneCount c;
        Root().ForEach([&](NObject& o) {
            // The comparison yields 0 or 1, so each object adds at most one to a count. Objects of
            // other planes add nothing.
            c.duals += std::strcmp(o.GetPlaneName(), "Backprop") == 0;
            c.gradients += std::strcmp(o.GetPlaneName(), "Gradient") == 0;
        });
        return c;
    }
    void PressButton(QPushButton* button) {
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void PressPaletteButton(const QString& palette, const char* className) {
        QToolBar* bar = Frame().Palette(palette);
        ASSERT_NE(bar, nullptr) << palette.toStdString();
        // The action is found by its object name, but the click goes to the toolbar widget that
        // stands for it, as a user's would. FAIL is reached only if no action has that name.
        for (QAction* a : bar->actions())
            if (a->objectName() == className) {
                ASSERT_TRUE(a->isEnabled()) << className;
                QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
                return;
            }
        FAIL() << "no button for " << className;
    }
    // The breadboard's context menu of v, opened with Ctrl and the right button.
    QMenu* MenuOf(NView& v) {
        // The menu is fetched from the canvas at each call, and the tests open it anew for each
        // choice instead of keeping an old pointer.
        QTest::mouseClick(Surface(), Qt::RightButton, Qt::ControlModifier, Client(Grip(v)));
        return Canvas().ContextMenu();
    }
    static QAction* Item(QMenu* menu, const QString& text) {
        // The ampersand marks a menu mnemonic and is taken out before comparing. text() returns a
        // copy, so the action keeps its own. A missing item gives null, which some tests expect.
        for (QAction* a : menu->actions())
            if (a->text().remove('&') == text) return a;
        return nullptr;
    }
    static void Choose(QMenu* menu, QAction* item) {
        // The click lands in the middle of the item's area in the menu, so the item must not be
        // null and must belong to this menu.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }

    // These point into the open document and are not owned here. After an undo they must not be
    // used until Find has run.
    NStaticControl* control = nullptr;
    NBackStaticControl* backprop = nullptr;
};

// The order of edits matters, because the end of the test undoes them one at a time: Remove, a
// dual from the palette, a rule from the palette, then Add. Each must have left exactly one step,
// and the repeated Remove and Add none.
TEST_F(LearningPages, AddAndRemoveBuildAndTakeAwayTheWholePlaneEachOneUndoStep) {
    OpenXor();
    ToggleInspector();
    Click(Grip(*backprop));
    EXPECT_EQ(Tabs(), (QStringList{"Backpropagation", "Engine"}));
    // The window as it looks, for a person to check the layout.
    Settle();
    EXPECT_TRUE(
        Inspector().grab().save(QString(VELMORA_TEST_OUT) + "/inspector-backpropagation.png"));
    EXPECT_EQ(Plane(), (PlaneCount{6, 4}));
    auto* classes = Control<QComboBox>("gradientClass");
    QStringList offered;
    for (int i = 0; i < classes->count(); ++i) offered << classes->itemText(i);
    // The whole list is compared, order included; the End key further down counts on
    // NDeltaBarDelta being last.
    EXPECT_EQ(offered, (QStringList{"NStep", "NMomentum", "NQuickprop", "NDeltaBarDelta"}));
    EXPECT_EQ(classes->currentText(), "NStep") << "the class is not stored: Step again";
    EXPECT_TRUE(classes->whatsThis().startsWith("<b>Gradient Search</b>"));
    EXPECT_TRUE(Control<QPushButton>("add")->whatsThis().startsWith("<b>Add</b>"));

    Doc().SetModifiedFlag(false);
    PressButton(Control<QPushButton>("remove"));
    EXPECT_EQ(Plane(), (PlaneCount{0, 0}));
    EXPECT_TRUE(Doc().IsModified());
    // Were this recorded as a step, the four undos at the end would no longer lead back to the
    // full plane.
    PressButton(Control<QPushButton>("remove"));  // nothing left: no step

    // One dual and its rule from the palettes, on the first full synapse.
    NFullSynapse* full = All<NFullSynapse>().front();
    PressPaletteButton("Backprop", "NBackFullSynapse");
    Click(Grip(*full));
    Key(Qt::Key_Escape);
    ASSERT_EQ(Plane(), (PlaneCount{1, 0}));
    auto* dual = First<NBackFullSynapse>();
    ASSERT_TRUE(dual);
    PressPaletteButton("Gradient Search", "NQuickprop");
    Click(Grip(*dual));
    Key(Qt::Key_Escape);
    ASSERT_EQ(Plane(), (PlaneCount{1, 1}));
    // Keyboard focus works only in the active window, so the Inspector is activated before the
    // combo box is given keys.
    QApplication::setActiveWindow(&Inspector());
    Click(Grip(*backprop));

    // Delta-Bar-Delta chosen with the keyboard, then the rest of the plane:
    // the dual and rule there are kept.
    classes = Control<QComboBox>("gradientClass");
    classes->setFocus();
    QTest::keyClick(classes, Qt::Key_End);
    EXPECT_EQ(classes->currentText(), "NDeltaBarDelta");
    EXPECT_EQ(backprop->GradientClass().name, std::string("NDeltaBarDelta"));
    PressButton(Control<QPushButton>("add"));
    EXPECT_EQ(Plane(), (PlaneCount{6, 4}));
    // The plane holds four rules: the one NQuickprop placed by hand was kept, so Add made only
    // three. All four answer to NQuickprop because NDeltaBarDelta derives from it.
    EXPECT_EQ(All<NDeltaBarDelta>().size(), 3u);
    EXPECT_EQ(All<NQuickprop>().size(), 4u) << "the palette's and, derived from it, the three";
    EXPECT_EQ(All<NBackFullSynapse>().size(), 2u);
    // A rule's parent must be a dual, and its Rule() must be there; a gradient component merely
    // lying on the breadboard would pass the count but not this.
    for (NGradient* g : All<NGradient>()) {
        ASSERT_TRUE(g->Rule()) << "stacked on its dual, it has its rule";
        EXPECT_EQ(std::strcmp(g->Parent()->GetPlaneName(), "Backprop"), 0);
    }
    PressButton(Control<QPushButton>("add"));
    EXPECT_EQ(Plane(), (PlaneCount{6, 4})) << "a second Add adds nothing";

    // One Ctrl+Z takes the whole Add back, the next the rule and the dual
    // from the palettes, the next the whole Remove.
    QApplication::setActiveWindow(&Frame());
    Press(QKeySequence("Ctrl+Z"));
    ASSERT_TRUE(Find());
    EXPECT_EQ(Plane(), (PlaneCount{1, 1}));
    Press(QKeySequence("Ctrl+Z"));
    Press(QKeySequence("Ctrl+Z"));
    // Find is not needed in between, because Plane walks the current breadboard and touches
    // neither stored pointer.
    EXPECT_EQ(Plane(), (PlaneCount{0, 0}));
    Press(QKeySequence("Ctrl+Z"));
    ASSERT_TRUE(Find());
    EXPECT_EQ(Plane(), (PlaneCount{6, 4}));
    EXPECT_EQ(All<NMomentum>().size(), 4u);
    EXPECT_TRUE(All<NDeltaBarDelta>().empty());
    EXPECT_FALSE(Doc().IsModified()) << "back to the file as read";
}

// Each count of the controllers' pages is taken, and a count below 1 is taken
// as 1 (none divides by zero later); a dynamic controller's samples show
// clamped to its activation controller's.
TEST_F(LearningPages, ControllerPagesTakeTheirCountsNeverBelowOne) {
    // The test set controller is placed on the backprop controller, 12 in from its left and bottom
    // edges.
    OpenXor();
    auto* tests = Place<NStaticTestSetControl>(*backprop, backprop->rect.left + 12,
                                               backprop->rect.bottom - 12);
    auto* dynamic = Place<NDynamicControl>(Root(), 800, 100);
    dynamic->SetSamplesPerExemplar(3);
    auto* dynamicBackprop = Place<NBackDynamicControl>(*dynamic, 800, 100);
    // Set directly to 5, above the 3 samples of the controller it stands on, so that showing the
    // page has something to clamp. The 3 must then be stored as well as displayed.
    dynamicBackprop->backpropSamples = 5;
    ToggleInspector();

    Click(Grip(*dynamicBackprop));
    EXPECT_EQ(Control<QLineEdit>("backpropSamples")->text(), "3");
    EXPECT_EQ(dynamicBackprop->backpropSamples, 3) << "kept as clamped";
    Click(Grip(*backprop));
    // isVisibleTo asks whether the field itself is hidden within the page, whatever the state of
    // the windows around it.
    EXPECT_FALSE(Control<QLineEdit>("backpropSamples")->isVisibleTo(Inspector().CurrentPage()))
        << "a static controller backpropagates one sample";
    Click(Grip(*tests));
    EXPECT_EQ(Tabs(), (QStringList{"Cross Validation", "Engine"}));

    struct Case {
        NView* component;
        const char* field;
        const char* typed;
        std::int32_t want;
    };
    // Reads the component, not the widget. The cast relies on the dynamic controller being an
    // NBackStaticControl too, and a name matched by none of the tests falls through to
    // testExemplars.
    const auto value = [&](const Case& c) -> std::int32_t {
        const std::string f = c.field;
        if (f == "exemplarsPerUpdate")
            return static_cast<NBackStaticControl*>(c.component)->exemplarsPerUpdate;
        if (f == "backpropSamples") return dynamicBackprop->backpropSamples;
        if (f == "epochsPerTest") return tests->epochsPerTest;
        return tests->testExemplars;
    };
    // The cases run in order and build on each other. For backpropSamples, 2 is taken, 9 is cut to
    // 3 and 0 is raised to 1. The last case types a word and expects the 7 left by the case before
    // it.
    for (const Case& c :
         {Case{backprop, "exemplarsPerUpdate", "4", 4},
          Case{backprop, "exemplarsPerUpdate", "0", 1},
          Case{dynamicBackprop, "exemplarsPerUpdate", "-2", 1},
          Case{dynamicBackprop, "backpropSamples", "2", 2},
          Case{dynamicBackprop, "backpropSamples", "9", 3},  // its controller's 3
          Case{dynamicBackprop, "backpropSamples", "0", 1}, Case{tests, "epochsPerTest", "0", 1},
          Case{tests, "epochsPerTest", "3", 3}, Case{tests, "testExemplars", "-5", 1},
          Case{tests, "testExemplars", "7", 7}, Case{tests, "testExemplars", "many", 7}}) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        Click(Grip(*c.component));
        auto* field = Control<QLineEdit>(c.field);
        Type(field, c.typed);
        EXPECT_EQ(value(c), c.want);
        // The corrected number must also return to the field: after "0" the user sees 1.
        EXPECT_EQ(field->text(), QString::number(c.want));
    }

    // Learning off from the check box: the icon says so; a network reset
    // follows "Learn after RESET".
    Click(Grip(*backprop));
    Doc().SetModifiedFlag(false);
    Tick(Control<QCheckBox>("learning"));
    EXPECT_FALSE(backprop->learning);
    EXPECT_EQ(backprop->GetIconId(), NBackStaticControl::kLearningOffIcon);
    EXPECT_TRUE(Doc().IsModified());
    // This tick switches learnAfterReset off. Learning is then switched on again, so that the
    // reset has something to turn off.
    Tick(Control<QCheckBox>("learnAfterReset"));
    Tick(Control<QCheckBox>("learning"));
    EXPECT_TRUE(backprop->learning);
    control->ResetNetwork();
    EXPECT_FALSE(backprop->learning);
    // The reset was made directly on the controller, so the page is asked to refresh before its
    // check box is read.
    View().RefreshInspector();
    EXPECT_FALSE(Control<QCheckBox>("learning")->isChecked());
}

// A field reaches the selected components of the kind that has it; the rules
// take the new values at once.
TEST_F(LearningPages, CriteriaAndGradientPagesSetEverySelectedComponentOfTheirKind) {
    OpenXor();
    auto* l2 = First<NL2Criterion>();
    ASSERT_TRUE(l2);
    auto* l1 = Place<NL1Criterion>(Root(), 700, 500);
    auto* lp = Place<NLpCriterion>(Root(), 800, 500);
    // These three lie on the bare breadboard. The NMomentum chosen below comes from the file and
    // is stacked in the plane, which makes it the one whose rule can be checked at the end.
    auto* step = Place<NStep>(Root(), 700, 650);
    auto* quick = Place<NQuickprop>(Root(), 800, 650);
    auto* dbd = Place<NDeltaBarDelta>(Root(), 900, 650);
    // One stacked in the plane, where nothing covers it.
    NMomentum* momentum = nullptr;
    // HitTest returns what lies on top at that point, so a component that finds itself at its own
    // centre is not hidden there.
    for (NMomentum* m : All<NMomentum>())
        if (!momentum && Root().HitTest(Centre(*m), nullptr) == m) momentum = m;
    ASSERT_TRUE(momentum);
    ASSERT_TRUE(momentum->Rule());
    ToggleInspector();

    struct Tabbed {
        NView* component;
        QStringList tabs;
    };
    // The tabs run from the most specific page to Engine. NQuickprop has no page of its own and
    // shows Momentum, while NDeltaBarDelta shows its own page and Momentum too.
    for (const Tabbed& t :
         {Tabbed{l2, {"Error Criteria", "Axon", "Soma", "Engine"}},
          Tabbed{step, {"Step", "Engine"}}, Tabbed{momentum, {"Momentum", "Engine"}},
          Tabbed{quick, {"Momentum", "Engine"}},
          Tabbed{dbd, {"Delta Bar Delta", "Momentum", "Engine"}}}) {
        Click(Grip(*t.component));
        EXPECT_EQ(Tabs(), t.tabs) << DisplayName(*t.component);
    }

    Click(Grip(*l2));
    Click(Grip(*l1), Qt::ShiftModifier);
    Click(Grip(*lp), Qt::ShiftModifier);
    ASSERT_EQ(Inspector().Component(), l2);
    // "10" is stored as 10, "0" is raised to 1, and "x" is refused and leaves that 1 in place, so
    // the order of the pairs matters.
    for (auto [typed, want] : {std::pair{"10", 10}, std::pair{"0", 1}, std::pair{"x", 1}}) {
        Type(Control<QLineEdit>("samplesPerReport"), typed);
        for (NCriterion* c : {static_cast<NCriterion*>(l2), static_cast<NCriterion*>(l1),
                              static_cast<NCriterion*>(lp)})
            EXPECT_EQ(c->samplesPerReport, want) << typed << " " << DisplayName(*c);
    }

    // The NDeltaBarDelta is clicked first because its pages offer both tabs used below; the others
    // only join the selection.
    Click(Grip(*dbd));
    for (NView* v : std::initializer_list<NView*>{step, quick, momentum})
        Click(Grip(*v), Qt::ShiftModifier);
    ASSERT_EQ(Inspector().Component(), dbd);
    struct Case {
        const char* tab;
        const char* field;
        float typed;
        std::vector<NStep*> reached;  // the others keep their value
    };
    const std::vector<NStep*> all{step, momentum, quick, dbd};
    // Gives -1 for a component without the field. Such a component reads -1 before and after an
    // edit, so the check that it was not reached still holds.
    const auto read = [](const char* field, const NStep& s) -> float {
        const std::string f = field;
        if (f == "stepSize") return s.stepSize;
        const auto* m = DynamicCast<NMomentum>(&s);
        if (f == "momentumRate") return m ? m->momentumRate : -1.0f;
        const auto* d = DynamicCast<NDeltaBarDelta>(&s);
        if (!d) return -1.0f;
        return f == "additive" ? d->kappa : f == "multiplicative" ? d->beta : d->theta;
    };
    // Each case names the components the edit must reach. A momentumRate of 0.7 goes to three of
    // them, while the plain NStep has no such member and is left alone.
    for (const Case& c : {Case{"Momentum", "stepSize", 0.25f, all},
                          Case{"Momentum", "momentumRate", 0.7f, {momentum, quick, dbd}},
                          Case{"Delta Bar Delta", "additive", 0.02f, {dbd}},
                          Case{"Delta Bar Delta", "multiplicative", 0.5f, {dbd}},
                          Case{"Delta Bar Delta", "smoothing", 0.3f, {dbd}}}) {
        SCOPED_TRACE(c.field);
        std::vector<float> before;
        // Values are read before the edit, so that a component outside the kind is compared with
        // its own earlier value and not with a fixed number.
        for (NStep* s : all) before.push_back(read(c.field, *s));
        ChooseTab(c.tab);
        Type(Control<QLineEdit>(c.field), QString::number(c.typed));
        for (std::size_t i = 0; i < all.size(); ++i) {
            const bool reached =
                std::find(c.reached.begin(), c.reached.end(), all[i]) != c.reached.end();
            EXPECT_FLOAT_EQ(read(c.field, *all[i]), reached ? c.typed : before[i])
                << DisplayName(*all[i]);
        }
        Type(Control<QLineEdit>(c.field), "fast");
        EXPECT_FLOAT_EQ(read(c.field, *dbd), c.typed) << "a refused text changes nothing";
    }
    // The members alone would not show that learning uses the new values, so the rule objects
    // behind the stacked component are checked too.
    EXPECT_FLOAT_EQ(momentum->momentumRule().defaultMomentum, 0.7f) << "the rule has it";
    EXPECT_FLOAT_EQ(momentum->stepRule().defaultStep, 0.25f);
}

TEST_F(LearningPages, LearningTogglesFromTheControllersIconAndTheIconShowsIt) {
    OpenXor();
    Click(Grip(*backprop));  // shown selected, as the menu leaves it
    // Grabs just the controller's area from the drawing surface after letting drawing settle.
    // Comparing such images shows whether the visible icon changed, and not merely its id.
    const auto picture = [this] {
        Settle();
        const Rect r = backprop->rect;
        return Surface()
            ->grab(QRect(Client({r.left, r.top}), Client({r.right, r.bottom})).normalized())
            .toImage();
    };
    const QImage learning = picture();

    QMenu* menu = MenuOf(*backprop);
    ASSERT_TRUE(menu);
    for (const char* item : {"Turn learning on", "Turn learning off", "Toggle learning"}) {
        ASSERT_TRUE(Item(menu, item)) << item;
        EXPECT_TRUE(Item(menu, item)->isEnabled()) << item;
    }
    Doc().SetModifiedFlag(false);
    Choose(menu, Item(menu, "Toggle learning"));
    EXPECT_FALSE(backprop->learning);
    EXPECT_EQ(backprop->GetIconId(), NBackStaticControl::kLearningOffIcon);
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_NE(picture(), learning) << "the icon shows learning off";

    // The menu is opened again for each choice, so its items are looked up in the menu now
    // showing.
    menu = MenuOf(*backprop);
    Choose(menu, Item(menu, "Turn learning off"));
    EXPECT_FALSE(backprop->learning) << "off stays off";
    menu = MenuOf(*backprop);
    Choose(menu, Item(menu, "Turn learning on"));
    EXPECT_TRUE(backprop->learning);
    EXPECT_EQ(picture(), learning);

    // Each change is one undo step; the one that changed nothing is none.
    QApplication::setActiveWindow(&Frame());
    // Two steps are on record, the toggle and the turning on. The first undo gives off and the
    // second on; had the choice that changed nothing been recorded, the second would still show
    // off.
    Press(QKeySequence("Ctrl+Z"));
    ASSERT_TRUE(Find());
    EXPECT_FALSE(backprop->learning);
    Press(QKeySequence("Ctrl+Z"));
    ASSERT_TRUE(Find());
    EXPECT_TRUE(backprop->learning);

    // Components without learning offer none of it.
    menu = MenuOf(*First<NL2Criterion>());
    ASSERT_TRUE(menu);
    EXPECT_FALSE(Item(menu, "Toggle learning"));
    // Nothing was chosen, so the popup is closed by hand.
    menu->close();
}

// Run, Stop, a single step and Run again from the control window: a batch
// larger than the runs counts every exemplar backpropagated since the last
// network reset, whatever run it came in; Reset starts it again.
TEST_F(LearningPages, ARunStoppedAndResumedKeepsTheUpdateCounter) {
    OpenXor();
    auto* window = dynamic_cast<ControlWindow*>(control->displayWindow.get());
    ASSERT_TRUE(window);
    ControlDialog* dialog = window->Dialog();
    ASSERT_TRUE(dialog);
    // A failed ASSERT leaves only the lambda, so the test itself goes on after a missing button.
    const auto click = [dialog](const char* name) {
        auto* b = dialog->findChild<QPushButton*>(name);
        ASSERT_TRUE(b) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    };
    // Waits up to ten seconds while events keep being handled, and returns false if the run has
    // not ended by then.
    const auto awaitEnd = [this] {
        return QTest::qWaitFor([this] { return !app->Runs().Running(); }, 10000);
    };
    // The network takes 4 exemplars per epoch, so 5 finished epochs and 2 exemplars make 22. The
    // update counter must equal this sum as long as no batch has been completed.
    const auto done = [this] { return 4 * control->EpochCounter() + control->ExemplarCounter(); };

    ToggleInspector();
    Click(Grip(*backprop));
    Type(Control<QLineEdit>("exemplarsPerUpdate"), "1000000");
    // About a thousand million epochs, so that the run is still going when the button is pressed a
    // second time to stop it.
    control->SetEpochs(1 << 30);

    click("RunButton");
    ASSERT_TRUE(app->Runs().Running());
    QMenu* menu = MenuOf(*backprop);
    ASSERT_TRUE(menu);
    EXPECT_FALSE(Item(menu, "Toggle learning")->isEnabled()) << "not while the run goes on";
    menu->close();
    click("RunButton");  // Stop
    ASSERT_TRUE(awaitEnd());
    // Without at least one finished epoch the comparison that follows would hardly test anything.
    ASSERT_GE(control->EpochCounter(), 1);
    EXPECT_EQ(backprop->UpdateCounter(), done());
    const std::int32_t first = backprop->UpdateCounter();

    // A run of a single exemplar makes the carried count exact: it must be one more than before,
    // not 1.
    click("ExemplarButton");
    ASSERT_TRUE(awaitEnd());
    EXPECT_EQ(backprop->UpdateCounter(), first + 1) << "a new run goes on counting";
    click("RunButton");
    ASSERT_TRUE(app->Runs().Running());
    click("RunButton");
    ASSERT_TRUE(awaitEnd());
    EXPECT_GT(backprop->UpdateCounter(), first + 1);
    EXPECT_EQ(backprop->UpdateCounter(), done());

    click("ResetButton");
    EXPECT_EQ(backprop->UpdateCounter(), 0) << "a network reset starts the batch afresh";
    EXPECT_TRUE(backprop->learning) << "learn after reset";
}

// On a small screen the Inspector is smaller than a page: the page scrolls,
// and its last control can be reached and used.
TEST_F(LearningPages, APageLargerThanTheInspectorScrollsInsteadOfBeingCutOff) {
    OpenXor();
    ToggleInspector();
    Click(Grip(*backprop));
    Settle();
    // The current tab has to be a scroll area around the page; the cast gives null if it is
    // anything else.
    auto* scroller = qobject_cast<QScrollArea*>(Inspector().Sheet().currentWidget());
    ASSERT_TRUE(scroller);
    EXPECT_FALSE(scroller->verticalScrollBar()->isVisible()) << "room enough: no bars";
    EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());

    Inspector().resize(260, 140);
    Settle();
    EXPECT_TRUE(Inspector().grab().save(QString(VELMORA_TEST_OUT) + "/inspector-scrolled.png"));
    // A resize is limited by the window's minimum size, so the width is read back to make sure the
    // window really shrank.
    ASSERT_LE(Inspector().width(), 300) << "the window may be made that small";
    EXPECT_TRUE(scroller->verticalScrollBar()->isVisible());
    EXPECT_TRUE(scroller->horizontalScrollBar()->isVisible());
    auto* remove = Control<QPushButton>("remove");
    // Maps the widget into the viewport's coordinates and asks for it to lie wholly inside, in
    // both directions.
    const auto inSight = [scroller](QWidget* w) {
        const QRect r(w->mapTo(scroller->viewport(), QPoint(0, 0)), w->size());
        return scroller->viewport()->rect().contains(r);
    };
    EXPECT_FALSE(inSight(remove));
    // Both bars are sent to their ends, because Remove is expected at the far corner of the page,
    // out of sight until then.
    QTest::keyClick(scroller->verticalScrollBar(), Qt::Key_End);
    QTest::keyClick(scroller->horizontalScrollBar(), Qt::Key_End);
    EXPECT_TRUE(inSight(remove));
    PressButton(remove);
    EXPECT_EQ(Plane(), (PlaneCount{0, 0}));

    // Moving through the fields with Tab brings each into sight.
    QTest::keyClick(scroller->verticalScrollBar(), Qt::Key_Home);
    QTest::keyClick(scroller->horizontalScrollBar(), Qt::Key_Home);
    auto* first = Control<QLineEdit>("exemplarsPerUpdate");
    QTest::mouseClick(first, Qt::LeftButton);
    QWidget* focused = first;
    // At most eight Tab presses, so a focus chain that misses Remove cannot loop forever; the
    // check after the loop then fails.
    for (int i = 0; i < 8 && focused != remove; ++i) {
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        // Stops once focus has left the scroll area's contents, whether to a container around it
        // or to some other widget, since positions in the viewport mean nothing there.
        if (focused->isAncestorOf(scroller) || !scroller->isAncestorOf(focused)) break;
        // Its height in sight; a row wider than the window shows in part.
        const QRect r(focused->mapTo(scroller->viewport(), QPoint(0, 0)), focused->size());
        const QRect view = scroller->viewport()->rect();
        EXPECT_TRUE(r.top() >= view.top() && r.bottom() <= view.bottom() && r.intersects(view))
            << focused->objectName().toStdString();
    }
    EXPECT_EQ(focused, remove);
}

}  // namespace
}  // namespace velmora::test
