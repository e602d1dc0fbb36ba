/*
 * Checks undo and redo by comparing whole archives: SaveBytes is taken before and after an edit,
 * and undo and redo must bring back exactly those bytes. Most tests drive a fresh Board with
 * gestures, keys and commands, as a user would; some bracket a change in a DocumentEdit instead.
 * The last one feeds snapshots of chosen sizes straight to an EditHistory to test its size cap. A
 * restore replaces the components, so pointers taken from the board before an Undo or Redo must
 * not be used after it.
 */
#include "breadboard/edit_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "breadboard/board.h"
#include "breadboard/kwdoc.h"
#include "framework/connector.h"

namespace velmora {
namespace {

using test::Board;
using test::Centre;
using test::Place;
using test::TestAxon;
using test::TestBackAxon;
using test::TestLink;
using test::TestSynapse;

using Bytes = std::vector<std::uint8_t>;

// An empty name stands for no step, so a missing step fails the comparison instead of being read
// through null.
std::string UndoName(const KWdoc& doc) {
    const EditHistory::Step* step = doc.History().NextUndo();
    return step ? step->name : "";
}

std::string RedoName(const KWdoc& doc) {
    const EditHistory::Step* step = doc.History().NextRedo();
    return step ? step->name : "";
}

// Arms a palette for one click only: the item does not outlive the call.
void PlaceWithPalette(Board& b, const char* className, Point p) {
    ClassPaletteItem palette(className);
    b.view.SetArmedPaletteItem(&palette);
    b.Click(p);
    b.view.DisarmPalette();
}

// Clears the selection, then adds the objects in the order given; true keeps what is already
// selected.
void Select(Board& b, std::initializer_list<NObject*> objects) {
    b.view.Select(nullptr, false);
    for (NObject* o : objects) b.view.Select(o, true);
}

// One row of the table below. Both functions get the Board as an argument and share nothing else,
// since each row runs on a Board of its own; the edit finds what the set-up placed by its
// coordinates, the selection or the root.
struct EditCase {
    const char* what;
    std::function<void(Board&)> setUp;  // what the breadboard holds before; not recorded
    std::function<void(Board&)> edit;   // the user's action
    const char* name;                   // what the Edit menu calls it
};

// Place takes the left and bottom of an icon: (100, 500) with a 32 x 32 icon covers x 100 to 132
// and y 468 to 500, so its centre is (116, 484). The gestures below rest on this and on the icon
// sizes in BoardIcons. A row's edit must change the archive and record exactly one step.
const EditCase kEdits[] = {
    {"placing on the breadboard", [](Board&) {},
     [](Board& b) { PlaceWithPalette(b, "TestAxon", {300, 400}); }, "Place"},
    {"placing onto a component", [](Board& b) { Place<TestAxon>(b.root(), 100, 500); },
     [](Board& b) { PlaceWithPalette(b, "TestBackAxon", {116, 484}); }, "Place"},
    {"moving one component", [](Board& b) { Place<TestAxon>(b.root(), 100, 500); },
     [](Board& b) { b.Drag({116, 484}, {416, 584}); }, "Move"},
    {"moving a group",
     [](Board& b) {
         // The drag starts on the second of the two selected axons and carries the group by (40,
         // -40).
         Select(b, {Place<TestAxon>(b.root(), 100, 500), Place<TestAxon>(b.root(), 300, 500)});
     },
     [](Board& b) { b.Drag({316, 484}, {356, 444}); }, "Move"},
    {"stacking",
     [](Board& b) {
         // The link has its centre at (516, 484) and is dropped on the axon's centre; the drop
         // onto a component is what makes this a Stack and not a Move.
         Place<TestAxon>(b.root(), 100, 500);
         Place<TestLink>(b.root(), 500, 500);
     },
     [](Board& b) { b.Drag({516, 484}, {116, 484}); }, "Stack"},
    {"unstacking",
     [](Board& b) { Place<TestLink>(*Place<TestAxon>(b.root(), 100, 500), 100, 500); },
     [](Board& b) { b.Drag({116, 484}, {716, 684}); }, "Unstack"},
    {"cabling with the right button",
     [](Board& b) {
         Place<TestAxon>(b.root(), 100, 500);
         Place<TestAxon>(b.root(), 300, 500);
     },
     [](Board& b) {
         // The left click selects the first axon, and the right press on the second then connects
         // the two. With nothing selected a right press changes nothing, as the next test checks.
         b.Click({116, 484});
         b.RightPress({316, 484});
     },
     "Connect"},
    {"pulling a cable out", [](Board& b) { Place<TestSynapse>(b.root(), 100, 500); },
     [](Board& b) { b.Drag({132, 484}, {232, 584}); }, "Cable"},
    {"unplugging a cable",
     [](Board& b) {
         // Connector icons are 8 x 8, so the second axon's input connector takes x 300 to 308 at
         // its left edge. The drag grabs it at (304, 484) and drops it on the empty board.
         auto* from = Place<TestAxon>(b.root(), 100, 500);
         auto* to = Place<TestAxon>(b.root(), 300, 500);
         // A failed ASSERT returns from this lambda only; the test would still go on to the edit.
         ASSERT_TRUE(test::Cable(*from, *to));
     },
     [](Board& b) { b.Drag({304, 484}, {304, 684}); }, "Cable"},
    {"leaving a bend point",
     [](Board& b) {
         // The cable is first pulled from the synapse's right edge to (232, 584). That drag
         // records a Cable step of its own, so the history is not empty when the edit begins.
         Place<TestSynapse>(b.root(), 100, 500);
         b.Drag({132, 484}, {232, 584});
     },
     [](Board& b) { b.Drag({232, 584}, {332, 584}, {.shift = true}); }, "Cable"},
    {"cutting", [](Board& b) { Select(b, {Place<TestAxon>(b.root(), 100, 500)}); },
     [](Board& b) { EXPECT_TRUE(b.view.Execute(ViewCommand::Cut)); }, "Cut"},
    {"pasting",
     [](Board& b) {
         Select(b, {Place<TestAxon>(b.root(), 100, 500)});
         ASSERT_TRUE(b.view.Execute(ViewCommand::Copy));
         // With the selection empty, the paste goes onto the breadboard itself.
         b.view.Select(nullptr, false);
     },
     [](Board& b) { EXPECT_TRUE(b.view.Execute(ViewCommand::Paste)); }, "Paste"},
    {"deleting with the Delete key",
     [](Board& b) { Select(b, {Place<TestAxon>(b.root(), 100, 500)}); },
     [](Board& b) { EXPECT_TRUE(b.view.OnKeyDown(Key::Delete, {})); }, "Clear"},
    {"aligning",
     [](Board& b) {
         // The tops are 468 and 528, so aligning them has something to change.
         Select(b, {Place<TestAxon>(b.root(), 100, 500), Place<TestAxon>(b.root(), 300, 560)});
     },
     [](Board& b) { EXPECT_TRUE(b.view.Execute(ViewCommand::AlignTop)); }, "Align Top"},
    {"sending to the back",
     [](Board& b) {
         // The axon placed later lies in front, so the selected one has another to go behind.
         Place<TestAxon>(b.root(), 100, 500);
         Select(b, {Place<TestAxon>(b.root(), 110, 510)});
     },
     [](Board& b) { EXPECT_TRUE(b.view.Execute(ViewCommand::ToBack)); }, "To Back"},
    {"one layer forward",
     [](Board& b) {
         // Here the selected axon is the earlier one, with another in front of it to pass.
         Select(b, {Place<TestAxon>(b.root(), 100, 500)});
         Place<TestAxon>(b.root(), 110, 510);
     },
     [](Board& b) { EXPECT_TRUE(b.view.Execute(ViewCommand::LayerForward)); },
     "One Layer Forward"},
    // The Inspector's edits bracket their change the same way.
    {"jogging weights", [](Board& b) { Place<TestAxon>(b.root(), 100, 500); },
     [](Board& b) {
         auto* axon = DynamicCast<TestAxon>(b.root().Children().Front());
         // Opened before the jog and closed as the lambda returns, so the step holds the weights
         // from before the change.
         DocumentEdit edit(b.doc, "Jog");
         axon->kernel->jog();
         axon->MarkModified();
     },
     "Jog"},
};

// Each edit undone gives back the archive it started from, byte for byte, and
// redone the archive it made; the modified flag follows the saved state.
TEST(EditHistory, EveryEditUndoesAndRedoesToTheSameArchive) {
    for (const EditCase& c : kEdits) {
        SCOPED_TRACE(c.what);
        Board b;
        c.setUp(b);
        b.doc.SetModifiedFlag(false);  // as if just saved
        // Counted after the set-up, because a set-up may record steps itself, such as the drag
        // that pulls out a cable.
        const std::size_t steps = b.doc.History().UndoCount();
        const Bytes before = b.doc.SaveBytes();

        c.edit(b);
        const Bytes after = b.doc.SaveBytes();
        // An edit that left the archive alone would let the byte comparisons below hold without
        // proving anything, so the test stops here.
        ASSERT_NE(after, before);
        EXPECT_EQ(UndoName(b.doc), c.name);
        EXPECT_EQ(b.doc.History().UndoCount(), steps + 1) << "one action, one step";
        EXPECT_TRUE(b.doc.IsModified());

        EXPECT_TRUE(b.view.Execute(ViewCommand::Undo));
        EXPECT_EQ(b.doc.SaveBytes(), before);
        EXPECT_FALSE(b.doc.IsModified()) << "back at the saved state";
        EXPECT_EQ(b.doc.History().UndoCount(), steps);
        EXPECT_EQ(RedoName(b.doc), c.name);

        EXPECT_TRUE(b.view.Execute(ViewCommand::Redo));
        EXPECT_EQ(b.doc.SaveBytes(), after);
        EXPECT_TRUE(b.doc.IsModified());
        EXPECT_EQ(UndoName(b.doc), c.name);

        // And once more, from the restored trees.
        EXPECT_TRUE(b.view.Undo());
        // The first undo and redo replaced the edited components with ones read from a snapshot;
        // this round shows that those can be saved and restored as well.
        EXPECT_EQ(b.doc.SaveBytes(), before);
        EXPECT_TRUE(b.view.Redo());
        EXPECT_EQ(b.doc.SaveBytes(), after);
        // No step of the round may have put a message before the user.
        EXPECT_TRUE(b.sink.shown.empty());
    }
}

// Gestures and commands that change nothing leave no step, and no unsaved change.
TEST(EditHistory, AnActionThatChangesNothingRecordsNothing) {
    // Each action runs on a board that holds one axon centred at (116, 484) and another at (316,
    // 484) with a link stacked on it; the coordinates below aim at these.
    const std::pair<const char*, std::function<void(Board&)>> actions[] = {
        {"a click on a component", [](Board& b) { b.Click({116, 484}); }},
        {"a click with a little jitter", [](Board& b) {
             // One pixel away and back to the start, so the net movement is nothing.
             b.Press({116, 484});
             b.Move({117, 485});
             b.Move({116, 484});
             b.Release({116, 484});
         }},
        {"a rubber band", [](Board& b) { b.Drag({700, 700}, {50, 400}); }},
        {"a drag cancelled by Escape", [](Board& b) {
             b.Press({116, 484});
             b.Move({316, 684});
             // Escape ends the drag while the button is still down; the release that follows must
             // not drop the component at (316, 684).
             b.view.OnKeyDown(Key::Escape, {});
             b.Release({316, 684});
         }},
        {"a click on a stacked component", [](Board& b) { b.Click({316, 484}); }},
        {"a right press with nothing selected", [](Board& b) { b.RightPress({316, 484}); }},
        {"copy and select all", [](Board& b) {
             b.Click({116, 484});
             b.view.Execute(ViewCommand::Copy);
             b.view.Execute(ViewCommand::SelectAll);
         }},
        {"a palette placement refused", [](Board& b) {
             // A TestBackAxon can be placed onto a component, as in the table above; on the empty
             // board at (700, 700) it is refused.
             PlaceWithPalette(b, "TestBackAxon", {700, 700});
         }},
    };
    for (const auto& [what, action] : actions) {
        SCOPED_TRACE(what);
        Board b;
        Place<TestAxon>(b.root(), 100, 500);
        Place<TestLink>(*Place<TestAxon>(b.root(), 300, 500), 300, 500);
        b.doc.SetModifiedFlag(false);
        const Bytes before = b.doc.SaveBytes();
        action(b);
        EXPECT_EQ(b.doc.SaveBytes(), before);
        // The history is expected to be empty outright, not compared with an earlier count. The
        // board above must therefore be built with Place, which records no step; a Drag there
        // would leave one.
        EXPECT_FALSE(b.doc.History().CanUndo());
        EXPECT_FALSE(b.view.QueryCommand(ViewCommand::Undo).enabled);
        EXPECT_FALSE(b.doc.IsModified());
    }
}

TEST(EditHistory, StepsUndoInTurnAndANewEditDropsTheRedoSteps) {
    Board b;
    auto* axon = Place<TestAxon>(b.root(), 100, 500);
    b.doc.SetModifiedFlag(false);
    // states[i] is the archive after i edits: the start, two moves and the cut.
    std::vector<Bytes> states{b.doc.SaveBytes()};
    b.Drag(Centre(*axon), {416, 584});
    states.push_back(b.doc.SaveBytes());
    b.Drag({416, 584}, {616, 384});
    states.push_back(b.doc.SaveBytes());
    // The axon is still selected from the drags, so Cut takes it; the pointer must not be used
    // from here on.
    b.view.Execute(ViewCommand::Cut);
    states.push_back(b.doc.SaveBytes());
    ASSERT_EQ(b.doc.History().UndoCount(), 3u);
    EXPECT_EQ(UndoName(b.doc), "Cut");

    // The three undos give states 2, 1 and 0, and the modified flag clears only at 0, the state
    // marked as saved.
    for (int i = 2; i >= 0; --i) {
        ASSERT_TRUE(b.view.Undo());
        EXPECT_EQ(b.doc.SaveBytes(), states[i]) << i;
        EXPECT_EQ(b.doc.IsModified(), i != 0);
    }
    EXPECT_FALSE(b.view.Undo()) << "nothing left";
    EXPECT_TRUE(b.view.Redo());
    // One redo repeats the first move; the second move is next in line, and the cut after it.
    EXPECT_EQ(b.doc.SaveBytes(), states[1]);
    EXPECT_EQ(RedoName(b.doc), "Move");

    // A new edit: what was undone cannot come back any more.
    b.Drag({416, 584}, {216, 384});
    EXPECT_FALSE(b.doc.History().CanRedo());
    EXPECT_FALSE(b.view.QueryCommand(ViewCommand::Redo).enabled);
    // What remains is the first move and the new drag.
    EXPECT_EQ(b.doc.History().UndoCount(), 2u);
}

// After a restore every component is new: nothing may point into the old tree.
TEST(EditHistory, TheSelectionAndTheInspectorFindTheirComponentsAgain) {
    Board b;
    auto* a = Place<TestAxon>(b.root(), 100, 500);
    auto* c = Place<TestAxon>(b.root(), 300, 500);
    b.Click(Centre(*c));
    b.Click(Centre(*a), {.shift = true});
    // The inspector shows the component that was selected first, not the one the shift click
    // added.
    ASSERT_EQ(b.inspector.component, c);
    // The undo replaces both components and leaves a and c dangling, so their numbers are kept:
    // magicNumber identifies a component across a restore. They stand in selection order, c first.
    const std::int32_t numbers[] = {c->magicNumber, a->magicNumber};
    b.Drag(Centre(*a), {Centre(*a).x + 40, Centre(*a).y + 40});

    ASSERT_TRUE(b.view.Undo());
    ASSERT_EQ(b.view.Selection().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(b.view.Selection()[i]->magicNumber, numbers[i]);
        // Contains proves that the pointer belongs to the restored tree, which an equal number
        // alone would not.
        EXPECT_TRUE(b.root().Contains(b.view.Selection()[i]));
    }
    ASSERT_NE(b.inspector.component, nullptr);
    EXPECT_EQ(b.inspector.component->magicNumber, numbers[0]);
    EXPECT_TRUE(b.root().Contains(b.inspector.component));

    // A component the restored breadboard does not have is neither selected nor shown.
    b.view.Select(nullptr, false);
    PlaceWithPalette(b, "TestAxon", {600, 300});
    b.Click({600, 300});
    ASSERT_EQ(b.view.Selection().size(), 1u);
    // This takes back the placement, so the axon that was selected and inspected has no
    // counterpart in the restored tree.
    ASSERT_TRUE(b.view.Undo());
    EXPECT_TRUE(b.view.Selection().empty());
    EXPECT_EQ(b.inspector.component, nullptr);
    EXPECT_EQ(b.root().Children().size(), 2u);
}

TEST(EditHistory, CutUndonePastesWhereItWas) {
    Board b;
    auto* axon = Place<TestAxon>(b.root(), 100, 500);
    // Copied by value, since the axon itself is gone after the cut and the undo.
    const Rect where = axon->rect;
    b.Click(Centre(*axon));
    ASSERT_TRUE(b.view.Execute(ViewCommand::Cut));
    ASSERT_TRUE(b.view.Undo());
    ASSERT_EQ(b.root().Children().size(), 1u);
    // The clipboard forgot the old tree; a paste still goes onto the breadboard.
    b.view.Select(nullptr, false);
    ASSERT_TRUE(b.view.Execute(ViewCommand::Paste));
    ASSERT_EQ(b.root().Children().size(), 2u);
    // The pasted component is the last child and has the very rectangle of the original, with no
    // offset.
    EXPECT_EQ(DynamicCast<NView>(b.root().Children().Back())->rect, where);
}

TEST(EditHistory, KeysUndoAndRedo) {
    struct Case {
        Key key;
        Modifiers keys;
        bool undone;  // else redone
    };
    const Case cases[] = {
        {Key::Z, {.ctrl = true}, true},
        {Key::Z, {.shift = true, .ctrl = true}, false},
        {Key::Y, {.ctrl = true}, false},
    };
    for (const Case& c : cases) {
        Board b;
        Place<TestAxon>(b.root(), 100, 500);
        const Bytes start = b.doc.SaveBytes();
        b.Drag({116, 484}, {416, 584});
        const Bytes moved = b.doc.SaveBytes();
        // The redo keys need a step to redo, so the move is first undone through the view and the
        // key has to bring it back.
        if (!c.undone) b.view.Undo();
        EXPECT_TRUE(b.view.OnKeyDown(c.key, c.keys));
        EXPECT_EQ(b.doc.SaveBytes(), c.undone ? start : moved);
    }
}

TEST(EditHistory, NoUndoInTheMiddleOfADrag) {
    Board b;
    Place<TestAxon>(b.root(), 100, 500);
    b.Drag({116, 484}, {416, 584});
    // The first drag left the axon's centre at (416, 584). A press and a move without a release
    // keep this second drag open.
    b.Press({416, 584});
    b.Move({500, 600});
    EXPECT_FALSE(b.view.QueryCommand(ViewCommand::Undo).enabled);
    // The direct call has to refuse as well as the command; the release below then completes the
    // drag as the second step.
    EXPECT_FALSE(b.view.Undo());
    b.Release({500, 600});
    EXPECT_EQ(b.doc.History().UndoCount(), 2u);
    EXPECT_TRUE(b.view.QueryCommand(ViewCommand::Undo).enabled);
}

// The history survives nothing but the open document.
TEST(EditHistory, NewOpenAndSaveEndTheHistory) {
    test::TempDir dir;
    // Empties the board first, so that the drag finds just the one axon at (116, 484), whatever an
    // earlier round left there.
    const auto edited = [](Board& b) {
        b.root().DestroyChildren();
        Place<TestAxon>(b.root(), 100, 500);
        b.Drag({116, 484}, {416, 584});
        EXPECT_TRUE(b.doc.History().CanUndo());
    };
    Board b;
    edited(b);
    // Leaves a step on the redo side, so that New has one to drop.
    b.view.Undo();
    b.doc.New();
    EXPECT_FALSE(b.doc.History().CanUndo());
    EXPECT_FALSE(b.doc.History().CanRedo());

    edited(b);
    const Bytes file = b.doc.SaveBytes();
    // A result of nullopt means no error. Opening drops the steps even when the bytes are those of
    // the present board.
    EXPECT_EQ(b.doc.OpenBytes(file), std::nullopt);
    EXPECT_FALSE(b.doc.History().CanUndo());

    // Saved, then undone: the breadboard differs from the file again.
    edited(b);
    // Save keeps the steps and makes the present state the saved one, so the undo moves away from
    // it and the redo returns to it.
    ASSERT_EQ(b.doc.Save(dir.path / "saved.bb"), std::nullopt);
    b.view.Undo();
    EXPECT_TRUE(b.doc.IsModified());
    b.view.Redo();
    EXPECT_FALSE(b.doc.IsModified()) << "redone to what the file holds";
}

TEST(EditHistory, NestedEditsAreOneStepNamedByTheOutermost) {
    Board b;
    auto* axon = Place<TestAxon>(b.root(), 100, 500);
    {
        DocumentEdit outer(b.doc, "Randomize");
        axon->MoveBy(10, 0);
        // Destroyed before outer, in reverse order of declaration. Its end must not record a step,
        // because the outer edit is still open.
        DocumentEdit inner(b.doc, "Move");
        axon->MoveBy(10, 0);
    }
    EXPECT_EQ(b.doc.History().UndoCount(), 1u);
    EXPECT_EQ(UndoName(b.doc), "Randomize");
    b.doc.EndEdit("stray");  // an unmatched end is ignored
    EXPECT_EQ(b.doc.History().UndoCount(), 1u);
}

// A restore reads the same size back: the view never sees the default size
// in between, which would scroll a larger breadboard back to its corner.
TEST(EditHistory, ARestoreKeepsTheBreadboardSizeThroughout) {
    test::Doc d;
    d.doc.width = 3000;
    d.doc.height = 1500;
    auto* axon = Place<TestAxon>(d.root(), 2500, 1200);
    const Bytes before = d.doc.SaveBytes();
    {
        DocumentEdit edit(d.doc, "Move");
        axon->MoveBy(100, 0);
    }
    // Drops the extents reported so far, so that those checked below come from the undo alone.
    d.view.scrollExtents.clear();
    ASSERT_EQ(d.doc.Undo(), std::nullopt);
    EXPECT_EQ(d.doc.SaveBytes(), before);
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(d.view.scrollExtents.empty());
    for (Size s : d.view.scrollExtents) EXPECT_EQ(s, (Size{3000, 1500}));
}

// A snapshot of the given length filled with one byte value, so that its first byte tells which
// one it is.
EditHistory::Snapshot Of(std::size_t size, std::uint8_t fill) {
    return std::make_shared<const Bytes>(size, fill);
}

// The cap counts undo and redo snapshots together and drops the oldest first;
// the step just taken stays even when it alone is over the cap.
TEST(EditHistory, TheCapDropsTheOldestSteps) {
    EditHistory h(250);
    EXPECT_EQ(EditHistory::kDefaultCapBytes, std::size_t{64} << 20);
    // Each snapshot has 100 bytes. The third brings the total to 300, over the cap of 250, and
    // drops edit 1; the fourth drops edit 2, which leaves edits 3 and 4 with 200 bytes.
    for (std::uint8_t i = 1; i <= 4; ++i) h.Record("edit " + std::to_string(i), Of(100, i), false);
    EXPECT_EQ(h.UndoCount(), 2u);
    EXPECT_EQ(h.Bytes(), 200u);
    EXPECT_EQ(h.NextUndo()->name, "edit 4");

    h.Undone(Of(100, 5), true);  // the state undone from goes to redo, over the cap
    EXPECT_EQ(h.UndoCount(), 1u) << "the oldest undo step went";
    EXPECT_EQ(h.NextUndo()->name, "edit 3");
    // Edit 4 has moved to the redo side and holds the snapshot passed to Undone, the state that a
    // redo goes back to.
    EXPECT_EQ(h.NextRedo()->name, "edit 4");
    EXPECT_EQ((*h.NextRedo()->state)[0], 5);
    EXPECT_TRUE(h.NextRedo()->saved);
    // Saving makes the present state the saved one, so the stored snapshot loses its mark.
    h.Saved();
    EXPECT_FALSE(h.NextRedo()->saved);

    h.Undone(Of(100, 6), false);
    h.Undone(Of(100, 7), false);  // nothing left to undo: a no-op
    EXPECT_EQ(h.UndoCount(), 0u);
    // Edits 4 and 3, both waiting to be redone, with edit 3 next.
    EXPECT_EQ(h.RedoCount(), 2u);
    // Redoing edit 3 puts 300 bytes on the undo side beside the 100 of edit 4 on the redo side.
    // The total of 400 is over the cap, so edit 4 goes.
    h.Redone(Of(300, 8), false);  // alone over the cap: it stays, the farthest redo goes
    EXPECT_EQ(h.UndoCount(), 1u);
    EXPECT_EQ(h.RedoCount(), 0u);
    EXPECT_EQ(h.Bytes(), 300u);

    // The new step pushes out edit 3 with its 300 bytes and stays itself, although 1000 bytes are
    // four times the cap.
    h.Record("big", Of(1000, 9), false);
    EXPECT_EQ(h.UndoCount(), 1u);
    EXPECT_EQ(h.NextUndo()->name, "big");
    h.Clear();
    EXPECT_EQ(h.Bytes(), 0u);
    EXPECT_FALSE(h.CanUndo());
}

}  // namespace
}  // namespace velmora
