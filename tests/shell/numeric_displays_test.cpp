// The numeric displays on the desktop: a Matrix Editor placed with the palette
// on an axon's weights, a value typed into its cell with the mouse and keys,
// the network's value changed at once and Ctrl+Z taking it back; a Hinton
// graph's window repainting for new values.
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <utility>
#include <QToolBar>

#include "components/activation/axons.h"
#include "editing_fixture.h"
#include "probes/numeric_displays.h"
#include "control/ncontrol.h"
#include "shell/content_pane.h"
#include "shell/control_window.h"
#include "shell/desktop_run.h"
#include "shell/qt_message_sink.h"

namespace velmora::test {
namespace {

template <class T>
T* Only(NObject& parent) {
    T* found = nullptr;
    for (NObject* o : parent.Children())
        if (auto* t = DynamicCast<T>(o)) found = t;
    return found;
}

template <class W>
W* Shown(const char* name = nullptr) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        if (auto* w = qobject_cast<W*>(top)) return w;
        for (W* w : top->findChildren<W*>())
            if (!name || w->objectName() == name) return w;
    }
    return nullptr;
}

class DisplayWindows : public EditingTest {
protected:
    void PressProbesButton(int id) {
        QToolBar* bar = Frame().Palette("Probes");
        ASSERT_NE(bar, nullptr);
        for (QAction* a : bar->actions())
            if (a->data().toInt() == id) {
                ASSERT_TRUE(a->isEnabled()) << id;
                QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
                return;
            }
        FAIL() << "no button " << id;
    }
    // A probe of class T placed with its palette button on a 3-PE tanh axon.
    template <class T>
    T* PlaceOnAxon(int button) {
        axon = Place<NTanhAxon>(Root(), 300, 400);
        EXPECT_TRUE(axon->SetRows(3));
        PressProbesButton(button);
        Click(Grip(*axon));
        ClickToolButton(CMainFrame::kIdSelectionCursor);
        return Only<T>(*axon);
    }
    // Double-clicks the cell and types text into it, ending with Enter.
    static void TypeInto(QTableView* table, int row, int column, const QString& text) {
        const QRect cell = table->visualRect(table->model()->index(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(field, nullptr) << "the cell opens for editing";
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    NTanhAxon* axon = nullptr;
};

TEST_F(DisplayWindows, AValueTypedIntoTheEditorGoesIntoTheNetworkAndCtrlZTakesItBack) {
    auto* editor = PlaceOnAxon<NMatrixEditor>(13210);
    ASSERT_NE(editor, nullptr);
    editor->SelectAccessName("Weights");
    editor->ShowWindow(nullptr);
    QApplication::processEvents();
    auto* table = Shown<QTableView>("cells");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->window()->windowTitle(), "Matrix Editor");
    const int rows = table->model()->rowCount(), columns = table->model()->columnCount();
    ASSERT_EQ(rows * columns, 3) << "one cell per weight";
    const std::vector<float> before(axon->kernel->parameters().begin(), axon->kernel->parameters().end());

    // The last cell: weight 2.
    TypeInto(table, rows - 1, columns - 1, "2.5");
    EXPECT_EQ(axon->kernel->parameters()[2], 2.5f);
    const QModelIndex last = table->model()->index(rows - 1, columns - 1);
    EXPECT_EQ(last.data().toString(), "        2.500000");
    EXPECT_EQ(last.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));

    // Text that is no number: the message, and the value stays.
    TypeInto(table, 0, 0, "abc");
    EXPECT_EQ(axon->kernel->parameters()[0], before[0]);
    Settle();
    ASSERT_FALSE(app->Sink().OpenBoxes().empty());
    EXPECT_EQ(app->Sink().OpenBoxes().back()->text(), NMatrixEditor::kRefusal);
    for (QMessageBox* box : app->Sink().OpenBoxes()) box->close();

    EXPECT_EQ(Action(CMainFrame::kIdUndo)->text().remove('&'), "Undo Edit Value");
    // Ctrl+Z in the editor's own window, as in every other window of the program.
    QApplication::setActiveWindow(table->window());
    table->setFocus();
    QTest::keySequence(table, QKeySequence("Ctrl+Z"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    auto* restored = Only<NTanhAxon>(Root());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->kernel->parameters()[2], before[2]);
}

TEST_F(DisplayWindows, AHintonWindowRepaintsForNewValues) {
    auto* hinton = PlaceOnAxon<NHinton>(13223);
    ASSERT_NE(hinton, nullptr);
    hinton->ShowWindow(nullptr);
    QApplication::processEvents();
    auto* pane = Shown<ContentPane>();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->window()->windowTitle(), "Hinton Graph");
    pane->Poll();
    QApplication::processEvents();
    const int painted = pane->Repaints();
    const float values[] = {0.5f, -0.5f, 3.0f};
    hinton->OnDataPointer(values);
    pane->Poll();
    QApplication::processEvents();
    EXPECT_EQ(pane->Repaints(), painted + 1);
    EXPECT_EQ(hinton->TakeNormalization().maximum, 3.0f);
}

// The Bar Chart's pages: its range typed in, and the Labels page naming a
// value; an index beyond the values is refused.
TEST_F(DisplayWindows, TheBarChartAndLabelsPagesSetTheRangeAndTheLabels) {
    auto* chart = PlaceOnAxon<NBarChart>(13222);
    ASSERT_NE(chart, nullptr);
    chart->SelectAccessName("Activity");
    ASSERT_EQ(chart->rows * chart->columns, 3);
    Click(Grip(*chart));
    ToggleInspector();
    ChooseTab("Bar Chart");
    Type(Control<QLineEdit>("maximum"), "4");
    Type(Control<QLineEdit>("minimum"), "0");
    const Normalization n = chart->TakeNormalization();
    EXPECT_EQ(n.maximum, 4.0f);
    EXPECT_EQ(n.minimum, 0.0f);
    EXPECT_EQ(n.gain, 0.25f);
    Type(Control<QLineEdit>("minimum"), "9");
    EXPECT_EQ(chart->TakeNormalization().minimum, 0.0f) << "a minimum above the maximum is ignored";
    Type(Control<QLineEdit>("displayEvery"), "5");
    EXPECT_EQ(chart->displayEvery, 5);

    ChooseTab("Labels");
    Tick(Control<QCheckBox>("labelEditing"));
    EXPECT_EQ(chart->rowLabels, (std::vector<std::string>{"Row 0", "Row 1", "Row 2"}));
    Type(Control<QLineEdit>("activeNeuron"), "2");
    EXPECT_EQ(chart->activeLabel, 2);
    Type(Control<QLineEdit>("activeNeuron"), "3");
    EXPECT_EQ(chart->activeLabel, 2) << "there are three values";
    Type(Control<QLineEdit>("label"), "virginica");
    EXPECT_EQ(chart->rowLabels[2], "virginica");
    EXPECT_EQ(Action(CMainFrame::kIdUndo)->text().remove('&').left(5), "Undo ");
}

// The Iris example opened in the desktop: its bar chart and Hinton windows
// open with it, Run trains, and they show the trained network (the pictures
// in the README are these windows).
TEST_F(DisplayWindows, TheIrisExampleTrainsWithItsDisplaysOpen) {
    Copy("examples/iris.csv", "iris.csv");
    // The breadboard names its data file as it lies beside it: started in its folder.
    const fs::path started = fs::current_path();
    fs::current_path(root);
    struct Back {
        fs::path to;
        ~Back() { fs::current_path(to); }
    } back{started};
    ASSERT_TRUE(Frame().OpenDocument(Copy("examples/iris.bb", "iris.bb")));
    NStaticControl* control = nullptr;
    NHinton* hinton = nullptr;
    Root().ForEach([&](NObject& o) {
        if (auto* c = DynamicCast<NStaticControl>(&o)) control = c;
        if (auto* h = DynamicCast<NHinton>(&o)) hinton = h;
    });
    ASSERT_TRUE(control && hinton);
    std::vector<ContentPane*> panes;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* p = top->findChild<ContentPane*>(); p && p->window() == top && top->isVisible())
            panes.push_back(p);
    QStringList titles;
    for (ContentPane* p : panes) titles << p->window()->windowTitle();
    titles.sort();
    ASSERT_EQ(titles, (QStringList{"Bar Chart", "Hinton Graph"}))
        << "the bar chart and the Hinton graph open with the breadboard";
    auto* window = dynamic_cast<ControlWindow*>(control->displayWindow.get());
    ASSERT_TRUE(window && window->Dialog());
    auto* synapse = DynamicCast<NSoma>(hinton->Parent());
    ASSERT_TRUE(synapse && synapse->kernel);
    const std::vector<float> before(std::as_const(*synapse->kernel).parameters().begin(),
                                    std::as_const(*synapse->kernel).parameters().end());
    QTest::mouseClick(window->Dialog()->findChild<QPushButton*>("RunButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app->Runs().Running(); }, 60000));
    std::vector<float> after;
    hinton->TakeValues(after);
    const std::vector<float> trained(std::as_const(*synapse->kernel).parameters().begin(),
                                     std::as_const(*synapse->kernel).parameters().end());
    EXPECT_NE(trained, before);
    EXPECT_EQ(after, trained) << "the graph shows the trained weights";
    for (ContentPane* p : panes) {
        p->Poll();
        QApplication::processEvents();
        const QString name = p->window()->windowTitle() == "Hinton Graph" ? "iris-hinton" : "iris-bars";
        EXPECT_TRUE(p->window()->grab().toImage().save(QString(VELMORA_TEST_OUT) + "/" + name + ".png"));
    }
}

}  // namespace
}  // namespace velmora::test
