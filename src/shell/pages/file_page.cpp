/*
 * Edits a file input: its blocks of channels, the files in a block, and the translator, segment
 * and columns of the selected file. The selected file and the current block are kept in the NFile,
 * not in the page, and SelectedFile looks the file up afresh when it is needed. Segment, offset
 * and duration go through Bind(); the other controls run slots. Adding, removing, changing a
 * block's end, associating and toggling happen inside ApplyEdit, followed by Refresh. FillControls
 * rebuilds the lists from the NFile, so list items must not be kept across a Refresh.
 */
#include "shell/pages/file_page.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "input/file_input.h"
#include "platform/host.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "shell/dialog_provider.h"
#include "shell/file_rendering.h"
#include "shell/main_frame.h"
#include "shell/page_bindings.h"

namespace velmora {

namespace {

// The field belongs to parent. Read-only fields here are the block number and the first channel,
// which follow from the block shown and are not typed.
QLineEdit* Field(QWidget* parent, const char* name, bool readOnly = false) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(readOnly);
    return field;
}

QPushButton* Button(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

// A column's line in the list: "X", a tab and its name when selected, a blank instead when not.
QString ColumnLine(bool selected, const std::string& name) {
    return QString(selected ? "X" : " ") + '\t' + QString::fromStdString(name);
}

}  // namespace

// Finds the file by its display name within the current block. The result is null when there are
// no blocks or the block holds no file of that name, so a selection made in one block may find
// nothing in another.
NFileSource* FilePage::SelectedFile(const NFile& input) {
    const std::vector<NFile::Block> blocks = input.Blocks();
    if (blocks.empty()) return nullptr;
    // CurrentBlock may lie past the end, so it is held to the last block: 4 with three blocks
    // gives index 2. The empty test has to come first, as size() - 1 would wrap round at zero.
    const NFile::Block& block = blocks[std::min(input.CurrentBlock(), blocks.size() - 1)];
    // The first of several files with the same display name wins. FillControls highlights a row by
    // the same rule, so the marked row is the file the buttons act on.
    for (NObject* o : block.source->Files())
        if (auto* file = static_cast<NFileSource*>(o); file->displayName == input.selectedFile)
            return file;
    return nullptr;
}

// Null both without a selected file and for a file that has no translator; the bindings treat the
// two cases alike.
NTranslator* FilePage::SelectedTranslator(const NFile& input) {
    NFileSource* file = SelectedFile(input);
    return file ? file->Translator() : nullptr;
}

// Widgets come first, then bindings, connections and help texts, because the later steps copy the
// member pointers and need them set.
FilePage::FilePage(QWidget* parent) : NInspector(kName, parent) {
    auto* blocks = new QGroupBox("Block", this);
    block_ = Field(blocks, "block", true);
    blockBar_ = new QScrollBar(Qt::Horizontal, blocks);
    blockBar_->setObjectName("blockBar");
    from_ = Field(blocks, "fromChannel", true);
    thru_ = Field(blocks, "thruChannel");
    auto* blockRow = new QHBoxLayout;
    blockRow->addWidget(block_);
    blockRow->addWidget(blockBar_);
    auto* blockLayout = new QFormLayout(blocks);
    blockLayout->addRow("Block:", blockRow);
    blockLayout->addRow("From Channel:", from_);
    blockLayout->addRow("Thru Channel:", thru_);

    files_ = new QTreeWidget(this);
    files_->setObjectName("files");
    files_->setHeaderLabels({"File", "Associated Translator"});
    files_->setRootIsDecorated(false);
    files_->setSelectionMode(QAbstractItemView::SingleSelection);
    add_ = Button("Add...", "add", this);
    remove_ = Button("Remove", "remove", this);
    translate_ = Button("Translate", "translate", this);
    view_ = Button("View...", "view", this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add_, remove_, translate_, view_}) buttons->addWidget(b);

    auto* chosen = new QGroupBox("Selected File", this);
    translator_ = new QComboBox(chosen);
    translator_->setObjectName("translator");
    segment_ = new QCheckBox("Segment", chosen);
    segment_->setObjectName("segment");
    offset_ = Field(chosen, "offset");
    duration_ = Field(chosen, "duration");
    auto* chosenLayout = new QFormLayout(chosen);
    chosenLayout->addRow("Associate File Type:", translator_);
    chosenLayout->addRow(segment_);
    chosenLayout->addRow("Offset:", offset_);
    chosenLayout->addRow("Duration:", duration_);

    auto* columnGroup = new QGroupBox("Specify Input Columns", this);
    columns_ = new QListWidget(columnGroup);
    columns_->setObjectName("columns");
    columns_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    toggle_ = Button("Toggle", "toggle", columnGroup);
    auto* columnLayout = new QVBoxLayout(columnGroup);
    columnLayout->addWidget(columns_);
    columnLayout->addWidget(toggle_);

    auto* left = new QVBoxLayout;
    left->addWidget(blocks);
    left->addWidget(files_);
    left->addLayout(buttons);
    auto* right = new QVBoxLayout;
    right->addWidget(chosen);
    right->addWidget(columnGroup);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);

    // Segmentation belongs to the selected file's translator; a change renders the stream anew.
    const CountLimits counts{0, std::numeric_limits<std::uint32_t>::max()};
    Bind().Flag<NFile>(
        segment_,
        [](const NFile& f) {
            const NTranslator* t = SelectedTranslator(f);
            return t && t->segment;
        },
        [](NFile& f, bool on) {
            // Looked up at the time of the edit, since the selection may have changed since the
            // binding was made. Without a translator the edit reports false and leaves the stream
            // alone.
            NTranslator* t = SelectedTranslator(f);
            if (!t) return false;
            t->segment = on;
            f.InvalidateStream();
            return true;
        },
        Reach::Inspected);
    // A pair, not a structured binding: lambdas may not capture bindings in every compiler we build with.
    for (const auto& binding :
         {std::pair{offset_, &NTranslator::offset}, std::pair{duration_, &NTranslator::duration}}) {
        // Copied into both lambdas by value, so they stay valid after the loop and its list of
        // pairs are gone.
        const auto member = binding.second;
        Bind().Count<NFile>(
            binding.first,
            [member](const NFile& f) -> std::int64_t {
                // The 0 stands in when there is no translator; FillControls blanks and disables
                // both fields in that case.
                const NTranslator* t = SelectedTranslator(f);
                return t ? t->*member : 0;
            },
            [member](NFile& f, std::int64_t v) {
                NTranslator* t = SelectedTranslator(f);
                if (!t) return false;
                // The upper limit in counts is the largest std::uint32_t, so the cast loses
                // nothing; 4294967296 would turn into 0.
                t->*member = static_cast<std::uint32_t>(v);
                f.InvalidateStream();
                return true;
            },
            counts, Reach::Inspected);
    }

    connect(add_, &QPushButton::clicked, this, &FilePage::AddFile);
    connect(remove_, &QPushButton::clicked, this, &FilePage::RemoveFile);
    connect(translate_, &QPushButton::clicked, this, &FilePage::Translate);
    connect(view_, &QPushButton::clicked, this, &FilePage::View);
    connect(files_, &QTreeWidget::itemSelectionChanged, this, &FilePage::ChooseFile);
    connect(blockBar_, &QScrollBar::valueChanged, this, &FilePage::GoToBlock);
    // editingFinished also comes when the field loses focus without a change, which is why
    // ChangeBlockEnd ignores the number already in place.
    connect(thru_, &QLineEdit::editingFinished, this, &FilePage::ChangeBlockEnd);
    // activated reports a choice by the user, not setCurrentIndex, so FillControls can refill the
    // box without associating anything.
    connect(translator_, &QComboBox::activated, this, &FilePage::Associate);
    connect(toggle_, &QPushButton::clicked, this, &FilePage::ToggleColumns);
    // A double click runs the same slot as the button and so toggles the whole selection.
    connect(columns_, &QListWidget::itemDoubleClicked, this, &FilePage::ToggleColumns);

    const std::pair<QWidget*, const char*> explained[] = {
        {add_, "Adds a data file to the current block, read after the files it holds already."},
        {remove_, "Removes the selected file from the block."},
        {translate_, "Reads the data files into the stream now, rather than when a run starts."},
        {view_,
         "Opens the selected file in the program your desktop opens files of its type with."},
        {translator_,
         "The translator that reads files of the selected file's type; choosing another "
         "associates the type with it in every File Input, and remembers it."},
        {thru_,
         "The last channel of the current block: lower frees channels after it, higher "
         "takes the following channels into the block."},
        {toggle_, "Switches the selected columns on or off; only selected columns are read."},
        {files_, "The files of the current block, read one after another, with their translators."},
        {blockBar_, "Moves to another block of channels."},
    };
    for (const auto& [control, sentence] : explained)
        control->setWhatsThis(ExplainControl(*control, sentence));
}

// Null when the inspected component is no NFile; the callers test for that before using it.
NFile* FilePage::Input() const {
    return DynamicCast<NFile>(GetComponent());
}

void FilePage::FillControls() {
    const NFile* input = Input();
    if (!input) return;
    const std::vector<NFile::Block> blocks = input->Blocks();
    // Held to the last block just as in SelectedFile, so the channels, the file list and the
    // selected file come from the same block.
    const std::size_t current =
        blocks.empty() ? 0 : std::min(input->CurrentBlock(), blocks.size() - 1);
    block_->setText(QString::number(current));
    const QSignalBlocker quiet(blockBar_);  // showing the block is no move to another
    blockBar_->setRange(0, std::max(0, static_cast<int>(blocks.size()) - 1));
    // A page is a fifth of the blocks but at least one: 12 blocks give 2, and 3 blocks give 1,
    // where the division alone would give 0.
    blockBar_->setPageStep(std::max(1, static_cast<int>(blocks.size()) / 5));
    blockBar_->setValue(static_cast<int>(current));
    from_->setText(blocks.empty() ? QString() : QString::number(blocks[current].first));
    thru_->setText(blocks.empty() ? QString() : QString::number(blocks[current].last));
    thru_->setEnabled(!blocks.empty());

    files_->clear();
    QTreeWidgetItem* selected = nullptr;
    if (!blocks.empty())
        for (NObject* o : blocks[current].source->Files()) {
            const auto* file = static_cast<const NFileSource*>(o);
            const NTranslator* t = file->Translator();
            auto* item = new QTreeWidgetItem(
                files_, {QString::fromStdString(file->displayName),
                         t ? QString::fromStdString(t->name) : QString("(none)")});
            item->setToolTip(0, QString::fromStdString(file->path));
            // The !selected test keeps the first match when names repeat.
            if (!selected && file->displayName == input->selectedFile) selected = item;
        }
    if (selected) selected->setSelected(true);

    NFileSource* file = SelectedFile(*input);
    NTranslator* t = file ? file->Translator() : nullptr;
    remove_->setEnabled(file != nullptr);
    // View needs the file on disk, whereas Remove works for a file that has since gone.
    view_->setEnabled(file && QFileInfo::exists(QString::fromStdString(file->path)));
    translator_->clear();
    for (const NTranslator* p : input->Prototypes())
        translator_->addItem(QString::fromStdString(p->name));
    // Adding the first item to an empty box makes it current, so the index is reset to show no
    // type until a match is found.
    translator_->setCurrentIndex(-1);
    // The file's translator is a different object from the prototypes, so they are matched by the
    // address of their class record.
    if (t)
        for (std::size_t i = 0; i < input->Prototypes().size(); ++i)
            if (&input->Prototypes()[i]->GetRuntimeClass() == &t->GetRuntimeClass())
                translator_->setCurrentIndex(static_cast<int>(i));
    // Associations are made by extension, so a file without one cannot be given a type here;
    // Associate tests the same.
    translator_->setEnabled(file && !file->extension.empty());
    for (QWidget* w : std::initializer_list<QWidget*>{segment_, offset_, duration_})
        w->setEnabled(t != nullptr);
    if (!t) {
        offset_->clear();
        duration_->clear();
    }

    // The columns are known once the header is read: reading it is all a look takes.
    columns_->clear();
    auto* columnar = DynamicCast<NColumnTranslator>(t);
    // Never while a run reads the files.
    if (columnar && columnar->Columns().empty() && inspector && !inspector->ReadOnly()) {
        // file is not null here: columnar comes from t, and t comes from file. Close follows so
        // that looking at the page does not keep the file open, and the column names are read
        // below after that close.
        file->ResetFile();
        file->Close();
    }
    // Row c of the list is column c of the translator; ToggleColumns depends on this order.
    if (columnar)
        for (std::size_t c = 0; c < columnar->Columns().size(); ++c)
            columns_->addItem(ColumnLine(columnar->Selected(c), columnar->Columns()[c]));
    columns_->setEnabled(columnar != nullptr);
    toggle_->setEnabled(columnar != nullptr);
}

// An empty selection returns early and leaves selectedFile alone, so clearing the list does not
// forget the chosen file.
void FilePage::ChooseFile() {
    NFile* input = Input();
    const QList<QTreeWidgetItem*> items = files_->selectedItems();
    if (!input || items.isEmpty()) return;
    // Which file the page shows; no change to the network.
    input->selectedFile = items.front()->text(0).toStdString();
    Refresh();
}

void FilePage::GoToBlock(int block) {
    NFile* input = Input();
    // Negative numbers are turned away before the cast, which would make a huge index of -1.
    if (!input || block < 0) return;
    input->GoToBlock(static_cast<std::size_t>(block));
    Refresh();
}

void FilePage::AddFile() {
    NFile* input = Input();
    DialogProvider* dialogs = inspector ? inspector->Dialogs() : nullptr;
    if (!input || !dialogs) return;
    // Null when the inspector's parent is no CMainFrame; the last-used folder is then neither read
    // nor updated.
    auto* frame = qobject_cast<CMainFrame*>(inspector->parentWidget());
    // The dialog starts in the input's own folder, else in the one last opened, else in the home
    // folder.
    QString folder = QString::fromStdString(input->directory);
    if (folder.isEmpty() && frame) folder = frame->GetLastOpenDirectory();
    if (folder.isEmpty()) folder = QDir::homePath();
    const QString chosen = dialogs->OpenFileName(this, folder);
    if (chosen.isEmpty()) return;
    const QFileInfo info(chosen);
    // Set before the edit and outside it, so the folder is remembered even if AddFile then fails.
    input->directory = info.absolutePath().toStdString();
    if (frame) frame->SetLastOpenDirectory(info.absolutePath());
    ApplyEdit(
        *input,
        [&] { return input->AddFile(info.absoluteFilePath().toStdString(), "") != nullptr; },
        "Add File");
    Refresh();
}

void FilePage::RemoveFile() {
    NFile* input = Input();
    if (!input || !SelectedFile(*input)) return;
    ApplyEdit(
        *input,
        [&] {
            // The name is cleared in the same edit, and not when the removal fails, so
            // selectedFile does not go on naming a file that was taken out.
            if (!input->RemoveFile(input->selectedFile)) return false;
            input->selectedFile.clear();
            return true;
        },
        "Remove File");
    Refresh();
}

// Takes a new last channel for the current block, asks for confirmation, and where needed asks
// what becomes of the freed channels. On a rejected number or a cancelled question Refresh puts
// the stored one back. With blocks 0-4 and 5-9, typing 2 in the first brings both questions,
// typing 7 brings the first alone.
void FilePage::ChangeBlockEnd() {
    NFile* input = Input();
    DialogProvider* dialogs = inspector ? inspector->Dialogs() : nullptr;
    const std::vector<NFile::Block> blocks = input ? input->Blocks() : std::vector<NFile::Block>{};
    // A missing input gives an empty list, so this test also covers it before channels is read.
    // With 0 channels there is no last channel to allow.
    if (blocks.empty() || !dialogs || input->channels == 0) return;
    const std::size_t current = std::min(input->CurrentBlock(), blocks.size() - 1);
    const std::optional<std::int64_t> typed = ParseInteger(thru_->text(), 0, input->channels - 1);
    if (!typed || *typed == blocks[current].last) {
        Refresh();
        return;
    }
    const auto last = static_cast<std::uint32_t>(*typed);
    // An end before the block's first channel is dropped before the question is asked. The answer
    // is the index of the button, so anything but 0, which is OK, cancels.
    if (last < blocks[current].first ||
        dialogs->Ask(this, "Change End Channel of Block",
                     "You have elected to change the block structure.", {"OK", "Cancel"}) != 0) {
        Refresh();
        return;
    }
    bool newBlock = true;
    // The choice arises just when the block shrinks and another follows, as there is otherwise no
    // border to pull back. In a last block 5-9 shortened to 7, newBlock stays true without a
    // question.
    if (last < blocks[current].last && current + 1 < blocks.size()) {
        const int answer = dialogs->Ask(
            this, "Create New Block",
            "Would you like to create a new input block or move\nthe border between the "
            "existing blocks?",
            {"New Block", "Move Border"});
        // A negative answer picks neither button, so nothing is changed even though the first
        // question was confirmed.
        if (answer < 0) {
            Refresh();
            return;
        }
        newBlock = answer == 0;
    }
    ApplyEdit(
        *input, [&] { return input->SetBlockEnd(last, newBlock); }, "Thru Channel");
    Refresh();
}

// index is a row of the translator box, which FillControls fills in the order of Prototypes(), so
// it serves as an index there. The range is tested before the list is read.
void FilePage::Associate(int index) {
    NFile* input = Input();
    NFileSource* file = input ? SelectedFile(*input) : nullptr;
    if (!file || index < 0 || static_cast<std::size_t>(index) >= input->Prototypes().size() ||
        file->extension.empty())
        return;
    const ClassRecord& chosen =
        input->Prototypes()[static_cast<std::size_t>(index)]->GetRuntimeClass();
    // The association is applied from the top of the tree, so it can reach other file inputs too;
    // without a top, the input itself is the starting point.
    NObject* root = input->TreeTop();
    IniFile
        unsaved;  // without the program's settings the association lasts for the breadboard only
    // unsaved is declared outside the edit because the lambda uses it through this pointer.
    IniFile* settings = AssociationSettings() ? AssociationSettings() : &unsaved;
    // A copy, so the string does not depend on the file object while AssociateExtension works
    // through the tree.
    const std::string extension = file->extension;
    ApplyEdit(
        *input,
        [&] {
            AssociateExtension(root ? *root : static_cast<NObject&>(*input), extension, chosen,
                               *settings);
            return true;
        },
        "Associate File Type");
    Refresh();
}

void FilePage::ToggleColumns() {
    NFile* input = Input();
    auto* columnar = input ? DynamicCast<NColumnTranslator>(SelectedTranslator(*input)) : nullptr;
    if (!columnar) return;
    // Row numbers are kept rather than items, because FillControls deletes the items when it
    // refills the list.
    std::vector<std::size_t> rows;
    for (QListWidgetItem* item : columns_->selectedItems())
        rows.push_back(static_cast<std::size_t>(columns_->row(item)));
    if (rows.empty()) return;
    ApplyEdit(
        *input,
        [&] {
            // Columns flip one by one: with A on and B off, both selected, the result is A off and
            // B on.
            for (std::size_t c : rows) columnar->SetSelected(c, !columnar->Selected(c));
            input->InvalidateStream();
            return true;
        },
        "Toggle");
    Refresh();
    // Selects the same rows again, so a second Toggle undoes the first. The test covers a list
    // that became shorter.
    for (std::size_t c : rows)
        if (QListWidgetItem* item = columns_->item(static_cast<int>(c))) item->setSelected(true);
}

// Works on the targets rather than the inspected input alone, and skips those whose valid flag is
// already set, so finished streams are not rendered again.
void FilePage::Translate() {
    std::vector<NFile*> inputs = Targets<NFile>();
    std::erase_if(inputs, [](const NFile* f) { return f->valid; });
    RenderFileInputs(inputs, this);
    Refresh();
}

// Opens the file without changing the input, so there is no ApplyEdit and no Refresh.
void FilePage::View() {
    NFile* input = Input();
    NFileSource* file = input ? SelectedFile(*input) : nullptr;
    DialogProvider* dialogs = inspector ? inspector->Dialogs() : nullptr;
    if (!file || !dialogs) return;
    // The desktop's opener, never a command line built from a name in a file.
    const QString path = QFileInfo(QString::fromStdString(file->path)).absoluteFilePath();
    // A failed opening is reported through the input's host; an input without one gives no
    // message.
    if (!dialogs->OpenUrl(QUrl::fromLocalFile(path)))
        if (DocumentHost* host = input->Host())
            host->Messages().Report("No program could be found to open " + path.toStdString() +
                                    ".");
}

}  // namespace velmora
