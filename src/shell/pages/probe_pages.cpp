/*
 * Builds the Inspector pages of the data storage and the probes and registers them together with
 * the display pages. Each constructor creates its widgets, lays them out and binds them to the
 * component class it edits; the bindings read the component and call its setters. The grid box is
 * the exception: it is wired by hand, with its own edit scope, and TemporalProbePage::FillControls
 * brings it up to date.
 */
#include "shell/pages/probe_pages.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "probes/megascope.h"
#include "shell/pages/display_pages.h"

namespace velmora {

namespace {

QLineEdit* Edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QPushButton* Button(QWidget* parent, const QString& text, const QString& name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// The scale is stored as mantissa and exponent: 2.5 and -1 give 0.25 units per division. A current
// channel past the end reads the last channel, so with 3 channels number 5 reads index 2. A scope
// without channels gives 0.
float UnitsPerDivision(const NMegaScope& s) {
    if (s.channels.empty()) return 0.0f;
    const ScopeChannel& c = s.channels[std::min<std::size_t>(s.currentChannel, s.channels.size() - 1)];
    return static_cast<float>(c.scaleMantissa * std::pow(10.0, c.scaleExponent));
}

}  // namespace

DataStoragePage::DataStoragePage(QWidget* parent) : NInspector(NDataStorage::kPage, parent) {
    auto* length = Edit(this, "bufferSize");
    auto* every = Edit(this, "messageEvery");
    auto* layout = new QFormLayout(this);
    layout->addRow("Buffer Size", length);
    layout->addRow("Message Every", every);
    // Both fields share one range, from 0 to the greatest buffer length, which also keeps the
    // casts to 32 bits below within that length.
    const CountLimits range{0, NDataStorage::kMaxLength, 0};
    Bind().Count<NDataStorage>(
        length, [](const NDataStorage& s) { return s.Buffer().Length(); },
        [](NDataStorage& s, std::int64_t n) { s.SetBufferLength(static_cast<std::int32_t>(n)); }, range);
    Bind().Count<NDataStorage>(
        every, [](const NDataStorage& s) { return s.Buffer().MessageEvery(); },
        [](NDataStorage& s, std::int64_t n) { s.SetMessageEvery(static_cast<std::int32_t>(n)); }, range);
}

TemporalProbePage::TemporalProbePage(QWidget* parent) : NInspector(NTemporalProbe::kPage, parent) {
    auto* channel = Edit(this, "channel");
    auto* all = new QCheckBox("Change All Channels", this);
    all->setObjectName("changeAll");
    auto* visible = new QCheckBox("Visible", this);
    visible->setObjectName("visible");
    grid_ = new QComboBox(this);
    grid_->setObjectName("grid");
    grid_->addItems({"None", "Lines", "Grid"});
    auto* colour = Button(this, "Set Color", "setColor");
    auto* autoset = Button(this, "Autoset Channels", "autoset");
    auto* form = new QFormLayout;
    form->addRow("Channel", channel);
    form->addRow("Grid", grid_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(all);
    layout->addWidget(visible);
    layout->addWidget(colour);
    layout->addWidget(autoset);
    layout->addStretch();

    Bind().Count<NTemporalProbe>(
        channel, [](const NTemporalProbe& p) { return p.currentChannel; },
        [](NTemporalProbe& p, std::int64_t n) { p.SetCurrentChannel(static_cast<std::int32_t>(n)); },
        CountLimits{0, 1000000, 0});
    Bind().Flag<NTemporalProbe>(
        all, [](const NTemporalProbe& p) { return p.changeAll; },
        [](NTemporalProbe& p, bool on) { p.SetChangeAll(on); });
    Bind().Flag<NTemporalProbe>(
        visible,
        [](const NTemporalProbe& p) {
            // The current channel may have no settings yet, in which case the box shows unticked.
            // The cast turns a negative number into a huge one, so one comparison covers both
            // ends.
            const auto c = static_cast<std::size_t>(p.currentChannel);
            return c < p.channelSettings.size() && p.channelSettings[c].visible != 0;
        },
        [](NTemporalProbe& p, bool) { p.ToggleChannelVisible(); });
    connect(grid_, &QComboBox::activated, this, [this](int style) {
        {
            // The inner block ends this edit scope before Refresh runs, so the page is refilled
            // only after the whole edit is closed.
            const InspectorEdit edit(*this, *grid_);
            // Probes that already have the style are passed over, so ApplyEdit runs only for those
            // that really change.
            for (NTemporalProbe* p : Targets<NTemporalProbe>())
                if (p->gridStyle != style) ApplyEdit(*p, [&] {
                        p->SetGridStyle(style);
                        return true;
                    });
        }
        Refresh();
    });
    Bind().Action<NTemporalProbe>(autoset, [](NTemporalProbe& p) { p.AutosetChannels(); },
                                  Reach::Selection);
    Bind().Action<NTemporalProbe>(colour, [this](NTemporalProbe& p) {
        const auto c = static_cast<std::size_t>(p.currentChannel);
        // Red sits in the lowest byte, then green, then blue. A channel without settings starts
        // the dialog at black.
        const std::uint32_t bgr = c < p.channelSettings.size() ? p.channelSettings[c].colour : 0;
        const QColor chosen = QColorDialog::getColor(
            QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF), this);
        // Cancelling the dialog gives an invalid colour; answering false reports that nothing
        // changed.
        if (!chosen.isValid()) return false;
        // Packs the bytes in the same order as they were unpacked: red 255, green 128 and blue 0
        // give 255 + 128 * 256 = 33023.
        p.SetChannelColour(static_cast<std::uint32_t>(chosen.red() | chosen.green() << 8 |
                                                      chosen.blue() << 16));
        return true;
    });
}

void TemporalProbePage::FillControls() {
    // Selecting by code does not send activated, so showing a probe's style does not edit it.
    if (const auto* p = DynamicCast<NTemporalProbe>(GetComponent())) grid_->setCurrentIndex(p->gridStyle);
}

MegaScopePage::MegaScopePage(QWidget* parent) : NInspector(NMegaScope::kPage, parent) {
    auto* scale = Edit(this, "verticalScale");
    auto* vertical = Edit(this, "verticalOffset");
    auto* horizontal = Edit(this, "horizontalOffset");
    auto* autoScale = Button(this, "Auto", "auto");
    auto* decades = new QHBoxLayout;
    auto* form = new QFormLayout;
    form->addRow("Vertical Scale", scale);
    form->addRow("Vertical Offset", vertical);
    form->addRow("Horizontal Offset", horizontal);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(decades);
    layout->addWidget(autoScale);
    layout->addStretch();

    Bind().Float<NMegaScope>(scale, UnitsPerDivision,
                             [](NMegaScope& s, float v) { s.SetVerticalScale(v); });
    Bind().Float<NMegaScope>(
        vertical, [](const NMegaScope& s) { return s.VerticalOffsetUnits(); },
        [](NMegaScope& s, float v) { s.SetVerticalOffset(v); });
    Bind().Float<NMegaScope>(
        horizontal, [](const NMegaScope& s) { return s.HorizontalOffsetSamples(); },
        [](NMegaScope& s, float v) { s.SetHorizontalOffset(v); });
    Bind().Action<NMegaScope>(autoScale, [](NMegaScope& s) { s.AutoScale(); });
    // Makes the buttons 1000, 100, 10, 1, 0.1, 0.01 and 0.001. The lambda copies e, because the
    // loop is long over when a button is pressed. The text is also part of the object name, as in
    // "decade0.01".
    for (std::int32_t e = 3; e >= -3; --e) {
        const QString text = QString::number(std::pow(10.0, e));
        auto* b = Button(this, text, "decade" + text);
        decades->addWidget(b);
        Bind().Action<NMegaScope>(b, [e](NMegaScope& s) { s.SetScaleExponent(e); },
                                  Reach::Selection);
    }
}

MegaScopeSweepPage::MegaScopeSweepPage(QWidget* parent) : NInspector(NMegaScope::kSweepPage, parent) {
    auto* group = new QGroupBox("Samples/Division", this);
    auto* perDivision = Edit(group, "samplesPerDivision");
    auto* buttons = new QHBoxLayout;
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(perDivision);
    inner->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch();
    // The typed value is bound with Reach::Inspected, while the decade buttons below leave the
    // reach at its default.
    Bind().Float<NMegaScope>(
        perDivision, [](const NMegaScope& s) { return static_cast<float>(s.SamplesPerDivision()); },
        [](NMegaScope& s, float v) { s.SetSamplesPerDivision(v); }, Reach::Inspected);
    // The buttons run from 100 down to 0.1 and hand over the exponent, not the value: "10" passes
    // 1.
    for (std::int32_t e = 2; e >= -1; --e) {
        const QString text = QString::number(std::pow(10.0, e));
        auto* b = Button(group, text, "sweep" + text);
        buttons->addWidget(b);
        Bind().Action<NMegaScope>(b, [e](NMegaScope& s) { s.SetSweepExponent(e); });
    }
}

// One call covers the display pages as well. NMegaScope has two pages, so it is registered under
// two names with a class for each.
void RegisterProbePages() {
    RegisterInspectorPage(NDataStorage::kPage, [] { return std::make_unique<DataStoragePage>(); });
    RegisterInspectorPage(NTemporalProbe::kPage, [] { return std::make_unique<TemporalProbePage>(); });
    RegisterInspectorPage(NMegaScope::kPage, [] { return std::make_unique<MegaScopePage>(); });
    RegisterInspectorPage(NMegaScope::kSweepPage, [] { return std::make_unique<MegaScopeSweepPage>(); });
    RegisterDisplayPages();
}

}  // namespace velmora
