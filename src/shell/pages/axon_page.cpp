/*
 * Shows an axon's rows, columns and two data-flow flags, and writes what the user enters back to
 * it. The constructor does the whole job: it makes the widgets, lays them out in two groups, then
 * binds each of the four controls to a getter and a setter on NAxon. The controls have to exist
 * before that, since the bindings are handed their pointers.
 */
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

    // One set of limits serves both dimensions, with 1 as the lowest size. The count setters hand
    // on what SetRows and SetCols return, while the two flag setters return nothing.
    const CountLimits size{1, kMaxDimension, 1};
    Bind().Count<NAxon>(
        rows_, [](const NAxon& a) { return a.rows; },
        [](NAxon& a, std::int64_t n) { return a.SetRows(n); }, size);
    Bind().Count<NAxon>(
        cols_, [](const NAxon& a) { return a.cols; },
        [](NAxon& a, std::int64_t n) { return a.SetCols(n); }, size);
    Bind().Flag<NAxon>(
        on_, [](const NAxon& a) { return a.on; }, [](NAxon& a, bool on) { a.SetDataFlow(on); });
    Bind().Flag<NAxon>(
        onAfterReset_, [](const NAxon& a) { return a.onAfterReset; },
        [](NAxon& a, bool on) { a.SetOnAfterReset(on); });
}

}  // namespace velmora
