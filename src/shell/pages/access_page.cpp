#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "framework/access.h"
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
    connect(training_, &QRadioButton::clicked, this, [this] { SetAccessDuringTesting(false); });
    connect(testing_, &QRadioButton::clicked, this, [this] { SetAccessDuringTesting(true); });
}

void AccessPage::ReadComponent() {
    const auto* access = DynamicCast<NAccess>(GetComponent());
    if (!access) return;
    accessNames = access->accessNames;
    accessName = access->accessName;
    rows = access->rows;
    columns = access->columns;
    accessDuringTesting = access->accessDuringTesting;
}

void AccessPage::FillControls() {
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
    const auto it = std::find(accessNames.begin(), accessNames.end(), accessName);
    names_->setCurrentRow(it == accessNames.end() ? -1
                                                  : static_cast<int>(it - accessNames.begin()));
    rows_->setText(QString::number(rows));
    columns_->setText(QString::number(columns));
    training_->setChecked(!accessDuringTesting);
    testing_->setChecked(accessDuringTesting);
}

void AccessPage::ChooseName(int row) {
    auto* access = DynamicCast<NAccess>(GetComponent());
    if (!access || row < 0 || row >= names_->count()) return;
    const std::string name = names_->item(row)->text().toStdString();
    if (name != access->accessName) {
        access->SelectAccessName(name);
        access->MarkModified();
    }
    Refresh();
}

void AccessPage::SetAccessDuringTesting(bool testing) {
    auto* access = DynamicCast<NAccess>(GetComponent());
    if (!access) return;
    if (access->accessDuringTesting != testing) {
        access->SetAccessDuringTesting(testing);
        access->MarkModified();
    }
    Refresh();
}

}  // namespace velmora
