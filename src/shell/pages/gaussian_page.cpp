/*
 * Puts two buttons on a page and binds each to one method of NGaussianAxon, so the page computes
 * nothing and shows no values of its own. The bindings come last because they need the buttons
 * made above, which the page owns through their parent group.
 */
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

    // Without a full synapse feeding it the axon says so itself and nothing changes.
    Bind().Action<NGaussianAxon>(centers_, [](NGaussianAxon& a) { return a.AssignCenters(); });
    Bind().Action<NGaussianAxon>(variance_, [](NGaussianAxon& a) { return a.AssignVariance(); });
}

}  // namespace velmora
