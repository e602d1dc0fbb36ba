/*
 * Builds the program's main window and carries out its commands on one breadboard document held by
 * reference. Menus are created first, and their actions are kept by id so that the bars, the menus
 * and the enabling code share the same objects. Bars are kept by id too, and those ids link a
 * saved bar layout to the bars it describes. Opening, creating or closing a breadboard first
 * passes through one check that stops a run and asks about unsaved changes. Size, zoom and bar
 * layout come from the settings at start and are handed back when the settings are stored.
 */
#include "shell/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <algorithm>
#include <cstring>

#include "breadboard/kwdoc.h"
#include "breadboard/kwview.h"
#include "platform/host.h"
#include "shell/breadboard_printer.h"
#include "shell/canvas_view.h"
#include "shell/command_icons.h"
#include "shell/desktop_run.h"
#include "shell/dialog_provider.h"
#include "shell/inspector.h"
#include "shell/kw_app.h"
#include "shell/qt_message_sink.h"
#include "shell/screens.h"
#include "shell/sign_on_window.h"

namespace velmora {

namespace {

constexpr const char* kProgramName = "Velmora";
constexpr const char* kReady = "Ready";
constexpr const char* kFullTitle = "Icon-based simulation environment for neural networks";
// The order must match the lock enum in FollowLockKeys: one index picks the name, the pane in
// lockPanes_ and the state in locks_.
constexpr std::array<const char*, 3> kLockNames = {"CAP", "NUM", "SCRL"};
constexpr int kSignOnSeconds = 5;
constexpr const char* kHelpMissing =
    "Could not locate Help file.  Please contact Tarnwell for assistance.";
constexpr const char* kSixteenColours =
    "Your display is set to 16 color mode. We highly recommend that you change your display mode "
    "to at least 256 colors.";

// The default docking, in order: the layers and their connections beside the
// commands, the rarer families after them, along the bottom and down the side.
// Rows break wherever the next bar would not fit the window.
constexpr std::array<const char*, 8> kTopBars = {
    "Axon", "Synapse", "Schedule", "Gradient Search", "Unsupervised", "Input", "Error", "Controls"};
// These names, like those in kTopBars and kRightSide, must match the name of a palette added in
// CreateBars, because DockDefaultLayout uses the result of each lookup directly.
constexpr std::array<const char*, 2> kBottomBars = {"MemoryAxon", "Backprop"};
constexpr std::array<const char*, 2> kRightSide = {"Transmitters", "Probes"};
// The share of the window's height the breadboard keeps in the default layout;
// a window on an 800 x 600 screen is at most about 560 pixels high, so the
// breadboard keeps 60 % of that screen.
constexpr double kBreadboardShare = 0.65;

// Pairs each Qt area with the id under which a layout stores it. CaptureBarLayout writes the sites
// and ApplyBarLayout looks them up through this one table, so both agree on the ids.
constexpr std::array<std::pair<Qt::ToolBarArea, std::uint32_t>, 4> kDockSites = {{
    {Qt::TopToolBarArea, CMainFrame::kDockTop},
    {Qt::BottomToolBarArea, CMainFrame::kDockBottom},
    {Qt::LeftToolBarArea, CMainFrame::kDockLeft},
    {Qt::RightToolBarArea, CMainFrame::kDockRight},
}};

// The right and bottom edges are exclusive here, whereas QRect::right() is left + width - 1. A
// QRect at left 10 with width 100 gives right 110, not 109, so the width can be had back as right
// - left.
Rect ToRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace

// The order of the calls matters: CreateMenus connects actions to canvas_, CreateBars takes its
// actions and menus from CreateMenus, and docking needs the finished bars.
CMainFrame::CMainFrame(KWApp& app)
    : app_(app), doc_(app.Document()), printer_(std::make_unique<QPrinter>()) {
    setObjectName("CMainFrame");
    setIconSize({kBarIconSize, kBarIconSize});
    // Closing hides the frame without deleting it; its lifetime is left to whoever created it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The Inspector first: the view is built to drive it.
    inspector_ = new InspectorFrame(this);
    // The canvas gets a plain pointer to this shell, so the shell must outlive the canvas; the
    // destructor sees to that order.
    viewShell_ = MakeViewShell();
    canvas_ = new CanvasView(doc_, *inspector_, viewShell_.get(), this);
    inspector_->SetView(&canvas_->View());
    setCentralWidget(canvas_);
    CreateMenus();
    CreateBars();
    ConnectViewCommands();
    connect(&app_.Runs(), &DesktopRun::RunStarted, this, [this] { FollowRun(true); });
    connect(&app_.Runs(), &DesktopRun::RunEnded, this, [this] { FollowRun(false); });
    // The size is provisional before the window is shown. ShowFirstTime docks again for the
    // restored size unless a stored layout was applied here.
    DockDefaultLayout(size());
    if (const auto layout = LoadBarLayout(app_.Settings(), kBarLayoutName)) {
        ApplyBarLayout(*layout);
        userBarLayout_ = true;
    }
    // Both listeners capture this frame, so the destructor has to clear them before the frame's
    // members go.
    doc_.SetModifiedListener([this](bool) { UpdateTitle(); });
    // Inspector edits and file commands change what Undo and Redo offer too.
    doc_.SetHistoryListener([this] { UpdateViewCommands(); });
    RefreshRecentFiles();
    UpdateTitle();
}

// Cuts the ties that lead back into this object first, namely the application-wide event filter
// and the document's listeners, and only then takes the canvas down.
CMainFrame::~CMainFrame() {
    qApp->removeEventFilter(this);
    doc_.SetModifiedListener({});
    doc_.SetHistoryListener({});
    // The view goes before the shell and the Inspector it was given, and the
    // Inspector forgets it first.
    inspector_->SetView(nullptr);
    // Left to Qt, child widgets would be deleted by the base class, after the members of this
    // class, viewShell_ among them, are already gone.
    delete canvas_;
    canvas_ = nullptr;
}

// Creates an action owned by the frame and registers it under its id, where Command finds it. An
// id must be used once: a second call would replace the entry while the first action stayed in its
// menu.
QAction* CMainFrame::MakeCommand(int id, const QString& text, const QKeySequence& key,
                                 const QString& tip) {
    auto* action = new QAction(text, this);
    action->setData(id);
    if (!key.isEmpty()) action->setShortcut(key);
    if (!tip.isEmpty()) action->setStatusTip(tip);
    commands_[id] = action;
    return action;
}

// Gives null for an id that was never registered. Most callers here use the result at once, so the
// command must have been made before them.
QAction* CMainFrame::Command(int id) const {
    const auto it = commands_.find(id);
    return it == commands_.end() ? nullptr : it->second;
}

// Gives null for an unknown id, which ApplyBarLayout relies on to pass over ids in a stored layout
// that no bar has.
QWidget* CMainFrame::Bar(std::uint32_t barId) const {
    const auto it = bars_.find(barId);
    return it == bars_.end() ? nullptr : it->second;
}

// Searches by window title, which AddPalette sets to the palette's name; null when nothing
// matches.
QToolBar* CMainFrame::Palette(const QString& name) const {
    for (QToolBar* p : palettes_)
        if (p->windowTitle() == name) return p;
    return nullptr;
}

// Creates the actions menu by menu, then connects the file, zoom, status bar and help commands.
// The Edit and Layout items and the Inspector item get no connection here. The Palettes and
// ToolBars menus start empty and are filled as CreateBars adds its bars.
void CMainFrame::CreateMenus() {
    QStyle* s = style();
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction(
        MakeCommand(kIdNew, "&New...", QKeySequence("Ctrl+N"), "Create a new breadboard"));
    file->addAction(
        MakeCommand(kIdOpen, "&Open...", QKeySequence("Ctrl+O"), "Open an existing breadboard"));
    file->addAction(MakeCommand(kIdSave, "&Save", QKeySequence("Ctrl+S"), "Save the breadboard"));
    file->addAction(
        MakeCommand(kIdSaveAs, "Save &As...", {}, "Save the breadboard with a new name"));
    file->addSeparator();
    file->addAction(
        MakeCommand(kIdPrint, "&Print...", QKeySequence("Ctrl+P"), "Print the breadboard"));
    file->addAction(MakeCommand(kIdPrintPreview, "Print Pre&view", {}, "Show the printed page"));
    file->addAction(
        MakeCommand(kIdPrintSetup, "P&rint Setup...", {}, "Change the printer and page"));
    file->addAction(MakeCommand(kIdExportImage, "&Export Image...", {},
                                "Write the breadboard to a PNG or SVG image file"));
    recentSeparator_ = file->addSeparator();
    // The slots are created once without text; RefreshRecentFiles fills, shows or hides them. Each
    // connection captures the slot's index, not a path, so the list may change without new
    // connections. The count must agree with the size of recentActions_.
    for (int i = 0; i < 4; ++i) {
        recentActions_[i] = MakeCommand(kIdRecentFirst + i, {}, {}, "Open this breadboard");
        file->addAction(recentActions_[i]);
        connect(recentActions_[i], &QAction::triggered, this, [this, i] { OpenRecent(i); });
    }
    file->addSeparator();
    file->addAction(MakeCommand(kIdExit, "E&xit", {}, "Quit the program"));
    Command(kIdNew)->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    Command(kIdOpen)->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    Command(kIdSave)->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));

    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->addAction(MakeCommand(kIdUndo, "&Undo", {}, "Undo the last edit"));
    // The first sequence in the list is the one the menu shows; the others work as alternatives.
    Command(kIdUndo)->setShortcuts({QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")});
    edit->addAction(MakeCommand(kIdRedo, "&Redo", {}, "Do the last undone edit again"));
    Command(kIdRedo)->setShortcuts({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")});
    edit->addSeparator();
    edit->addAction(MakeCommand(kIdCut, "Cu&t", {}, "Cut the selection and put it on the clipboard"));
    edit->addAction(MakeCommand(kIdCopy, "&Copy", {}, "Copy the selection to the clipboard"));
    edit->addAction(MakeCommand(kIdPaste, "&Paste", {}, "Insert the clipboard's components"));
    edit->addAction(MakeCommand(kIdClear, "Cl&ear", {}, "Delete the selection"));
    edit->addAction(MakeCommand(kIdSelectAll, "Select &All", {}, "Select every component"));
    Command(kIdCut)->setShortcuts({QKeySequence("Ctrl+X"), QKeySequence("Shift+Del")});
    Command(kIdCopy)->setShortcuts({QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")});
    Command(kIdPaste)->setShortcuts({QKeySequence("Ctrl+V"), QKeySequence("Shift+Ins")});

    palettesMenu_ = menuBar()->addMenu("&Palettes");

    QMenu* layout = menuBar()->addMenu("&Layout");
    layout->addAction(MakeCommand(kIdAlignLeft, "Align &Left", {},
                                 "Line the selection up on its leftmost component"));
    layout->addAction(MakeCommand(kIdAlignRight, "Align &Right", {},
                                 "Line the selection up on its rightmost component"));
    layout->addAction(MakeCommand(kIdAlignTop, "Align &Top", {},
                                 "Line the selection up on its topmost component"));
    layout->addAction(MakeCommand(kIdAlignBottom, "Align &Bottom", {},
                                 "Line the selection up on its lowest component"));
    layout->addSeparator();
    layout->addAction(
        MakeCommand(kIdToFront, "To &Front", {}, "Bring the selection in front of the rest"));
    layout->addAction(
        MakeCommand(kIdToBack, "To Bac&k", {}, "Send the selection behind the rest"));
    layout->addAction(MakeCommand(kIdLayerForward, "One Layer F&orward", {},
                                 "Bring the selection one layer forward"));
    layout->addAction(MakeCommand(kIdLayerBack, "One Layer B&ack", {},
                                 "Send the selection one layer back"));

    QMenu* utilities = menuBar()->addMenu("&Utilities");
    utilities->addAction(MakeCommand(kIdNeuralWizard, "&Neural Wizard"));
    utilities->addAction(MakeCommand(kIdRunDemo, "Run &Demo"));
    utilities->addAction(MakeCommand(kIdCodeGenerator, "&Code Generator"));
    utilities->addAction(MakeCommand(kIdImportDll, "&Import DLL"));

    toolbarsMenu_ = menuBar()->addMenu("&ToolBars");

    QMenu* view = menuBar()->addMenu("&View");
    QAction* statusBarItem =
        MakeCommand(kIdStatusBar, "&Status Bar", {}, "Show or hide the status bar");
    statusBarItem->setCheckable(true);
    // Set before the toggled connection below exists, so checking the item here does not touch the
    // bar.
    statusBarItem->setChecked(true);
    view->addAction(statusBarItem);
    view->addAction(
        MakeCommand(kIdInspector, "&Inspector", {}, "Show the settings of the selected component"));
    Command(kIdInspector)->setCheckable(true);
    view->addSeparator();
    view->addAction(MakeCommand(kIdZoomIn, "Zoom &In", {}, "Show the breadboard larger"));
    view->addAction(MakeCommand(kIdZoomOut, "Zoom &Out", {}, "Show the breadboard smaller"));
    view->addAction(MakeCommand(kIdActualSize, "&Actual Size", QKeySequence("Ctrl+0"),
                                "Show the breadboard at its actual size"));
    view->addAction(MakeCommand(kIdFitToWindow, "&Fit to Window", {},
                                "Show all the components as large as the window allows"));
    // Plus is a shifted key on most keyboards: Ctrl+= zooms in as well.
    Command(kIdZoomIn)->setShortcuts(
        {QKeySequence("Ctrl++"), QKeySequence("Ctrl+="), QKeySequence("Ctrl+Shift+=")});
    Command(kIdZoomOut)->setShortcuts({QKeySequence("Ctrl+-"), QKeySequence("Ctrl+Shift+-")});

    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction(
        MakeCommand(kIdHelpContents, "&Contents", QKeySequence(Qt::Key_F1), "Show the manual"));
    help->addAction(MakeCommand(kIdUsingHelp, "&Using Help", {}, "How to use the manual"));
    help->addSeparator();
    help->addAction(
        MakeCommand(kIdAbout, "&About Velmora...", {}, "Show the program's name and version"));

    // These belong to modules still to come.
    for (int id : {kIdNeuralWizard, kIdRunDemo, kIdCodeGenerator, kIdImportDll})
        Command(id)->setEnabled(false);
    for (int id : {kIdNeuralWizard, kIdRunDemo}) Command(id)->setStatusTip("Not available yet");

    connect(Command(kIdNew), &QAction::triggered, this, [this] {
        if (ConfirmDiscard()) NewDocument();
    });
    connect(Command(kIdOpen), &QAction::triggered, this, [this] {
        if (!ConfirmDiscard()) return;
        // The dialog starts in the folder of the open breadboard, or else in that of the first
        // recent entry. With neither, it is given an empty folder. For path_ "/nets/xor" it is
        // given "/nets".
        QString folder = path_.isEmpty() ? QString() : QFileInfo(path_).absolutePath();
        if (folder.isEmpty() && !app_.Recent().Entries().empty())
            folder =
                QFileInfo(QString::fromStdString(app_.Recent().Entries().front())).absolutePath();
        const QString chosen = app_.Dialogs().OpenFileName(this, folder);
        if (!chosen.isEmpty()) OpenDocument(chosen);
    });
    connect(Command(kIdSave), &QAction::triggered, this, [this] { SaveDocument(); });
    connect(Command(kIdSaveAs), &QAction::triggered, this, [this] { SaveDocumentAs(); });
    connect(Command(kIdPrint), &QAction::triggered, this, &CMainFrame::Print);
    connect(Command(kIdPrintPreview), &QAction::triggered, this, &CMainFrame::PrintPreview);
    connect(Command(kIdPrintSetup), &QAction::triggered, this, &CMainFrame::PrintSetup);
    connect(Command(kIdExportImage), &QAction::triggered, this, &CMainFrame::ExportImage);
    connect(Command(kIdZoomIn), &QAction::triggered, canvas_, &CanvasView::ZoomIn);
    connect(Command(kIdZoomOut), &QAction::triggered, canvas_, &CanvasView::ZoomOut);
    connect(Command(kIdActualSize), &QAction::triggered, canvas_,
            [this] { canvas_->SetZoom(1.0); });
    connect(Command(kIdFitToWindow), &QAction::triggered, canvas_, &CanvasView::FitToWindow);
    // Exit takes the same way as the window's close button, through closeEvent, so the user can
    // still cancel it.
    connect(Command(kIdExit), &QAction::triggered, this, &QWidget::close);
    // Connected to toggled, not triggered, so that the bar also follows when code changes the
    // check mark, as ApplyBarLayout does.
    connect(statusBarItem, &QAction::toggled, this,
            [this](bool on) { statusBar()->setVisible(on); });
    connect(Command(kIdHelpContents), &QAction::triggered, this, [this] { OpenHelp({}); });
    connect(Command(kIdUsingHelp), &QAction::triggered, this, [this] { OpenHelp("using-help"); });
    connect(Command(kIdAbout), &QAction::triggered, this, &CMainFrame::About);
}

// Gives the menu actions their icons and places the same objects on the bars, so enabling or
// disabling a command shows in both places. Each bar is entered in bars_, the map that capturing
// and applying a layout walk through.
void CMainFrame::CreateBars() {
    Command(kIdCut)->setIcon(CommandIcon(CommandArt::Cut));
    Command(kIdCopy)->setIcon(CommandIcon(CommandArt::Copy));
    Command(kIdPaste)->setIcon(CommandIcon(CommandArt::Paste));
    Command(kIdUndo)->setIcon(CommandIcon(CommandArt::Undo));
    Command(kIdRedo)->setIcon(CommandIcon(CommandArt::Redo));
    Command(kIdPrint)->setIcon(CommandIcon(CommandArt::Print));
    Command(kIdAbout)->setIcon(CommandIcon(CommandArt::About));
    systemBar_ = new QToolBar("System", this);
    systemBar_->setObjectName("System");
    systemBar_->addAction(Command(kIdNew));
    systemBar_->addAction(Command(kIdOpen));
    systemBar_->addAction(Command(kIdSave));
    systemBar_->addSeparator();
    systemBar_->addAction(Command(kIdCut));
    systemBar_->addAction(Command(kIdCopy));
    systemBar_->addAction(Command(kIdPaste));
    systemBar_->addAction(Command(kIdUndo));
    systemBar_->addSeparator();
    systemBar_->addAction(Command(kIdPrint));
    systemBar_->addAction(Command(kIdAbout));
    systemBar_->addAction(QWhatsThis::createAction(this));
    systemBar_->addSeparator();
    QAction* selection = MakeCommand(kIdSelectionCursor, "Selection Cursor", {},
                                     "Put the palette down and select with the mouse");
    selection->setCheckable(true);
    selection->setIcon(CommandIcon(CommandArt::SelectionCursor));
    systemBar_->addAction(selection);
    // The System bar and the status bar have fixed ids, while palettes and further toolbars are
    // numbered in the order they are added.
    bars_[kIdSystemBar] = systemBar_;
    systemBar_->toggleViewAction()->setData(int{kIdSystemBar});
    toolbarsMenu_->addAction(systemBar_->toggleViewAction());

    QStatusBar* status = statusBar();
    status->setObjectName("StatusBar");
    for (std::size_t i = 0; i < lockPanes_.size(); ++i) {
        // Greyed while the lock is off, or not known yet (LockKeyWatcher).
        auto* pane = new QLabel(kLockNames[i], status);
        pane->setObjectName(kLockNames[i]);
        pane->setEnabled(false);
        status->addPermanentWidget(pane);
        lockPanes_[i] = pane;
    }
    // A prompt goes when the pointer leaves its command; "Ready" comes back.
    connect(status, &QStatusBar::messageChanged, this, [status](const QString& message) {
        // Showing the text emits messageChanged again, this time with a message that is not empty,
        // so the handler runs once more and stops.
        if (message.isEmpty()) status->showMessage(kReady);
    });
    status->showMessage(kReady);
    // Installed on the application because key presses go to whichever widget has the focus, and
    // the lock panes must follow all of them. It comes after the panes are made, as the filter
    // updates them.
    qApp->installEventFilter(this);
    bars_[kIdStatusBar] = status;

    auto* alignment = new QToolBar("Alignment", this);
    // Pairs each command with its picture. The actions are those of the Layout menu, so they must
    // already be registered.
    for (auto [id, art] : {std::pair{kIdAlignLeft, CommandArt::AlignLeft},
                           std::pair{kIdAlignRight, CommandArt::AlignRight},
                           std::pair{kIdAlignTop, CommandArt::AlignTop},
                           std::pair{kIdAlignBottom, CommandArt::AlignBottom}}) {
        Command(id)->setIcon(CommandIcon(art));
        alignment->addAction(Command(id));
    }
    AddToolbar("Alignment", alignment);
    toolbarsMenu_->addAction(alignment->toggleViewAction());

    // The order of the families decides the palette ids and the order of the menu items.
    for (const PaletteFamily& family : PaletteFamilies())
        AddPalette(family.name, new KWPalette(family, *this, this));
}

// Numbers the palette by how many came before it: the third one gets kIdFirstPalette + 2. Saved
// layouts store these numbers, so a change in the order of adding makes an old layout place
// different palettes. The bar's own show/hide action serves as the menu item and as the registered
// command.
void CMainFrame::AddPalette(const QString& name, QToolBar* palette) {
    const int id = kIdFirstPalette + static_cast<int>(palettes_.size());
    palette->setParent(this);
    palette->setWindowTitle(name);
    palette->setObjectName("Palette-" + name);
    palette->setAllowedAreas(Qt::AllToolBarAreas);
    QAction* item = palette->toggleViewAction();
    item->setText(name);
    item->setData(id);
    commands_[id] = item;
    // palettes_ does not yet hold the new palette, so its size is the position for the new item.
    // Items added to the menu by others therefore stay below the palettes; with nothing at that
    // position the value is null and insertAction appends.
    QAction* before = palettesMenu_->actions().value(static_cast<int>(palettes_.size()), nullptr);
    palettesMenu_->insertAction(before, item);
    palettes_.push_back(palette);
    bars_[static_cast<std::uint32_t>(id)] = palette;
}

// Numbers and registers a toolbar the way AddPalette does, from its own first id, but leaves the
// menu to the caller. CreateBars adds the item to the ToolBars menu itself.
void CMainFrame::AddToolbar(const QString& name, QToolBar* toolbar) {
    const int id = kIdFirstToolbar + static_cast<int>(toolbars_.size());
    toolbar->setParent(this);
    toolbar->setWindowTitle(name);
    toolbar->setObjectName("Toolbar-" + name);
    toolbar->setAllowedAreas(Qt::AllToolBarAreas);
    toolbar->toggleViewAction()->setData(id);
    commands_[id] = toolbar->toggleViewAction();
    toolbars_.push_back(toolbar);
    bars_[static_cast<std::uint32_t>(id)] = toolbar;
}

// Works from size hints alone, so it can run before the window is shown and again later for
// another size. It first tries rows at the top and bottom with a column at the right. If the side
// is too low its bars move to the top, and if there are still too many rows everything left is
// folded into the top area.
void CMainFrame::DockDefaultLayout(QSize window) {
    // A bar's length is the same whichever way it lies now.
    const auto length = [](QToolBar* bar) {
        const QSize hint = bar->sizeHint();
        return std::max(hint.width(), hint.height());
    };
    // How many rows bars in order take, a new row where the next would not fit.
    const auto count = [length](const std::vector<QToolBar*>& bars, int room) {
        // For a room of 800 and three bars of 300 each, the first two use 600 and the third would
        // make 900, so the result is 2. An empty list still counts as one row.
        int used = 0, rows = 1;
        for (QToolBar* bar : bars) {
            const int wanted = length(bar);
            // The test for used > 0 lets a bar longer than the room stand alone in its row instead
            // of opening an empty row before it.
            if (used > 0 && used + wanted > room) {
                used = 0;
                ++rows;
            }
            used += wanted;
        }
        return rows;
    };
    // Docks the bars in rows (or columns) as count counts them.
    const auto dock = [this, length](Qt::ToolBarArea area, const std::vector<QToolBar*>& bars,
                                     int room) {
        int used = 0;
        for (QToolBar* bar : bars) {
            // A break left in front of this bar by an earlier docking would add a row that count
            // knows nothing of.
            if (toolBarBreak(bar)) removeToolBarBreak(bar);
            const int wanted = length(bar);
            if (used > 0 && used + wanted > room) {
                // The break goes at the end of the area, so it must be added before the bar that
                // is to start the new row.
                addToolBarBreak(area);
                used = 0;
            }
            addToolBar(area, bar);
            used += wanted;
        }
    };
    const auto palettes = [this](const auto& names) {
        std::vector<QToolBar*> bars;
        for (const char* name : names) bars.push_back(Palette(name));
        return bars;
    };
    // toolbars_.front() is the Alignment bar that CreateBars added, so at least one toolbar must
    // exist by now.
    std::vector<QToolBar*> top{systemBar_, toolbars_.front()};
    for (QToolBar* bar : palettes(kTopBars)) top.push_back(bar);
    const std::vector<QToolBar*> bottom = palettes(kBottomBars);
    const std::vector<QToolBar*> side = palettes(kRightSide);
    // The largest short side among the palettes stands for the height of every row, which keeps
    // the estimate on the high side when the palettes differ.
    int thickness = 0;
    for (QToolBar* bar : palettes_)
        thickness = std::max(thickness, std::min(bar->sizeHint().width(), bar->sizeHint().height()));
    const int width = window.width();
    const int fixed = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
    int rows = count(top, width) + count(bottom, width);
    // The side has what the menu, the rows of bars and the status bar leave.
    // In a window too low for a side bar, the side's bars join the top rows.
    const int room = window.height() - fixed - rows * thickness;
    // With a window 560 high, 50 taken by menu and status bar, and 3 rows of 40, the room is 560 -
    // 50 - 120 = 390. Each side bar is tested by itself against this; several that do not fit
    // together continue in a further column.
    const bool sideFits = std::all_of(side.begin(), side.end(),
                                      [room, length](QToolBar* bar) { return length(bar) <= room; });
    if (!sideFits) {
        top.insert(top.end(), side.begin(), side.end());
        // The bars that moved to the top may need more rows, and the limit below has to be
        // compared with the new count.
        rows = count(top, width) + count(bottom, width);
    }
    if (sideFits) dock(Qt::RightToolBarArea, side, room);
    // The breadboard keeps most of the window: bars that would take more rows
    // fold into the rows there are, all at the top, and a bar too short for
    // its buttons offers the rest behind its extension arrow.
    const int maxRows = std::max(
        1, static_cast<int>(window.height() * (1.0 - kBreadboardShare) - fixed) /
               std::max(thickness, 1));
    // Continuing with height 560, fixed 50 and thickness 40: 35 % of 560 is about 196, less 50
    // leaves about 146, and dividing by 40 allows 3 rows. In a very low window the limit is still
    // 1.
    if (rows <= maxRows) {
        dock(Qt::TopToolBarArea, top, width);
        dock(Qt::BottomToolBarArea, bottom, width);
        return;
    }
    // The side bars, if they fitted, are already docked and stay where they are; only the bottom
    // bars join the top here.
    top.insert(top.end(), bottom.begin(), bottom.end());
    int total = 0;
    for (QToolBar* bar : top) total += length(bar);
    // Starts from an even share, which may be too short because a bar cannot be split between
    // rows. Bars of 600, 600 and 800 with two rows allowed start at 1000 and need three rows; in
    // steps of 40 the length grows to 1200, where the first two share a row. The loop ends at the
    // latest when the length reaches the total, as one row then holds everything.
    int rowLength = std::max(width, total / maxRows);
    while (count(top, rowLength) > maxRows) rowLength += thickness;
    dock(Qt::TopToolBarArea, top, rowLength);
}

// Describes the present arrangement in the form ApplyBarLayout reads: first one entry for each
// dock site with the ids of its bars, then one entry for each bar with its visibility, direction
// and position.
BarLayout CMainFrame::CaptureBarLayout() const {
    BarLayout layout;
    // The status bar is in bars_ as well but cannot be docked, so the cast keeps it out of the
    // sites. It still gets an entry of its own further down.
    std::vector<std::pair<std::uint32_t, QToolBar*>> toolbars;
    for (const auto& [id, widget] : bars_)
        if (auto* tb = qobject_cast<QToolBar*>(widget)) toolbars.emplace_back(id, tb);

    for (const auto& [area, siteId] : kDockSites) {
        const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
        std::vector<std::pair<std::uint32_t, QToolBar*>> docked;
        // Floating bars are left out of the sites; their own entries carry the position instead.
        for (const auto& entry : toolbars)
            if (toolBarArea(entry.second) == area && !entry.second->isFloating())
                docked.push_back(entry);
        // Rows across the area, then along each row.
        const auto key = [horizontal](QToolBar* tb) {
            // The first number tells the row, the second the place within it. For the left and
            // right areas the two are swapped, since rows there are columns.
            const QPoint p = tb->pos();
            return horizontal ? std::pair{p.y(), p.x()} : std::pair{p.x(), p.y()};
        };
        std::stable_sort(docked.begin(), docked.end(), [&](const auto& a, const auto& b) {
            return key(a.second) < key(b.second);
        });
        BarState site;
        site.barId = siteId;
        site.horz = horizontal;
        for (std::size_t i = 0; i < docked.size(); ++i) {
            // A 0 marks the end of a row. Bars 5 and 7 at height 0 and bar 9 at height 40 give 5,
            // 7, 0, 9, 0, the last 0 being added after the loop. An area without bars keeps an
            // empty list.
            if (i > 0 && key(docked[i].second).first != key(docked[i - 1].second).first)
                site.bars.push_back(0);
            site.bars.push_back(docked[i].first);
        }
        if (!site.bars.empty()) site.bars.push_back(0);
        layout.bars.push_back(std::move(site));
    }
    for (const auto& [id, widget] : bars_) {
        BarState bar;
        bar.barId = id;
        // isHidden() tells whether the bar itself was hidden; isVisible() would also be false for
        // a shown bar while the frame is off the screen.
        bar.visible = !widget->isHidden();
        if (auto* tb = qobject_cast<QToolBar*>(widget)) {
            bar.horz = tb->orientation() == Qt::Horizontal;
            bar.floating = tb->isFloating();
            // A floating bar is a window, so its position is in screen coordinates, while a docked
            // one is measured within the frame.
            const QPoint at = bar.floating ? tb->pos() : tb->geometry().topLeft();
            bar.xPos = at.x();
            bar.yPos = at.y();
        }
        layout.bars.push_back(std::move(bar));
    }
    return layout;
}

// Takes the toolbars out of their areas and rebuilds each area from the stored ids, then places
// the remaining bars and finally sets what is visible. Ids that no bar has are passed over, and
// bars the layout does not mention are docked at the top and shown.
void CMainFrame::ApplyBarLayout(const BarLayout& layout) {
    std::vector<QToolBar*> placed;
    // Keeps a bar whose id is stored twice at its first place, and tells the later loop which bars
    // still need one.
    const auto isPlaced = [&](QToolBar* tb) {
        return std::find(placed.begin(), placed.end(), tb) != placed.end();
    };
    const auto floating = [&](std::uint32_t id) {
        const BarState* b = layout.Find(id);
        return b && b->floating;
    };
    std::vector<std::pair<Qt::ToolBarArea, std::vector<std::uint32_t>>> sites;
    for (const auto& [area, siteId] : kDockSites)
        if (const BarState* site = layout.Find(siteId)) sites.emplace_back(area, site->bars);
    // Without a single dock site there is nothing to rebuild from, so the bars stay as they are.
    // This has to come before the areas are emptied.
    if (sites.empty()) return;

    // Start from empty areas so that no break of the first layout is left over.
    for (const auto& [id, widget] : bars_)
        if (auto* tb = qobject_cast<QToolBar*>(widget)) removeToolBar(tb);
    for (const auto& [area, ids] : sites) {
        bool rowOpen = false;
        for (std::uint32_t id : ids) {
            // rowOpen turns a run of zeros, or a row whose bars were all skipped, into no extra
            // break: 5, 0, 0, 7 gives bar 5, one break, bar 7.
            if (id == 0) {
                if (rowOpen) addToolBarBreak(area);
                rowOpen = false;
                continue;
            }
            auto* tb = qobject_cast<QToolBar*>(Bar(id));
            // Floating bars are skipped here even when a site lists them; the next loop docks them
            // first and then detaches them.
            if (!tb || isPlaced(tb) || floating(id)) continue;
            addToolBar(area, tb);
            placed.push_back(tb);
            rowOpen = true;
        }
    }
    // Bars the layout does not place go where the first layout put them, at the end.
    for (const auto& [id, widget] : bars_) {
        auto* tb = qobject_cast<QToolBar*>(widget);
        if (!tb || isPlaced(tb)) continue;
        addToolBar(Qt::TopToolBarArea, tb);
        if (const BarState* b = layout.Find(id); b && b->floating) {
            // The direction is set before adjustSize(), because the size of the bar depends on it
            // and the placement below uses that size.
            tb->setOrientation(b->horz ? Qt::Horizontal : Qt::Vertical);
            // Qt::Tool makes the bar a window of its own, which is what isFloating() reports.
            // Changing the flags also hides the widget, so showing it has to wait for the loop at
            // the end.
            tb->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
            tb->adjustSize();
            // The stored position may lie on a screen that is no longer connected, so the
            // rectangle is fitted to the present ones.
            tb->move(FitToScreens(QRect(QPoint(b->xPos, b->yPos), tb->size())).topLeft());
        }
    }
    // removeToolBar() hid the bars above, so each one needs its visibility set again, including
    // those without an entry, which are shown.
    for (const auto& [id, widget] : bars_) {
        const BarState* b = layout.Find(id);
        widget->setVisible(!b || b->visible);
    }
    // The status bar was shown or hidden directly, so its menu item has to be brought in line. The
    // toggled signal this may send only repeats the state the bar already has.
    if (QAction* item = Command(kIdStatusBar)) item->setChecked(!statusBar()->isHidden());
}

// Restores the stored placement, zoom and bars on the first call only; later calls just show the
// window. The geometry must be restored before the default docking, which depends on the window's
// width. signOn may be null, and then neither the sign-on window nor the later display check takes
// place.
void CMainFrame::ShowFirstTime(SignOnWindow* signOn) {
    bool maximised = false;
    if (!settingsRestored_) {
        settingsRestored_ = true;
        const IniFile& ini = app_.Settings();
        lastOpenDirectory_ =
            QString::fromStdString(ini.Get(kSettingsSection, kLastOpenDirectoryKey).value_or(""));
        if (const auto text = ini.Get(kSettingsSection, kWindowPosKey)) {
            if (const auto placement = ParsePlacement(*text)) {
                const Rect& r = placement->normal;
                // On the screens there are now, whatever setup the file was written on.
                setGeometry(FitToScreens(QRect(r.left, r.top, static_cast<int>(r.Width()),
                                               static_cast<int>(r.Height()))));
                // Only noted for now. The normal rectangle has been set just above, so the window
                // has a size to return to when it leaves the maximised state.
                maximised = placement->Maximized();
            }
        }
        inspector_->RestorePlacement(ini, app_.ScreenWidth());
        if (const auto text = ini.Get(kSettingsSection, kZoomKey))
            canvas_->SetZoom(ParseZoom(*text));
        // Rows for the window's real width, unless the user's own layout was read.
        if (!userBarLayout_) DockDefaultLayout(size());
    }
    if (maximised) {
        showMaximized();
    } else {
        show();
        // The window system's frame is known now: the framed window stays on
        // the screen, and the Inspector, not shown yet, is kept so by the same frame.
        KeepOnScreen(*this);
        KeepOnScreen(*inspector_, FrameMargins(*this));
    }
    if (!signOn) return;
    // Over the main window, as its own: it stays above it without taking the
    // keyboard or blocking anything; a click or a key sends it away.
    signOn->setParent(this, signOn->windowFlags());
    signOn->setAttribute(Qt::WA_ShowWithoutActivating);
    // Puts the two centres on each other. With the frame's centre at (500, 400) and a sign-on
    // window of 300 x 200, whose rect centre is (149, 99), the top left corner goes to (351, 301).
    signOn->move(geometry().center() - signOn->rect().center());
    KeepOnScreen(*signOn);
    signOn->show();
    signOn->raise();
    // The sign-on window stays five seconds in all, then the display is checked.
    QPointer<SignOnWindow> window(signOn);
    // The user may have closed the sign-on window by then, and the QPointer is null if it was
    // deleted. The display check runs either way. With the frame as context, the timer's call is
    // dropped if the frame is destroyed first.
    QTimer::singleShot(kSignOnSeconds * 1000, this, [this, window] {
        if (window) window->close();
        if (canvas_->View().SixteenColourDisplay())
            app_.Sink().Show(kSixteenColours, {}, MessageIcon::Exclamation);
    });
}

// Writes the values that the constructor and ShowFirstTime read back, under the same keys, and
// leaves the frame unchanged.
void CMainFrame::StoreSettings(IniFile& ini) const {
    ini.Set(kSettingsSection, kLastOpenDirectoryKey, lastOpenDirectory_.toStdString());
    SaveBarLayout(ini, kBarLayoutName, CaptureBarLayout());
    WindowPlacement placement;
    // While the window is maximised or minimised, geometry() is not the rectangle to come back to;
    // normalGeometry() is.
    placement.normal = ToRect(isMaximized() || isMinimized() ? normalGeometry() : geometry());
    // normalGeometry() can be empty, and an empty rectangle would be useless at the next start, so
    // the current geometry takes its place.
    if (placement.normal.IsEmpty()) placement.normal = ToRect(geometry());
    // Only the maximised state is recorded. A window minimised at this moment is stored with its
    // normal rectangle and default state.
    if (isMaximized()) {
        placement.flags |= WindowPlacement::kRestoreToMaximized;
        placement.showCmd = WindowPlacement::kShowMaximized;
    }
    ini.Set(kSettingsSection, kWindowPosKey, FormatPlacement(placement));
    inspector_->StorePlacement(ini);
    ini.Set(kSettingsSection, kZoomKey, FormatZoom(canvas_->Zoom()));
}

QString CMainFrame::DocumentName() const {
    return path_.isEmpty() ? QString("Untitled") : QFileInfo(path_).fileName();
}

void CMainFrame::UpdateTitle() {
    // For path_ "/nets/xor.txt" with unsaved changes the title reads "xor.txt* - Velmora". The
    // name comes from path_, so whoever changes path_ must call this afterwards.
    setWindowTitle(DocumentName() + (doc_.IsModified() ? "*" : "") + " - " + kProgramName);
}

void CMainFrame::ShowError(const QString& text) {
    // Straight to the sink: a second failure of the same kind is still shown.
    app_.Sink().Show(text.toStdString(), {}, MessageIcon::Exclamation);
}

// Returns true when the caller may replace or drop the breadboard. It must be called before
// NewDocument, OpenDocument or closing, as none of the first two asks on its own.
bool CMainFrame::ConfirmDiscard() {
    // The run ends first (where its loop next dispatches); what it computed is then asked about.
    app_.Runs().StopAndWait();
    if (!doc_.IsModified()) return true;
    switch (app_.Dialogs().AskToSave(this, DocumentName())) {
        case DialogProvider::SaveAnswer::Save:
            // A failed save, or a file dialog the user cancelled, returns false, and the
            // breadboard is kept.
            return SaveDocument();
        case DialogProvider::SaveAnswer::Discard:
            return true;
        case DialogProvider::SaveAnswer::Cancel:
            return false;
    }
    // An answer outside the three values counts as Cancel, so nothing is lost.
    return false;
}

// Called with true when a run starts and with false when it ends, so everything disabled here is
// enabled again by the same lines.
void CMainFrame::FollowRun(bool running) {
    // A gesture in progress ends, put back, before the network runs.
    if (running) canvas_->View().OnCaptureLost();
    // What would change the network, or write it while it changes, waits for the run's end.
    for (QToolBar* p : palettes_) p->setEnabled(!running);
    // This disables the menu items, buttons and shortcuts, but SaveDocument itself does not look
    // at the run. ConfirmDiscard therefore stops the run before it saves.
    for (int id : {kIdSave, kIdSaveAs}) Command(id)->setEnabled(!running);
    inspector_->SetReadOnly(running);
    UpdateViewCommands();
}

// Empties the document without asking, so ConfirmDiscard has to come first. The title is set
// explicitly because one set by the modified listener during doc_.New() would still carry the old
// file name.
void CMainFrame::NewDocument() {
    doc_.New();
    path_.clear();
    canvas_->ShowComponents();
    UpdateTitle();
    UpdateViewCommands();
}

bool CMainFrame::OpenDocument(const QString& path) {
    // Made absolute so that path_ and the recent entry do not depend on the working directory.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The result holds the error text on failure and is empty on success. The canvas and the
    // commands are refreshed in both cases, because a failed open changes the document as well.
    const auto failure = doc_.Open(absolute.toStdString());
    canvas_->ShowComponents();
    UpdateViewCommands();
    if (failure) {
        // The breadboard is empty now; it is not the file that failed.
        path_.clear();
        // A file that could not be opened leaves the recent list; the list is rebuilt before the
        // message appears.
        app_.Recent().Remove(absolute.toStdString());
        RefreshRecentFiles();
        UpdateTitle();
        ShowError(QString::fromStdString(*failure));
        return false;
    }
    path_ = absolute;
    app_.Recent().Add(absolute.toStdString());
    RefreshRecentFiles();
    UpdateTitle();
    return true;
}

// Returns true only when the file was written. A breadboard without a path goes through
// SaveDocumentAs, which may end with the user cancelling.
bool CMainFrame::SaveDocument() {
    if (path_.isEmpty()) return SaveDocumentAs();
    if (const auto failure = doc_.Save(path_.toStdString())) {
        ShowError(QString::fromStdString(*failure));
        return false;
    }
    app_.Recent().Add(path_.toStdString());
    RefreshRecentFiles();
    UpdateTitle();
    return true;
}

// path_ changes only after the file was written, so a failed or cancelled save leaves the
// breadboard tied to its previous file.
bool CMainFrame::SaveDocumentAs() {
    QString suggested = path_;
    // A breadboard never saved is offered as "Untitled" beside the first recent file, or in the
    // home folder when the list is empty.
    if (suggested.isEmpty()) {
        const QString folder =
            app_.Recent().Entries().empty()
                ? QDir::homePath()
                : QFileInfo(QString::fromStdString(app_.Recent().Entries().front())).absolutePath();
        suggested = QDir(folder).filePath("Untitled");
    }
    const QString chosen = app_.Dialogs().SaveFileName(this, suggested);
    if (chosen.isEmpty()) return false;
    const QString absolute = QFileInfo(chosen).absoluteFilePath();
    if (const auto failure = doc_.Save(absolute.toStdString())) {
        ShowError(QString::fromStdString(*failure));
        return false;
    }
    path_ = absolute;
    app_.Recent().Add(absolute.toStdString());
    RefreshRecentFiles();
    UpdateTitle();
    return true;
}

// Must follow each change of the recent list, since the items keep their own copy of the text.
// Slots beyond the end of the list are hidden, and so is the separator when the list is empty.
void CMainFrame::RefreshRecentFiles() {
    const auto& entries = app_.Recent().Entries();
    for (std::size_t i = 0; i < recentActions_.size(); ++i) {
        QAction* action = recentActions_[i];
        const bool used = i < entries.size();
        action->setVisible(used);
        // The digit becomes the access key: the first entry "/nets/xor" shows as "&1 /nets/xor".
        // The path is inserted last, so a percent sign followed by a digit within it is not taken
        // for a placeholder.
        if (used)
            action->setText(QString("&%1 %2").arg(i + 1).arg(QString::fromStdString(entries[i])));
    }
    recentSeparator_->setVisible(!entries.empty());
}

void CMainFrame::OpenRecent(int index) {
    const auto& entries = app_.Recent().Entries();
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
    // Copied before ConfirmDiscard, because saving there adds to the recent list, and the same
    // index could then name another file.
    const QString path = QString::fromStdString(entries[static_cast<std::size_t>(index)]);
    if (ConfirmDiscard()) OpenDocument(path);
}

// Uses the frame's one printer_, as the preview and the page setup do, so settings made in one are
// there for the others. Cancelling the dialog prints nothing.
void CMainFrame::Print() {
    if (!app_.Dialogs().SetUpPrinter(this, *printer_)) return;
    if (!PrintBreadboard(doc_, *printer_)) ShowError("Printing failed.");
}

// The dialog asks for the pages through paintRequested, possibly several times, and each time the
// document is drawn as it is then. It opens without blocking and deletes itself when closed.
void CMainFrame::PrintPreview() {
    auto* preview = new QPrintPreviewDialog(printer_.get(), this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    connect(preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { PrintBreadboard(doc_, *printer); });
    preview->open();
}

void CMainFrame::PrintSetup() {
    auto* setup = new QPageSetupDialog(printer_.get(), this);
    setup->setAttribute(Qt::WA_DeleteOnClose);
    setup->open();
}

void CMainFrame::ExportImage() {
    // Beside the breadboard, under its name.
    const QFileInfo file(path_);
    // completeBaseName() drops only the last suffix: "/nets/xor.v2.txt" is offered as
    // "/nets/xor.v2.png".
    const QString suggested = path_.isEmpty()
                                  ? QString("Untitled.png")
                                  : file.absolutePath() + "/" + file.completeBaseName() + ".png";
    const QString chosen = app_.Dialogs().ExportImageFileName(this, suggested);
    if (chosen.isEmpty()) return;
    if (!ExportBreadboardImage(doc_, chosen))
        ShowError(QString("The image could not be written to %1.").arg(chosen));
}

// Opened without blocking, so the dialog lives on the heap and deletes itself when closed.
void CMainFrame::About() {
    auto* dialog = new QDialog(this);
    dialog->setObjectName("AboutDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle("About Velmora");
    dialog->setWindowIcon(ProgramIcon());
    auto* icon = new QLabel(dialog);
    icon->setObjectName("ProgramIcon");
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    auto* text = new QLabel(QString("<b>%1</b><br>%2<br>Version %3")
                                .arg(kProgramName, kFullTitle, QString::fromUtf8(VELMORA_VERSION)),
                            dialog);
    text->setObjectName("AboutText");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(text, 1);
    auto* column = new QVBoxLayout(dialog);
    column->addLayout(row);
    column->addWidget(buttons);
    dialog->open();
}

// Tries to open the page through the dialog provider and falls back to the program's own window if
// that reports failure. An anchor becomes the fragment of the address, so "using-help" ends it
// with "#using-help"; an empty one opens the top of the page.
void CMainFrame::OpenHelp(const QString& anchor) {
    const QFileInfo page(QString::fromStdString(app_.HelpFile().string()));
    // Checked first, so a missing page gives one clear message instead of an empty viewer.
    if (!page.isFile()) {
        ShowError(kHelpMissing);
        return;
    }
    QUrl url = QUrl::fromLocalFile(page.absoluteFilePath());
    if (!anchor.isEmpty()) url.setFragment(anchor);
    if (!app_.Dialogs().OpenUrl(url)) ShowManual(url);
}

// The window is made at the first use and then kept, so closing it only hides it, and a later call
// shows the new page at the place and size the user gave it.
void CMainFrame::ShowManual(const QUrl& page) {
    if (!manual_) {
        manual_ = new QTextBrowser(this);
        // Makes the browser a window of its own although the frame remains its parent and deletes
        // it.
        manual_->setWindowFlag(Qt::Window);
        manual_->setObjectName("ManualWindow");
        manual_->setWindowTitle("Velmora Help");
        manual_->setOpenExternalLinks(false);
        manual_->resize(640, 560);
        manual_->move(geometry().topLeft() + QPoint(40, 40));
        KeepOnScreen(*manual_);
    }
    manual_->setSource(page);
    manual_->show();
    manual_->raise();
    manual_->activateWindow();
}

// Only watches: every event is passed on to the base class, whose answer is returned. Repeats of
// one press must be left out, because a lock key counted twice would toggle back to its old state.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            // The same press reaches each parent in turn while nobody takes it.
            if (event != lastKeyPress_) FollowLockKeys(static_cast<const QKeyEvent&>(*event));
            lastKeyPress_ = event;
            break;
        // Presses are told apart by address alone, and a later event may occupy the same address.
        // Qt sends a release or a ShortcutOverride between presses, so the remembered pointer is
        // dropped here.
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            lastKeyPress_ = nullptr;
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Works out the lock states from the keys themselves. A state without a value is not known yet and
// is shown like off; the letters and keypad keys typed afterwards correct a wrong guess for Caps
// Lock and Num Lock.
void CMainFrame::FollowLockKeys(const QKeyEvent& key) {
    enum { kCaps, kNum, kScroll };
    // The first press of a lock key whose state is unknown counts as switching it on.
    const auto toggle = [this](int lock) { locks_[lock] = !locks_[lock].value_or(false); };
    const bool keypad = key.modifiers() & Qt::KeypadModifier;
    switch (key.key()) {
        case Qt::Key_CapsLock:
            toggle(kCaps);
            break;
        case Qt::Key_NumLock:
            toggle(kNum);
            break;
        case Qt::Key_ScrollLock:
            toggle(kScroll);
            break;
        // The keypad's second meanings: Num Lock is off.
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Insert:
        case Qt::Key_Delete:
        case Qt::Key_Clear:
            // The same keys outside the keypad say nothing about Num Lock.
            if (keypad) locks_[kNum] = false;
            break;
        default:
            // Keys that give no text, or more than one character, tell nothing about the locks.
            if (key.text().size() != 1) break;
            if (const QChar c = key.text().front(); c.isUpper() || c.isLower()) {
                // A capital without Shift, or a small letter with it: Caps Lock is on.
                const bool shift = key.modifiers() & Qt::ShiftModifier;
                // "A" without Shift and "a" with Shift both give on; "A" with Shift gives off.
                // Characters without case never get here.
                locks_[kCaps] = c.isUpper() != shift;
            } else if (keypad && c.isDigit()) {
                locks_[kNum] = true;
            }
            break;
    }
    for (std::size_t i = 0; i < lockPanes_.size(); ++i)
        if (lockPanes_[i]) lockPanes_[i]->setEnabled(locks_[i].value_or(false));
}

// Ignoring the event keeps the window open when the user cancels or a save fails. Settings are
// written only once closing is certain.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!ConfirmDiscard()) {
        event->ignore();
        return;
    }
    // A nonzero result is an error number for strerror. It is only logged, so settings that cannot
    // be written do not keep the program open.
    if (const int error = app_.WriteSettings())
        qWarning("velmora: the settings could not be written (%s)", std::strerror(error));
    event->accept();
}

}  // namespace velmora
