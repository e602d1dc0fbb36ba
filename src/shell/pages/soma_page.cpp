/*
 * Builds the Inspector page of an NSoma, with read-only counts of its kernel's inputs and outputs
 * beside a group of weight controls. The constructor creates the widgets first and then binds them
 * to getters and edits that work on the soma they are handed, so the page keeps no copy of the
 * values. FillControls enables the weight controls according to the same count that the weight
 * label shows.
 */
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <initializer_list>

#include "framework/nsoma.h"
#include "shell/page_bindings.h"
#include "shell/pages/framework_pages.h"

namespace velmora {

// Creates both fields as children of the new group and hands them back through the two references,
// which are overwritten; the caller binds them to its own component type. SynapsePage calls it
// too, so it stands outside the unnamed namespace.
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

namespace {
// A soma without a kernel counts as 0 weights, and FillControls compares with that exact text.
QString WeightCount(const NSoma& soma) {
    return QString::asprintf("%i", soma.kernel ? soma.kernel->parameterCount() : 0);
}
}  // namespace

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

    // Turns a counting method of NKernel into a getter that shows 0 for a soma without a kernel.
    // The raw pointer is taken because the standard smart pointers have no ->* operator.
    const auto pes = [](std::int32_t (NKernel::*count)() const) {
        return [count](const NSoma& s) {
            return QString::number(s.kernel ? (s.kernel.get()->*count)() : 0);
        };
    };
    Bind().Show<NSoma>(inputs_, pes(&NKernel::inputCount));
    Bind().Show<NSoma>(outputs_, pes(&NKernel::peCount));
    Bind().Show<NSoma>(weightCount_, [](const NSoma& s) { return WeightCount(s); });
    // A jog or a new draw of fixed weights changes nothing that is kept.
    Bind().Action<NSoma>(jog_, [](NSoma& s) {
        s.Jog();
        return !s.fixWeights;
    });
    Bind().Action<NSoma>(randomize_, [](NSoma& s) {
        s.Randomize();
        return !s.fixWeights;
    });
    Bind().Flag(save_, &NSoma::saveWeights);
    Bind().Flag(fix_, &NSoma::fixWeights);
    // Leaving the field untouched commits nothing: the other selected
    // components keep their own variances and their weights.
    Bind().Float<NSoma>(
        variance_, [](const NSoma& s) { return s.variance; },
        [](NSoma& s, float v) { s.SetVariance(v); });
}

void SomaPage::FillControls() {
    const auto* soma = DynamicCast<NSoma>(GetComponent());
    // With no soma inspected the controls keep the state they have.
    if (!soma) return;
    // Weight controls mean something only while there are weights.
    const bool weights = WeightCount(*soma) != "0";
    // The list names its element type because the fields, buttons and check boxes have different
    // pointer types, from which none could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{variance_, jog_, randomize_, save_, fix_})
        w->setEnabled(weights);
}

}  // namespace velmora
