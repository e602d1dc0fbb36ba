/*
 * Gives each test a real application in folders of its own. The constructor lays out a new root,
 * Start builds and shows the KWApp, and Stop closes and destroys it but leaves the folders, so a
 * later Start meets what the earlier run wrote. The key and menu helpers send real input events to
 * the main window and need a started application.
 */
#include "shell_fixture.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <fstream>
#include <iterator>

#include "shell/main_frame.h"

namespace velmora::test {

ShellTest::ShellTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Names of parameterised tests contain slashes, which would turn into nested folders.
    for (char& c : name)
        if (c == '/') c = '_';
    root = fs::path(VELMORA_TEST_OUT) / name;
    // Cleared at the start and not at the end, so the files of a finished test stay for inspection
    // but cannot reach its next run.
    fs::remove_all(root);
    folders.config = root / "config";
    folders.data = root / "data";
    folders.tempBase = root / "tmp";
    fs::create_directories(folders.data);
    for (const char* file : {"kw640.ini", "kw800.ini", "kw1024.ini", "velmora.html"})
        fs::copy_file(SourcePath(std::string("data/") + file), folders.data / file);
}

ShellTest::~ShellTest() {
    // The application was given the address of dialogs, so it has to go while that member still
    // exists.
    app.reset();
}

fs::path ShellTest::SourcePath(const std::string& relative) {
    return fs::path(VELMORA_SOURCE_DIR) / relative;
}

void ShellTest::Start(int screenWidth, bool signOn) {
    // Stop must come before a second Start: the new application is constructed before the
    // assignment destroys the old one.
    app = std::make_unique<KWApp>(folders, ShellOptions{signOn, screenWidth, &dialogs, 0});
    app->Show();
    QApplication::setActiveWindow(&Frame());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame()));
}

void ShellTest::Stop() {
    Frame().close();
    app.reset();
}

void ShellTest::Press(const QKeySequence& keys) {
    // Shortcuts reach the active window only; a message box may have been it.
    QApplication::setActiveWindow(&Frame());
    QTest::keySequence(&Frame(), keys);
}

void ShellTest::ChooseMenuItem(const QString& menuTitle, const QString& item) {
    // What a person's click would find done already: windows of a closed
    // breadboard gone and activation settled; else they close the menu at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    QMenuBar* bar = Frame().menuBar();
    QMenu* menu = nullptr;
    for (QAction* a : bar->actions())
        if (a->menu() && a->text().remove('&') == menuTitle) {
            menu = a->menu();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(a).center());
        }
    ASSERT_TRUE(menu) << menuTitle.toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    for (QAction* a : menu->actions())
        if (a->text().remove('&') == item) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return;
        }
    menu->close();
    FAIL() << "no item " << item.toStdString() << " in " << menuTitle.toStdString();
}

void ShellTest::Settle() {
    // Handling one event can post another, so a single round might not be enough.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

QString ShellTest::Copy(const std::string& sourceFile, const std::string& as) {
    const fs::path target = root / as;
    fs::copy_file(SourcePath(sourceFile), target, fs::copy_options::overwrite_existing);
    return QString::fromStdString(target.string());
}

std::string ShellTest::ReadSettingsFile() const {
    // A missing file reads as an empty string.
    std::ifstream in(folders.SettingsFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace velmora::test
