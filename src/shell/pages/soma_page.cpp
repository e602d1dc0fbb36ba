#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "framework/nsoma.h"
#include "shell/pages/framework_pages.h"

namespace velmora {

QGroupBox* MakeProcessingElementsGroup(QWidget* parent, QLineEdit*& inputs, QLineEdit*& outputs) {
    auto* elements = new QGroupBox("Processing Elements", parent);
    inputs = new QLineEdit(elements);
    inputs->setObjectName("inputs");
    inputs->setReadOnly(true);
    outputs = new QLineEdit(elements);
    outputs->setObjectName("outputs");
    outputs->setReadOnly(true);
    auto* layout = new QFormLayout(elements);
    layout->addRow("Inputs:", inputs);
    layout->addRow("Outputs:", outputs);
    return elements;
}

SomaPage::SomaPage(QWidget* parent) : NInspector(kName, parent) {
    QGroupBox* elements = MakeProcessingElementsGroup(this, inputs_, outputs_);

    auto* weights = new QGroupBox("Weights", this);
    weightCount_ = new QLabel(weights);
    weightCount_->setObjectName("weightCount");
    variance_ = new QLineEdit(weights);
    variance_->setObjectName("variance");
    jog_ = new QPushButton("Jog", weights);
    jog_->setObjectName("jog");
    randomize_ = new QPushButton("Randomize", weights);
    randomize_->setObjectName("randomize");
    save_ = new QCheckBox("Save", weights);
    save_->setObjectName("saveWeights");
    fix_ = new QCheckBox("Fix", weights);
    fix_->setObjectName("fixWeights");
    auto* weightsLayout = new QGridLayout(weights);
    weightsLayout->addWidget(weightCount_, 0, 0, 1, 2);
    weightsLayout->addWidget(new QLabel("Variance", weights), 1, 0);
    weightsLayout->addWidget(variance_, 1, 1);
    weightsLayout->addWidget(jog_, 2, 0);
    weightsLayout->addWidget(randomize_, 2, 1);
    weightsLayout->addWidget(save_, 3, 0);
    weightsLayout->addWidget(fix_, 3, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(elements);
    layout->addWidget(weights);

    connect(jog_, &QPushButton::clicked, this, &SomaPage::Jog);
    connect(randomize_, &QPushButton::clicked, this, &SomaPage::Randomize);
    connect(save_, &QCheckBox::clicked, this, &SomaPage::SetSaveWeights);
    connect(fix_, &QCheckBox::clicked, this, &SomaPage::SetFixWeights);
    connect(variance_, &QLineEdit::editingFinished, this, &SomaPage::CommitVariance);
}

void SomaPage::ReadComponent() {
    const auto* soma = DynamicCast<NSoma>(GetComponent());
    if (!soma) return;
    const NKernel* k = soma->kernel.get();
    inputs = k ? k->inputCount() : 0;
    outputs = k ? k->peCount() : 0;
    weightCount = QString::asprintf("%i", k ? k->parameterCount() : 0);
    variance = soma->variance;
    saveWeights = soma->saveWeights;
    fixWeights = soma->fixWeights;
}

void SomaPage::FillControls() {
    inputs_->setText(QString::number(inputs));
    outputs_->setText(QString::number(outputs));
    weightCount_->setText(weightCount);
    shownVariance_ = QString::number(static_cast<double>(variance));
    variance_->setText(shownVariance_);
    save_->setChecked(saveWeights);
    fix_->setChecked(fixWeights);
    // Weight controls mean something only while there are weights.
    const bool weights = weightCount != "0";
    for (QWidget* w : std::initializer_list<QWidget*>{variance_, jog_, randomize_, save_, fix_})
        w->setEnabled(weights);
}

void SomaPage::Jog() {
    auto* soma = DynamicCast<NSoma>(GetComponent());
    if (!soma) return;
    soma->Jog();
    if (!soma->fixWeights) soma->MarkModified();
    Refresh();
}

void SomaPage::Randomize() {
    auto* soma = DynamicCast<NSoma>(GetComponent());
    if (!soma) return;
    soma->Randomize();
    if (!soma->fixWeights) soma->MarkModified();
    Refresh();
}

void SomaPage::SetSaveWeights(bool on) {
    for (NSoma* s : Targets<NSoma>())
        if (s->saveWeights != on) {
            s->saveWeights = on;
            s->MarkModified();
        }
    Refresh();
}

void SomaPage::SetFixWeights(bool on) {
    for (NSoma* s : Targets<NSoma>())
        if (s->fixWeights != on) {
            s->fixWeights = on;
            s->MarkModified();
        }
    Refresh();
}

void SomaPage::CommitVariance() {
    if (!GetComponent()) return;
    // Leaving the field untouched commits nothing: the other selected
    // components keep their own variances and their weights.
    if (variance_->text() == shownVariance_) return;
    bool ok = false;
    const double v = variance_->text().trimmed().toDouble(&ok);
    if (ok && std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max())
        for (NSoma* s : Targets<NSoma>())
            if (s->variance != static_cast<float>(v)) {
                s->SetVariance(static_cast<float>(v));
                s->MarkModified();
            }
    Refresh();
}

}  // namespace velmora
