/*
 * Builds the Inspector pages that edit the learning components. Each constructor lays out its
 * widgets and then binds them to a component class, mostly with a getter that reads a field and a
 * setter that writes it. A typed count travels as a 64-bit number, is held to kAtLeastOne and then
 * passes through Narrow to the setter. Only BackpropagationPage also overrides ReadComponent and
 * FillControls, because some of its widgets depend on the kind of controller inspected.
 */
#include "shell/pages/learning_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>
#include <limits>

#include "components/learning/criteria.h"
#include "components/learning/gradient_search.h"
#include "components/learning/learning_family.h"
#include "control/back_control.h"
#include "control/control_family.h"
#include "shell/page_bindings.h"

namespace velmora {

namespace {

// Counts of these pages are never below 1; a smaller one typed is taken as 1.
constexpr CountLimits kAtLeastOne{std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max(), 1};

// Relies on its callers for the range: the bindings that use it pass kAtLeastOne, whose bounds are
// those of a 32-bit integer. Without such bounds a typed 5000000000 would wrap to 705032704. A new
// caller must bring limits of its own.
std::int32_t Narrow(std::int64_t n) {
    return static_cast<std::int32_t>(n);
}

// The parent owns the field, so the constructors can keep it in a local variable. The object name
// identifies the widget and is independent of the label shown beside it.
QLineEdit* Field(const char* name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    return field;
}

}  // namespace

void RegisterLearningPages() {
    RegisterInspectorPage(kErrorCriteriaPage, [] { return std::make_unique<ErrorCriteriaPage>(); });
    // Step, Momentum and Delta Bar Delta share the class GradientPage, so each factory passes both
    // the title and the groups to show. The two must be kept in step, or a page would carry the
    // wrong fields under its name.
    RegisterInspectorPage(kStepPage, [] {
        return std::make_unique<GradientPage>(kStepPage, GradientPage::Groups::Step);
    });
    RegisterInspectorPage(kMomentumPage, [] {
        return std::make_unique<GradientPage>(kMomentumPage, GradientPage::Groups::Momentum);
    });
    RegisterInspectorPage(kDeltaBarDeltaPage, [] {
        return std::make_unique<GradientPage>(kDeltaBarDeltaPage,
                                              GradientPage::Groups::Adjustments);
    });
    RegisterInspectorPage(kBackpropagationPage,
                          [] { return std::make_unique<BackpropagationPage>(); });
    RegisterInspectorPage(kCrossValidationPage,
                          [] { return std::make_unique<CrossValidationPage>(); });
}

// ------------------------------------------------------- ErrorCriteriaPage

ErrorCriteriaPage::ErrorCriteriaPage(QWidget* parent) : NInspector(kErrorCriteriaPage, parent) {
    auto* report = new QGroupBox("Samples / Cost Report", this);
    QLineEdit* samples = Field("samplesPerReport", report);
    auto* form = new QFormLayout(report);
    form->addRow("Samples / Report", samples);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(report);
    layout->addStretch();

    // Reading takes the stored field directly, while writing goes through the setter. The count
    // has already been raised to at least 1 when the setter sees it.
    Bind().Count<NCriterion>(
        samples, [](const NCriterion& c) { return c.samplesPerReport; },
        [](NCriterion& c, std::int64_t n) { c.SetSamplesPerReport(Narrow(n)); }, kAtLeastOne);
}

// ------------------------------------------------------------ GradientPage

GradientPage::GradientPage(const char* title, Groups groups, QWidget* parent)
    : NInspector(title, parent) {
    auto* layout = new QVBoxLayout(this);
    // Adjustments stands alone, whereas Momentum builds on Step: its page shows the step size and
    // below it the momentum rate. That is why the momentum group sits inside the else branch,
    // after the step group.
    if (groups == Groups::Adjustments) {
        auto* adjust = new QGroupBox("Adjustments", this);
        QLineEdit* additive = Field("additive", adjust);
        QLineEdit* multiplicative = Field("multiplicative", adjust);
        QLineEdit* smoothing = Field("smoothing", adjust);
        auto* form = new QFormLayout(adjust);
        form->addRow("Additive", additive);
        form->addRow("Multiplicative", multiplicative);
        form->addRow("Smoothing", smoothing);
        layout->addWidget(adjust);
        // Each field sets its own value and keeps the other two of each component.
        Bind().Float<NDeltaBarDelta>(
            additive, [](const NDeltaBarDelta& d) { return d.kappa; },
            [](NDeltaBarDelta& d, float v) { d.SetAdjustments(v, d.beta, d.theta); });
        // SetAdjustments takes kappa, beta and theta in that order, for additive, multiplicative
        // and smoothing. With 0.1, 0.2 and 0.7 stored, typing 0.3 here calls it with 0.1, 0.3 and
        // 0.7.
        Bind().Float<NDeltaBarDelta>(
            multiplicative, [](const NDeltaBarDelta& d) { return d.beta; },
            [](NDeltaBarDelta& d, float v) { d.SetAdjustments(d.kappa, v, d.theta); });
        Bind().Float<NDeltaBarDelta>(
            smoothing, [](const NDeltaBarDelta& d) { return d.theta; },
            [](NDeltaBarDelta& d, float v) { d.SetAdjustments(d.kappa, d.beta, v); });
    } else {
        auto* step = new QGroupBox("Step Size", this);
        QLineEdit* stepSize = Field("stepSize", step);
        (new QFormLayout(step))->addRow("Step Size", stepSize);
        layout->addWidget(step);
        Bind().Float<NStep>(
            stepSize, [](const NStep& s) { return s.stepSize; },
            [](NStep& s, float v) { s.SetStepSize(v); });
        if (groups == Groups::Momentum) {
            auto* momentum = new QGroupBox("Momentum Rate", this);
            QLineEdit* rate = Field("momentumRate", momentum);
            (new QFormLayout(momentum))->addRow("Momentum Rate", rate);
            layout->addWidget(momentum);
            Bind().Float<NMomentum>(
                rate, [](const NMomentum& m) { return m.momentumRate; },
                [](NMomentum& m, float v) { m.SetMomentumRate(v); });
        }
    }
    layout->addStretch();
}

// ----------------------------------------------------- BackpropagationPage

BackpropagationPage::BackpropagationPage(QWidget* parent)
    : NInspector(kBackpropagationPage, parent) {
    auto* control = new QGroupBox("Control", this);
    QLineEdit* exemplars = Field("exemplarsPerUpdate", control);
    // Kept as members, unlike the other fields of this group, because FillControls shows or hides
    // the field and its label later.
    samples_ = Field("backpropSamples", control);
    samplesLabel_ = new QLabel("Samples / Exemplar", control);
    auto* learning = new QCheckBox("Learning", control);
    learning->setObjectName("learning");
    auto* learnAfterReset = new QCheckBox("Learn after RESET", control);
    learnAfterReset->setObjectName("learnAfterReset");
    auto* form = new QFormLayout(control);
    form->addRow("Exemplars / Update", exemplars);
    form->addRow(samplesLabel_, samples_);
    form->addRow(learning);
    form->addRow(learnAfterReset);

    auto* plane = new QGroupBox("Plane", this);
    gradient_ = new QComboBox(plane);
    gradient_->setObjectName("gradientClass");
    gradient_->setToolTip("Gradient Search");
    // The items are the class names themselves, not captions. The handler below looks them up with
    // FindClass and FillControls searches for them, so translating or rewording them would break
    // both.
    for (const char* name : kGradientClasses) gradient_->addItem(name);
    auto* add = new QPushButton("Add", plane);
    add->setObjectName("add");
    auto* remove = new QPushButton("Remove", plane);
    remove->setObjectName("remove");
    auto* planeLayout = new QVBoxLayout(plane);
    planeLayout->addWidget(gradient_);
    planeLayout->addWidget(add);
    planeLayout->addWidget(remove);
    planeLayout->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(control);
    layout->addWidget(plane);

    Bind().Count<NBackStaticControl>(
        exemplars, [](const NBackStaticControl& c) { return c.exemplarsPerUpdate; },
        [](NBackStaticControl& c, std::int64_t n) { c.SetExemplarsPerUpdate(Narrow(n)); },
        kAtLeastOne);
    // Bound to the dynamic class, since backpropSamples is edited only there. The bindings around
    // it name NBackStaticControl, which FillControls treats as the common class of both
    // controllers.
    Bind().Count<NBackDynamicControl>(
        samples_, [](const NBackDynamicControl& c) { return c.backpropSamples; },
        [](NBackDynamicControl& c, std::int64_t n) { c.SetBackpropSamples(Narrow(n)); },
        kAtLeastOne);
    Bind().Flag<NBackStaticControl>(
        learning, [](const NBackStaticControl& c) { return c.learning; },
        [](NBackStaticControl& c, bool on) { c.SetLearning(on); });
    // The member pointer serves for reading and writing, so this flag goes straight into the
    // field, whereas "Learning" goes through SetLearning.
    Bind().Flag<NBackStaticControl>(learnAfterReset, &NBackStaticControl::learnAfterReset);
    // The whole plane in one action, one undo step each.
    Bind().Action<NBackStaticControl>(add, [](NBackStaticControl& c) { return c.AddPlane() > 0; });
    // RemovePlane answers with a count, which is turned into whether anything changed. A result of
    // 0 therefore reports that the action did nothing.
    Bind().Action<NBackStaticControl>(remove,
                                      [](NBackStaticControl& c) { return c.RemovePlane() > 0; });

    // The class "Add" creates is not stored: choosing one changes nothing on the breadboard.
    connect(gradient_, &QComboBox::activated, this, [this](int index) {
        // The signal activated comes only from a choice by the user, so setCurrentIndex in
        // FillControls does not write a class back to the controllers.
        const ClassRecord* record = FindClass(gradient_->itemText(index).toStdString());
        for (NBackStaticControl* c : Targets<NBackStaticControl>()) c->SetGradientClass(record);
    });
}

void BackpropagationPage::ReadComponent() {
    // Called for its effect, with the result dropped. The binding of the samples field reads
    // backpropSamples directly, so a clamped value must be stored in the controller before the
    // fields are filled.
    if (auto* dynamic = DynamicCast<NBackDynamicControl>(GetComponent()))
        dynamic->GetBackpropSamples();
}

void BackpropagationPage::FillControls() {
    auto* c = DynamicCast<NBackStaticControl>(GetComponent());
    if (!c) return;
    // A static controller backpropagates one sample per exemplar.
    auto* dynamic = DynamicCast<NBackDynamicControl>(c);
    // The label is a widget of its own in the form row, so it has to be hidden together with the
    // field.
    samplesLabel_->setVisible(dynamic != nullptr);
    samples_->setVisible(dynamic != nullptr);
    // If the controller's class is not among the listed names, findText gives -1 and the box shows
    // no selection rather than a wrong class.
    gradient_->setCurrentIndex(gradient_->findText(c->GradientClass().name));
}

// ----------------------------------------------------- CrossValidationPage

CrossValidationPage::CrossValidationPage(QWidget* parent)
    : NInspector(kCrossValidationPage, parent) {
    auto* test = new QGroupBox("Test Set", this);
    QLineEdit* epochs = Field("epochsPerTest", test);
    QLineEdit* exemplars = Field("testExemplars", test);
    auto* form = new QFormLayout(test);
    form->addRow("Epochs / Test", epochs);
    form->addRow("Exemplars / Epoch", exemplars);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(test);
    layout->addStretch();

    Bind().Count<NStaticTestSetControl>(
        epochs, [](const NStaticTestSetControl& c) { return c.epochsPerTest; },
        [](NStaticTestSetControl& c, std::int64_t n) { c.SetEpochsPerTest(Narrow(n)); },
        kAtLeastOne);
    Bind().Count<NStaticTestSetControl>(
        exemplars, [](const NStaticTestSetControl& c) { return c.testExemplars; },
        [](NStaticTestSetControl& c, std::int64_t n) { c.SetTestExemplars(Narrow(n)); },
        kAtLeastOne);
}

}  // namespace velmora
