#include "shell/kw_app.h"

#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "breadboard/kwdoc.h"
#include "input/stream_input.h"
#include "input/translators.h"
#include "shell/command_icons.h"
#include "shell/dialog_provider.h"
#include "shell/file_rendering.h"
#include "shell/inspector.h"
#include "shell/main_frame.h"
#include "shell/desktop_run.h"
#include "shell/qt_display_window.h"
#include "shell/qt_message_sink.h"
#include "shell/sign_on_window.h"

namespace velmora {

KWApp::KWApp(AppFolders folders, ShellOptions options)
    : folders_(std::move(folders)), options_(options) {
    if (options_.dialogs) {
        dialogs_ = options_.dialogs;
    } else {
        ownDialogs_ = std::make_unique<QtDialogProvider>();
        dialogs_ = ownDialogs_.get();
    }

    // Stream files of instances that did not end cleanly; never a running one's.
    InstanceTempFolder::RemoveStale(folders_.tempBase);
    temp_ = std::make_unique<InstanceTempFolder>(
        folders_.tempBase, options_.pid != 0 ? options_.pid : static_cast<long>(::getpid()));
    if (!temp_->Path().empty()) SetStreamFolder(temp_->Path());

    // Shown over the main window when that comes up (CMainFrame::ShowFirstTime).
    if (options_.showSignOn) signOn_ = new SignOnWindow(folders_.data);

    screenWidth_ = options_.screenWidth;
    if (screenWidth_ <= 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        screenWidth_ = screen ? screen->geometry().width() : 1024;
    }
    // The template only seeds the working file; after that the user's settings rule.
    const std::filesystem::path settingsFile = folders_.SettingsFile();
    if (const int error =
            SeedSettingsFile(settingsFile, folders_.data / SettingsTemplateName(screenWidth_)))
        std::cerr << "velmora: cannot create " << settingsFile.string() << ": "
                  << std::strerror(error) << '\n';
    // A settings file that cannot be read leaves every setting at its default,
    // and the file as it is: writing ours over it would lose what it holds.
    if (const int error = ReadIniFile(settingsFile, settings_); error != 0 && error != ENOENT) {
        std::cerr << "velmora: cannot read " << settingsFile.string() << ": "
                  << (error == EINVAL ? "not a regular file" : std::strerror(error))
                  << "; it is left as it is\n";
        settings_ = IniFile();
        settingsWritable_ = false;
    }
    recent_.Load(settings_);
    // File Inputs made from now on take the user's translator associations.
    SetAssociationSettings(&settings_);

    QApplication::setWindowIcon(ProgramIcon());
    sink_ = std::make_unique<QtMessageSink>();
    reporter_ = std::make_unique<MessageReporter>(*sink_, clock_);
    windows_ = std::make_unique<QtWindowFactory>();
    doc_ = std::make_unique<KWdoc>(*reporter_, *windows_);
    runs_ = std::make_unique<DesktopRun>(*doc_);
    doc_->SetRunStopper([this] { runs_->StopAndWait(); });
    // Data files are read before the run thread starts, with a dialog that can cancel it.
    runs_->beforeRun = [this] { return RenderFileInputs(*doc_->GetRoot(), frame_.get()); };
    windows_->SetRuns(runs_.get());
    frame_ = std::make_unique<CMainFrame>(*this);
    frame_->Inspector().SetDialogs(dialogs_);
    sink_->SetParentWidget(frame_.get());
    windows_->SetOwner(frame_.get());
    doc_->New();
}

KWApp::~KWApp() {
    // The run ends before anything it computes with goes.
    runs_->StopAndWait();
    // The breadboard goes first, so that component windows close with the main window.
    doc_->New();
    frame_.reset();
    doc_->SetRunStopper({});
    runs_.reset();
    doc_.reset();
    SetAssociationSettings(nullptr);
    if (signOn_) delete signOn_.data();
}

void KWApp::Show() {
    frame_->ShowFirstTime(signOn_.data());
}

std::filesystem::path KWApp::TempFolder() const {
    return temp_ ? temp_->Path() : std::filesystem::path();
}

SignOnWindow* KWApp::SignOn() const {
    return signOn_.data();
}

int KWApp::WriteSettings() {
    if (!settingsWritable_) return 0;
    frame_->StoreSettings(settings_);
    recent_.Save(settings_);
    std::error_code ec;
    std::filesystem::create_directories(folders_.config, ec);
    return WriteIniFile(folders_.SettingsFile(), settings_);
}

}  // namespace velmora
