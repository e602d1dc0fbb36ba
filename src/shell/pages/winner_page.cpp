#include <QRadioButton>
#include <QVBoxLayout>

#include "components/activation/axons.h"
#include "shell/pages/activation_pages.h"

namespace velmora {

WinnerPage::WinnerPage(QWidget* parent) : NInspector(kName, parent) {
    maximum_ = new QRadioButton("Maximum value is winner", this);
    maximum_->setObjectName("maximumIsWinner");
    minimum_ = new QRadioButton("Minimum value is winner", this);
    minimum_->setObjectName("minimumIsWinner");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(maximum_);
    layout->addWidget(minimum_);
    layout->addStretch();

    connect(maximum_, &QRadioButton::clicked, this, [this] { SetMaximumIsWinner(true); });
    connect(minimum_, &QRadioButton::clicked, this, [this] { SetMaximumIsWinner(false); });
}

void WinnerPage::ReadComponent() {
    if (const auto* axon = DynamicCast<NWinnerTakeAllAxon>(GetComponent()))
        maximumIsWinner = axon->maximumIsWinner;
}

void WinnerPage::FillControls() {
    maximum_->setChecked(maximumIsWinner);
    minimum_->setChecked(!maximumIsWinner);
}

void WinnerPage::SetMaximumIsWinner(bool value) {
    auto* axon = DynamicCast<NWinnerTakeAllAxon>(GetComponent());
    if (!axon) return;
    if (axon->maximumIsWinner != value) {
        axon->SetMaximumIsWinner(value);
        axon->MarkModified();
    }
    Refresh();
}

}  // namespace velmora
