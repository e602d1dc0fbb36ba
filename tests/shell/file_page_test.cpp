// The "File" page of a File Input driven through its widgets in the real main
// window, and the reading of data files before a run: its progress dialog,
// Cancel, and a data file found beside the breadboard.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <cstring>
#include <fstream>
#include <iterator>

#include "components/activation/axons.h"
#include "control/ncontrol.h"
#include "editing_fixture.h"
#include "input/file_input.h"
#include "platform/ini_file.h"
#include "shell/desktop_run.h"
#include "shell/qt_message_sink.h"
#include "stream_files.h"

namespace velmora::test {
namespace {

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class FilePageTest : public EditingTest {
protected:
    // A File Input from the Input palette on a fresh axon of `pes` PEs; the
    // Inspector shows its "File" page.
    NFile* InputOnAxon(std::int32_t pes) {
        auto* axon = Place<NAxon>(Root(), 300, 300);
        axon->SetRows(pes);
        QToolBar* bar = Frame().Palette("Input");
        EXPECT_NE(bar, nullptr);
        if (!bar) return nullptr;
        for (QAction* a : bar->actions())
            if (a->objectName() == NFile::classRecord.name)
                QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
        Click(Centre(*axon));
        Key(Qt::Key_Escape);
        NFile* input = Find();
        EXPECT_NE(input, nullptr);
        if (!input) return nullptr;
        EXPECT_EQ(input->channels, static_cast<std::uint32_t>(pes));
        ToggleInspector();
        Click(Grip(*input));
        return input;
    }
    // The File Input of the breadboard; found anew after an undo rebuilds it.
    NFile* Find() {
        NFile* found = nullptr;
        Root().ForEach([&](NObject& o) {
            if (auto* f = DynamicCast<NFile>(&o)) found = f;
        });
        return found;
    }
    // The list's lines: file name and translator, tab between.
    QStringList Listed() {
        QStringList lines;
        auto* files = Control<QTreeWidget>("files");
        for (int i = 0; files && i < files->topLevelItemCount(); ++i)
            lines << files->topLevelItem(i)->text(0) + '\t' + files->topLevelItem(i)->text(1);
        return lines;
    }
    void ChooseFile(int row) {
        auto* files = Control<QTreeWidget>("files");
        ASSERT_TRUE(files && row < files->topLevelItemCount());
        const QRect at = files->visualItemRect(files->topLevelItem(row));
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, at.center());
    }
    void Press(const char* button) {
        auto* b = Control<QPushButton>(button);
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isEnabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The texts of the message boxes on show, which are closed.
    std::vector<std::string> Boxes() {
        Settle();
        std::vector<std::string> texts;
        for (QMessageBox* box : app->Sink().OpenBoxes()) texts.push_back(box->text().toStdString());
        for (QMessageBox* box : app->Sink().OpenBoxes()) box->close();
        return texts;
    }
};

// Files added through the dialog, each read by the translator its type names;
// columns, segmentation and the type's association set on the page; Translate
// renders exactly what they select; View hands the file to the desktop.
TEST_F(FilePageTest, FilesTranslatorsColumnsSegmentsAndView) {
    NFile* input = InputOnAxon(2);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(Tabs(), (QStringList{"File", "Stream", "Access", "Engine"}));
    const fs::path data = root / "data";
    fs::create_directories(data);
    WriteText(data / "a.col", "x y z\n1 2 3\n4 5 6\n");
    WriteText(data / "b.txt", "7 8\n9 10\n");

    dialogs.openAnswer = QString::fromStdString((data / "a.col").string());
    Press("add");
    dialogs.openAnswer = QString::fromStdString((data / "b.txt").string());
    Press("add");
    EXPECT_EQ(Listed(), (QStringList{"a.col\tASCII - Column Format", "b.txt\tASCII"}));
    ASSERT_EQ(dialogs.openFolders.size(), 2u);
    EXPECT_EQ(dialogs.openFolders[1].toStdString(), data.string()) << "the folder used last";

    // Column y off: the list marks the selected columns with an X.
    ChooseFile(0);
    auto* columns = Control<QListWidget>("columns");
    ASSERT_EQ(columns->count(), 3);
    QTest::mouseClick(columns->viewport(), Qt::LeftButton, {},
                      columns->visualItemRect(columns->item(1)).center());
    Press("toggle");
    QStringList lines;
    for (int i = 0; i < columns->count(); ++i) lines << columns->item(i)->text();
    EXPECT_EQ(lines, (QStringList{"X\tx", " \ty", "X\tz"}));

    // b.txt: the second and third of its values.
    ChooseFile(1);
    EXPECT_EQ(Control<QListWidget>("columns")->count(), 0) << "plain text has no columns";
    Tick(Control<QCheckBox>("segment"));
    Type(Control<QLineEdit>("offset"), "1");
    Type(Control<QLineEdit>("duration"), "2");
    input = Find();
    NTranslator* t = static_cast<NFileSource*>(input->Blocks()[0].source->Files()[1])->Translator();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->segment);
    EXPECT_EQ(t->offset, 1u);
    EXPECT_EQ(t->duration, 2u);

    Press("translate");
    ASSERT_TRUE(input->valid);
    EXPECT_EQ(input->length, 3u);
    EXPECT_EQ(ReadFloats(input->TemporaryPath()), (std::vector<float>{1, 3, 4, 6, 8, 9}));

    // Each change is an undo step: the segmentation goes back, and the page with it.
    ChooseMenuItem("Edit", "Undo Duration");
    ChooseTab("Stream");
    ChooseTab("File");
    ChooseFile(1);
    EXPECT_EQ(Control<QLineEdit>("duration")->text(), "1");

    // Plain text files read as columns from now on, in this input, in the
    // settings, and in File Inputs made later.
    auto* translator = Control<QComboBox>("translator");
    EXPECT_EQ(translator->currentText(), "ASCII");
    translator->setFocus();
    QTest::keyClick(translator, Qt::Key_Down);
    EXPECT_EQ(Listed(),
              (QStringList{"a.col\tASCII - Column Format", "b.txt\tASCII - Column Format"}));
    EXPECT_NE(app->Settings().Get("Translators", "NColumnTranslator").value_or("").find("TXT"),
              std::string::npos);
    NFile later;
    later.OnCreate();
    EXPECT_TRUE(later.Prototypes()[1]->HasExtension("txt"));
    EXPECT_FALSE(later.Prototypes()[0]->HasExtension("txt"));

    // View: the file's address goes to the desktop's opener; none there, the user is told.
    ChooseFile(0);
    Press("view");
    ASSERT_EQ(dialogs.openedUrls.size(), 1u);
    EXPECT_EQ(dialogs.openedUrls[0],
              QUrl::fromLocalFile(QString::fromStdString((data / "a.col").string())));
    EXPECT_TRUE(Boxes().empty());
    dialogs.browserInstalled = false;
    Press("view");
    const std::vector<std::string> said = Boxes();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("a.col"), std::string::npos) << said[0];

    Press("remove");
    EXPECT_EQ(Listed(), (QStringList{"b.txt\tASCII - Column Format"}));
    EXPECT_FALSE(Control<QPushButton>("remove")->isEnabled()) << "nothing selected";
}

// "Thru Channel:" asks first; a lower end makes a new block or moves the
// border, as the user answers; a higher one takes the next block in.
TEST_F(FilePageTest, ThruChannelChangesTheBlocksAsTheAnswersSay) {
    ASSERT_NE(InputOnAxon(3), nullptr);
    const auto borders = [this] {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const NFile::Block& b : Find()->Blocks()) out.emplace_back(b.first, b.last);
        return out;
    };
    using Borders = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    struct Step {
        const char* typed;
        std::vector<int> answers;
        std::size_t asked;
        Borders want;
        const char* shownBlock;
    };
    const Step steps[] = {
        {"1", {1}, 1, {{0, 2}}, "0"},             // Cancel: nothing changes
        {"1", {0}, 1, {{0, 1}, {2, 2}}, "1"},     // the freed channel is a new block, shown
        {"0", {0, 1}, 2, {{0, 0}, {1, 2}}, "0"},  // from block 0: Move Border
        {"0", {}, 0, {{0, 0}, {1, 2}}, "0"},      // the end it has: nothing asked
        {"2", {0}, 1, {{0, 2}}, "0"},             // takes the next block in
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string("thru ") + s.typed);
        auto* bar = Control<QScrollBar>("blockBar");
        if (std::strcmp(s.typed, "0") == 0 &&
            bar->value() != 0)  // back to block 0 with the bar's left arrow
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(4, bar->height() / 2));
        dialogs.asked.clear();
        dialogs.answers = s.answers;
        Type(Control<QLineEdit>("thruChannel"), s.typed);
        EXPECT_EQ(dialogs.asked.size(), s.asked);
        EXPECT_EQ(borders(), s.want);
        EXPECT_EQ(Control<QLineEdit>("block")->text().toStdString(), s.shownBlock);
    }
    EXPECT_EQ(Control<QLineEdit>("fromChannel")->text().toStdString(), "0");
    EXPECT_EQ(Control<QLineEdit>("thruChannel")->text().toStdString(), "2");
}

// A breadboard whose data file lies beside it reads it from there, wherever
// the program was started; a file of many samples shows its reading in a
// progress dialog, whose Cancel leaves the stream unrendered, says so and
// starts no run; the next Run reads it whole.
TEST_F(FilePageTest, ALargeDataFileShowsProgressAndCancelStopsTheRun) {
    const fs::path folder = root / "moved";
    fs::create_directories(folder);
    fs::copy_file(SourcePath("examples/clusters.bb"), folder / "clusters.bb");
    std::string text = "length,width,petal,stalk,class a,class b,class c\n";
    for (int i = 0; i < 9000; ++i) text += std::to_string(i) + ",1,2,3,1,0,0\n";
    WriteText(folder / "clusters.csv", text);
    ASSERT_TRUE(Frame().OpenDocument(QString::fromStdString((folder / "clusters.bb").string())));
    NFile* input = nullptr;
    NStaticControl* control = nullptr;
    Doc().GetRoot()->ForEach([&](NObject& o) {
        if (auto* f = DynamicCast<NFile>(&o)) input = f;
        if (auto* c = DynamicCast<NStaticControl>(&o)) control = c;
    });
    ASSERT_TRUE(input && control);
    const auto* file = static_cast<NFileSource*>(input->Blocks()[0].source->Files()[0]);
    EXPECT_EQ(file->path, (folder / "clusters.csv").string());
    Boxes();

    // Cancel is pressed once the dialog shows.
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = Frame().findChild<QProgressDialog*>("readingProgress");
        if (!dialog || !dialog->isVisible()) return;
        shown = true;
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text().remove('&') == "Cancel") QTest::mouseClick(b, Qt::LeftButton);
    });
    bool started = false;
    const auto connection =
        QObject::connect(&app->Runs(), &DesktopRun::RunStarted, [&] { started = true; });
    EXPECT_FALSE(app->Runs().Start(*control, RunSession::Kind::Run));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(started) << "no run";
    EXPECT_FALSE(input->valid);
    EXPECT_EQ(control->EpochCounter(), 0);
    std::vector<std::string> said = Boxes();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("Reading the file data was cancelled."), std::string::npos) << said[0];

    EXPECT_TRUE(app->Runs().Start(*control, RunSession::Kind::Run));
    EXPECT_TRUE(started);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app->Runs().Running(); }, 20000));
    EXPECT_TRUE(input->valid);
    EXPECT_EQ(input->length, 9000u);
    EXPECT_EQ(ReadFloats(input->TemporaryPath())[4 * 8999], 8999.0f);
    QObject::disconnect(connection);

    // The file gone: a message that names it, and no run.
    input->InvalidateStream();
    fs::remove(folder / "clusters.csv");
    started = false;
    EXPECT_FALSE(app->Runs().Start(*control, RunSession::Kind::Run));
    said = Boxes();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("can't open file: " + (folder / "clusters.csv").string() + "."),
              std::string::npos)
        << said[0];
}

}  // namespace
}  // namespace velmora::test
