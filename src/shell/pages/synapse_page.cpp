#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "components/activation/synapses.h"
#include "shell/pages/activation_pages.h"
#include "shell/pages/framework_pages.h"

namespace velmora {

SynapsePage::SynapsePage(QWidget* parent) : NInspector(kName, parent) {
    auto* delayGroup = new QGroupBox("Delay", this);
    delay_ = new QLineEdit(delayGroup);
    delay_->setObjectName("delay");
    auto* delayLayout = new QVBoxLayout(delayGroup);
    delayLayout->addWidget(delay_);
    delayLayout->addStretch();

    QGroupBox* elements = MakeProcessingElementsGroup(this, inputs_, outputs_);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(delayGroup);
    layout->addWidget(elements);

    // A delay the synapse refuses (negative, too long, or one whose removal
    // would close a loop) leaves it as it was; the field shows it again. A
    // loop is also reported, and its axon selected, by the synapse itself.
    Bind().Count<NSynapse>(
        delay_, [](const NSynapse& s) { return s.delay; },
        [](NSynapse& s, std::int64_t d) { return s.SetDelay(d); },
        CountLimits{0, NSynapse::kMaxDelay, 0});
    const auto pes = [](const NAxonKernel* axon) {
        return QString::number(axon ? axon->peCount() : 0);
    };
    Bind().Show<NSynapse>(inputs_, [pes](const NSynapse& s) {
        return pes(s.kernel ? s.synapseKernel().inputAxon() : nullptr);
    });
    Bind().Show<NSynapse>(outputs_, [pes](const NSynapse& s) {
        return pes(s.kernel ? s.synapseKernel().outputAxon() : nullptr);
    });
}

}  // namespace velmora
