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

    connect(delay_, &QLineEdit::editingFinished, this, &SynapsePage::CommitDelay);
}

void SynapsePage::ReadComponent() {
    const auto* synapse = DynamicCast<NSynapse>(GetComponent());
    if (!synapse) return;
    delay = synapse->delay;
    const NSynapseKernel* k = synapse->kernel ? &synapse->synapseKernel() : nullptr;
    inputs = k && k->inputAxon() ? k->inputAxon()->peCount() : 0;
    outputs = k && k->outputAxon() ? k->outputAxon()->peCount() : 0;
}

void SynapsePage::FillControls() {
    shownDelay_ = QString::number(delay);
    delay_->setText(shownDelay_);
    inputs_->setText(QString::number(inputs));
    outputs_->setText(QString::number(outputs));
}

void SynapsePage::CommitDelay() {
    if (!GetComponent()) return;
    if (delay_->text() == shownDelay_) return;
    // A delay the synapse refuses (negative, too long, or one whose removal
    // would close a loop) leaves it as it was; the field shows it again. A
    // loop is also reported, and its axon selected, by the synapse itself.
    if (const auto d = ParseInteger(delay_->text(), 0, NSynapse::kMaxDelay))
        for (NSynapse* s : Targets<NSynapse>())
            if (s->delay != *d && s->SetDelay(*d)) s->MarkModified();
    Refresh();
}

}  // namespace velmora
