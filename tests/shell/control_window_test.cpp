// The control window of an activation controller, driven with the mouse on
// examples/sine.bb (a Function Input feeding a 1-3-1 network under an
// Activation Controller of one epoch of 20 exemplars), and the desktop around
// a run: editing waits for it, closing stops it, a blow-up tells once.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <cmath>
#include <limits>

#include "breadboard/kwdoc.h"
#include "control/ncontrol.h"
#include "framework/npalette_view.h"
#include "framework/nsoma.h"
#include "shell/control_window.h"
#include "shell/desktop_run.h"
#include "shell/inspector.h"
#include "shell/main_frame.h"
#include "shell/qt_message_sink.h"
#include "shell_fixture.h"

namespace velmora::test {
namespace {

// Runs an activation controller from the buttons of its window and checks the counters, their
// labels, the network's weights and what the main window allows meanwhile. OpenSine loads the
// example and fills control and dialog, so each test calls it first. A click on the run or step
// buttons hands the work to a loop that reports its end back to this thread; AwaitEnd keeps events
// flowing until that report has arrived. Tests that need a run still going when they act set a
// huge epoch count, and end it by a button, by a command or by a blow-up.
class ControlWindowTest : public ShellTest {
protected:
    // Opens the example; its controller's window opens with it.
    void OpenSine() {
        Start();
        ASSERT_TRUE(Frame().OpenDocument(Copy("examples/sine.bb", "sine.bb")));
        control = FindStaticControl(*Doc().GetRoot());
        ASSERT_TRUE(control);
        auto* window = dynamic_cast<ControlWindow*>(control->displayWindow.get());
        ASSERT_TRUE(window) << "the controller's window opens after the file is read";
        dialog = window->Dialog();
        ASSERT_TRUE(dialog);
        // Mouse events are aimed at the buttons next, so the window has to be on the screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    }
    // findChild gives null for a name that does not exist, which is how a test can tell that a
    // button is absent.
    QPushButton* Button(const char* name) const { return dialog->findChild<QPushButton*>(name); }
    QString Text(const char* name) const {
        // Refreshes the labels on the spot, so a caller reads the present counters without waiting
        // for the window's own clock.
        dialog->ShowCounters();
        return dialog->findChild<QLabel*>(name)->text();
    }
    void Click(const char* name) {
        QPushButton* b = Button(name);
        ASSERT_TRUE(b) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Lets the loop finish and its end come back to this thread.
    bool AwaitEnd(int ms = 10000) {
        // qWaitFor processes events while it polls, and the report of the run's end needs that; a
        // plain sleep would hold it back. False means that the time ran out.
        return QTest::qWaitFor([this] { return !app->Runs().Running(); }, ms);
    }
    bool Running() const { return app->Runs().Running(); }
    // Joins the parameters of all kernels in tree order, so two results can be compared value by
    // value as long as the components stay the same. Somas without a kernel are skipped.
    std::vector<float> Weights() {
        std::vector<float> all;
        Doc().GetRoot()->ForEach([&](NObject& o) {
            if (auto* soma = DynamicCast<NSoma>(&o); soma && soma->kernel)
                for (float w : std::as_const(*soma->kernel).parameters()) all.push_back(w);
        });
        return all;
    }

    NStaticControl* control = nullptr;
    ControlDialog* dialog = nullptr;
};

TEST_F(ControlWindowTest, RunStepsResetAndJogFromTheButtons) {
    OpenSine();
    EXPECT_EQ(dialog->windowTitle(), "Static Control");
    EXPECT_EQ(Button("RunButton")->text(), "Run");
    for (const char* name : {"ResetButton", "JogButton", "EpochButton", "ExemplarButton"})
        EXPECT_TRUE(Button(name)) << name;
    EXPECT_FALSE(Button("SampleButton")) << "a static controller has no sample step";
    EXPECT_EQ(Text("EpochText"), "0");
    EXPECT_EQ(Text("ExemplarText"), "0");

    control->SetEpochs(3);
    Click("RunButton");
    ASSERT_TRUE(AwaitEnd());
    // 3 epochs of 20 exemplars, counters back at 0, shown as their counts.
    EXPECT_EQ(control->EpochCounter(), 0);
    EXPECT_EQ(control->ExemplarCounter(), 0);
    EXPECT_EQ(Button("RunButton")->text(), "Start");
    EXPECT_EQ(Text("EpochText"), "3");
    EXPECT_EQ(Text("ExemplarText"), "20");
    EXPECT_TRUE(Button("EpochButton")->isEnabled());

    struct Step {
        const char* button;
        std::int32_t epoch, exemplar;
        const char* epochText;
        const char* exemplarText;
    };
    // Each row starts from the state the row before left, so their order matters. A counter at 0
    // shows its full count, hence epoch text 3 beside epoch 0. The first EpochButton row starts at
    // exemplar 2, runs the remaining 18 and ends at epoch 1, exemplar 0, shown as 1 and 20.
    const Step steps[] = {
        {"ExemplarButton", 0, 1, "3", "1"},
        {"ExemplarButton", 0, 2, "3", "2"},
        {"EpochButton", 1, 0, "1", "20"},  // the rest of epoch 0, then its end
        {"EpochButton", 2, 0, "2", "20"},
    };
    for (const Step& s : steps) {
        Click(s.button);
        ASSERT_TRUE(AwaitEnd());
        EXPECT_EQ(control->EpochCounter(), s.epoch) << s.button;
        EXPECT_EQ(control->ExemplarCounter(), s.exemplar) << s.button;
        EXPECT_EQ(Text("EpochText"), s.epochText) << s.button;
        EXPECT_EQ(Text("ExemplarText"), s.exemplarText) << s.button;
    }

    const std::vector<float> fixed = Weights();
    // With no run going, Jog and Reset act within the click, so there is nothing to wait for.
    Click("JogButton");
    EXPECT_NE(Weights(), fixed) << "Jog moves the weights";
    Click("ResetButton");
    EXPECT_EQ(control->EpochCounter(), 0);
    // After a finished run the counters are 0 too but show 3 and 20; Reset is what makes the
    // labels show 0.
    EXPECT_EQ(Text("EpochText"), "0");
    EXPECT_EQ(Text("ExemplarText"), "0");
    EXPECT_FALSE(Running());
}

TEST_F(ControlWindowTest, EditingWaitsForTheRunAndStopEndsIt) {
    OpenSine();
    // 1 << 30 is 1073741824 epochs, far more than can finish during the test. While the epoch
    // counter is 0 the label shows that full count, so any other text below proves that an epoch
    // has ended.
    control->SetEpochs(1 << 30);
    Click("RunButton");
    ASSERT_TRUE(Running());
    EXPECT_EQ(Button("RunButton")->text(), "Stop");
    EXPECT_FALSE(Button("EpochButton")->isEnabled());
    EXPECT_FALSE(Button("ExemplarButton")->isEnabled());
    EXPECT_TRUE(Button("ResetButton")->isEnabled()) << "Reset and Jog are posted to the run";
    EXPECT_FALSE(Frame().Palette("Axon")->isEnabled());
    EXPECT_FALSE(Frame().Command(CMainFrame::kIdSave)->isEnabled());
    EXPECT_TRUE(Frame().Inspector().ReadOnly());
    // The counters follow the run on this thread's clock.
    EXPECT_TRUE(QTest::qWaitFor([this] { return Text("EpochText") != "1073741824"; }, 10000));

    const std::size_t components = Doc().GetRoot()->Children().size();
    // With everything selected Cut would normally be enabled, so finding it disabled is due to the
    // run and not to an empty selection.
    ChooseMenuItem("Edit", "Select All");
    EXPECT_FALSE(Frame().Command(CMainFrame::kIdCut)->isEnabled());
    Press(QKeySequence("Ctrl+X"));
    EXPECT_EQ(Doc().GetRoot()->Children().size(), components) << "nothing is cut during a run";
    EXPECT_TRUE(Running());

    // A posted Jog acts at the next epoch end without stopping the run.
    const std::vector<float> before = Weights();
    Click("JogButton");
    Click("RunButton");
    // The button changes with the click, while the loop may still be finishing, so the wait comes
    // before the results are checked.
    EXPECT_EQ(Button("RunButton")->text(), "Start");
    ASSERT_TRUE(AwaitEnd());
    EXPECT_NE(Weights(), before);
    EXPECT_GT(control->EpochCounter(), 0) << "a stopped run keeps its counters";
    EXPECT_TRUE(Button("EpochButton")->isEnabled());
    EXPECT_TRUE(Frame().Palette("Axon")->isEnabled());
    EXPECT_TRUE(Frame().Command(CMainFrame::kIdSave)->isEnabled());
    EXPECT_FALSE(Frame().Inspector().ReadOnly());

    ChooseMenuItem("Edit", "Select All");
    ChooseMenuItem("Edit", "Cut");
    EXPECT_TRUE(Doc().GetRoot()->Children().empty()) << "the run over, Cut works again";
}

TEST_F(ControlWindowTest, NewAndQuittingStopTheRunThenAskAboutChanges) {
    OpenSine();
    control->SetEpochs(1 << 30);
    // The question is asked about a modified document, and opening the example does not provide a
    // change.
    Doc().SetModifiedFlag(true);
    Click("RunButton");
    ASSERT_TRUE(Running());
    dialogs.saveQuestionAnswer = DialogProvider::SaveAnswer::Cancel;
    Press(QKeySequence("Ctrl+N"));
    EXPECT_FALSE(Running()) << "stopped before the question";
    EXPECT_EQ(dialogs.askedAbout.size(), 1u);
    EXPECT_TRUE(FindStaticControl(*Doc().GetRoot())) << "cancelled: the breadboard stays";
    // Cancelling keeps the document but does not resume the run; it has to be started again.
    EXPECT_EQ(Button("RunButton")->text(), "Start");

    Click("RunButton");
    ASSERT_TRUE(Running());
    dialogs.saveQuestionAnswer = DialogProvider::SaveAnswer::Discard;
    // The document is still marked as modified after the cancelled New, so quitting asks a second
    // time and the count goes from 1 to 2.
    Stop();  // closes the main window as the user would
    EXPECT_EQ(dialogs.askedAbout.size(), 2u);
}

TEST_F(ControlWindowTest, ABlowUpStopsResetsAndShowsOneMessage) {
    OpenSine();
    control->SetEpochs(1 << 30);
    Doc().GetRoot()->ForEach([](NObject& o) {
        if (auto* soma = DynamicCast<NSoma>(&o); soma && soma->kernel) {
            // One NaN for each existing parameter, so the array keeps the length the kernel had.
            // NaN carries through arithmetic, so the network's results stop being finite as soon
            // as it runs.
            std::vector<float> w(std::as_const(*soma->kernel).parameters().size(),
                                 std::numeric_limits<float>::quiet_NaN());
            soma->kernel->setParameters(w);
        }
    });
    Click("RunButton");
    ASSERT_TRUE(AwaitEnd()) << "the blow-up stops the run";
    Settle();
    const QList<QMessageBox*> boxes = app->Sink().OpenBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0]->text().contains("blew up.")) << boxes[0]->text().toStdString();
    // Further learning could not repair these weights, since NaN plus any update stays NaN; finite
    // values mean that they were set anew.
    for (float w : Weights()) EXPECT_TRUE(std::isfinite(w)) << "the network was reset";
    EXPECT_EQ(Button("RunButton")->text(), "Start");
}

}  // namespace
}  // namespace velmora::test
