// KWApp: the desktop program's start-up and shutdown. It finds its folders,
// seeds and reads the settings, owns the document, the message sink and the
// main window, and writes the settings back when the window closes.
#pragma once

#include <QPointer>
#include <filesystem>
#include <memory>

#include "platform/app_folders.h"
#include "platform/app_settings.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/messages.h"

namespace velmora {

class CMainFrame;
class DesktopRun;
class DialogProvider;
class KWdoc;
class QtMessageSink;
class QtWindowFactory;
class SignOnWindow;

struct ShellOptions {
    bool showSignOn = true;
    int screenWidth = 0;                // 0: the primary screen's
    DialogProvider* dialogs = nullptr;  // null: the real dialogs
    long pid = 0;                       // 0: this process
};

class KWApp {
public:
    static constexpr const char* kHelpFileName = "velmora.html";

    explicit KWApp(AppFolders folders, ShellOptions options = {});
    ~KWApp();
    KWApp(const KWApp&) = delete;
    KWApp& operator=(const KWApp&) = delete;

    // Shows the main window with its saved placement.
    void Show();

    CMainFrame& MainFrame() { return *frame_; }
    KWdoc& Document() { return *doc_; }
    DesktopRun& Runs() { return *runs_; }
    QtMessageSink& Sink() { return *sink_; }
    MessageReporter& Reporter() { return *reporter_; }
    DialogProvider& Dialogs() { return *dialogs_; }
    IniFile& Settings() { return settings_; }
    RecentFiles& Recent() { return recent_; }
    const AppFolders& Folders() const { return folders_; }

    // Where the program's data files lie.
    const std::filesystem::path& GetProgramDirectory() const { return folders_.data; }
    std::filesystem::path HelpFile() const { return folders_.data / kHelpFileName; }
    // This instance's folder for temporary stream files; empty if it could not be made.
    std::filesystem::path TempFolder() const;
    int ScreenWidth() const { return screenWidth_; }
    SignOnWindow* SignOn() const;

    // Writes the settings file; answers 0 or an errno value. A file that was
    // there but could not be read is left as it is (the answer is 0).
    int WriteSettings();
    // False when the settings file exists but was not read at start.
    bool SettingsWritable() const { return settingsWritable_; }

private:
    AppFolders folders_;
    ShellOptions options_;
    int screenWidth_ = 0;
    std::unique_ptr<DialogProvider> ownDialogs_;
    DialogProvider* dialogs_ = nullptr;
    IniFile settings_;
    bool settingsWritable_ = true;
    RecentFiles recent_;
    std::unique_ptr<InstanceTempFolder> temp_;
    SystemClock clock_;
    std::unique_ptr<QtMessageSink> sink_;
    std::unique_ptr<MessageReporter> reporter_;
    std::unique_ptr<QtWindowFactory> windows_;
    std::unique_ptr<KWdoc> doc_;
    std::unique_ptr<DesktopRun> runs_;  // before the breadboard goes, its run does
    QPointer<SignOnWindow> signOn_;
    std::unique_ptr<CMainFrame> frame_;
};

}  // namespace velmora
