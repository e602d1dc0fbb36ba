// The view's commands, for menus, toolbars and keys: the clipboard and the
// arrangement of the selection are handed to clipboard.h and arrange.h.
#include "breadboard/kwdoc.h"
#include "breadboard/kwview.h"
#include "framework/npalette_view.h"
#include "platform/messages.h"

namespace velmora {

// -------------------------------------------------------- clipboard, arrange

bool KWview::Copy() {
    if (!Editable()) return false;
    return clipboard_.Copy();
}

// The DocumentEdit lives until the function returns, so the clipboard's whole change happens
// within its scope. The Editable test stands before it so that a refused cut opens no edit at all;
// the other editing commands keep the same order.
bool KWview::Cut() {
    if (!Editable()) return false;
    DocumentEdit edit(doc_, "Cut");
    return clipboard_.Cut();
}

bool KWview::Paste() {
    if (!Editable()) return false;
    DocumentEdit edit(doc_, "Paste");
    return clipboard_.Paste();
}

bool KWview::Clear() {
    if (!Editable()) return false;
    DocumentEdit edit(doc_, "Clear");
    return clipboard_.Clear();
}

bool KWview::CanPaste() const {
    return clipboard_.CanPaste();
}

void KWview::Align(Edge edge) {
    if (!Editable()) return;
    // Edge::Bottom is not tested for: an edge other than the first three takes its label.
    DocumentEdit edit(doc_, edge == Edge::Left    ? "Align Left"
                            : edge == Edge::Right ? "Align Right"
                            : edge == Edge::Top   ? "Align Top"
                                                  : "Align Bottom");
    AlignSelection(*this, edge);
}

void KWview::OneLayerBack() {
    if (!Editable()) return;
    DocumentEdit edit(doc_, "One Layer Back");
    SelectionOneLayerBack(*this);
}

void KWview::OneLayerForward() {
    if (!Editable()) return;
    DocumentEdit edit(doc_, "One Layer Forward");
    SelectionOneLayerForward(*this);
}

void KWview::ToBack() {
    if (!Editable()) return;
    DocumentEdit edit(doc_, "To Back");
    SelectionToBack(*this);
}

void KWview::ToFront() {
    if (!Editable()) return;
    DocumentEdit edit(doc_, "To Front");
    SelectionToFront(*this);
}

// ------------------------------------------------------------ undo and redo

bool KWview::Undo() {
    if (!Editable()) return false;
    return Restore(true);
}

bool KWview::Redo() {
    if (!Editable()) return false;
    return Restore(false);
}

// Searches the whole tree below the root for the object with this number, leaving out the root
// itself. ForEach is not stopped at a match, so the test on found keeps the first object when two
// share a number. Zero gives null before the walk, which lets Restore pass 0 for nothing
// inspected.
NObject* KWview::FindByMagicNumber(std::int32_t number) {
    NObject* found = nullptr;
    if (number == 0) return found;
    NPaletteView& root = Root();
    root.ForEach([&](NObject& o) {
        if (!found && &o != &root && o.magicNumber == number) found = &o;
    });
    return found;
}

bool KWview::Restore(bool undo) {
    const EditHistory& history = doc_.History();
    // A gesture in progress blocks the restore, since the objects it holds would be replaced under
    // it.
    if (interaction_ || !(undo ? history.CanUndo() : history.CanRedo())) return false;
    // Every component is new after a restore: the selection and the Inspector
    // are found again by the numbers the user knows them by.
    std::vector<std::int32_t> selected;
    // The numbers are copied before the undo because the pointers in selection_ belong to the tree
    // it replaces.
    for (const NObject* o : selection_) selected.push_back(o->magicNumber);
    const NObject* inspected = inspector_.Component();
    const std::int32_t inspectedNumber = inspected ? inspected->magicNumber : 0;
    const std::optional<std::string> failure = undo ? doc_.Undo() : doc_.Redo();
    // Where cut or copied objects stood is gone with the old tree.
    clipboard_.ForgetPlaces();
    ClearSelection();
    // A number without an object in the restored tree is passed over: if 5 and 7 were selected and
    // the undo takes away 7, just 5 is selected again.
    for (std::int32_t number : selected)
        if (NObject* o = FindByMagicNumber(number)) Select(o, true);
    // keep is false because Inspect ignores a component given with keep set.
    if (NObject* o = FindByMagicNumber(inspectedNumber)) inspector_.Inspect(o, false);
    RedrawAll();
    // The selection and the drawing are brought up to date even when the restore failed; the
    // failure is reported last and makes the result false.
    if (failure) doc_.Messages().Report(*failure);
    return !failure;
}

// ---------------------------------------------------------------- commands

CommandState KWview::QueryCommand(ViewCommand command) const {
    const bool any = !selection_.empty();
    // A running network is not edited, nor read whole (Copy) while it computes.
    if (!Editable() && ChangesTheBreadboard(command)) return {};
    switch (command) {
        case ViewCommand::Copy:
        case ViewCommand::Cut:
        case ViewCommand::Clear:
        case ViewCommand::LayerBack:
        case ViewCommand::LayerForward:
        case ViewCommand::ToBack:
        case ViewCommand::ToFront:
            return {any, false};
        case ViewCommand::Paste:
            return {CanPaste(), false};
        case ViewCommand::SelectAll:
            return {!Root().Children().empty(), false};
        case ViewCommand::SelectionCursor:
            return {true, armedPaletteItem_ == nullptr};
        case ViewCommand::Inspector:
            return {true, inspector_.IsVisible()};
        case ViewCommand::AlignLeft:
        case ViewCommand::AlignRight:
        case ViewCommand::AlignTop:
        case ViewCommand::AlignBottom:
            // Aligning needs a second object to line up with, so one alignable object leaves the
            // command disabled.
            return {AlignableSelection(*this).size() >= 2, false};
        case ViewCommand::NeuralWizard:
        case ViewCommand::RunDemo:
            // Execute calls through shell_ without a test of its own and relies on this one.
            return {shell_ != nullptr, false};
        // Not in the middle of a drag: its edit is not finished yet.
        case ViewCommand::Undo:
            return {!interaction_ && doc_.History().CanUndo(), false};
        case ViewCommand::Redo:
            return {!interaction_ && doc_.History().CanRedo(), false};
    }
    return {};
}

// Names the commands that may run while the breadboard is not editable and answers true for the
// rest, so a newly added command is blocked during a run until it is listed here. Copy lands in
// the default too, though it edits nothing.
bool KWview::ChangesTheBreadboard(ViewCommand command) {
    switch (command) {
        case ViewCommand::SelectionCursor:
        case ViewCommand::Inspector:
        case ViewCommand::SelectAll:
        case ViewCommand::NeuralWizard:  // the shell ends the run before it empties the breadboard
        case ViewCommand::RunDemo:
            return false;
        default:
            return true;
    }
}

bool KWview::Execute(ViewCommand command) {
    // A gesture holds on to what it drags: it ends, put back, before anything is edited.
    if (interaction_) OnCaptureLost();
    // Asked after the gesture has ended, because Undo and Redo are disabled while interaction_ is
    // set.
    if (!QueryCommand(command).enabled) return false;
    switch (command) {
        case ViewCommand::Undo:
            return Undo();
        case ViewCommand::Redo:
            return Redo();
        case ViewCommand::Copy:
            return Copy();
        case ViewCommand::Cut:
            return Cut();
        case ViewCommand::Paste:
            return Paste();
        case ViewCommand::Clear:
            return Clear();
        case ViewCommand::SelectAll:
            SelectAll();
            return true;
        case ViewCommand::SelectionCursor:
            DisarmPalette();
            return true;
        case ViewCommand::Inspector:
            ToggleInspector();
            return true;
        // Align and the layer methods return nothing, so true here means that the command was
        // enabled and passed on.
        case ViewCommand::AlignLeft:
            Align(Edge::Left);
            return true;
        case ViewCommand::AlignRight:
            Align(Edge::Right);
            return true;
        case ViewCommand::AlignTop:
            Align(Edge::Top);
            return true;
        case ViewCommand::AlignBottom:
            Align(Edge::Bottom);
            return true;
        case ViewCommand::LayerBack:
            OneLayerBack();
            return true;
        case ViewCommand::LayerForward:
            OneLayerForward();
            return true;
        case ViewCommand::ToBack:
            ToBack();
            return true;
        case ViewCommand::ToFront:
            ToFront();
            return true;
        // Both begin on an empty breadboard; the shell empties it, after
        // offering to save, or not at all.
        case ViewCommand::NeuralWizard:
            // When the user keeps the old document, the wizard stays closed and the command counts
            // as not done.
            if (!shell_->NewDocument()) return false;
            shell_->ShowNeuralWizard();
            return true;
        case ViewCommand::RunDemo:
            if (!shell_->NewDocument()) return false;
            shell_->ShowDemoPanel();
            return true;
    }
    return false;
}

bool KWview::OnKeyDown(Key key, Modifiers keys) {
    // The four flags exclude one another, so Ctrl+Shift+Z is Redo and not Undo, and Ctrl+Shift+C
    // is bound to nothing.
    const bool plain = !keys.ctrl && !keys.shift;
    const bool ctrl = keys.ctrl && !keys.shift;
    const bool shift = keys.shift && !keys.ctrl;
    const bool ctrlShift = keys.ctrl && keys.shift;
    // Escape drops a drag in progress, as a lost mouse does, whatever keys are held.
    const bool cancelled = key == Key::Escape && interaction_;
    if (cancelled) OnCaptureLost();
    // Left without a value because each branch below either sets it or returns.
    ViewCommand command;
    if ((ctrl && key == Key::C) || (ctrl && key == Key::Insert))
        command = ViewCommand::Copy;
    else if ((ctrl && key == Key::X) || (shift && key == Key::Delete))
        command = ViewCommand::Cut;
    else if ((ctrl && key == Key::V) || (shift && key == Key::Insert))
        command = ViewCommand::Paste;
    else if (plain && key == Key::Delete)
        command = ViewCommand::Clear;
    else if (ctrl && key == Key::A)
        command = ViewCommand::SelectAll;
    else if (ctrl && key == Key::Z)
        command = ViewCommand::Undo;
    else if ((ctrlShift && key == Key::Z) || (ctrl && key == Key::Y))
        command = ViewCommand::Redo;
    else if (plain && key == Key::Escape)
        command = ViewCommand::SelectionCursor;
    else
        return cancelled;
    // The result is dropped: a bound key counts as handled even when its command is disabled.
    // Plain Escape during a drag gets here too, so it ends the drag and also disarms the palette,
    // while Ctrl+Escape ends the drag alone.
    Execute(command);
    return true;
}

}  // namespace velmora
