// The "File" page of a File Input: its blocks of channels, the files of the
// current block with their translators, and the selected file's segmentation
// and columns.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

#include "input/input_family.h"
#include "shell/inspector.h"

namespace velmora {

class NFile;
class NFileSource;
class NTranslator;

class FilePage final : public NInspector {
    Q_OBJECT
public:
    static constexpr const char* kName = kFilePage;
    explicit FilePage(QWidget* parent = nullptr);

    void FillControls() override;

    // The file of the current block that the list selects, or null.
    static NFileSource* SelectedFile(const NFile& input);
    static NTranslator* SelectedTranslator(const NFile& input);

private:
    NFile* Input() const;
    void AddFile();
    void RemoveFile();
    void ChooseFile();
    void GoToBlock(int block);
    void ChangeBlockEnd();
    void Associate(int index);
    void ToggleColumns();
    void Translate();
    void View();

    QLineEdit* block_;
    QScrollBar* blockBar_;
    QLineEdit* from_;
    QLineEdit* thru_;
    QTreeWidget* files_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* translate_;
    QPushButton* view_;
    QComboBox* translator_;
    QCheckBox* segment_;
    QLineEdit* offset_;
    QLineEdit* duration_;
    QListWidget* columns_;
    QPushButton* toggle_;
};

}  // namespace velmora
