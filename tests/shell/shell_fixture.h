// A desktop program started with folders of its own under the build tree and
// dialogs the test answers.
#pragma once

#include <gtest/gtest.h>

#include <QKeySequence>
#include <QPrinter>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/app_folders.h"
#include "shell/dialog_provider.h"
#include "shell/kw_app.h"

class QAction;

namespace velmora::test {

namespace fs = std::filesystem;

class FakeDialogs final : public DialogProvider {
public:
    QString OpenFileName(QWidget*, const QString& folder) override {
        openFolders.push_back(folder);
        return openAnswer;
    }
    QString SaveFileName(QWidget*, const QString& suggested) override {
        saveSuggestions.push_back(suggested);
        return saveAnswer;
    }
    QString SaveStreamFileName(QWidget*, const QString& suggested) override {
        streamSuggestions.push_back(suggested);
        return streamAnswer;
    }
    QString ExportImageFileName(QWidget*, const QString& suggested) override {
        exportSuggestions.push_back(suggested);
        return exportAnswer;
    }
    SaveAnswer AskToSave(QWidget*, const QString& name) override {
        askedAbout.push_back(name);
        return saveQuestionAnswer;
    }
    bool SetUpPrinter(QWidget*, QPrinter& printer) override {
        if (pdfPath.isEmpty()) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath);
        return true;
    }
    bool OpenUrl(const QUrl& url) override {
        openedUrls.push_back(url);
        return browserInstalled;
    }
    int Ask(QWidget*, const QString& title, const QString&, const QStringList&) override {
        asked.push_back(title);
        if (answers.empty()) return -1;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }

    QString openAnswer;
    QString saveAnswer;
    QString exportAnswer;
    QString streamAnswer;
    SaveAnswer saveQuestionAnswer = SaveAnswer::Cancel;
    QString pdfPath;
    bool browserInstalled = true;
    std::vector<QString> openFolders;
    std::vector<QString> saveSuggestions;
    std::vector<QString> exportSuggestions;
    std::vector<QString> streamSuggestions;
    std::vector<QString> askedAbout;
    std::vector<QUrl> openedUrls;
    std::vector<QString> asked;  // the titles of the questions, in order
    std::vector<int> answers;    // taken in turn; none left: the box was closed
};

class ShellTest : public ::testing::Test {
protected:
    ShellTest();
    ~ShellTest() override;

    // A start of the program: folders of this test, no sign-on window.
    void Start(int screenWidth = 800, bool signOn = false);
    // Closes the main window as the user would, then ends the program.
    void Stop();

    CMainFrame& Frame() { return app->MainFrame(); }
    KWdoc& Doc() { return app->Document(); }
    // Presses the keys on the main window, as the user would.
    void Press(const QKeySequence& keys);
    // Opens the menu and clicks the item with the mouse.
    void ChooseMenuItem(const QString& menu, const QString& item);
    // Lets queued work run (message boxes appear).
    static void Settle();
    QString Copy(const std::string& sourceFile, const std::string& as);
    std::string ReadSettingsFile() const;

    static fs::path SourcePath(const std::string& relative);
    fs::path root;
    AppFolders folders;
    FakeDialogs dialogs;
    std::unique_ptr<KWApp> app;
};

}  // namespace velmora::test
