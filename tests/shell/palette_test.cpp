/*
 * Compares the main window's palettes with a table written out as text, then clicks with the mouse
 * to see what their buttons put on the breadboard. Each table row is parsed into an expected
 * palette, whose buttons are matched by position with the actions of the real one. A button whose
 * class can be found is pressed, and its component goes either on empty breadboard or on a carrier
 * built for it beforehand. The pressed button and the view's armed palette are shared state, so
 * tests return to the selection cursor before they count on plain clicks. The last test saves a
 * picture of the window.
 */
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <sstream>

#include "components/learning/back_components.h"
#include "components/learning/criteria.h"
#include "components/learning/gradient_search.h"
#include "control/ncontrol.h"
#include "editing_fixture.h"
#include "probes/probe.h"
#include "shell/palette.h"

namespace velmora::test {
namespace {

// The families as the palette table gives them: index, name and bitmap, then
// each button's id, short name ("-": none) and class.
const char* const kTable[] = {
    R"(0 "Axon", 1506 | 1001 Axon NAxon; 1002 Bias Axon NBiasAxon; 1301 LinearAxon NLinearAxon; 1027 Sigmoid Axon NSigmoidAxon; 1025 Tanh Axon NTanhAxon; 1302 LinearSigmoidAxon NLinearSigmoidAxon; 1303 LinearTanhAxon NLinearTanhAxon; 1304 SoftMaxAxon NSoftMaxAxon; 1603 - NWinnerTakeAllAxon; 1007 Threshold Axon NThresholdAxon; 1307 GaussianAxon NGaussianAxon)",
    R"(1 "Backprop", 2115 | 2001 BackAxon NBackAxon; 2002 BackBiasAxon NBackBiasAxon; 2015 BackLinearAxon NBackLinearAxon; 2004 BackSigmoidAxon NBackSigmoidAxon; 2003 BackTanhAxon NBackTanhAxon; 2226 - NBackContextAxon; 2227 - NBackSigmoidContextAxon; 2228 - NBackTanhContextAxon; 2222 - NBackIntegratorAxon; 2224 - NBackSigmoidIntegratorAxon; 2225 - NBackTanhIntegratorAxon; 2006 BackTDNNAxon NBackTDNNAxon; 2007 BackGammaAxon NBackGammaAxon; 2012 BackLaguarreAxon NBackLaguarreAxon; 2008 BackSynapse NBackSynapse; 2009 BackFullSynapse NBackFullSynapse; 2020 - NFastBackFullSynapse; 2010 BackArbitrarySynapse NBackArbitrarySynapse; 2011 BackCriteriaControl NBackCriteriaControl)",
    R"(2 "Controls", 29101 | 29202 Activation Controller NStaticControl; 29200 - NDynamicControl; 29201 Backprop Controller NBackStaticControl; 29203 - NBackDynamicControl; 29204 - NStaticTestSetControl)",
    R"(3 "Error", 3511 | 3901 L1Criterion NL1Criterion; 3902 L2Criterion NL2Criterion; 3903 LpCriterion NLpCriterion; 3904 LinfinityCriterion NLinfinityCriterion)",
    R"(4 "Input", 25003 | 25409 Noise Input NNoise; 25408 Function Input NFunction; 25410 File Input NFile)",
    R"(5 "Gradient Search", 10009 | 10915 Step NStep; 10916 Momentum NMomentum; 10918 Quickprop NQuickprop; 10917 Delta-Bar-Delta NDeltaBarDelta)",
    R"(6 "MemoryAxon", 1527 | 1606 - NContextAxon; 1608 - NSigmoidContextAxon; 1607 - NTanhContextAxon; 1306 - NIntegratorAxon; 1309 - NSigmoidIntegratorAxon; 1310 - NTanhIntegratorAxon; 1037 TDNN Axon NTDNNAxon; 1039 Gamma Axon NGammaAxon; 1308 - NLaguarreAxon)",
    R"(7 "Probes", 13200 | 13201 Matrix Viewer NMatrixViewer; 13202 Data Storage NDataStorage; 13222 Bar Chart NBarChart; 13204 MegaScope NMegaScope; 13209 Scatter Plot NScatterPlot; 13206 State Space Plot NStateSpaceProbe; 13207 Spectral Transform NSpectralTransform; 13208 Image Viewer NImageViewer; 13210 Matrix Editor NMatrixEditor; 13223 Hinton Graph NHinton; 13224 - NValueEditor; 13225 - NDataEditor)",
    R"(8 "Schedule", 17106 | 17900 - NLinearScheduler; 17901 - NExpScheduler; 17902 - NLogScheduler)",
    R"(9 "Synapse", 1526 | 1033 Full Synapse NFullSynapse; 1035 Arbitrary Synapse NArbitrarySynapse; 1031 Synapse NSynapse)",
    R"(10 "Transmitters", 15203 | 15204 - NThresholdTransmitter; 15205 - NDeltaTransmitter; 15206 - NDataStorageTransmitter)",
    R"(11 "Unsupervised", 4106 | 4006 Hebbian NHebbianFull; 4007 Oja's NOjasFull; 4008 Sanger's NSangersFull; 4009 Standard Unsupervised NStandardFull; 4010 - NConscienceFull; 4011 - NLineKohonenFull; 4012 - NSquareKohonenFull; 4013 - NDiamondKohonenFull)",
};

// One row of kTable after Parse, in the form the test compares with a live palette.
struct Expected {
    std::string name;
    int bitmap = 0;
    struct Button {
        // Compared with the number the palette's action carries as its data.
        int id;
        std::string label;  // empty: none
        // Serves both as the expected object name of the action and as the key for FindClass,
        // which decides whether the button should be enabled.
        std::string className;
    };
    // Kept in table order, because the test pairs entry j with the palette's action j.
    std::vector<Button> buttons;
};

// Strips spaces at both ends only, so the space inside "Bias Axon" stays. A string that is empty
// or all spaces gives an empty string, since find_first_not_of then returns npos.
std::string Trim(std::string s) {
    const auto b = s.find_first_not_of(' ');
    const auto e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Splits a row at '|' into a head and a list of buttons. The number in front of the quoted name is
// skipped: a family's index is its position in kTable. The format is taken on trust, and std::stoi
// throws if a number is not where it is expected.
Expected Parse(const std::string& row) {
    Expected f;
    const std::string head = row.substr(0, row.find('|'));
    const auto q1 = head.find('"');
    const auto q2 = head.find('"', q1 + 1);
    f.name = head.substr(q1 + 1, q2 - q1 - 1);
    // The search for the comma starts at the closing quote, so a comma within a name would do no
    // harm. stoi skips the space before the number and stops at the one after it.
    f.bitmap = std::stoi(head.substr(head.find(',', q2) + 1));
    std::stringstream rest(row.substr(row.find('|') + 1));
    for (std::string entry; std::getline(rest, entry, ';');) {
        entry = Trim(entry);
        // The id ends at the first space and the class name begins after the last, so a label may
        // hold spaces itself. In "1002 Bias Axon NBiasAxon" these are positions 4 and 14, and the
        // ten characters from position 4 trim to "Bias Axon". In "1603 - NWinnerTakeAllAxon" the
        // middle trims to "-", which is stored as an empty label.
        const auto first = entry.find(' ');
        const auto last = entry.rfind(' ');
        std::string label = Trim(entry.substr(first, last - first));
        f.buttons.push_back(
            {std::stoi(entry.substr(0, first)), label == "-" ? "" : label, entry.substr(last + 1)});
    }
    return f;
}

// Null when there is no such palette or the toolbar is not a KWPalette, because qobject_cast
// passes null through.
KWPalette* PaletteOf(CMainFrame& frame, const QString& name) {
    return qobject_cast<KWPalette*>(frame.Palette(name));
}

// The widget the toolbar made for the action, needed because mouse events go to widgets and not to
// actions. Null if the action is not on this bar.
QToolButton* ButtonOf(QToolBar& bar, QAction* action) {
    return qobject_cast<QToolButton*>(bar.widgetForAction(action));
}

using Palettes = EditingTest;

// The class of the component that one of the class stands on; none when it
// stands on the breadboard, or on whatever takes it.
const ClassRecord* StandsOn(const ClassRecord& record) {
    // This test has to come first: the static_cast below checks nothing, so it is valid only for
    // classes derived from NLevelEngine.
    if (!record.DerivesFrom(NLevelEngine::classRecord)) return nullptr;
    std::unique_ptr<Persistent> sample = record.create();
    // The class is asked of an instance, so a throwaway one is made. Its answer is used by address
    // after the sample is gone and compared by identity, so it must refer to a record that
    // outlives the object.
    const ClassRecord* on = &static_cast<NLevelEngine*>(static_cast<NObject*>(sample.get()))->GetSuperEngineClass();
    if (on == &NPaletteView::classRecord) return nullptr;
    // NCriterion is replaced by NL2Criterion, the class that is then created to stand on.
    return on == &NCriterion::classRecord ? &NL2Criterion::classRecord : on;
}

// A component of the class, placed where it stands.
NView* PlaceWhereItStands(const ClassRecord& record, NObject& root) {
    // Builds the whole stack from the bottom up: the recursion first places what this class stands
    // on, and ends at a class for which StandsOn gives null. That one goes on the root.
    const ClassRecord* on = StandsOn(record);
    NView* below = on ? PlaceWhereItStands(*on, root) : nullptr;
    NObject& parent = below ? static_cast<NObject&>(*below) : root;
    auto* made = DynamicCast<NView>(static_cast<NObject*>(record.create().release()));
    made->OnCreate();
    // Up and to the right of what it stands on, so that a click finds it first.
    const Point at = below ? Point{below->rect.left + 12, below->rect.bottom - 12} : Point{600, 600};
    // Moves the component so that its left and bottom edges meet the chosen point. The lowest one
    // has them at (600, 600), the next at (612, 588), and so on up the stack.
    made->MoveBy(at.x - made->rect.left, at.y - made->rect.bottom);
    // The pointer was released from its unique_ptr above, so from here the parent has charge of
    // the component.
    parent.AddChild(made);
    return made;
}

// What a component of the class is placed on when it stands on another: a
// dual on its forward component, a controller on the one it extends, anything
// else on an axon; none for a rule, which takes a dual with weights.
NView* CarrierFor(const ClassRecord& record, NObject& root) {
    // Returns before anything is added to the root, so the caller can skip a rule without clearing
    // the document.
    if (record.DerivesFrom(NGradient::classRecord)) return nullptr;
    const ClassRecord* on = StandsOn(record);
    return on ? PlaceWhereItStands(*on, root) : Place<TestAxon>(root, 600, 600);
}

// Walks the table family by family. A failed ASSERT ends the whole test, while a failed EXPECT
// lets the remaining buttons be tried; the two SCOPED_TRACE lines tell which palette and button a
// failure belongs to.
TEST_F(Palettes, EveryButtonIsTheTablesAndMakesItsClassOrIsDisabled) {
    // Written out apart from the table, so that an entry dropped from both the table and the
    // palette is still noticed.
    const std::vector<int> counts{11, 19, 5, 4, 3, 4, 9, 12, 3, 3, 3, 8};
    ASSERT_EQ(std::size(kTable), counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const Expected want = Parse(kTable[i]);
        SCOPED_TRACE(want.name);
        EXPECT_EQ(want.name, CMainFrame::kPaletteNames[i]) << "creation order";
        KWPalette* palette = PaletteOf(Frame(), QString::fromStdString(want.name));
        ASSERT_NE(palette, nullptr);
        EXPECT_EQ(palette->GetButtonCount(), counts[i]);
        EXPECT_EQ(palette->BitmapId(), want.bitmap);
        // Must hold before the loop below, which uses one index for both the parsed buttons and
        // the palette's actions.
        ASSERT_EQ(want.buttons.size(), static_cast<std::size_t>(counts[i]));
        std::vector<std::int32_t> ids;
        for (const auto& b : want.buttons) ids.push_back(b.id);
        EXPECT_EQ(palette->ButtonIds(), ids) << "in button order";
        const QList<QAction*> actions = palette->actions();
        ASSERT_EQ(actions.size(), counts[i]);
        for (std::size_t j = 0; j < want.buttons.size(); ++j) {
            const auto& b = want.buttons[j];
            QAction* action = actions[static_cast<qsizetype>(j)];
            SCOPED_TRACE(b.id);
            EXPECT_EQ(action->data().toInt(), b.id);
            EXPECT_EQ(action->objectName().toStdString(), b.className);
            QToolButton* button = ButtonOf(*palette, action);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->toolTip().toStdString(), b.label) << "the short name, or none";
            EXPECT_EQ(action->statusTip().isEmpty(), b.label.empty())
                << "a prompt exactly where there is a name";
            EXPECT_FALSE(button->icon().isNull());
            const bool known = FindClass(b.className) != nullptr;
            EXPECT_EQ(action->isEnabled(), known) << "enabled exactly when the class exists";
            if (!known) continue;
            // Whatever exists is made, with its own class, where the user
            // clicks: on the breadboard, or on a component for what stands on one.
            QTest::mouseClick(button, Qt::LeftButton);
            // The carrier is added by code while the button is already down, so it does not use up
            // the click that the armed palette is waiting for.
            NView* carrier = CarrierFor(*FindClass(b.className), Root());
            if (!carrier) {
                // A rule stands on a dual with weights, which the plane's tests build.
                ClickToolButton(CMainFrame::kIdSelectionCursor);
                continue;
            }
            // A temporal probe stands on a buffer: a data storage on the axon.
            if (FindClass(b.className)->DerivesFrom(NTemporalProbe::classRecord))
                carrier = Place<NDataStorage>(*carrier, 600, 600);
            // Counted after the carrier is in place, so a rise of one can only come from the
            // click.
            const std::size_t before = Root().Children().size();
            // Steps 60 to the right per button, from x = 200 for the first to 1280 for the
            // nineteenth, at a height well away from the carrier near y = 600.
            const Point at{200 + static_cast<std::int32_t>(60 * j), 300};
            Click(at);
            NObject* made = nullptr;
            // The first click lands on bare breadboard. If the root gained a child, the component
            // stands on its own; if not, the palette should still be armed and a second click goes
            // to the carrier.
            if (Root().Children().size() == before + 1) {
                made = Root().Children().Back();
                EXPECT_EQ(Centre(*DynamicCast<NView>(made)), at);
            } else {
                // Taken just before the click, as the carrier may already have children, such as
                // the ones stacked on it.
                const std::size_t below = carrier->Children().size();
                Click(Centre(*carrier));
                ASSERT_EQ(carrier->Children().size(), below + 1);
                made = carrier->Children().Back();
            }
            EXPECT_EQ(made->GetRuntimeClass().name, b.className);
            // Disarms the palette and then empties the document, so the next button starts from a
            // clean breadboard. The carrier and the made component must not be touched after New.
            ClickToolButton(CMainFrame::kIdSelectionCursor);
            Doc().New();
        }
    }
}

// Follows one armed palette at a time through pressing, placing, handing over and disarming. The
// child count of the root carries on from step to step: two axons, then a controller, then no
// more.
TEST_F(Palettes, StayArmedUntilAnotherPaletteOrTheSelectionCursor) {
    KWPalette* axons = PaletteOf(Frame(), "Axon");
    KWPalette* controls = PaletteOf(Frame(), "Controls");
    QAction* tanh = axons->Button(1025);
    QAction* controller = controls->Button(29202);
    ASSERT_TRUE(tanh->isEnabled());

    QTest::mouseMove(ButtonOf(*axons, tanh));
    EXPECT_EQ(Frame().statusBar()->currentMessage(),
              "A layer of PEs with transfer function y = tanh(x+bias)")
        << "the prompt while the pointer is over the button";
    QTest::mouseClick(ButtonOf(*axons, tanh), Qt::LeftButton);
    // A checkable button by itself would pop up again at the second press, so this shows that the
    // palette holds it down.
    QTest::mouseClick(ButtonOf(*axons, tanh), Qt::LeftButton);
    EXPECT_TRUE(tanh->isChecked()) << "pressed twice, still pressed";
    EXPECT_EQ(View().ArmedPaletteItem(), axons);
    EXPECT_FALSE(Action(CMainFrame::kIdSelectionCursor)->isChecked());
    // Two clicks after a single arming: both must place an axon, which proves that placing one
    // does not disarm the palette.
    Click({200, 300});
    Click({400, 300});
    ASSERT_EQ(Root().Children().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        auto* axon = DynamicCast<NView>(Root().Children()[i]);
        EXPECT_STREQ(axon->GetRuntimeClass().name, "NTanhAxon");
        EXPECT_EQ(Centre(*axon), (Point{200 + 200 * static_cast<std::int32_t>(i), 300}));
    }

    QTest::mouseClick(ButtonOf(*controls, controller), Qt::LeftButton);
    EXPECT_FALSE(tanh->isChecked()) << "another palette releases the first";
    EXPECT_TRUE(controller->isChecked());
    EXPECT_EQ(View().ArmedPaletteItem(), controls);
    Click({600, 300});
    ASSERT_EQ(Root().Children().size(), 3u);
    EXPECT_NE(DynamicCast<NStaticControl>(Root().Children().Back()), nullptr);

    ClickToolButton(CMainFrame::kIdSelectionCursor);
    EXPECT_FALSE(controller->isChecked());
    EXPECT_EQ(View().ArmedPaletteItem(), nullptr);
    EXPECT_TRUE(Action(CMainFrame::kIdSelectionCursor)->isChecked());
    // An empty spot, since the three components are centred at or placed by clicks at x = 200, 400
    // and 600.
    Click({700, 300});
    EXPECT_EQ(Root().Children().size(), 3u) << "a disarmed view only selects";

    // A class the program does not have: the button cannot be pressed, and
    // even a palette told to make one makes nothing.
    KWPalette* probes = PaletteOf(Frame(), "Probes");
    QAction* editor = probes->Button(13225);
    ASSERT_FALSE(editor->isEnabled());
    QTest::mouseClick(ButtonOf(*probes, editor), Qt::LeftButton);
    EXPECT_FALSE(editor->isChecked());
    EXPECT_EQ(View().ArmedPaletteItem(), nullptr);
    // Goes past the disabled button by selecting its id directly, so the null result comes from
    // CreateComponent itself and not from the button refusing the mouse.
    probes->SelectButton(13225);
    EXPECT_EQ(probes->CreateComponent(), nullptr);
    Click({100, 500});
    EXPECT_EQ(Root().Children().size(), 3u);
}

// A picture of the program for people to look at: every palette docked, a
// small network on the breadboard and the Inspector showing one of its parts.
TEST_F(Palettes, MainWindowScreenshot) {
    auto* input = Place<TanhStandIn>(Root(), 240, 420);
    auto* synapse = Place<FullSynapseStandIn>(Root(), 400, 420);
    auto* output = Place<TanhStandIn>(Root(), 560, 420);
    // A child of the output axon rather than of the root, set 16 to the right of the axon's own
    // position.
    Place<MegaScopeStandIn>(*output, 576, 420);
    ASSERT_TRUE(Cable(*input, *synapse));
    ASSERT_TRUE(Cable(*synapse, *output));
    auto* control = new NStaticControl;
    control->OnCreate();
    Root().AddChild(control);
    control->PlaceAt(120, 200, -0.5f, -0.5f);
    ToggleInspector();
    // Selecting the input is what fills the Inspector, and the next line makes sure of it before
    // the picture is taken.
    Click(Centre(*input));
    ASSERT_EQ(Inspector().Component(), input);
    // Lets pending layout and paint events run, so that the grabs show the finished state.
    QApplication::processEvents();

    // grab() renders a widget with its children only, so the Inspector is grabbed separately and
    // painted onto the picture below.
    QImage shot = Frame().grab().toImage();
    const QImage inspector = Inspector().grab().toImage();
    {
        // Where a person would have it: over the lower right of the breadboard.
        QPainter p(&shot);
        const QPoint at(shot.width() - inspector.width() - 140,
                        shot.height() - inspector.height() - 180);
        // A backing for the Inspector, drawn before the text and image that lie on it. It starts 2
        // pixels left of and 24 above the image and is 4 wider and 26 taller, which leaves a
        // 2-pixel edge at the sides and bottom and a 24-pixel title strip on top.
        p.fillRect(QRect(at - QPoint(2, 24), inspector.size() + QSize(4, 26)), QColor(60, 70, 90));
        p.setPen(Qt::white);
        p.drawText(at + QPoint(6, -8), Inspector().windowTitle());
        p.drawImage(at, inspector);
    }
    // The painter's block has closed by now, which ends painting on the image before it is saved.
    const QString path = QString(VELMORA_TEST_OUT) + "/main-window-with-inspector.png";
    ASSERT_TRUE(shot.save(path));
    // Reads the file back, because a null image has width 0 and would show that the saved file
    // cannot be loaded.
    EXPECT_GT(QImage(path).width(), 0);
}

}  // namespace
}  // namespace velmora::test
