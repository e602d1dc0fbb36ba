#include "shell/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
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
#include "shell/dialog_provider.h"
#include "shell/inspector.h"
#include "shell/kw_app.h"
#include "shell/qt_message_sink.h"
#include "shell/screens.h"
#include "shell/sign_on_window.h"

namespace velmora {

namespace {

constexpr const char* kProgramName = "Velmora";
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
constexpr std::array<const char*, 2> kBottomBars = {"MemoryAxon", "Backprop"};
constexpr std::array<const char*, 2> kRightSide = {"Transmitters", "Probes"};

constexpr std::array<std::pair<Qt::ToolBarArea, std::uint32_t>, 4> kDockSites = {{
    {Qt::TopToolBarArea, CMainFrame::kDockTop},
    {Qt::BottomToolBarArea, CMainFrame::kDockBottom},
    {Qt::LeftToolBarArea, CMainFrame::kDockLeft},
    {Qt::RightToolBarArea, CMainFrame::kDockRight},
}};

Rect ToRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace

CMainFrame::CMainFrame(KWApp& app)
    : app_(app), doc_(app.Document()), printer_(std::make_unique<QPrinter>()) {
    setObjectName("CMainFrame");
    setIconSize({kBarIconSize, kBarIconSize});
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The Inspector first: the view is built to drive it.
    inspector_ = new InspectorFrame(this);
    viewShell_ = MakeViewShell();
    canvas_ = new CanvasView(doc_, *inspector_, viewShell_.get(), this);
    inspector_->SetView(&canvas_->View());
    setCentralWidget(canvas_);
    CreateMenus();
    CreateBars();
    ConnectViewCommands();
    DockDefaultLayout(size());
    if (const auto layout = LoadBarLayout(app_.Settings(), kBarLayoutName)) {
        ApplyBarLayout(*layout);
        userBarLayout_ = true;
    }
    doc_.SetModifiedListener([this](bool) { UpdateTitle(); });
    RefreshRecentFiles();
    UpdateTitle();
}

CMainFrame::~CMainFrame() {
    doc_.SetModifiedListener({});
    // The view goes before the shell and the Inspector it was given, and the
    // Inspector forgets it first.
    inspector_->SetView(nullptr);
    delete canvas_;
    canvas_ = nullptr;
}

QAction* CMainFrame::MakeCommand(int id, const QString& text, const QKeySequence& key,
                                 const QString& tip) {
    auto* action = new QAction(text, this);
    action->setData(id);
    if (!key.isEmpty()) action->setShortcut(key);
    if (!tip.isEmpty()) action->setStatusTip(tip);
    commands_[id] = action;
    return action;
}

QAction* CMainFrame::Command(int id) const {
    const auto it = commands_.find(id);
    return it == commands_.end() ? nullptr : it->second;
}

QWidget* CMainFrame::Bar(std::uint32_t barId) const {
    const auto it = bars_.find(barId);
    return it == bars_.end() ? nullptr : it->second;
}

QToolBar* CMainFrame::Palette(const QString& name) const {
    for (QToolBar* p : palettes_)
        if (p->windowTitle() == name) return p;
    return nullptr;
}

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
    recentSeparator_ = file->addSeparator();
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
    edit->addAction(MakeCommand(kIdUndo, "&Undo"));
    Command(kIdUndo)->setShortcuts({QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")});
    edit->addSeparator();
    edit->addAction(MakeCommand(kIdCut, "Cu&t"));
    edit->addAction(MakeCommand(kIdCopy, "&Copy"));
    edit->addAction(MakeCommand(kIdPaste, "&Paste"));
    edit->addAction(MakeCommand(kIdClear, "Cl&ear", {}, "Delete the selection"));
    edit->addAction(MakeCommand(kIdSelectAll, "Select &All", {}, "Select every component"));
    Command(kIdCut)->setShortcuts({QKeySequence("Ctrl+X"), QKeySequence("Shift+Del")});
    Command(kIdCopy)->setShortcuts({QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")});
    Command(kIdPaste)->setShortcuts({QKeySequence("Ctrl+V"), QKeySequence("Shift+Ins")});

    palettesMenu_ = menuBar()->addMenu("&Palettes");

    QMenu* layout = menuBar()->addMenu("&Layout");
    layout->addAction(MakeCommand(kIdAlignLeft, "Align &Left"));
    layout->addAction(MakeCommand(kIdAlignRight, "Align &Right"));
    layout->addAction(MakeCommand(kIdAlignTop, "Align &Top"));
    layout->addAction(MakeCommand(kIdAlignBottom, "Align &Bottom"));
    layout->addSeparator();
    layout->addAction(MakeCommand(kIdToFront, "To &Front"));
    layout->addAction(MakeCommand(kIdToBack, "To Bac&k"));
    layout->addAction(MakeCommand(kIdLayerForward, "One Layer F&orward"));
    layout->addAction(MakeCommand(kIdLayerBack, "One Layer B&ack"));

    QMenu* utilities = menuBar()->addMenu("&Utilities");
    utilities->addAction(MakeCommand(kIdNeuralWizard, "&Neural Wizard"));
    utilities->addAction(MakeCommand(kIdRunDemo, "Run &Demo"));
    utilities->addAction(MakeCommand(kIdCodeGenerator, "&Code Generator"));
    utilities->addAction(MakeCommand(kIdImportDll, "&Import DLL"));

    toolbarsMenu_ = menuBar()->addMenu("&ToolBars");

    QMenu* view = menuBar()->addMenu("&View");
    QAction* statusBarItem = MakeCommand(kIdStatusBar, "&Status Bar");
    statusBarItem->setCheckable(true);
    statusBarItem->setChecked(true);
    view->addAction(statusBarItem);
    view->addAction(MakeCommand(kIdInspector, "&Inspector"));
    Command(kIdInspector)->setCheckable(true);

    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction(
        MakeCommand(kIdHelpContents, "&Contents", QKeySequence(Qt::Key_F1), "Show the manual"));
    help->addAction(MakeCommand(kIdUsingHelp, "&Using Help", {}, "How to use the manual"));
    help->addSeparator();
    help->addAction(
        MakeCommand(kIdAbout, "&About Velmora...", {}, "Show the program's name and version"));

    // There is no undo; the other commands belong to modules still to come.
    for (int id : {kIdUndo, kIdNeuralWizard, kIdRunDemo, kIdCodeGenerator, kIdImportDll})
        Command(id)->setEnabled(false);
    for (int id : {kIdNeuralWizard, kIdRunDemo}) Command(id)->setStatusTip("Not available yet");

    connect(Command(kIdNew), &QAction::triggered, this, [this] {
        if (ConfirmDiscard()) NewDocument();
    });
    connect(Command(kIdOpen), &QAction::triggered, this, [this] {
        if (!ConfirmDiscard()) return;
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
    connect(Command(kIdExit), &QAction::triggered, this, &QWidget::close);
    connect(statusBarItem, &QAction::toggled, this,
            [this](bool on) { statusBar()->setVisible(on); });
    connect(Command(kIdHelpContents), &QAction::triggered, this, [this] { OpenHelp({}); });
    connect(Command(kIdUsingHelp), &QAction::triggered, this, [this] { OpenHelp("using-help"); });
    connect(Command(kIdAbout), &QAction::triggered, this, &CMainFrame::About);
}

void CMainFrame::CreateBars() {
    Command(kIdCut)->setIcon(CommandIcon(CommandArt::Cut));
    Command(kIdCopy)->setIcon(CommandIcon(CommandArt::Copy));
    Command(kIdPaste)->setIcon(CommandIcon(CommandArt::Paste));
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
    bars_[kIdSystemBar] = systemBar_;
    systemBar_->toggleViewAction()->setData(int{kIdSystemBar});
    toolbarsMenu_->addAction(systemBar_->toggleViewAction());

    QStatusBar* status = statusBar();
    status->setObjectName("StatusBar");
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
        // The toolkit cannot read the lock keys; the panes keep their place.
        auto* pane = new QLabel(indicator, status);
        pane->setEnabled(false);
        status->addPermanentWidget(pane);
    }
    status->showMessage("Ready");
    bars_[kIdStatusBar] = status;

    auto* alignment = new QToolBar("Alignment", this);
    for (auto [id, art] : {std::pair{kIdAlignLeft, CommandArt::AlignLeft},
                           std::pair{kIdAlignRight, CommandArt::AlignRight},
                           std::pair{kIdAlignTop, CommandArt::AlignTop},
                           std::pair{kIdAlignBottom, CommandArt::AlignBottom}}) {
        Command(id)->setIcon(CommandIcon(art));
        alignment->addAction(Command(id));
    }
    AddToolbar("Alignment", alignment);
    toolbarsMenu_->addAction(alignment->toggleViewAction());

    for (const PaletteFamily& family : PaletteFamilies())
        AddPalette(family.name, new KWPalette(family, *this, this));
}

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
    QAction* before = palettesMenu_->actions().value(static_cast<int>(palettes_.size()), nullptr);
    palettesMenu_->insertAction(before, item);
    palettes_.push_back(palette);
    bars_[static_cast<std::uint32_t>(id)] = palette;
}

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

void CMainFrame::DockDefaultLayout(QSize window) {
    // A bar's length is the same whichever way it lies now.
    const auto length = [](QToolBar* bar) {
        const QSize hint = bar->sizeHint();
        return std::max(hint.width(), hint.height());
    };
    // Bars in order, a new row (or column) where the next would not fit;
    // answers how many rows it took.
    const auto dock = [this, length](Qt::ToolBarArea area, const std::vector<QToolBar*>& bars,
                                     int room) {
        int used = 0, rows = 1;
        for (QToolBar* bar : bars) {
            if (toolBarBreak(bar)) removeToolBarBreak(bar);
            const int wanted = length(bar);
            if (used > 0 && used + wanted > room) {
                addToolBarBreak(area);
                used = 0;
                ++rows;
            }
            addToolBar(area, bar);
            used += wanted;
        }
        return rows;
    };
    const auto palettes = [this](const auto& names) {
        std::vector<QToolBar*> bars;
        for (const char* name : names) bars.push_back(Palette(name));
        return bars;
    };
    std::vector<QToolBar*> top{systemBar_, toolbars_.front()};
    for (QToolBar* bar : palettes(kTopBars)) top.push_back(bar);
    const int rows = dock(Qt::TopToolBarArea, top, window.width()) +
                     dock(Qt::BottomToolBarArea, palettes(kBottomBars), window.width());
    // The side has what the menu, the rows of bars and the status bar leave.
    // In a window too low for a side bar, the side's bars join the top rows.
    const int room = window.height() - menuBar()->sizeHint().height() -
                     statusBar()->sizeHint().height() - rows * systemBar_->sizeHint().height();
    const std::vector<QToolBar*> side = palettes(kRightSide);
    if (std::all_of(side.begin(), side.end(),
                    [room, length](QToolBar* bar) { return length(bar) <= room; })) {
        dock(Qt::RightToolBarArea, side, room);
        return;
    }
    top.insert(top.end(), side.begin(), side.end());
    dock(Qt::TopToolBarArea, top, window.width());
}

BarLayout CMainFrame::CaptureBarLayout() const {
    BarLayout layout;
    std::vector<std::pair<std::uint32_t, QToolBar*>> toolbars;
    for (const auto& [id, widget] : bars_)
        if (auto* tb = qobject_cast<QToolBar*>(widget)) toolbars.emplace_back(id, tb);

    for (const auto& [area, siteId] : kDockSites) {
        const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
        std::vector<std::pair<std::uint32_t, QToolBar*>> docked;
        for (const auto& entry : toolbars)
            if (toolBarArea(entry.second) == area && !entry.second->isFloating())
                docked.push_back(entry);
        // Rows across the area, then along each row.
        const auto key = [horizontal](QToolBar* tb) {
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
        bar.visible = !widget->isHidden();
        if (auto* tb = qobject_cast<QToolBar*>(widget)) {
            bar.horz = tb->orientation() == Qt::Horizontal;
            bar.floating = tb->isFloating();
            const QPoint at = bar.floating ? tb->pos() : tb->geometry().topLeft();
            bar.xPos = at.x();
            bar.yPos = at.y();
        }
        layout.bars.push_back(std::move(bar));
    }
    return layout;
}

void CMainFrame::ApplyBarLayout(const BarLayout& layout) {
    std::vector<QToolBar*> placed;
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
    if (sites.empty()) return;

    // Start from empty areas so that no break of the first layout is left over.
    for (const auto& [id, widget] : bars_)
        if (auto* tb = qobject_cast<QToolBar*>(widget)) removeToolBar(tb);
    for (const auto& [area, ids] : sites) {
        bool rowOpen = false;
        for (std::uint32_t id : ids) {
            if (id == 0) {
                if (rowOpen) addToolBarBreak(area);
                rowOpen = false;
                continue;
            }
            auto* tb = qobject_cast<QToolBar*>(Bar(id));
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
            tb->setOrientation(b->horz ? Qt::Horizontal : Qt::Vertical);
            tb->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
            tb->adjustSize();
            tb->move(FitToScreens(QRect(QPoint(b->xPos, b->yPos), tb->size())).topLeft());
        }
    }
    for (const auto& [id, widget] : bars_) {
        const BarState* b = layout.Find(id);
        widget->setVisible(!b || b->visible);
    }
    if (QAction* item = Command(kIdStatusBar)) item->setChecked(!statusBar()->isHidden());
}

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
                maximised = placement->Maximized();
            }
        }
        inspector_->RestorePlacement(ini, app_.ScreenWidth());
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
    // The sign-on window stays five seconds in all, then the display is checked.
    QPointer<SignOnWindow> window(signOn);
    QTimer::singleShot(kSignOnSeconds * 1000, this, [this, window] {
        if (window) window->close();
        if (canvas_->View().SixteenColourDisplay())
            app_.Sink().Show(kSixteenColours, {}, MessageIcon::Exclamation);
    });
}

void CMainFrame::StoreSettings(IniFile& ini) const {
    ini.Set(kSettingsSection, kLastOpenDirectoryKey, lastOpenDirectory_.toStdString());
    SaveBarLayout(ini, kBarLayoutName, CaptureBarLayout());
    WindowPlacement placement;
    placement.normal = ToRect(isMaximized() || isMinimized() ? normalGeometry() : geometry());
    if (placement.normal.IsEmpty()) placement.normal = ToRect(geometry());
    if (isMaximized()) {
        placement.flags |= WindowPlacement::kRestoreToMaximized;
        placement.showCmd = WindowPlacement::kShowMaximized;
    }
    ini.Set(kSettingsSection, kWindowPosKey, FormatPlacement(placement));
    inspector_->StorePlacement(ini);
}

QString CMainFrame::DocumentName() const {
    return path_.isEmpty() ? QString("Untitled") : QFileInfo(path_).fileName();
}

void CMainFrame::UpdateTitle() {
    setWindowTitle(DocumentName() + (doc_.IsModified() ? "*" : "") + " - " + kProgramName);
}

void CMainFrame::ShowError(const QString& text) {
    // Straight to the sink: a second failure of the same kind is still shown.
    app_.Sink().Show(text.toStdString(), {}, MessageIcon::Exclamation);
}

bool CMainFrame::ConfirmDiscard() {
    if (!doc_.IsModified()) return true;
    switch (app_.Dialogs().AskToSave(this, DocumentName())) {
        case DialogProvider::SaveAnswer::Save:
            return SaveDocument();
        case DialogProvider::SaveAnswer::Discard:
            return true;
        case DialogProvider::SaveAnswer::Cancel:
            return false;
    }
    return false;
}

void CMainFrame::NewDocument() {
    doc_.New();
    path_.clear();
    UpdateTitle();
    UpdateViewCommands();
}

bool CMainFrame::OpenDocument(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const auto failure = doc_.Open(absolute.toStdString());
    UpdateViewCommands();
    if (failure) {
        // The breadboard is empty now; it is not the file that failed.
        path_.clear();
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

bool CMainFrame::SaveDocumentAs() {
    QString suggested = path_;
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

void CMainFrame::RefreshRecentFiles() {
    const auto& entries = app_.Recent().Entries();
    for (std::size_t i = 0; i < recentActions_.size(); ++i) {
        QAction* action = recentActions_[i];
        const bool used = i < entries.size();
        action->setVisible(used);
        if (used)
            action->setText(QString("&%1 %2").arg(i + 1).arg(QString::fromStdString(entries[i])));
    }
    recentSeparator_->setVisible(!entries.empty());
}

void CMainFrame::OpenRecent(int index) {
    const auto& entries = app_.Recent().Entries();
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
    const QString path = QString::fromStdString(entries[static_cast<std::size_t>(index)]);
    if (ConfirmDiscard()) OpenDocument(path);
}

void CMainFrame::Print() {
    if (!app_.Dialogs().SetUpPrinter(this, *printer_)) return;
    if (!PrintBreadboard(doc_, *printer_)) ShowError("Printing failed.");
}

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

void CMainFrame::About() {
    auto* dialog = new QDialog(this);
    dialog->setObjectName("AboutDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle("About Velmora");
    auto* icon = new QLabel(dialog);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    auto* text = new QLabel(
        QString("<b>%1</b><br>Version %2").arg(kProgramName, QString::fromUtf8(VELMORA_VERSION)),
        dialog);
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

void CMainFrame::OpenHelp(const QString& anchor) {
    const QFileInfo page(QString::fromStdString(app_.HelpFile().string()));
    if (!page.isFile()) {
        ShowError(kHelpMissing);
        return;
    }
    QUrl url = QUrl::fromLocalFile(page.absoluteFilePath());
    if (!anchor.isEmpty()) url.setFragment(anchor);
    if (!app_.Dialogs().OpenUrl(url))
        ShowError("No program to show " + page.absoluteFilePath() + " was found.");
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!ConfirmDiscard()) {
        event->ignore();
        return;
    }
    if (const int error = app_.WriteSettings())
        qWarning("velmora: the settings could not be written (%s)", std::strerror(error));
    event->accept();
}

}  // namespace velmora
