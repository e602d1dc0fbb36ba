// The main window's side of the breadboard view: the shell it calls to empty
// the breadboard, the editing commands on the menus and toolbars, which the
// view enables and runs, and the palettes, which arm it.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include "breadboard/kwdoc.h"
#include "breadboard/kwview.h"
#include "shell/canvas_view.h"
#include "shell/inspector.h"
#include "shell/main_frame.h"

namespace velmora {

class CMainFrame::ViewShell final : public ShellHost {
public:
    explicit ViewShell(CMainFrame& frame) : frame_(frame) {}

    // Nothing is emptied before the user had the chance to save it.
    bool NewDocument() override {
        if (!frame_.ConfirmDiscard()) return false;
        frame_.NewDocument();
        return true;
    }
    void ShowNeuralWizard() override {
        frame_.ShowError("The Neural Wizard is not available yet.");
    }
    void ShowDemoPanel() override { frame_.ShowError("Run Demo is not available yet."); }

private:
    CMainFrame& frame_;
};

std::unique_ptr<ShellHost> CMainFrame::MakeViewShell() {
    return std::make_unique<ViewShell>(*this);
}

namespace {

// Menu and toolbar commands that the view answers; their ids are the view's.
constexpr int kViewCommandIds[] = {
    CMainFrame::kIdCut,        CMainFrame::kIdCopy,      CMainFrame::kIdPaste,
    CMainFrame::kIdClear,      CMainFrame::kIdSelectAll, CMainFrame::kIdAlignLeft,
    CMainFrame::kIdAlignRight, CMainFrame::kIdAlignTop,  CMainFrame::kIdAlignBottom,
    CMainFrame::kIdToFront,    CMainFrame::kIdToBack,    CMainFrame::kIdLayerForward,
    CMainFrame::kIdLayerBack,  CMainFrame::kIdInspector, CMainFrame::kIdSelectionCursor,
    CMainFrame::kIdUndo,       CMainFrame::kIdRedo,
};

ViewCommand ToViewCommand(int id) {
    return static_cast<ViewCommand>(static_cast<std::uint32_t>(id));
}

// "Undo Move", "Redo Paste": the command names the edit it would take back or do again.
void NameStep(QAction& action, const QString& command, const EditHistory::Step* step) {
    action.setText(step ? command + ' ' + QString::fromStdString(step->name) : command);
}

}  // namespace

void CMainFrame::ConnectViewCommands() {
    for (int id : kViewCommandIds) {
        const ViewCommand command = ToViewCommand(id);
        connect(Command(id), &QAction::triggered, this, [this, command] {
            canvas_->View().Execute(command);
            UpdateViewCommands();
        });
    }
    connect(canvas_, &CanvasView::EditStateChanged, this, &CMainFrame::UpdateViewCommands);
    // View > Inspector shows whether the window is up, however it came or went.
    connect(inspector_, &InspectorFrame::visibilityChanged, Command(kIdInspector),
            &QAction::setChecked);
    for (QAction* item : menuBar()->actions())
        if (QMenu* menu = item->menu())
            connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateViewCommands);
    UpdateViewCommands();
}

void CMainFrame::UpdateViewCommands() {
    if (!canvas_) return;
    const KWview& view = canvas_->View();
    for (int id : kViewCommandIds) {
        QAction* action = Command(id);
        const CommandState state = view.QueryCommand(ToViewCommand(id));
        action->setEnabled(state.enabled);
        if (action->isCheckable()) action->setChecked(state.checked);
    }
    const EditHistory& history = doc_.History();
    NameStep(*Command(kIdUndo), "&Undo", history.NextUndo());
    NameStep(*Command(kIdRedo), "&Redo", history.NextRedo());
}

void CMainFrame::Arm(PaletteItem* palette) {
    canvas_->View().SetArmedPaletteItem(palette);
    UpdateViewCommands();
}

void CMainFrame::Disarm() {
    canvas_->View().DisarmPalette();
    UpdateViewCommands();
}

}  // namespace velmora
