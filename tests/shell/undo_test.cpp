// Undo and redo in the real main window: an edit made with the mouse or in the
// Inspector, taken back and done again with the keys, the Edit menu and the
// toolbar button.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <bit>

#include "breadboard/kwdoc.h"
#include "components/activation/axons.h"
#include "editing_fixture.h"

namespace velmora::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Weights as bit patterns, so that comparing them demands an exact restore: 0.0f and -0.0f differ
// here, and a NaN matches itself, unlike with float ==.
std::vector<std::uint32_t> Bits(const NSoma& s) {
    std::vector<std::uint32_t> bits;
    for (float w : s.kernel->parameters()) bits.push_back(std::bit_cast<std::uint32_t>(w));
    return bits;
}

class Undo : public EditingTest {
protected:
    QString Text(int id) { return Action(id)->text().remove('&'); }
    // Reads the star in the window title, so it works only while the document is still called
    // Untitled.
    bool Modified() { return Frame().windowTitle().startsWith("Untitled*"); }
    QWidget* UndoButton() {
        // widgetForAction gives null for a bar that does not show the action, so the search moves
        // on to the next bar.
        for (QToolBar* bar : Frame().findChildren<QToolBar*>())
            if (QWidget* button = bar->widgetForAction(Action(CMainFrame::kIdUndo))) return button;
        return nullptr;
    }
    // The one component on the breadboard; a restore makes it anew.
    template <class T>
    T* Only() {
        // EXPECT does not end the test, so the empty board still needs its own answer below. Call
        // this again after each undo or redo instead of keeping the pointer.
        EXPECT_EQ(Root().Children().size(), 1u);
        return Root().Children().empty() ? nullptr : DynamicCast<T>(Root().Children().Front());
    }
};

TEST_F(Undo, AMoveIsUndoneAndRedoneWithKeysMenuAndToolbar) {
    Place<TestAxon>(Root(), 100, 300);
    // Makes the board with the axon on it the unmodified state, the one that undo must lead back
    // to.
    Doc().SetModifiedFlag(false);
    Frame().UpdateViewCommands();
    ASSERT_NE(UndoButton(), nullptr);
    EXPECT_FALSE(UndoButton()->isEnabled());
    EXPECT_FALSE(Action(CMainFrame::kIdUndo)->isEnabled());
    EXPECT_EQ(Text(CMainFrame::kIdUndo), "Undo");
    EXPECT_EQ(Text(CMainFrame::kIdRedo), "Redo");

    // A click changes nothing: nothing to undo.
    Click(Grip(*Only<TestAxon>()));
    EXPECT_FALSE(Action(CMainFrame::kIdUndo)->isEnabled());
    // Saved bytes stand for the whole document: when they are equal after an undo, nothing of the
    // move is left in what would be written to a file.
    const Bytes before = Doc().SaveBytes();

    const Point from = Grip(*Only<TestAxon>());
    Drag(from, {from.x + 150, from.y + 60});
    const Bytes moved = Doc().SaveBytes();
    ASSERT_NE(moved, before);
    EXPECT_TRUE(Modified());
    EXPECT_TRUE(UndoButton()->isEnabled());
    EXPECT_EQ(Text(CMainFrame::kIdUndo), "Undo Move");
    EXPECT_FALSE(Action(CMainFrame::kIdRedo)->isEnabled());

    Press(QKeySequence("Ctrl+Z"));
    EXPECT_EQ(Doc().SaveBytes(), before);
    EXPECT_FALSE(Modified()) << "back where it was saved";
    EXPECT_EQ(Text(CMainFrame::kIdUndo), "Undo");
    EXPECT_FALSE(Action(CMainFrame::kIdUndo)->isEnabled());
    EXPECT_EQ(Text(CMainFrame::kIdRedo), "Redo Move");
    EXPECT_FALSE(UndoButton()->isEnabled());
    // The selection follows the restored component, not the one that went.
    ASSERT_EQ(View().Selection().size(), 1u);
    EXPECT_EQ(View().Selection().front(), Only<TestAxon>());

    Press(QKeySequence("Ctrl+Y"));
    EXPECT_EQ(Doc().SaveBytes(), moved);
    EXPECT_TRUE(Modified());

    // The item is chosen by its current text, so this step also needs the redo to have put the
    // name of the move back.
    ChooseMenuItem("Edit", "Undo Move");
    EXPECT_EQ(Doc().SaveBytes(), before);
    Press(QKeySequence("Ctrl+Shift+Z"));
    EXPECT_EQ(Doc().SaveBytes(), moved);
    ClickToolButton(CMainFrame::kIdUndo);
    EXPECT_EQ(Doc().SaveBytes(), before);

    // Still an editable breadboard: the restored component drags like any other.
    const Point again = Grip(*Only<TestAxon>());
    // The toolbar undo just above left a move to redo, so it is this drag that empties the redo
    // side.
    Drag(again, {again.x + 40, again.y});
    EXPECT_EQ(Text(CMainFrame::kIdUndo), "Undo Move");
    EXPECT_FALSE(Action(CMainFrame::kIdRedo)->isEnabled()) << "a new edit ends the redo";

    // A new breadboard has no history.
    dialogs.saveQuestionAnswer = DialogProvider::SaveAnswer::Discard;
    // The last drag left the document modified, so New asks about saving once; Discard lets it go
    // on without a file.
    ChooseMenuItem("File", "New...");
    ASSERT_EQ(dialogs.askedAbout.size(), 1u);
    EXPECT_FALSE(Action(CMainFrame::kIdUndo)->isEnabled());
    EXPECT_EQ(Text(CMainFrame::kIdUndo), "Undo");
}

// Makes two edits to one axon, rows and then weights, and takes them back in reverse order. After
// each undo the Inspector must point at the restored axon.
TEST_F(Undo, InspectorEditsAreUndoneAndTheInspectorShowsTheRestoredValues) {
    Place<NTanhAxon>(Root(), 100, 300);
    Doc().SetModifiedFlag(false);
    const Bytes start = Doc().SaveBytes();
    ToggleInspector();
    Click(Grip(*Only<NTanhAxon>()));
    ChooseTab("Axon");
    Type(Control<QLineEdit>("rows"), "3");
    EXPECT_EQ(Only<NTanhAxon>()->rows, 3);
    EXPECT_EQ(Text(CMainFrame::kIdUndo), "Undo Rows");
    EXPECT_TRUE(UndoButton()->isEnabled()) << "an Inspector edit enables the button at once";

    ChooseTab("Soma");
    // Taken after the row edit and before Randomize, as this is the state the first undo must
    // bring back.
    const std::vector<std::uint32_t> sized = Bits(*Only<NTanhAxon>());
    ASSERT_FALSE(sized.empty());
    QTest::mouseClick(Control<QPushButton>("randomize"), Qt::LeftButton);
    ASSERT_NE(Bits(*Only<NTanhAxon>()), sized);
    EXPECT_EQ(Text(CMainFrame::kIdUndo), "Undo Randomize");

    // Takes back Randomize alone: the weights return bit for bit while rows stays at 3.
    Press(QKeySequence("Ctrl+Z"));
    EXPECT_EQ(Bits(*Only<NTanhAxon>()), sized);
    EXPECT_EQ(Only<NTanhAxon>()->rows, 3);
    EXPECT_EQ(Inspector().Component(), Only<NTanhAxon>()) << "the Inspector shows the restored axon";

    // Takes back the row edit, 3 to 1; bytes equal to the start show that neither edit left a
    // trace.
    Press(QKeySequence("Ctrl+Z"));
    EXPECT_EQ(Only<NTanhAxon>()->rows, 1);
    EXPECT_EQ(Doc().SaveBytes(), start);
    // Stops here on a mismatch, since the field checks below mean something only if the Inspector
    // holds the restored axon.
    ASSERT_EQ(Inspector().Component(), Only<NTanhAxon>());
    ChooseTab("Axon");
    EXPECT_EQ(Control<QLineEdit>("rows")->text(), "1");

    // The field edits the restored axon, not the one that went.
    Type(Control<QLineEdit>("rows"), "2");
    EXPECT_EQ(Only<NTanhAxon>()->rows, 2);
    EXPECT_EQ(Text(CMainFrame::kIdUndo), "Undo Rows");
}

}  // namespace
}  // namespace velmora::test
