// The Matrix Editor's window: one edit cell per value of its access point,
// with the row and column labels as headers. A value typed into a cell is
// written into the network at once, as one undoable edit of the breadboard.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <vector>

#include "platform/display_window.h"

namespace velmora {

class NMatrixEditor;

class MatrixEditorModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MatrixEditorModel(NMatrixEditor& editor, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Takes the values again when the editor's generation moved.
    void Poll();
    // The editor goes: the model shows nothing from now on.
    void Detach();

private:
    void Take();

    NMatrixEditor* editor_;
    std::vector<float> values_;
    int rows_ = 0;
    int columns_ = 0;
    std::uint64_t shown_ = ~std::uint64_t{0};
};

class MatrixEditorWindow final : public DisplayWindow {
public:
    MatrixEditorWindow(NMatrixEditor& editor, QWidget* owner);
    ~MatrixEditorWindow() override;

    void SetTitle(std::string_view title) override;
    Rect WindowRect() const override;
    void MoveTo(const Rect& r) override;
    void Show() override;
    void Redraw() override;

    QTableView* Table() const { return table_; }

private:
    // The font of the editor's size and cells that hold its numbers.
    void ApplyFont();

    NMatrixEditor& editor_;
    int fontSize_ = 0;
    QPointer<QWidget> window_;
    QTableView* table_ = nullptr;
    MatrixEditorModel* model_ = nullptr;
    QTimer* poll_ = nullptr;
};

}  // namespace velmora
