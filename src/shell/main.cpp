#include <QApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>
#include <cstring>

#include "app/families.h"
#include "platform/files.h"
#include "shell/kw_app.h"
#include "shell/main_frame.h"

namespace {

constexpr const char* kUsage =
    "usage: velmora [OPTION]... [FILE]\n"
    "Opens the desktop program, with the breadboard FILE when one is named.\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "The toolkit's own options (for example -platform NAME) are taken as well.\n";

// Answers an exit status when the arguments ask only for help or the version;
// -1 to start the program. Read before the toolkit starts, which needs a display.
int AnswerWithoutDisplay(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) break;
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("velmora %s\n", VELMORA_VERSION);
            return 0;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = AnswerWithoutDisplay(argc, argv); status >= 0) return status;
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
    QStringList args = QApplication::arguments();
    args.removeFirst();
    args.removeAll("--");
    if (!args.isEmpty()) app.MainFrame().OpenDocument(args.first());
    return QApplication::exec();
}
