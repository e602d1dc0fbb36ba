#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/activation/axons.h"
#include "shell/pages/activation_pages.h"

namespace velmora {

GaussianPage::GaussianPage(QWidget* parent) : NInspector(kName, parent) {
    auto* assign = new QGroupBox("Assign based on Weights", this);
    centers_ = new QPushButton("Centers", assign);
    centers_->setObjectName("centers");
    variance_ = new QPushButton("Variance", assign);
    variance_->setObjectName("variance");
    auto* assignLayout = new QHBoxLayout(assign);
    assignLayout->addWidget(centers_);
    assignLayout->addWidget(variance_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(assign);
    layout->addStretch();

    connect(centers_, &QPushButton::clicked, this, &GaussianPage::AssignCenters);
    connect(variance_, &QPushButton::clicked, this, &GaussianPage::AssignVariance);
}

// Without a full synapse feeding it the axon says so itself and nothing changes.

void GaussianPage::AssignCenters() {
    auto* axon = DynamicCast<NGaussianAxon>(GetComponent());
    if (!axon) return;
    if (axon->AssignCenters()) axon->MarkModified();
    Refresh();
}

void GaussianPage::AssignVariance() {
    auto* axon = DynamicCast<NGaussianAxon>(GetComponent());
    if (!axon) return;
    if (axon->AssignVariance()) axon->MarkModified();
    Refresh();
}

}  // namespace velmora
