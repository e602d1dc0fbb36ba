/*
 * Shows a matrix editor's values in a Qt table and writes typed cells back to it.
 * MatrixEditorModel paints numbers from its own copy, which Take fills; a timer in
 * MatrixEditorWindow calls Poll to renew that copy once the editor's generation has moved. A typed
 * cell goes through setData and ApplyEdit to the editor, and Take then reads back what it holds.
 * On destruction the model is detached first, because the widgets live on until the event loop
 * deletes them.
 */
#include "shell/matrix_editor_window.h"

#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QVBoxLayout>
#include <algorithm>

#include "breadboard/kwdoc.h"
#include "probes/numeric_displays.h"
#include "shell/page_bindings.h"

namespace velmora {

namespace {

// A table larger than this shows its first rows and columns: enough for any
// matrix a person edits by hand.
constexpr int kMaxCells = 1 << 20;

bool Running(NMatrixEditor& editor) {
    auto* doc = dynamic_cast<KWdoc*>(editor.Host());
    return doc && doc->RunInProgress();
}

}  // namespace

MatrixEditorModel::MatrixEditorModel(NMatrixEditor& editor, QObject* parent)
    : QAbstractTableModel(parent), editor_(&editor) {
    Take();
}

// Tells the views nothing, so callers wrap it in a model reset or emit dataChanged afterwards; the
// constructor calls it before a view is attached.
void MatrixEditorModel::Take() {
    if (!editor_) {
        values_.clear();
        rows_ = columns_ = 0;
        return;
    }
    editor_->TakeValues(values_);
    shown_ = editor_->Generation();
    rows_ = std::max(editor_->rows, 0);
    columns_ = std::clamp(editor_->columns, 0, kMaxCells);
    // Columns are capped first and rows get what is left: of 2000 rows with 1000 columns, 1048576
    // / 1000 = 1048 rows show. Without columns there is nothing to divide by.
    if (columns_ > 0) rows_ = std::min(rows_, kMaxCells / columns_);
}

void MatrixEditorModel::Detach() {
    beginResetModel();
    editor_ = nullptr;
    Take();
    endResetModel();
}

void MatrixEditorModel::Poll() {
    // A reset makes views drop their selection and any open cell editor, so it happens only when
    // the generation differs.
    if (!editor_ || editor_->Generation() == shown_) return;
    beginResetModel();
    Take();
    endResetModel();
}

int MatrixEditorModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int MatrixEditorModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant MatrixEditorModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // Values lie row by row: with 4 columns, the cell at row 2, column 1 is value 2 * 4 + 1 = 9.
    const std::size_t i = static_cast<std::size_t>(index.row()) * static_cast<std::size_t>(columns_) +
                          static_cast<std::size_t>(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Zeros until values arrive.
        return QString::fromStdString(FormatFixed(i < values_.size() ? values_[i] : 0.0f, 16, 6));
    case Qt::ForegroundRole:
        return editor_ && editor_->Edited(index.row(), index.column()) ? QBrush(Qt::red) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool MatrixEditorModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!editor_ || !index.isValid() || role != Qt::EditRole) return false;
    const std::string text = value.toString().toStdString();
    // Compares with the text as shown, so leaving a cell unaltered neither opens an undo step nor
    // replaces the stored value with its formatted one.
    if (text == data(index, Qt::EditRole).toString().toStdString()) return false;
    // A running network is not changed under its feet.
    NMatrixEditor& editor = *editor_;
    if (Running(editor)) return false;
    bool written = false;
    ApplyEdit(editor, [&] { return written = editor.EnterText(index.row(), index.column(), text); },
              "Edit Value");
    // Reads back what the editor now holds, also after a refused text, and records the generation
    // so that Poll need not reset the table for this edit.
    Take();
    emit dataChanged(index, index);
    return written;
}

QVariant MatrixEditorModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || !editor_) return {};
    if (!editor_->showLabels) return QString();
    if (orientation == Qt::Vertical) return QString::fromStdString(editor_->RowLabel(section));
    return editor_->HasColumnLabels() ? QString::fromStdString(editor_->ColumnLabel(section)) : QString();
}

Qt::ItemFlags MatrixEditorModel::flags(const QModelIndex& index) const {
    // Cells open for editing during a run as well; setData refuses the text then.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

MatrixEditorWindow::MatrixEditorWindow(NMatrixEditor& editor, QWidget* owner) : editor_(editor) {
    window_ = new QWidget(owner, Qt::Tool);
    window_->setAttribute(Qt::WA_QuitOnClose, false);
    table_ = new QTableView(window_);
    table_->setObjectName("cells");
    model_ = new MatrixEditorModel(editor, table_);
    table_->setModel(model_);
    ApplyFont();
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    window_->resize(300, 300);
    poll_ = new QTimer(window_);
    QObject::connect(poll_, &QTimer::timeout, model_, [this] {
        model_->Poll();
        if (editor_.fontSize != fontSize_) ApplyFont();
    });
    poll_->start(16);
}

void MatrixEditorWindow::ApplyFont() {
    // Keeps the size as given, not the raised one: the timer compares it with the editor's, and a
    // size of 0 would otherwise apply the font again on every tick.
    fontSize_ = editor_.fontSize;
    QFont font = table_->font();
    font.setPixelSize(std::max(fontSize_, 1));
    font.setWeight(QFont::Medium);
    table_->setFont(font);
    // The default cell (122 x 24) for the default size, in proportion for others.
    const Size cell = editor_.CellSize();
    // Integer arithmetic with a lower bound: a 122 by 24 cell at size 30 becomes 244 by 48, while
    // at size 3 it comes to 24 by 4 and is raised to 30 by 7.
    table_->horizontalHeader()->setDefaultSectionSize(std::max(cell.width * fontSize_ / 15, 30));
    table_->verticalHeader()->setDefaultSectionSize(std::max(cell.height * fontSize_ / 15, fontSize_ + 4));
}

MatrixEditorWindow::~MatrixEditorWindow() {
    // The editor may go in the middle of an event of this window (Undo from
    // its keyboard): the window forgets it now and goes once the event is done.
    if (poll_) poll_->stop();
    if (model_) model_->Detach();
    if (window_) {
        window_->hide();
        window_->deleteLater();
    }
}

void MatrixEditorWindow::SetTitle(std::string_view title) {
    if (window_) window_->setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}

Rect MatrixEditorWindow::WindowRect() const {
    if (!window_) return {};
    // pos() counts the window frame and size() does not, which matches move() and resize() in
    // MoveTo, so a rectangle read here can be handed back there unchanged.
    const QPoint at = window_->pos();
    const QSize size = window_->size();
    return {at.x(), at.y(), at.x() + size.width(), at.y() + size.height()};
}

void MatrixEditorWindow::MoveTo(const Rect& r) {
    // An empty or oversized rectangle is ignored whole, leaving both position and size as they
    // were.
    if (!window_ || r.IsEmpty() || r.Width() > 16384 || r.Height() > 16384) return;
    window_->resize(static_cast<int>(r.Width()), static_cast<int>(r.Height()));
    window_->move(r.left, r.top);
}

void MatrixEditorWindow::Show() {
    if (!window_) return;
    window_->show();
    window_->raise();
}

void MatrixEditorWindow::Redraw() {
    if (model_) model_->Poll();
}

}  // namespace velmora
