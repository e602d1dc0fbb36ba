#include <QApplication>
#include <QDir>
#include <QStringList>

#include "app/families.h"
#include "platform/files.h"
#include "shell/kw_app.h"
#include "shell/main_frame.h"

int main(int argc, char** argv) {
    // A save beyond the file size limit fails with a message instead of ending the program.
    velmora::IgnoreFileSizeSignal();
    velmora::RegisterAllFamilies();
    QApplication qt(argc, argv);
    QApplication::setApplicationName("Velmora");
    QApplication::setApplicationVersion(VELMORA_VERSION);

    const auto folders = velmora::AppFolders::FromEnvironment(
        QDir(QApplication::applicationDirPath()).absolutePath().toStdString());
    velmora::KWApp app(folders);
    app.Show();
    // A breadboard named on the command line is opened at once.
    const QStringList args = QApplication::arguments();
    if (args.size() > 1) app.MainFrame().OpenDocument(args.at(1));
    return QApplication::exec();
}
