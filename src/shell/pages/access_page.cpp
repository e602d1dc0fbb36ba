/*
 * Shows the inspected NAccess component: its names in a single-selection list, its row and column
 * counts read-only, and two buttons for the flag that tells training from testing. The constructor
 * ties the counts and the buttons to the component through bindings, while the list is kept in
 * step by hand. FillControls brings the names and the current name into the list, and ChooseName
 * carries a chosen row back to the component and then refreshes the page.
 */
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "framework/access.h"
#include "shell/page_bindings.h"
#include "shell/pages/framework_pages.h"

namespace velmora {

AccessPage::AccessPage(QWidget* parent) : NInspector(kName, parent) {
    names_ = new QListWidget(this);
    names_->setObjectName("accessNames");
    names_->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* format = new QGroupBox("Data Format", this);
    rows_ = new QLineEdit(format);
    rows_->setObjectName("rows");
    rows_->setReadOnly(true);
    columns_ = new QLineEdit(format);
    columns_->setObjectName("columns");
    columns_->setReadOnly(true);
    auto* formatLayout = new QFormLayout(format);
    formatLayout->addRow("Rows", rows_);
    formatLayout->addRow("Columns", columns_);

    auto* during = new QGroupBox("Access During", this);
    training_ = new QRadioButton("Training", during);
    training_->setObjectName("training");
    testing_ = new QRadioButton("Testing", during);
    testing_->setObjectName("testing");
    auto* duringLayout = new QVBoxLayout(during);
    duringLayout->addWidget(training_);
    duringLayout->addWidget(testing_);

    auto* side = new QVBoxLayout;
    side->addWidget(format);
    side->addWidget(during);
    side->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(names_, 1);
    layout->addLayout(side);

    connect(names_, &QListWidget::currentRowChanged, this, &AccessPage::ChooseName);
    Bind().Show<NAccess>(rows_, [](const NAccess& a) { return QString::number(a.rows); });
    Bind().Show<NAccess>(columns_, [](const NAccess& a) { return QString::number(a.columns); });
    // One bool stands behind both buttons: Training is the choice for accessDuringTesting false,
    // Testing for true.
    for (const auto& [button, testing] : {std::pair{training_, false}, std::pair{testing_, true}})
        Bind().Choice<NAccess, bool>(
            button, testing, [](const NAccess& a) { return a.accessDuringTesting; },
            [](NAccess& a, bool v) { a.SetAccessDuringTesting(v); }, Reach::Inspected);
}

void AccessPage::FillControls() {
    const auto* access = DynamicCast<NAccess>(GetComponent());
    if (!access) return;
    const std::vector<std::string>& accessNames = access->accessNames;
    // The list is only rebuilt when the names changed: choosing a name
    // refreshes the page from inside the list's own notification.
    QStringList wanted;
    for (const std::string& n : accessNames) wanted << QString::fromStdString(n);
    QStringList shown;
    for (int i = 0; i < names_->count(); ++i) shown << names_->item(i)->text();
    if (shown != wanted) {
        names_->clear();
        names_->addItems(wanted);
    }
    // The first match wins: with names a, b, b and the current name b, row 1 is selected even if
    // row 2 was clicked. A name that is not in the list leaves no row current.
    const auto it = std::find(accessNames.begin(), accessNames.end(), access->accessName);
    // Moving the current row calls ChooseName again. The name there already equals accessName, so
    // nothing is edited, and setting the same row once more sends no signal, which ends the
    // recursion.
    names_->setCurrentRow(it == accessNames.end() ? -1
                                                  : static_cast<int>(it - accessNames.begin()));
}

void AccessPage::ChooseName(int row) {
    auto* access = DynamicCast<NAccess>(GetComponent());
    // The list reports row -1 when no row is current, which must not reach item().
    if (!access || row < 0 || row >= names_->count()) return;
    const std::string name = names_->item(row)->text().toStdString();
    if (name != access->accessName)
        ApplyEdit(*access, [&] {
            access->SelectAccessName(name);
            return true;
        });
    Refresh();
}

}  // namespace velmora
