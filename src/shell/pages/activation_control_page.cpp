/*
 * Edits the counts of a controller and, for a dynamic one, its sample count and its mode. Epochs
 * and exemplars are bound through NStaticControl, the samples and the three mode buttons through
 * NDynamicControl. The mode is no field of its own: ModeOf derives it from the sample count and
 * the fixedPoint flag, and SetMode translates a choice back into one setter call. FillControls
 * hides the dynamic part when the component is not an NDynamicControl.
 */
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <limits>

#include "control/ncontrol.h"
#include "shell/page_bindings.h"
#include "shell/pages/control_pages.h"

namespace velmora {

namespace {

using Mode = ActivationControlPage::Mode;

// The sample count is tested first, so a controller with one sample is Static whatever fixedPoint
// holds; with 5 samples the flag decides between Fixed Point and Trajectory.
Mode ModeOf(const NDynamicControl& c) {
    if (c.samplesPerExemplar == 1) return Mode::Static;
    return c.fixedPoint ? Mode::FixedPoint : Mode::Trajectory;
}

// Static is reached by setting the count to 1. The other two modes pass only the flag, and ModeOf
// reports them only while the count differs from 1.
void SetMode(NDynamicControl& c, Mode mode) {
    if (mode == Mode::Static)
        c.SetSamplesPerExemplar(1);
    else
        c.SetFixedPoint(mode == Mode::FixedPoint);
}

}  // namespace

void RegisterControlPages() {
    RegisterInspectorPage(ActivationControlPage::kName,
                          [] { return std::make_unique<ActivationControlPage>(); });
}

ActivationControlPage::ActivationControlPage(QWidget* parent) : NInspector(kName, parent) {
    auto* forward = new QGroupBox("Forward Activation", this);
    epochs_ = new QLineEdit(forward);
    epochs_->setObjectName("epochsPerExperiment");
    exemplars_ = new QLineEdit(forward);
    exemplars_->setObjectName("exemplarsPerEpoch");
    samples_ = new QLineEdit(forward);
    samples_->setObjectName("samplesPerExemplar");
    // This label is made by hand and kept, because hiding the field alone would leave its label
    // standing in the form.
    samplesLabel_ = new QLabel("Samples / Exemplar", forward);
    auto* form = new QFormLayout(forward);
    form->addRow("Epochs / Experiment", epochs_);
    form->addRow("Exemplars / Epoch", exemplars_);
    form->addRow(samplesLabel_, samples_);

    static_ = new QRadioButton("Static", this);
    static_->setObjectName("static");
    fixedPoint_ = new QRadioButton("Fixed Point", this);
    fixedPoint_->setObjectName("fixedPoint");
    trajectory_ = new QRadioButton("Trajectory", this);
    trajectory_->setObjectName("trajectory");
    auto* modes = new QVBoxLayout;
    modes->addWidget(static_);
    modes->addWidget(fixedPoint_);
    modes->addWidget(trajectory_);
    modes->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(forward);
    layout->addLayout(modes);

    // A count below 1 is taken as 1; the setters keep it so as well.
    const CountLimits counts{std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max(), 1};
    // The limits are those of int32, so a count within them keeps its value in the cast.
    const auto narrow = [](std::int64_t n) { return static_cast<std::int32_t>(n); };
    Bind().Count<NStaticControl>(
        epochs_, [](const NStaticControl& c) { return c.epochsPerExperiment; },
        [narrow](NStaticControl& c, std::int64_t n) { c.SetEpochs(narrow(n)); }, counts);
    Bind().Count<NStaticControl>(
        exemplars_, [](const NStaticControl& c) { return c.exemplarsPerEpoch; },
        [narrow](NStaticControl& c, std::int64_t n) { c.SetExemplarsPerEpoch(narrow(n)); }, counts);
    Bind().Count<NDynamicControl>(
        samples_, [](const NDynamicControl& c) { return c.samplesPerExemplar; },
        [narrow](NDynamicControl& c, std::int64_t n) { c.SetSamplesPerExemplar(narrow(n)); },
        counts);
    for (auto [button, mode] :
         {std::pair{static_, Mode::Static}, std::pair{fixedPoint_, Mode::FixedPoint},
          std::pair{trajectory_, Mode::Trajectory}})
        Bind().Choice<NDynamicControl, Mode>(button, mode, ModeOf, SetMode);
}

void ActivationControlPage::FillControls() {
    // A static controller has one sample per exemplar and no mode to choose.
    const bool dynamic = DynamicCast<NDynamicControl>(GetComponent()) != nullptr;
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(samplesLabel_), static_cast<QWidget*>(samples_),
                       static_cast<QWidget*>(static_), static_cast<QWidget*>(fixedPoint_),
                       static_cast<QWidget*>(trajectory_)})
        w->setVisible(dynamic);
}

}  // namespace velmora
