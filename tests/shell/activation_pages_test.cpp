// The Inspector pages of axons and synapses, driven through their widgets in
// the real main window, and a small network built, sized and saved with the mouse.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <bit>
#include <cmath>

#include "components/activation/axons.h"
#include "components/activation/synapses.h"
#include "editing_fixture.h"
#include "shell/pages/activation_pages.h"
#include "shell/qt_message_sink.h"

namespace velmora::test {
namespace {

// Checks that what is typed, ticked or clicked on a page reaches the selected components and the
// kernels behind them, and that a refused value changes nothing and the old one is shown again.
// ActivationPages adds to the shared editing fixture the steps from palette to page: place,
// select, choose a tab, then work on controls found by object name. ArbitraryEditor starts from a
// cabled three-component network. Weights are compared as bit patterns, so a saved float must come
// back identical, and drawings are judged by dark pixels. Tests reset the modified flag before an
// edit, and make the Inspector active again after closing message boxes.
std::vector<std::uint32_t> Bits(const NSoma& s) {
    std::vector<std::uint32_t> bits;
    for (float w : s.kernel->parameters()) bits.push_back(std::bit_cast<std::uint32_t>(w));
    return bits;
}

// Whether a pixel within r of p is dark, as a curve or a line drawn in black.
bool DarkNear(const QImage& image, QPoint p, int r = 2) {
    // With r = 2 this scans a 5 by 5 square, which absorbs rounding and antialiasing. Points off
    // the image are skipped because pixel() is not valid there. The limit of 80 takes black but
    // not the axis grey 0xC0, which is 192.
    for (int y = p.y() - r; y <= p.y() + r; ++y)
        for (int x = p.x() - r; x <= p.x() + r; ++x)
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 80) return true;
    return false;
}

// A failed ASSERT here leaves only this helper; the test is marked as failed but goes on.
void SaveShot(QWidget& window, const char* file) {
    // The window is laid out around the page on show first.
    QApplication::processEvents();
    const QString path = QString(VELMORA_TEST_OUT) + "/" + file;
    ASSERT_TRUE(window.grab().toImage().save(path)) << file;
}

// Steps shared by the page tests. The helpers that use ASSERT or FAIL return void because those
// macros need it, and they end only the helper, so a caller carries on after a failure.
class ActivationPages : public EditingTest {
protected:
    // The palette's button of that class, pressed with the mouse.
    void PressPaletteButton(const QString& palette, const char* className) {
        // The button is found by the action's object name, which holds the class name, so the test
        // does not depend on the button's position or visible text.
        QToolBar* bar = Frame().Palette(palette);
        ASSERT_NE(bar, nullptr) << palette.toStdString();
        for (QAction* a : bar->actions())
            if (a->objectName() == className) {
                QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
                return;
            }
        FAIL() << "no button for " << className;
    }

    // Looks at the direct children of Root() only, in the order they are held there, which a
    // caller should not take as left to right.
    template <class T>
    std::vector<T*> All() {
        std::vector<T*> found;
        for (NObject* o : Root().Children())
            if (T* t = DynamicCast<T>(o)) found.push_back(t);
        return found;
    }

    // Selects c (Shift: adds it) and shows the page.
    void Inspect(NView& c, const QString& tab, Qt::KeyboardModifiers keys = {}) {
        // The click comes first because the selection decides which tabs exist. With Shift the
        // component joins the selection while the page keeps showing the one selected first.
        Click(Grip(c), keys);
        ChooseTab(tab);
    }

    // Gives the field the focus and moves on with Tab, typing nothing.
    void PassThrough(QLineEdit* field) {
        // The focus is checked on the way in and on the way out: if it never moved, the field
        // would not have been left, and a test that expects no change would pass without proving
        // anything.
        QTest::mouseClick(field, Qt::LeftButton);
        ASSERT_TRUE(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Tab);
        ASSERT_FALSE(field->hasFocus());
    }
};

// Three components from the palettes: built, cabled and sized with the mouse and the
// keyboard, saved with its weights and opened again.
TEST_F(ActivationPages, ANetworkBuiltWithTheMouseKeepsItsSizesAndWeightsThroughSaveAndOpen) {
    PressPaletteButton("Axon", "NTanhAxon");
    Click({150, 300});
    PressPaletteButton("Synapse", "NFullSynapse");
    Click({350, 300});
    PressPaletteButton("Axon", "NTanhAxon");
    Click({550, 300});
    // Ends placing, so that the clicks below select and cable components instead of adding another
    // axon.
    Key(Qt::Key_Escape);
    const auto axons = All<NTanhAxon>();
    const auto synapses = All<NFullSynapse>();
    ASSERT_EQ(axons.size(), 2u);
    ASSERT_EQ(synapses.size(), 1u);
    // The two axons are told apart by position, not by their order among the children.
    NTanhAxon* in = axons[0]->rect.left < axons[1]->rect.left ? axons[0] : axons[1];
    NTanhAxon* out = in == axons[0] ? axons[1] : axons[0];
    NFullSynapse* full = synapses[0];

    // Cabling takes two steps: a left click selects the source, then a right click on the target
    // connects it. The kernels' pointers below confirm both ends.
    Click(Grip(*in));
    RightClick(Grip(*full));
    Click(Grip(*full));
    RightClick(Grip(*out));
    ASSERT_EQ(full->synapseKernel().inputAxon(), &in->axonKernel());
    ASSERT_EQ(full->synapseKernel().outputAxon(), &out->axonKernel());

    ToggleInspector();
    Click(Grip(*in));
    EXPECT_EQ(Tabs(), (QStringList{"Nonlinearity", "Axon", "Soma", "Engine"}));
    ChooseTab("Axon");
    Type(Control<QLineEdit>("cols"), "3");
    Inspect(*out, "Axon");
    Type(Control<QLineEdit>("rows"), "2");
    EXPECT_EQ(in->PeCount(), 3);
    EXPECT_EQ(out->PeCount(), 2);
    // 3 inputs * 2 outputs. The synapse was cabled before the axons were resized, so its weights
    // must follow the new sizes.
    EXPECT_EQ(full->kernel->parameterCount(), 6);

    Click(Grip(*full));
    EXPECT_EQ(Tabs(), (QStringList{"Synapse", "Soma", "Engine"}));
    EXPECT_EQ(Control<QLineEdit>("inputs")->text(), "3");
    EXPECT_EQ(Control<QLineEdit>("outputs")->text(), "2");
    ChooseTab("Soma");
    EXPECT_EQ(Control<QLabel>("weightCount")->text(), "6");
    auto* save = Control<QCheckBox>("saveWeights");
    // Ticked off and on again: the first tick shows that the box reaches the component, the second
    // restores the setting the rest of the test needs to get its weights back.
    Tick(save);
    EXPECT_FALSE(full->saveWeights);
    Tick(save);
    ASSERT_TRUE(full->saveWeights);
    // Taken after the last resize and just before saving, so these are the values the file should
    // hold.
    const std::vector<std::uint32_t> weights = Bits(*full);

    const QString file = QString::fromStdString((root / "network.bb").string());
    // The fixture's dialogs answer with this path, so no real file dialog has to be operated.
    dialogs.saveAnswer = file;
    // The Inspector was last in use; the menu and the shortcut below belong to the main window.
    QApplication::setActiveWindow(&Frame());
    ChooseMenuItem("File", "Save As...");
    EXPECT_EQ(Frame().windowTitle(), "network.bb - Velmora");
    dialogs.openAnswer = file;
    Press(QKeySequence("Ctrl+O"));
    // Opening replaces the components, so everything is looked up again from here on and `in`,
    // `out` and `full` must not be used any more.
    ASSERT_EQ(All<NTanhAxon>().size(), 2u);
    ASSERT_EQ(All<NFullSynapse>().size(), 1u);
    const NFullSynapse* reread = All<NFullSynapse>()[0];
    std::vector<std::pair<std::int32_t, std::int32_t>> sizes;
    for (const NTanhAxon* a : All<NTanhAxon>()) sizes.emplace_back(a->rows, a->cols);
    // Sorted because the order of the axons after reading is not what is tested: (1, 3) is the
    // input with its three columns, (2, 1) the output with its two rows.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 3}, {2, 1}}));
    EXPECT_EQ(reread->kernel->parameterCount(), 6);
    EXPECT_EQ(Bits(*reread), weights) << "the very same floats";
}

TEST_F(ActivationPages, AxonPageSizesAndSwitchesEverySelectedAxonAndRefusesBadSizes) {
    auto* a = Place<NAxon>(Root(), 100, 300);
    auto* b = Place<NAxon>(Root(), 300, 300);
    ToggleInspector();
    Inspect(*a, "Axon");
    Inspect(*b, "Axon", Qt::ShiftModifier);
    // `a` was selected first and stays the one on show, so the fields display its values while
    // edits go to both axons.
    ASSERT_EQ(Inspector().Component(), a);

    Doc().SetModifiedFlag(false);
    Type(Control<QLineEdit>("rows"), "4");
    Type(Control<QLineEdit>("cols"), "2");
    for (NAxon* x : {a, b}) {
        EXPECT_EQ(x->rows, 4);
        EXPECT_EQ(x->cols, 2);
        // 4 rows * 2 columns = 8 PEs, read from the kernel to show that it was resized along with
        // the component.
        EXPECT_EQ(x->kernel->peCount(), 8);
    }
    EXPECT_TRUE(Doc().IsModified());

    // Zero, a negative, one above the field's limit of 1000000, a fraction, a word and nothing at
    // all: each must leave both axons alone.
    for (const char* bad : {"0", "-3", "1000001", "2.5", "four", ""}) {
        Type(Control<QLineEdit>("rows"), bad);
        EXPECT_EQ(a->rows, 4) << bad;
        EXPECT_EQ(b->rows, 4) << bad;
        EXPECT_EQ(Control<QLineEdit>("rows")->text(), "4") << bad << ": the size shows again";
    }
    // Fits the field but not the kernel: the axon says so and keeps its size.
    Type(Control<QLineEdit>("rows"), "1000000");
    // The rows were accepted, so these columns would ask for 10^6 * 10^6 = 10^12 PEs. The refusal
    // comes from the axon and not from the field, which is why a message box appears this time.
    Type(Control<QLineEdit>("cols"), "1000000");
    EXPECT_EQ(a->cols, 2);
    EXPECT_EQ(Control<QLineEdit>("cols")->text(), "2");
    Settle();
    ASSERT_FALSE(app->Sink().OpenBoxes().empty());
    // Named as the user knows it: its palette name and number.
    EXPECT_EQ(app->Sink().OpenBoxes().back()->text(), "Axon 2 cannot hold that many PEs.");
    for (QMessageBox* box : app->Sink().OpenBoxes()) box->close();
    QApplication::setActiveWindow(&Inspector());
    // Brings the rows back from the million set above, and shows that the page still works after
    // the refusal.
    Type(Control<QLineEdit>("rows"), "4");
    EXPECT_EQ(b->rows, 4);

    // Passing through the fields leaves a differently sized axon alone.
    b->SetRows(7);
    Doc().SetModifiedFlag(false);
    // The fields show the 4 rows of `a`. If merely leaving a field applied its text to the
    // selection, `b` would drop from 7 rows to 4.
    PassThrough(Control<QLineEdit>("rows"));
    PassThrough(Control<QLineEdit>("cols"));
    EXPECT_EQ(b->rows, 7);
    EXPECT_FALSE(Doc().IsModified());

    // Both switches start out on, so one tick turns each off for the two axons. The kernel's data
    // flow is checked too, since that is a separate state from the component's flag.
    Tick(Control<QCheckBox>("on"));
    Tick(Control<QCheckBox>("onAfterReset"));
    for (NAxon* x : {a, b}) {
        EXPECT_FALSE(x->on);
        EXPECT_FALSE(x->axonKernel().dataFlowOn());
        EXPECT_FALSE(x->onAfterReset);
    }
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_FALSE(Control<QCheckBox>("on")->isChecked());
    Tick(Control<QCheckBox>("on"));
    EXPECT_TRUE(a->on && b->on);
    // Turning "on" back on must not carry the other switch with it.
    EXPECT_FALSE(a->onAfterReset || b->onAfterReset);
}

TEST_F(ActivationPages, NonlinearityPageSetsTheSelectionAndDrawsTheTransfer) {
    auto* a = Place<NTanhAxon>(Root(), 100, 300);
    auto* b = Place<NTanhAxon>(Root(), 300, 300);
    ToggleInspector();
    Inspect(*a, "Nonlinearity");
    Inspect(*b, "Nonlinearity", Qt::ShiftModifier);
    ASSERT_EQ(Inspector().Component(), a);

    Type(Control<QLineEdit>("beta"), "2");
    Type(Control<QLineEdit>("biasMean"), "0.25");
    Type(Control<QLineEdit>("biasVariance"), "0.1");
    for (NTanhAxon* x : {a, b}) {
        EXPECT_FLOAT_EQ(x->beta, 2.0f);
        EXPECT_FLOAT_EQ(x->linearKernel().beta, 2.0f);
        EXPECT_FLOAT_EQ(x->biasMean, 0.25f);
        EXPECT_FLOAT_EQ(x->variance, 0.1f);
        // The component's variance is the kernel's random range, a half-width around the mean.
        EXPECT_FLOAT_EQ(x->kernel->randomRange, 0.1f);
        const float bias = x->kernel->parameters()[0];
        // Mean 0.25 plus or minus 0.1 gives 0.15 to 0.35. The bias is random, so only its range
        // can be checked.
        EXPECT_TRUE(bias >= 0.15f && bias <= 0.35f) << bias << ": drawn around the mean";
    }
    // Not a number, so the field goes back to the value in force.
    Type(Control<QLineEdit>("beta"), "fast");
    EXPECT_EQ(Control<QLineEdit>("beta")->text(), "2");

    // Set on the component directly, so `b` now differs from the values of `a` that the page
    // shows; going through the fields must not level them.
    b->SetBeta(3.0f);
    b->SetVariance(0.4f);
    Doc().SetModifiedFlag(false);
    for (const char* field : {"pes", "beta", "biasMean", "biasVariance"})
        PassThrough(Control<QLineEdit>(field));
    EXPECT_FLOAT_EQ(b->beta, 3.0f);
    EXPECT_FLOAT_EQ(b->variance, 0.4f);
    EXPECT_FALSE(Doc().IsModified()) << "the focus went through, nothing was typed";

    // PEs: rows for a column, cols for a row; a block of PEs cannot be sized by one count.
    Click(Grip(*a));
    struct Case {
        std::int32_t rows, cols;
        const char* typed;
        std::int32_t wantRows, wantCols;
        bool enabled;
    };
    // A single PE grows as a column, so typing 5 into 1x1 gives 5x1, while 1x4 is a row and
    // becomes 1x6. Typing 0 into 3x1 is raised to one PE. For 2x3 the field is disabled and only
    // shows the product, 6.
    for (const Case& c : {Case{1, 1, "5", 5, 1, true}, Case{1, 4, "6", 1, 6, true},
                          Case{3, 1, "0", 1, 1, true}, Case{2, 3, "9", 2, 3, false}}) {
        a->SetRows(c.rows);
        a->SetCols(c.cols);
        // The sizes were changed behind the page's back, so it has to be told to read them again
        // before its field is checked.
        View().RefreshInspector();
        auto* pes = Control<QLineEdit>("pes");
        EXPECT_EQ(pes->isEnabled(), c.enabled) << c.rows << "x" << c.cols;
        EXPECT_EQ(pes->text(), QString::number(c.rows * c.cols));
        if (c.enabled) Type(pes, c.typed);
        EXPECT_EQ(a->rows, c.wantRows) << c.rows << "x" << c.cols << " typed " << c.typed;
        EXPECT_EQ(a->cols, c.wantCols) << c.rows << "x" << c.cols << " typed " << c.typed;
    }

    // Three PEs whose curves lie apart: "First" draws PE 0 only, "All" every one.
    a->SetRows(3);
    a->SetCols(1);
    a->SetBeta(1.0f);
    const float biases[] = {0.0f, -1.0f, 1.0f};
    // The biases are written straight into the kernel, replacing random ones, so that the three
    // curves are far enough apart to be told from each other.
    std::copy(std::begin(biases), std::end(biases), a->kernel->parameters().begin());
    View().RefreshInspector();
    auto* graph = Control<TransferGraph>("graph");
    // Where the curve of a PE passes input 0.5, in pixels. The graph spans -5 to 5 across, so 0.5
    // lies at 5.5 tenths of the width; it spans -1.2 to 1.2 upwards while pixels count downwards,
    // so an output of 0 lands at half the height.
    const auto at = [&](std::int32_t pe) {
        const int w = graph->width(), h = graph->height();
        const double y = a->Transfer(0.5, pe);
        return QPoint(static_cast<int>(5.5 * w / 10), static_cast<int>(h - (y + 1.2) * h / 2.4));
    };
    EXPECT_TRUE(Control<QRadioButton>("first")->isChecked()) << "First by default";
    // Only the curve of PE 0 may be dark. The other two points are looked at as well, because a
    // graph that always drew everything would pass the first check.
    QImage first = graph->grab().toImage();
    EXPECT_TRUE(DarkNear(first, at(0)));
    EXPECT_FALSE(DarkNear(first, at(1)));
    EXPECT_FALSE(DarkNear(first, at(2)));
    EXPECT_EQ(first.pixel(first.width() / 4, 0), qRgb(0, 0, 0)) << "the frame";
    EXPECT_EQ(first.pixel(2, 2), qRgb(255, 255, 255)) << "the background";
    const int axis = first.height() / 2;  // y = 0 in the middle of [-1.2, 1.2]
    bool grey = false;
    // Three rows are tried because the middle may round either way. Column 5 is near the left
    // edge, where the curve lies far below the axis and cannot cover it.
    for (int y = axis - 1; y <= axis + 1; ++y) grey |= first.pixel(5, y) == qRgb(0xC0, 0xC0, 0xC0);
    EXPECT_TRUE(grey) << "the x axis";

    Tick(Control<QRadioButton>("all"));
    const QImage all = graph->grab().toImage();
    for (std::int32_t pe = 0; pe < 3; ++pe) EXPECT_TRUE(DarkNear(all, at(pe))) << pe;
    SaveShot(Inspector(), "inspector-nonlinearity.png");
}

TEST_F(ActivationPages, WinnerPageChoosesMaximumOrMinimum) {
    auto* w = Place<NWinnerTakeAllAxon>(Root(), 100, 300);
    ToggleInspector();
    Click(Grip(*w));
    EXPECT_EQ(Tabs(), (QStringList{"Winner", "Axon", "Soma", "Engine"}));
    EXPECT_TRUE(Control<QRadioButton>("maximumIsWinner")->isChecked());
    // The component and its kernel each hold a maximumIsWinner flag. The cast reaches the
    // kernel's, so the test notices if the page changes only one of them.
    auto& kernel = static_cast<NWinnerTakeAllAxonKernel&>(*w->kernel);
    Doc().SetModifiedFlag(false);
    Tick(Control<QRadioButton>("minimumIsWinner"));
    EXPECT_FALSE(w->maximumIsWinner);
    EXPECT_FALSE(kernel.maximumIsWinner);
    EXPECT_TRUE(Doc().IsModified());
    // Chosen back again to show that the switch works in both directions.
    Tick(Control<QRadioButton>("maximumIsWinner"));
    EXPECT_TRUE(w->maximumIsWinner);
    EXPECT_TRUE(kernel.maximumIsWinner);
}

TEST_F(ActivationPages, GaussianPageAssignsFromTheFeedingFullSynapseOrSaysWhy) {
    // Has no synapse feeding it, so both of its buttons must refuse; `g` below is the one properly
    // fed.
    auto* lone = Place<NGaussianAxon>(Root(), 100, 500);
    auto* in = Place<NAxon>(Root(), 100, 300);
    auto* full = Place<NFullSynapse>(Root(), 300, 300);
    auto* g = Place<NGaussianAxon>(Root(), 500, 300);
    in->SetRows(2);
    g->SetRows(2);
    ASSERT_TRUE(Cable(*in, *full) && Cable(*full, *g));
    const float w[] = {1.0f, 2.0f, 3.0f, 5.0f};  // rows (1, 2) and (3, 5)
    std::copy(std::begin(w), std::end(w), full->kernel->parameters().begin());
    ToggleInspector();

    Click(Grip(*lone));
    EXPECT_EQ(Tabs(), (QStringList{"Gaussian", "Nonlinearity", "Axon", "Soma", "Engine"}));
    // Kept to show that the refused buttons leave the parameters untouched to the bit.
    const std::vector<std::uint32_t> before = Bits(*lone);
    QTest::mouseClick(Control<QPushButton>("centers"), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>("variance"), Qt::LeftButton);
    Settle();
    QStringList texts;
    for (QMessageBox* box : app->Sink().OpenBoxes()) texts << box->text().trimmed();
    // One box per button, in the order they were pressed; the first stays open while the second
    // button is clicked.
    EXPECT_EQ(texts,
              (QStringList{"GaussianAxon 1 can only assign centers when fed by a FullSynapse.",
                           "GaussianAxon 1 can only assign variance when fed by a FullSynapse."}));
    EXPECT_EQ(Bits(*lone), before);
    for (QMessageBox* box : app->Sink().OpenBoxes()) box->close();

    QApplication::setActiveWindow(&Inspector());
    Click(Grip(*g));
    Doc().SetModifiedFlag(false);
    QTest::mouseClick(Control<QPushButton>("centers"), Qt::LeftButton);
    // Each value is minus the squared length of that PE's weight row: -(1 + 4) = -5 and -(9 + 25)
    // = -34.
    EXPECT_EQ(std::vector<float>(g->kernel->parameters().begin(), g->kernel->parameters().end()),
              (std::vector<float>{-5.0f, -34.0f}));
    QTest::mouseClick(Control<QPushButton>("variance"), Qt::LeftButton);
    std::vector<float> widths(2);
    g->gaussianKernel().variance.copyOut(widths);
    // The squared distance between the rows (1, 2) and (3, 5) is 2 * 2 + 3 * 3 = 13. With only two
    // centers each is the other's nearest, so both get 1/13.
    EXPECT_EQ(widths, (std::vector<float>{1.0f / 13.0f, 1.0f / 13.0f}));
    EXPECT_TRUE(Doc().IsModified());
}

TEST_F(ActivationPages, SynapsePageSetsDelaysAndShowsARefusedOneBack) {
    // A loop: a -> s1 -> b -> s2 -> a, closed by the delay of s2.
    auto* a = Place<NAxon>(Root(), 100, 300);
    auto* s1 = Place<NSynapse>(Root(), 300, 300);
    auto* b = Place<NAxon>(Root(), 500, 300);
    auto* s2 = Place<NSynapse>(Root(), 300, 500);
    a->SetRows(2);
    b->SetRows(3);
    // The delay has to be there before the cables: the last of them closes the loop, which is
    // accepted only because s2 holds the data back by a sample.
    ASSERT_TRUE(s2->SetDelay(1));
    ASSERT_TRUE(Cable(*a, *s1) && Cable(*s1, *b) && Cable(*b, *s2) && Cable(*s2, *a));
    ToggleInspector();
    Inspect(*s2, "Synapse");
    EXPECT_EQ(Control<QLineEdit>("delay")->text(), "1");
    EXPECT_TRUE(Control<QLineEdit>("inputs")->isReadOnly());
    // The sizes come from the cabled axons: s2 takes the 3 PEs of `b` and feeds the 2 of `a`. The
    // field is read-only, as they cannot be set here.
    EXPECT_EQ(Control<QLineEdit>("inputs")->text(), "3");
    EXPECT_EQ(Control<QLineEdit>("outputs")->text(), "2");

    // Without its delay s2 would close the loop: refused, and the axon where
    // the loop closes is reported and selected.
    Type(Control<QLineEdit>("delay"), "0");
    EXPECT_EQ(s2->delay, 1);
    Settle();
    ASSERT_EQ(app->Sink().OpenBoxes().size(), 1);
    EXPECT_EQ(app->Sink().OpenBoxes()[0]->text(),
              "Axon 1 has detected an infinite loop in the data flow.");
    app->Sink().OpenBoxes()[0]->close();
    // The refusal moved the selection to `a`, so s2 must be selected again before its page can be
    // used.
    EXPECT_EQ(Inspector().Component(), a);
    QApplication::setActiveWindow(&Inspector());
    Inspect(*s2, "Synapse");
    // Fetched again after the page changed, not kept from before the refusal.
    auto* delay = Control<QLineEdit>("delay");
    EXPECT_EQ(delay->text(), "1") << "the refused delay is not shown as set";

    Inspect(*s1, "Synapse", Qt::ShiftModifier);
    ASSERT_EQ(Inspector().Component(), s2);
    // A delay of 2 still breaks the loop, so it is accepted; it goes to both synapses although
    // only s2 is on show.
    Type(delay, "2");
    EXPECT_EQ(s2->delay, 2);
    EXPECT_EQ(s1->delay, 2) << "every selected synapse";
    // The kernel's depth follows the component's delay.
    EXPECT_EQ(s2->synapseKernel().depth(), 2);
    // Negative, too large and not a number; neither synapse may change.
    for (const char* bad : {"-1", "65537", "x"}) {
        Type(delay, bad);
        EXPECT_EQ(s2->delay, 2) << bad;
        EXPECT_EQ(s1->delay, 2) << bad;
        EXPECT_EQ(delay->text(), "2") << bad << ": shown back";
    }
}

// Fixture for the editor of arbitrary connections. Each test calls Build first, which sets the
// three pointers below; they are null until then.
class ArbitraryEditor : public ActivationPages {
protected:
    // in (inputs PEs) -> synapse -> out (outputs PEs), the editor on show.
    void Build(std::int32_t inputs, std::int32_t outputs) {
        in = Place<NAxon>(Root(), 100, 300);
        synapse = Place<NArbitrarySynapse>(Root(), 300, 300);
        out = Place<NAxon>(Root(), 500, 300);
        // The axons are sized before they are cabled, so the synapse and the editor see the final
        // PE counts from the start.
        in->SetRows(inputs);
        out->SetRows(outputs);
        ASSERT_TRUE(Cable(*in, *synapse) && Cable(*synapse, *out));
        ToggleInspector();
        Click(Grip(*synapse));
        Settle();  // the window grows around the editor
        ASSERT_EQ(Tabs(), (QStringList{"Arbitrary Synapse", "Synapse", "Soma", "Engine"}));
    }

    // r counts the visible rows from the top and is not a PE number: after scrolling by 4, row 0
    // stands for PE 4.
    QCheckBox* Row(bool input, int r) {
        return Control<QCheckBox>(
            QString("%1Row%2").arg(input ? "input" : "output").arg(r).toUtf8().constData());
    }
    QStringList Shown(bool input) {
        QStringList numbers;
        // Rows without a PE are hidden, so an axon with fewer PEs than visible rows gives a
        // shorter list.
        for (int r = 0; r < ArbitrarySynapsePage::kVisibleRows; ++r)
            if (Row(input, r)->isVisible()) numbers << Row(input, r)->text();
        return numbers;
    }
    void PressButton(const char* name) {
        QTest::mouseClick(Control<QPushButton>(name), Qt::LeftButton);
    }
    // The arrow at the bottom of a scroll bar.
    static void ScrollDown(QScrollBar* bar) {
        // Three pixels above the lower edge falls on the arrow, so one click moves the list by a
        // single row.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 3));
    }

    NAxon* in = nullptr;
    NArbitrarySynapse* synapse = nullptr;
    NAxon* out = nullptr;
};

TEST_F(ArbitraryEditor, MarksConnectPatternsRegenerateAndScrollFixLinksTheLists) {
    Build(10, 20);
    EXPECT_EQ(Shown(true), (QStringList{"0", "1", "2", "3", "4", "5"}));
    EXPECT_TRUE(Control<QRadioButton>("manual")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>("forward")->isChecked());

    Doc().SetModifiedFlag(false);
    Tick(Row(true, 0));
    Tick(Row(false, 1));
    // Marks are kept per PE in the synapse itself. Nothing is scrolled yet, so row and PE numbers
    // are the same here.
    EXPECT_EQ(synapse->inputMarks[0], 1);
    EXPECT_EQ(synapse->outputMarks[1], 1);
    EXPECT_TRUE(Row(false, 1)->isChecked());
    PressButton("connect");
    // One marked input and one marked output make one connection. The table takes the input first,
    // then the output, and the kernel holds one weight per connection.
    EXPECT_EQ(synapse->table.total(), 1);
    EXPECT_TRUE(synapse->table.contains(0, 1));
    EXPECT_EQ(synapse->kernel->parameterCount(), 1);
    EXPECT_FALSE(Row(true, 0)->isChecked()) << "the marks are cleared";
    EXPECT_TRUE(Doc().IsModified());
    // The connection is drawn from input row 0 to output row 1.
    auto* area = Control<ConnectionArea>("connectionArea");
    auto* page = static_cast<ArbitrarySynapsePage*>(Inspector().CurrentPage());
    const QImage lines = area->grab().toImage();
    const QPoint left = page->RowAnchor(true, 0, *area), right = page->RowAnchor(false, 1, *area);
    // A straight line between the two rows crosses the middle of the area at the average of their
    // heights. Row 4 has no connection, so the area stays light at its height.
    EXPECT_TRUE(DarkNear(lines, {area->width() / 2, (left.y() + right.y()) / 2}));
    EXPECT_FALSE(DarkNear(lines, {area->width() / 2, page->RowAnchor(true, 4, *area).y()}));
    SaveShot(Inspector(), "inspector-arbitrary-synapse.png");

    // The marks were cleared by connecting, so the same pair has to be marked again before it can
    // be removed.
    Tick(Row(true, 0));
    Tick(Row(false, 1));
    PressButton("remove");
    EXPECT_EQ(synapse->table.total(), 0);

    Tick(Control<QRadioButton>("near"));
    EXPECT_EQ(synapse->pattern, NArbitrarySynapse::kNear);
    Type(Control<QLineEdit>("connections"), "3");
    EXPECT_EQ(synapse->connectionsPerPe, 3);
    // 10 inputs * 3 connections each. "Near" means near in number: input 5 reaches outputs 4 and
    // 6.
    EXPECT_EQ(synapse->table.total(), 30);
    EXPECT_TRUE(synapse->table.contains(5, 4) && synapse->table.contains(5, 6));
    EXPECT_EQ(synapse->kernel->parameterCount(), 30);
    Tick(Control<QRadioButton>("backward"));
    EXPECT_EQ(synapse->direction, 0);
    EXPECT_TRUE(synapse->table.contains(4, 5) && synapse->table.contains(6, 5))
        << "inputs for each output";
    // Now each of the 20 outputs looks for inputs, but there are only ten of those. The total is
    // 33 and not 20 * 3 = 60, so not every output gets three.
    EXPECT_EQ(synapse->table.total(), 33);
    Type(Control<QLineEdit>("connections"), "-1");
    EXPECT_EQ(synapse->connectionsPerPe, 3);
    EXPECT_EQ(Control<QLineEdit>("connections")->text(), "3");
    PressButton("clear");
    // Clearing empties the table, and the kernel's weights go with it.
    EXPECT_EQ(synapse->table.total(), 0);
    EXPECT_EQ(synapse->kernel->parameterCount(), 0);

    auto* inBar = Control<QScrollBar>("inputScroll");
    auto* outBar = Control<QScrollBar>("outputScroll");
    // The last scroll position is the number of PEs less the six visible rows: 10 - 6 = 4 here and
    // 20 - 6 = 14 for the outputs.
    EXPECT_EQ(inBar->maximum(), 4);
    EXPECT_EQ(outBar->maximum(), 14);
    ScrollDown(outBar);
    EXPECT_EQ(outBar->value(), 1);
    EXPECT_EQ(inBar->value(), 0) << "each side on its own";
    EXPECT_EQ(Shown(false), (QStringList{"1", "2", "3", "4", "5", "6"}));
    // Linking keeps the distance between the lists and does not line them up: the inputs stand at
    // 0 and the outputs at 1, and each later step moves both by one.
    Tick(Control<QCheckBox>("scrollFix"));
    ScrollDown(inBar);
    EXPECT_EQ(inBar->value(), 1);
    EXPECT_EQ(outBar->value(), 2) << "by the same amount";
    ScrollDown(outBar);
    EXPECT_EQ(inBar->value(), 2);
    EXPECT_EQ(Shown(true), (QStringList{"2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(Shown(false), (QStringList{"3", "4", "5", "6", "7", "8"}));
}

// A million PEs a side: six rows of widgets each, and marking, connecting
// and a pattern take no time to speak of.
TEST_F(ArbitraryEditor, AMillionPEsASideStaySixRowsAndConnectAtOnce) {
    Build(1000000, 1000000);
    QWidget* page = Inspector().Sheet().currentWidget();
    // Six input and six output rows plus the "scrollFix" box make 13. The rows are reused while
    // scrolling, so the count does not grow with the PEs.
    EXPECT_EQ(page->findChildren<QCheckBox*>().size(), 2 * ArbitrarySynapsePage::kVisibleRows + 1);
    auto* inBar = Control<QScrollBar>("inputScroll");
    // 1000000 - 6, which puts PE 999999 in the bottom row at the end of the scroll.
    EXPECT_EQ(inBar->maximum(), 999994);
    QTest::keyClick(inBar, Qt::Key_End);
    EXPECT_EQ(Shown(true),
              (QStringList{"999994", "999995", "999996", "999997", "999998", "999999"}));
    EXPECT_EQ(Shown(false), (QStringList{"0", "1", "2", "3", "4", "5"}));

    // The inputs are scrolled to the end, so row 5 is PE 999999; the outputs have not moved, so
    // row 0 is PE 0.
    Tick(Row(true, 5));
    Tick(Row(false, 0));
    PressButton("connect");
    EXPECT_EQ(synapse->table.total(), 1);
    EXPECT_TRUE(synapse->table.contains(999999, 0));
    EXPECT_EQ(synapse->kernel->parameterCount(), 1);

    Tick(Control<QRadioButton>("near"));
    Type(Control<QLineEdit>("connections"), "1");
    // One connection for each of the million inputs, each to the output of the same number, as the
    // last pair below shows.
    EXPECT_EQ(synapse->table.total(), 1000000);
    EXPECT_TRUE(synapse->table.contains(999999, 999999));
}

}  // namespace
}  // namespace velmora::test
