// CMainFrame: the main window with its menus, toolbars, palette slots, status
// bar and the breadboard, and the document commands New, Open, Save, Save As,
// printing and help.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/app_settings.h"
#include "shell/palette.h"

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QPrinter;
class QTextBrowser;
class QToolBar;
class QUrl;

namespace velmora {

class CanvasView;
class InspectorFrame;
class KWApp;
class KWdoc;
class ShellHost;
class SignOnWindow;

class CMainFrame final : public QMainWindow, public PaletteArming {
    Q_OBJECT
public:
    // Command ids, as the settings file and later modules know them.
    enum CommandId : int {
        kIdNew = 57600,
        kIdOpen = 57601,
        kIdSave = 57603,
        kIdSaveAs = 57604,
        kIdPrintSetup = 57606,
        kIdPrint = 57607,
        kIdPrintPreview = 57608,
        kIdExportImage = 32810,
        kIdRecentFirst = 57616,  // to 57619
        kIdExit = 57665,
        kIdUndo = 57643,
        kIdRedo = 57644,
        kIdCut = 57635,
        kIdCopy = 57634,
        kIdPaste = 57637,
        kIdClear = 57632,
        kIdSelectAll = 57642,
        kIdLayerForward = 32002,
        kIdLayerBack = 32004,
        kIdToBack = 32006,
        kIdToFront = 32007,
        kIdAlignTop = 32794,
        kIdAlignLeft = 32796,
        kIdAlignRight = 32797,
        kIdAlignBottom = 32798,
        kIdNeuralWizard = 32795,
        kIdRunDemo = 32803,
        kIdCodeGenerator = 32799,
        kIdImportDll = 32800,
        kIdSystemBar = 59392,
        kIdStatusBar = 59393,
        kIdInspector = 32779,
        kIdZoomIn = 32811,
        kIdZoomOut = 32812,
        kIdActualSize = 32813,
        kIdFitToWindow = 32814,
        kIdSelectionCursor = 32786,
        kIdHelpContents = 57666,
        kIdUsingHelp = 57667,
        kIdAbout = 57664,
        kIdFirstPalette = 59450,
        kIdFirstToolbar = 59550,
    };
    // The sites bars dock in, as the bar layout names them.
    enum DockSiteId : std::uint32_t {
        kDockTop = 59601,
        kDockBottom = 59602,
        kDockLeft = 59603,
        kDockRight = 59604,
    };
    static constexpr std::array<const char*, 12> kPaletteNames = {
        "Axon",       "Backprop", "Controls", "Error",   "Input",        "Gradient Search",
        "MemoryAxon", "Probes",   "Schedule", "Synapse", "Transmitters", "Unsupervised"};

    explicit CMainFrame(KWApp& app);
    ~CMainFrame() override;

    QAction* Command(int id) const;
    QWidget* Bar(std::uint32_t barId) const;
    QToolBar* Palette(const QString& name) const;
    CanvasView& Canvas() { return *canvas_; }
    QPrinter& Printer() { return *printer_; }

    // Palettes get a Palettes menu item; toolbars are listed in the ToolBars menu already.
    void AddPalette(const QString& name, QToolBar* palette);
    void AddToolbar(const QString& name, QToolBar* toolbar);

    QString GetLastOpenDirectory() const { return lastOpenDirectory_; }
    void SetLastOpenDirectory(const QString& folder) { lastOpenDirectory_ = folder; }

    // Asks to save a modified breadboard before it is emptied; false: leave it as it is.
    bool ConfirmDiscard();
    void NewDocument();
    bool OpenDocument(const QString& path);
    bool SaveDocument();
    bool SaveDocumentAs();
    QString DocumentPath() const { return path_; }
    QString DocumentName() const;

    BarLayout CaptureBarLayout() const;
    void ApplyBarLayout(const BarLayout& layout);

    // The first display: the saved placement, then the sign-on window goes.
    void ShowFirstTime(SignOnWindow* signOn);
    // Writes what the settings keep; called as the window closes.
    void StoreSettings(IniFile& ini) const;

    void RefreshRecentFiles();

    // Enables and checks the breadboard view's commands as the view answers;
    // called after anything that may change what it offers.
    void UpdateViewCommands();
    // While a run is in progress palettes, editing commands, Save and the
    // Inspector's fields are disabled; enabled again when it ends.
    void FollowRun(bool running);

    // The Inspector the breadboard view drives.
    InspectorFrame& Inspector() { return *inspector_; }
    // A palette's button arms the breadboard view; the Selection Cursor disarms it.
    void Arm(PaletteItem* palette) override;
    void Disarm() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Watches the keys pressed anywhere in the program for the lock indicators.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* MakeCommand(int id, const QString& text, const QKeySequence& key = {},
                         const QString& tip = {});
    void CreateMenus();
    void CreateBars();
    // Docks every bar where it goes by default, in rows and columns that fit the window.
    void DockDefaultLayout(QSize window);
    void UpdateTitle();
    // The toolkit cannot read the lock keys' state: it is followed from the
    // keys pressed in the program's windows (the lock keys themselves, letters
    // and the keypad), and a lock not known yet shows as off.
    void FollowLockKeys(const QKeyEvent& key);
    void ShowError(const QString& text);
    void Print();
    void PrintPreview();
    void PrintSetup();
    void ExportImage();
    void About();
    void OpenHelp(const QString& anchor);
    // The manual in a window of the program's own, for a machine without a web browser.
    void ShowManual(const QUrl& page);
    void OpenRecent(int index);
    // The breadboard view's shell, and its commands on menus and toolbars
    // (main_frame_view.cpp).
    class ViewShell;
    std::unique_ptr<ShellHost> MakeViewShell();
    void ConnectViewCommands();

    KWApp& app_;
    KWdoc& doc_;
    InspectorFrame* inspector_ = nullptr;
    std::unique_ptr<ShellHost> viewShell_;  // outlives canvas_, whose view calls it
    CanvasView* canvas_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
    std::map<int, QAction*> commands_;
    std::map<std::uint32_t, QWidget*> bars_;
    std::vector<QToolBar*> palettes_;
    std::vector<QToolBar*> toolbars_;
    QToolBar* systemBar_ = nullptr;
    QMenu* palettesMenu_ = nullptr;
    QMenu* toolbarsMenu_ = nullptr;
    std::array<QAction*, 4> recentActions_{};
    std::array<QLabel*, 3> lockPanes_{};            // CAP, NUM, SCRL
    std::array<std::optional<bool>, 3> locks_{};  // on, off or not known yet
    const QEvent* lastKeyPress_ = nullptr;        // a press is followed once, however far it goes
    QAction* recentSeparator_ = nullptr;
    QPointer<QTextBrowser> manual_;
    QString path_;
    QString lastOpenDirectory_;
    bool settingsRestored_ = false;
    bool userBarLayout_ = false;  // a layout read from the settings, kept as it was
};

}  // namespace velmora
