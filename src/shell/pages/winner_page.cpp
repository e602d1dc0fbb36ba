/*
 * Builds the page that chooses whether the largest or the smallest value wins in an
 * NWinnerTakeAllAxon: two radio buttons are bound to its one flag, maximumIsWinner.
 */
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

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

    // Each button is paired with the flag value it stands for, so one getter and one setter serve
    // both.
    for (const auto& [button, maximum] : {std::pair{maximum_, true}, std::pair{minimum_, false}})
        Bind().Choice<NWinnerTakeAllAxon, bool>(
            button, maximum, [](const NWinnerTakeAllAxon& a) { return a.maximumIsWinner; },
            [](NWinnerTakeAllAxon& a, bool v) { a.SetMaximumIsWinner(v); }, Reach::Inspected);
}

}  // namespace velmora
