/*
 * Drives the Inspector through simulated clicks and keys on a breadboard of test components, and
 * checks both the widgets and the component fields behind them. Most tests place components, show
 * the Inspector, select with a click and then edit through controls looked up by name. A plain
 * click decides which component is inspected, while a Shift click only extends the selection, so
 * the order of clicks matters throughout. Edits are then checked on the inspected component, on
 * the rest of the selection or on bystanders. The last test restarts the application to check
 * where the window is placed.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>

#include "editing_fixture.h"
#include "framework/connector.h"
#include "shell/pages/framework_pages.h"

namespace velmora::test {
namespace {

using InspectorWindow = EditingTest;

// A point of a component's icon that neither its connectors nor an access
// component standing on it cover.
Point FreeSpot(const NView& v) {
    const Rect icon = v.IconRect();
    return {icon.left + 4, icon.top + 3};
}

// Walks through hidden, shown, closed and shown again. The menu item's check mark has to agree
// with the window's visibility at each stage, including when the window is closed directly and not
// through the command.
TEST_F(InspectorWindow, FollowsTheSelectionOnlyWhileShownAndKeepsItsTab) {
    auto* axon = Place<TestAxon>(Root(), 100, 200);
    auto* carrier = Place<TestAxon>(Root(), 300, 200);
    // The probe stands on carrier, not on axon, so the centre of axon stays free to be clicked.
    auto* probe = Place<TestProbe>(*carrier, 316, 200);
    QAction* item = Frame().Command(CMainFrame::kIdInspector);
    EXPECT_FALSE(Inspector().isVisible());
    EXPECT_FALSE(item->isChecked());

    Click(Centre(*axon));
    EXPECT_EQ(Inspector().Component(), nullptr) << "hidden, it shows nothing";
    ToggleInspector();
    ASSERT_TRUE(Inspector().isVisible());
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(Inspector().windowTitle(), "Velmora Inspector");
    EXPECT_EQ(Inspector().Component(), axon) << "shown, it shows the selection";
    EXPECT_EQ(Tabs(), (QStringList{"Soma", "Engine"})) << "most specific first, Engine last";

    Click(Centre(*probe));
    EXPECT_EQ(Tabs(), (QStringList{"Access", "Engine"}));
    ChooseTab("Engine");
    // The page's address is remembered, so the check after the second click fails if the sheet
    // goes back to its first tab for a component it already shows.
    QWidget* engine = Inspector().Sheet().currentWidget();
    Click(Centre(*probe));
    EXPECT_EQ(Inspector().Sheet().currentWidget(), engine) << "the same component keeps its tab";

    // With nothing inspected the sheet still holds one tab, the placeholder page, so a count of 1
    // means empty here.
    Click({600, 500});  // empty breadboard
    EXPECT_EQ(Inspector().Component(), nullptr);
    EXPECT_EQ(Inspector().Sheet().count(), 1);
    EXPECT_EQ(Inspector().Sheet().currentWidget(), Inspector().PlaceholderPage());

    Inspector().close();
    EXPECT_FALSE(Inspector().isVisible()) << "closing hides it";
    EXPECT_FALSE(item->isChecked());
    // Two clicks are made while hidden, so that showing the window has to pick up the later one,
    // axon, and not the probe it might remember.
    Click(Centre(*probe));
    Click(Centre(*axon));
    EXPECT_EQ(Inspector().Component(), nullptr);
    EXPECT_EQ(Inspector().Sheet().count(), 1);
    ToggleInspector();
    EXPECT_EQ(Inspector().Component(), axon) << "the last selection, once shown";
    ToggleInspector();
    EXPECT_FALSE(Inspector().isVisible());
    EXPECT_FALSE(item->isChecked());
}

// Whatever goes while it is shown, the Inspector is left empty and no page
// can reach it any more.
TEST_F(InspectorWindow, IsEmptiedWhenWhatItShowsIsDeleted) {
    // Each case gets the fixture as an argument because its lambda captures nothing. A failed
    // ASSERT inside act leaves only that lambda; the loop still runs its checks for the case.
    struct Case {
        const char* what;
        // Builds the board, inspects the victim and deletes it (or what holds it) as a user would.
        std::function<void(InspectorWindow&)> act;
    };
    const Case cases[] = {
        {"a component with what it stands on",
         [](InspectorWindow& t) {
             auto* axon = Place<TestAxon>(t.Root(), 300, 200);
             auto* probe = Place<TestProbe>(*axon, 316, 200);
             t.Click(Centre(*probe));
             ASSERT_EQ(t.Inspector().Component(), probe);
             // The probe is inspected first, then the axon under it joins the selection, so Delete
             // removes the shown component together with its holder. The axon is clicked at a free
             // spot because the probe is in the way elsewhere.
             t.Click(FreeSpot(*axon), Qt::ShiftModifier);
             t.Key(Qt::Key_Delete);
         }},
        {"an input connector",
         [](InspectorWindow& t) {
             auto* axon = Place<TestAxon>(t.Root(), 100, 200);
             NConnector* input = axon->inputConnectors.front();
             t.Click({104, 184}, Qt::ControlModifier);  // on the icon, the connector needs Ctrl
             ASSERT_EQ(t.Inspector().Component(), input);
             t.Key(Qt::Key_Delete);
         }},
        {"a bend point, with its cable's end",
         [](InspectorWindow& t) {
             auto* axon = Place<TestAxon>(t.Root(), 100, 200);
             NConnector* male = axon->outputConnectors.front();
             // Builds by hand a connector pulled off its axon: it is detached, the axon is told,
             // and the breadboard becomes its parent.
             male->Detach();
             axon->OnOutputTaken(*male);
             t.Root().AddChild(male);
             auto* bend = new NCable;
             bend->OnCreate();
             t.Root().AddChild(bend);
             // MoveBy takes a distance, so subtracting the current corner puts the bend point's
             // top left at (400, 300); the click at (404, 304) below then lands just inside it.
             bend->MoveBy(400 - bend->rect.left, 300 - bend->rect.top);
             // The link has to be made in both directions: the bend point leads on to the
             // connector, and the connector names the bend point as its cable.
             bend->next = male;
             static_cast<NMaleConnector*>(male)->cable = bend;
             t.Click({404, 304});
             ASSERT_EQ(t.Inspector().Component(), bend);
             t.Click(Centre(*static_cast<NView*>(male)), Qt::ShiftModifier);
             ASSERT_EQ(t.Inspector().Component(), bend) << "an added object leaves it as it is";
             t.Key(Qt::Key_Delete);
         }},
    };
    ToggleInspector();
    for (const Case& c : cases) {
        c.act(*this);
        EXPECT_EQ(Inspector().Component(), nullptr) << c.what;
        EXPECT_TRUE(Inspector().Pages().empty()) << c.what;
        EXPECT_EQ(Inspector().Sheet().count(), 1) << c.what;
        EXPECT_EQ(Inspector().Sheet().currentWidget(), Inspector().PlaceholderPage()) << c.what;
        QApplication::processEvents();  // the old pages go now
        // Refreshing once the old pages have had their chance to go checks that the Inspector
        // copes with having nothing to show.
        View().RefreshInspector();
        // A new document clears the breadboard, so the next case can place its components at the
        // same coordinates.
        Doc().New();
    }
}

// A field being typed in when its page goes (the component is deleted, the
// program closes) reports its edit as it loses the focus: it must reach nothing.
TEST_F(InspectorWindow, AFieldBeingEditedWhenItsPageGoesReachesNothing) {
    // Here a is the component deleted in the middle of an edit, and b is the bystander whose
    // number must not change.
    auto* a = Place<TestAxon>(Root(), 100, 200);
    auto* b = Place<TestAxon>(Root(), 300, 200);
    const std::int32_t bNumber = b->magicNumber;
    ToggleInspector();
    Click(Centre(*a));
    ChooseTab("Engine");
    auto* magic = Control<QLineEdit>("magicNumber");
    QTest::mouseClick(magic, Qt::LeftButton);
    ASSERT_TRUE(magic->hasFocus());
    // Ctrl+A selects the old number so that typing replaces it. No Return follows, which leaves
    // the edit uncommitted when the component is deleted.
    QTest::keyClick(magic, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(magic, "4242");
    Key(Qt::Key_Delete);
    EXPECT_EQ(Inspector().Component(), nullptr);
    QApplication::processEvents();
    EXPECT_EQ(b->magicNumber, bNumber);

    // The second half has no check after the typing: it leaves focus in a changed field so that
    // the fixture's teardown runs with an edit still open.
    Click(Centre(*b));
    ChooseTab("Soma");
    auto* variance = Control<QLineEdit>("variance");
    QTest::mouseClick(variance, Qt::LeftButton);
    QTest::keyClicks(variance, "9");
    ASSERT_TRUE(variance->hasFocus());
    // The program ends here, the field in the middle of an edit.
}

TEST_F(InspectorWindow, EnginePageSetsFlagsOnTheSelectionAndRefusesATakenMagicNumber) {
    auto* a = Place<TestAxon>(Root(), 100, 200);
    auto* b = Place<TestAxon>(Root(), 300, 200);
    ToggleInspector();
    Click(Centre(*a));
    // Shift adds b without changing what is inspected, which the ASSERT below confirms. The page
    // therefore shows the values of a while its flags go to both.
    Click(Centre(*b), Qt::ShiftModifier);
    ASSERT_EQ(Inspector().Component(), a);
    ChooseTab("Engine");

    // Each entry pairs a control's object name with a pointer to the member it edits, so one loop
    // can serve both flags.
    const std::pair<const char*, bool NEngine::*> flags[] = {
        {"fixToSuperEngine", &NEngine::fixToSuperEngine},
        {"openWindowAfterArchive", &NEngine::openWindowAfterArchive}};
    for (const auto& [name, field] : flags) {
        auto* box = Control<QCheckBox>(name);
        // The starting value is read from a alone, yet b is held to it as well, so both axons must
        // start with equal flags.
        const bool before = a->*field;
        EXPECT_EQ(box->isChecked(), before) << name;
        // Cleared in each round, so that the check after the tick shows this flag's own effect on
        // the document.
        Doc().SetModifiedFlag(false);
        Tick(box);
        EXPECT_EQ(a->*field, !before) << name;
        EXPECT_EQ(b->*field, !before) << name << ": every selected engine";
        EXPECT_TRUE(Doc().IsModified()) << name;
        Tick(box);
        EXPECT_EQ(a->*field, before) << name;
        EXPECT_EQ(b->*field, before) << name;
    }

    auto* magic = Control<QLineEdit>("magicNumber");
    const std::int32_t aNumber = a->magicNumber;
    const std::int32_t bNumber = b->magicNumber;
    EXPECT_EQ(magic->text(), QString::number(aNumber));
    // Three inputs in turn: the number of b, which is taken, a word that is no number, and a free
    // number. The first two must put the old text back into the field; only 777 is stored.
    Type(magic, QString::number(bNumber));
    EXPECT_EQ(a->magicNumber, aNumber) << "a number in use is refused";
    EXPECT_EQ(magic->text(), QString::number(aNumber)) << "and the old one shows again";
    Type(magic, "seven");
    EXPECT_EQ(magic->text(), QString::number(aNumber));
    Type(magic, "777");
    EXPECT_EQ(a->magicNumber, 777);
    EXPECT_EQ(b->magicNumber, bNumber) << "only the inspected component is renumbered";
}

// An edit for the selection never reaches components the user is not looking
// at: after a paste the copies are selected while the Inspector still shows
// the original.
TEST_F(InspectorWindow, SelectionEditsLeaveOthersAloneWhileTheInspectedOneIsNotSelected) {
    auto* a = Place<TestAxon>(Root(), 100, 200);
    ToggleInspector();
    Click(Centre(*a));
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    // After the paste the selection holds just the copy, while a is still inspected. This is the
    // mismatch the rest of the test depends on.
    ASSERT_EQ(View().Selection().size(), 1u);
    auto* copy = DynamicCast<TestAxon>(View().Selection().front());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, a);
    ASSERT_EQ(Inspector().Component(), a);

    // One flag is tried on the first tab and one on the Engine tab, since both pages send edits to
    // a selection and both must hold back here.
    Tick(Control<QCheckBox>("fixWeights"));
    EXPECT_TRUE(a->fixWeights);
    EXPECT_FALSE(copy->fixWeights);
    ChooseTab("Engine");
    Tick(Control<QCheckBox>("fixToSuperEngine"));
    EXPECT_TRUE(a->fixToSuperEngine);
    EXPECT_FALSE(copy->fixToSuperEngine);
}

TEST_F(InspectorWindow, AccessPageChoosesTheNameAndThePhase) {
    auto* axon = Place<TestAxon>(Root(), 300, 200);
    auto* probe = Place<TestProbe>(*axon, 316, 200);
    // With exactly two names there is a single other one to choose, which the index expression
    // below relies on.
    ASSERT_EQ(probe->accessNames.size(), 2u);
    ToggleInspector();
    Click(Centre(*probe));
    auto* names = Control<QListWidget>("accessNames");
    ASSERT_EQ(names->count(), 2);
    const std::string before = probe->accessName;
    ASSERT_NE(names->currentItem(), nullptr);
    EXPECT_EQ(names->currentItem()->text().toStdString(), before);
    EXPECT_EQ(Control<QLineEdit>("rows")->text(), QString::number(probe->rows));
    EXPECT_EQ(Control<QLineEdit>("columns")->text(), QString::number(probe->columns));
    EXPECT_TRUE(Control<QLineEdit>("rows")->isReadOnly());

    QApplication::processEvents();  // the list lays its items out
    // If item 0 is the current name, item 1 is taken, otherwise item 0, so the click is sure to
    // ask for a change.
    QListWidgetItem* other = names->item(names->item(0)->text().toStdString() == before ? 1 : 0);
    const std::string chosen = other->text().toStdString();
    // Item views receive their mouse events on the viewport, and visualItemRect is given in the
    // viewport's coordinates.
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualItemRect(other).center());
    EXPECT_EQ(probe->accessName, chosen);
    // Choosing a name moves the attachment: the probe has to appear at the new access point and be
    // gone from the old one.
    EXPECT_EQ(axon->FindAccessPoint(chosen)->attached, probe);
    EXPECT_EQ(axon->FindAccessPoint(before)->attached, nullptr);
    EXPECT_EQ(names->currentItem()->text().toStdString(), chosen);

    Tick(Control<QRadioButton>("testing"));
    EXPECT_TRUE(probe->accessDuringTesting);
    EXPECT_EQ(probe->accessName, chosen) << "the phase keeps the name";
    Tick(Control<QRadioButton>("training"));
    EXPECT_FALSE(probe->accessDuringTesting);
}

// Goes through the Soma page with weights that can be predicted exactly. The text field is the
// delicate part: it shows the value of a, but a commit goes to the whole selection, so merely
// passing through it could overwrite b.
TEST_F(InspectorWindow, SomaPageWeightsAndAVarianceCommittedOnlyWhenEdited) {
    auto* synapse = Place<TestSynapse>(Root(), 100, 200);
    auto* a = Place<TestAxon>(Root(), 300, 200);
    auto* b = Place<TestAxon>(Root(), 500, 200);
    // Giving b another variance than a makes an unwanted commit visible: b would fall from 0.75 to
    // the 0.5 shown in the field.
    b->SetVariance(0.75f);  // TestKernel randomizes every weight to the range
    // Returns a copy, so a saved result does not follow later changes to the kernel.
    const auto weights = [](const NSoma& s) {
        return std::vector<float>(s.kernel->parameters().begin(), s.kernel->parameters().end());
    };
    const std::vector<float> bWeights = weights(*b);
    ToggleInspector();

    Click(Centre(*synapse));
    EXPECT_EQ(Control<QLabel>("weightCount")->text(), "0") << "not connected: no weights";
    for (const char* name : {"variance", "jog", "randomize", "saveWeights", "fixWeights"})
        EXPECT_FALSE(Control<QWidget>(name)->isEnabled()) << name;

    Click(Centre(*a));
    Click(Centre(*b), Qt::ShiftModifier);
    ASSERT_EQ(Inspector().Component(), a);
    EXPECT_EQ(Control<QLabel>("weightCount")->text(), "2");
    EXPECT_EQ(Control<QLineEdit>("inputs")->text(), QString::number(a->kernel->inputCount()));
    EXPECT_EQ(Control<QLineEdit>("outputs")->text(), QString::number(a->kernel->peCount()));
    EXPECT_TRUE(Control<QWidget>("jog")->isEnabled());

    // Jog is expected to leave 0.75 and Randomize 0.5, so the two buttons cannot be mistaken for
    // each other. Weights are compared as whole vectors, which also pins their number at two.
    QTest::mouseClick(Control<QPushButton>("jog"), Qt::LeftButton);
    EXPECT_EQ(weights(*a), std::vector<float>(2, 0.75f));
    EXPECT_EQ(weights(*b), bWeights) << "Jog is for the inspected component only";
    QTest::mouseClick(Control<QPushButton>("randomize"), Qt::LeftButton);
    EXPECT_EQ(weights(*a), std::vector<float>(2, 0.5f));

    // Through the field without typing: nothing is committed to anyone.
    auto* variance = Control<QLineEdit>("variance");
    EXPECT_EQ(variance->text(), "0.5");
    Doc().SetModifiedFlag(false);
    QTest::mouseClick(variance, Qt::LeftButton);
    ASSERT_TRUE(variance->hasFocus());
    // Tab takes the focus away with the text untouched. Leaving a line edit can count as finishing
    // an edit, so the page has to tell this from a real change.
    QTest::keyClick(variance, Qt::Key_Tab);
    ASSERT_FALSE(variance->hasFocus());
    EXPECT_FLOAT_EQ(b->variance, 0.75f);
    EXPECT_EQ(weights(*b), bWeights);
    EXPECT_FALSE(Doc().IsModified());

    // A typed 0.25 reaches both axons and gives b fresh weights of 0.25, replacing the 0.75 it had
    // kept until now.
    Type(variance, "0.25");
    EXPECT_FLOAT_EQ(a->variance, 0.25f);
    EXPECT_FLOAT_EQ(b->variance, 0.25f) << "a typed variance goes to the selection";
    EXPECT_EQ(weights(*b), std::vector<float>(2, 0.25f)) << "and re-randomizes";
    EXPECT_TRUE(Doc().IsModified());

    // Each tick flips a flag: fixWeights ends on and saveWeights off, on both selected axons.
    Tick(Control<QCheckBox>("fixWeights"));
    Tick(Control<QCheckBox>("saveWeights"));
    for (NSoma* s : {static_cast<NSoma*>(a), static_cast<NSoma*>(b)}) {
        EXPECT_TRUE(s->fixWeights);
        EXPECT_FALSE(s->saveWeights);
    }
    // The same button changed the weights of a earlier; with fixWeights set they must stay at
    // 0.25.
    QTest::mouseClick(Control<QPushButton>("jog"), Qt::LeftButton);
    EXPECT_EQ(weights(*a), std::vector<float>(2, 0.25f)) << "fixed weights stay";
}

// Filling widgets from a component can set off the same signals as a user's edit. This test
// changes the components behind the page and checks that a refresh goes one way only, from
// component to widget.
TEST_F(InspectorWindow, RefreshingShowsNewValuesAndWritesNothing) {
    auto* axon = Place<TestAxon>(Root(), 300, 200);
    auto* probe = Place<TestProbe>(*axon, 316, 200);
    // Not the first name: a list refilled carelessly would choose the first.
    probe->SelectAccessName(probe->accessNames.back());
    const std::string name = probe->accessName;
    ToggleInspector();
    Click(Centre(*probe));
    Doc().SetModifiedFlag(false);

    probe->AddName("Extra");  // the component refreshes the Inspector itself
    probe->SetAccessDuringTesting(true);
    auto* names = Control<QListWidget>("accessNames");
    EXPECT_EQ(names->count(), 3);
    EXPECT_EQ(names->currentItem()->text().toStdString(), name);
    EXPECT_TRUE(Control<QRadioButton>("testing")->isChecked());
    EXPECT_EQ(probe->accessName, name);

    // The probe covers part of the axon, so the click goes to a spot the probe leaves free.
    Click(FreeSpot(*axon));
    const std::vector<float> before(axon->kernel->parameters().begin(),
                                    axon->kernel->parameters().end());
    // The members are written directly and not through SetVariance, which would randomize. If the
    // weights differ afterwards, the refresh itself must have committed the field.
    axon->variance = 0.9f;
    axon->fixToSuperEngine = true;
    Doc().SetModifiedFlag(false);
    View().RefreshInspector();
    EXPECT_EQ(Control<QLineEdit>("variance")->text(), "0.9");
    ChooseTab("Engine");
    EXPECT_TRUE(Control<QCheckBox>("fixToSuperEngine")->isChecked());
    ChooseTab("Soma");

    EXPECT_FLOAT_EQ(axon->variance, 0.9f);
    EXPECT_EQ(
        std::vector<float>(axon->kernel->parameters().begin(), axon->kernel->parameters().end()),
        before)
        << "no variance was set, so nothing was randomized";
    EXPECT_FALSE(Doc().IsModified());
}

// Fixed to what it stands on, a component does not move by itself, but it can
// be selected and inspected, so that the flag can be cleared again.
TEST_F(InspectorWindow, AComponentFixedToItsSuperEngineCanBeInspectedAndFreed) {
    // The back axon stands on axon and is fixed to it. The drag has to fail as a move and still
    // succeed as a selection, since the check box that frees it can only be reached through the
    // Inspector.
    auto* axon = Place<TestAxon>(Root(), 300, 400);
    auto* back = Place<TestBackAxon>(*axon, 310, 390);
    back->fixToSuperEngine = true;
    // A copy of the rectangle, taken so that the position after the drag can be compared with it.
    const Rect where = back->rect;
    ToggleInspector();

    Drag({318, 375}, {418, 275});
    EXPECT_EQ(back->rect, where) << "it does not move by itself";
    EXPECT_EQ(back->Parent(), axon);
    EXPECT_EQ(View().Selection(), std::vector<NObject*>{back});
    ASSERT_EQ(Inspector().Component(), back);

    auto* fix = Control<QCheckBox>("fixToSuperEngine");
    EXPECT_TRUE(fix->isChecked());
    Tick(fix);
    EXPECT_FALSE(back->fixToSuperEngine);
    // Once the flag is cleared, the component offers itself for dragging again.
    EXPECT_EQ(back->GetDraggable(false), back);
}

using InspectorPlacement = ShellTest;

// Three runs of the application: the first places the window and saves, the second must find it
// there, and the third starts from a saved text it has to reject.
TEST_F(InspectorPlacement, IsKeptOverRestartsUnlessSavedForAnotherWidth) {
    Start();
    InspectorFrame& first = app->MainFrame().Inspector();
    first.setGeometry(333, 222, first.width(), first.height());
    // The size is copied before Stop because the reference to the Inspector belongs to the running
    // application.
    const QSize size = first.size();
    Stop();
    // The search text ends with the comma after 222, so it fixes the saved position without fixing
    // the width and height that follow.
    EXPECT_NE(ReadSettingsFile().find("InspectorPos=0,1,-1,-1,-1,-1,333,222,"), std::string::npos);

    Start();
    EXPECT_EQ(Frame().Inspector().geometry(), QRect(QPoint(333, 222), size));
    EXPECT_FALSE(Frame().Inspector().isVisible());
    Stop();

    // The application is built by hand instead of through Start, so that the stored placement can
    // be put into the settings before Show. The window must then appear at (275, 400) in its usual
    // size, not at the stored 10,10.
    app = std::make_unique<KWApp>(folders, ShellOptions{false, 800, &dialogs, 0});
    app->Settings().Set(kSettingsSection, kInspectorPosKey, "0,1,-1,-1,-1,-1,10,10,60,60");
    app->Show();
    EXPECT_EQ(Frame().Inspector().geometry(), QRect(QPoint(275, 400), size))
        << "a placement for another width is not taken";
}

}  // namespace
}  // namespace velmora::test
