#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "components/activation/axons.h"
#include "shell/pages/activation_pages.h"

namespace velmora {

AxonPage::AxonPage(QWidget* parent) : NInspector(kName, parent) {
    auto* elements = new QGroupBox("Processing Elements", this);
    rows_ = new QLineEdit(elements);
    rows_->setObjectName("rows");
    cols_ = new QLineEdit(elements);
    cols_->setObjectName("cols");
    auto* elementsLayout = new QFormLayout(elements);
    elementsLayout->addRow("Rows:", rows_);
    elementsLayout->addRow("Cols:", cols_);

    auto* flow = new QGroupBox("Data Flow", this);
    on_ = new QCheckBox("ON", flow);
    on_->setObjectName("on");
    onAfterReset_ = new QCheckBox("Turn ON after RESET", flow);
    onAfterReset_->setObjectName("onAfterReset");
    auto* flowLayout = new QVBoxLayout(flow);
    flowLayout->addWidget(on_);
    flowLayout->addWidget(onAfterReset_);
    flowLayout->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(elements);
    layout->addWidget(flow);

    connect(rows_, &QLineEdit::editingFinished, this, &AxonPage::CommitRows);
    connect(cols_, &QLineEdit::editingFinished, this, &AxonPage::CommitCols);
    connect(on_, &QCheckBox::clicked, this, &AxonPage::SetDataFlow);
    connect(onAfterReset_, &QCheckBox::clicked, this, &AxonPage::SetOnAfterReset);
}

void AxonPage::ReadComponent() {
    const auto* axon = DynamicCast<NAxon>(GetComponent());
    if (!axon) return;
    rows = axon->rows;
    cols = axon->cols;
    on = axon->on;
    onAfterReset = axon->onAfterReset;
}

void AxonPage::FillControls() {
    shownRows_ = QString::number(rows);
    rows_->setText(shownRows_);
    shownCols_ = QString::number(cols);
    cols_->setText(shownCols_);
    on_->setChecked(on);
    onAfterReset_->setChecked(onAfterReset);
}

void AxonPage::CommitRows() {
    if (!GetComponent()) return;
    // Passing through the field sets nobody's size.
    if (rows_->text() == shownRows_) return;
    if (const auto n = ParseInteger(rows_->text(), 1, kMaxDimension))
        for (NAxon* a : Targets<NAxon>())
            if (a->rows != *n && a->SetRows(*n)) a->MarkModified();
    Refresh();
}

void AxonPage::CommitCols() {
    if (!GetComponent()) return;
    if (cols_->text() == shownCols_) return;
    if (const auto n = ParseInteger(cols_->text(), 1, kMaxDimension))
        for (NAxon* a : Targets<NAxon>())
            if (a->cols != *n && a->SetCols(*n)) a->MarkModified();
    Refresh();
}

void AxonPage::SetDataFlow(bool value) {
    for (NAxon* a : Targets<NAxon>())
        if (a->on != value) {
            a->SetDataFlow(value);
            a->MarkModified();
        }
    Refresh();
}

void AxonPage::SetOnAfterReset(bool value) {
    for (NAxon* a : Targets<NAxon>())
        if (a->onAfterReset != value) {
            a->SetOnAfterReset(value);
            a->MarkModified();
        }
    Refresh();
}

}  // namespace velmora
