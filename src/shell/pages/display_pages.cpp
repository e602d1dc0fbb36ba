/*
 * Edits numeric displays through two page classes: one for neuron labels, and one for scaled
 * displays that serves bar charts and Hinton squares alike. The constructors build the widgets and
 * bind the plain settings to getters and setters on the component. The active-label scroll bar and
 * the label text are wired by hand, and LabelsPage::FillControls sets their range, text and
 * enabled state from the component shown. RegisterDisplayPages ties the page names to factories,
 * so it has to run before a page is looked up by name.
 */
#include "shell/pages/display_pages.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "probes/numeric_displays.h"

namespace velmora {

namespace {

// Returns the pointer it was given with its own type W*, so a widget can be made, named and stored
// in one expression. Ownership stays with the parent passed to the widget's constructor.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

}  // namespace

LabelsPage::LabelsPage(QWidget* parent) : NInspector(NLabel::kPage, parent) {
    active_ = Named(new QScrollBar(Qt::Horizontal, this), "activeScroll");
    auto* activeEdit = Named(new QLineEdit(this), "activeNeuron");
    auto* row = Named(new QRadioButton("Row", this), "row");
    auto* column = Named(new QRadioButton("Col", this), "col");
    text_ = Named(new QLineEdit(this), "label");
    auto* show = Named(new QCheckBox("Show Labels", this), "showLabels");
    auto* editing = Named(new QCheckBox("Enable Label Editing", this), "labelEditing");
    auto* autosizing = Named(new QCheckBox("Autosizing", this), "autosizing");
    auto* fontSize = Named(new QLineEdit(this), "fontSize");
    auto* labelSize = Named(new QLineEdit(this), "labelSize");

    // The inner layouts are made without a parent; adding them to form and layout hands over their
    // ownership. The layout built on this installs itself on the page.
    auto* activeRow = new QHBoxLayout;
    activeRow->addWidget(active_, 1);
    activeRow->addWidget(activeEdit);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(row);
    kinds->addWidget(column);
    auto* form = new QFormLayout;
    form->addRow("Active Neuron", activeRow);
    form->addRow(kinds);
    form->addRow("Label", text_);
    form->addRow("Font Size", fontSize);
    form->addRow("Label Size", labelSize);
    auto* checks = new QVBoxLayout;
    checks->addWidget(show);
    checks->addWidget(editing);
    checks->addWidget(autosizing);
    checks->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(checks);

    Bind().Count<NLabel>(
        activeEdit, [](const NLabel& l) { return l.activeLabel; },
        [](NLabel& l, std::int64_t n) {
            // A change is reported by comparing before and after, so a number that leaves
            // activeLabel as it was counts as no edit: with label 3 active, typing 3 returns
            // false.
            const std::int32_t before = l.activeLabel;
            l.SetActiveLabel(static_cast<std::int32_t>(n));
            return l.activeLabel != before;
        },
        CountLimits{0, 1000000, 0});
    // Both radio buttons read and write activeIsRow: row stands for true, column for false.
    Bind().Choice<NLabel, bool>(
        row, true, [](const NLabel& l) { return l.activeIsRow; },
        [](NLabel& l, bool on) { l.SetActiveIsRow(on); });
    Bind().Choice<NLabel, bool>(
        column, false, [](const NLabel& l) { return l.activeIsRow; },
        [](NLabel& l, bool on) { l.SetActiveIsRow(on); });
    Bind().Flag<NLabel>(
        show, [](const NLabel& l) { return l.showLabels; },
        [](NLabel& l, bool on) { l.SetShowLabels(on); });
    Bind().Flag<NLabel>(
        editing, [](const NLabel& l) { return l.labelEditing; },
        [](NLabel& l, bool on) { l.SetLabelEditing(on); });
    Bind().Flag<NLabel>(
        autosizing, [](const NLabel& l) { return l.autosizing; },
        [](NLabel& l, bool on) { l.SetAutosizing(on); });
    Bind().Count<NLabel>(
        fontSize, [](const NLabel& l) { return l.fontSize; },
        [](NLabel& l, std::int64_t n) { l.SetFontSize(static_cast<std::int32_t>(n)); },
        CountLimits{1, 200, 1});
    Bind().Count<NLabel>(
        labelSize, [](const NLabel& l) { return l.labelSize; },
        [](NLabel& l, std::int64_t n) { l.SetLabelSize(static_cast<std::int32_t>(n)); },
        CountLimits{0, 2000, 0});

    connect(active_, &QScrollBar::valueChanged, this, [this](int value) {
        // FillControls moves the bar too, and that sends the same signal. Without this test,
        // merely showing a component would write a label number into the targets.
        if (filling_) return;
        {
            // The inner block ends the lifetime of edit before Refresh runs.
            const InspectorEdit edit(*this, *active_);
            for (NLabel* l : Targets<NLabel>())
                ApplyEdit(*l, [&] {
                    const std::int32_t before = l->activeLabel;
                    l->SetActiveLabel(value);
                    return l->activeLabel != before;
                });
        }
        Refresh();
    });
    // textEdited comes from the user's typing and not from setText, so FillControls can fill this
    // box without a guard. Each keystroke is applied to the targets at once.
    connect(text_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const std::string s = text.toStdString();
        const InspectorEdit edit(*this, *text_);
        for (NLabel* l : Targets<NLabel>())
            ApplyEdit(*l, [&] {
                // A target whose label already reads s reports no change, so among several targets
                // just the differing ones are edited.
                if (l->ActiveLabelText() == s) return false;
                l->SetActiveLabelText(s);
                return true;
            });
    });
}

void LabelsPage::FillControls() {
    const auto* l = DynamicCast<NLabel>(GetComponent());
    if (!l) return;
    // Both calls below can emit valueChanged. Going from a display at label 9 to one with 3
    // labels, setRange(0, 2) pulls the bar back to 2 and signals it; with filling_ set the handler
    // ignores that, and activeLabel keeps its value.
    filling_ = true;
    // Without labels the upper end would be -1; max holds it at 0.
    active_->setRange(0, std::max(l->ActiveLabelCount() - 1, 0));
    active_->setValue(l->activeLabel);
    filling_ = false;
    const QString text = QString::fromStdString(l->ActiveLabelText());
    // Skipped when equal, because setText moves the cursor to the end, which would disturb typing
    // in the middle of a label.
    if (text_->text() != text) text_->setText(text);
    // Labels are typed only while the stored ones are drawn.
    text_->setEnabled(l->labelEditing);
}

// The title and the caption beside the cell size are what tells the two pages apart; the bindings
// go through NScaledDisplay and are the same for both.
ScaledDisplayPage::ScaledDisplayPage(const char* title, const char* sizeCaption, QWidget* parent)
    : NInspector(title, parent) {
    auto* group = new QGroupBox("Normalization", this);
    auto* minimum = Named(new QLineEdit(group), "minimum");
    auto* maximum = Named(new QLineEdit(group), "maximum");
    auto* automatic = Named(new QCheckBox("Automatic", group), "automatic");
    auto* every = Named(new QLineEdit(this), "displayEvery");
    auto* size = Named(new QLineEdit(this), "cellSize");
    auto* range = new QFormLayout(group);
    range->addRow("Min:", minimum);
    range->addRow("Max:", maximum);
    range->addRow(automatic);
    auto* form = new QFormLayout;
    form->addRow("Display Every", every);
    form->addRow(sizeCaption, size);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(form);

    Bind().Float<NScaledDisplay>(
        minimum, [](const NScaledDisplay& d) { return d.TakeNormalization().minimum; },
        [](NScaledDisplay& d, float v) {
            // The result says whether the display holds v afterwards, read back through
            // TakeNormalization, so a limit that was refused or altered is reported as not
            // applied.
            d.SetMinimum(v);
            return d.TakeNormalization().minimum == v;
        });
    Bind().Float<NScaledDisplay>(
        maximum, [](const NScaledDisplay& d) { return d.TakeNormalization().maximum; },
        [](NScaledDisplay& d, float v) {
            d.SetMaximum(v);
            return d.TakeNormalization().maximum == v;
        });
    Bind().Flag<NScaledDisplay>(
        automatic, [](const NScaledDisplay& d) { return d.TakeNormalization().automatic; },
        [](NScaledDisplay& d, bool on) { d.SetAutomatic(on); });
    Bind().Count<NScaledDisplay>(
        every, [](const NScaledDisplay& d) { return d.displayEvery; },
        [](NScaledDisplay& d, std::int64_t n) { d.SetDisplayEvery(static_cast<std::int32_t>(n)); },
        CountLimits{0, 1000000, 0});
    Bind().Count<NScaledDisplay>(
        size, [](const NScaledDisplay& d) { return d.cellSize; },
        [](NScaledDisplay& d, std::int64_t n) { d.SetCellSize(static_cast<std::int32_t>(n)); },
        CountLimits{1, 2000, 1});
}

// Each factory makes a page without a parent and passes its ownership out in a unique_ptr. For the
// scaled displays kPage is both the key and the title, so change the two together.
void RegisterDisplayPages() {
    RegisterInspectorPage(NLabel::kPage, [] { return std::make_unique<LabelsPage>(); });
    RegisterInspectorPage(NBarChart::kPage,
                          [] { return std::make_unique<ScaledDisplayPage>(NBarChart::kPage, "Bar Size"); });
    RegisterInspectorPage(NHinton::kPage,
                          [] { return std::make_unique<ScaledDisplayPage>(NHinton::kPage, "Square Size"); });
}

}  // namespace velmora
