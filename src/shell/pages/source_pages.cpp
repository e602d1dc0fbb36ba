/*
 * Builds the Inspector pages for waveform and noise streams on a shared template that picks a
 * range of channels and the class of source that feeds them. The template's constructor makes the
 * channel controls and one icon button per source class; the derived page puts them in its layout
 * and binds its own fields. Source values shown come from the current channel, while edits to them
 * go to the sources from currentChannel to thruChannel. A scroll bar's signal goes through
 * ScrollTo, and FillControls moves the bars with their signals blocked, so that filling the page
 * does not edit the components.
 */
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "shell/page_bindings.h"
#include "shell/pages/input_pages.h"

namespace velmora {

namespace {

QLineEdit* Field(QWidget* parent, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    return field;
}

constexpr QSize kCurveSize{36, 20};

// The curve in black on a clear picture; the button greys it when disabled.
QIcon CurveIcon(double (*shape)(double)) {
    QPixmap pixmap(kCurveSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.5));
    constexpr int kSteps = 72;
    // A margin of 2 pixels on each side leaves 32 by 16 for the curve, so the pen, 1.5 wide, is
    // not cut off at the edges.
    const double w = kCurveSize.width() - 4, h = kCurveSize.height() - 4;
    QPolygonF line;
    for (int i = 0; i <= kSteps; ++i) {
        const double x = static_cast<double>(i) / kSteps;
        // Pixel rows grow downwards, so the value is flipped: 1 lands at y = 2, 0 at y = 10 and -1
        // at y = 18. The last point is placed at x = 1 but takes the shape's value at 0.999, still
        // inside the cycle.
        line << QPointF(2 + x * w, 2 + (1 - shape(std::min(x, 0.999))) / 2 * h);
    }
    painter.drawPolyline(line);
    return QIcon(pixmap);
}

// One cycle of each waveform, and the density of each distribution.
double Sine(double x) {
    return std::sin(2 * M_PI * x);
}
double Square(double x) {
    return x < 0.5 ? 1 : -1;
}
double Triangle(double x) {
    return (x < 0.5 ? x - 0.25 : 0.75 - x) * 4;
}
double Sawtooth(double x) {
    return (x - 0.5) * 2;
}
double Impulse(double x) {
    // The pulse is 0.03 wide and CurveIcon steps by 1/72, about 0.014, so two points (8/72 and
    // 9/72) fall inside it; a pulse narrower than a step could vanish from the icon.
    return x >= 0.1 && x < 0.13 ? 1 : 0;
}
double Impulse2(double x) {
    if (x >= 0.1 && x < 0.13) return 1;
    return x >= 0.6 && x < 0.63 ? -1 : 0;
}
double Uniform(double x) {
    return x > 0.2 && x < 0.8 ? 0.4 : -0.9;
}
double Bell(double x) {
    // The peak at x = 0.5 is 1.8 - 0.9 = 0.9; at either end exp(-10) leaves almost nothing and the
    // curve meets the base line at -0.9.
    return 1.8 * std::exp(-(x - 0.5) * (x - 0.5) * 40) - 0.9;
}

}  // namespace

// ------------------------------------------------------ ChannelSourcePage

template <class S>
ChannelSourcePage<S>::ChannelSourcePage(const char* name, const std::vector<SourceButton>& buttons,
                                        QWidget* parent)
    : NInspector(name, parent) {
    channelGroup_ = new QGroupBox("Channel Properties", this);
    single_ = new QRadioButton("Apply to Current Channel:", channelGroup_);
    single_->setObjectName("single");
    current_ = Field(channelGroup_, "currentChannel");
    range_ = new QRadioButton("Thru Channel:", channelGroup_);
    range_->setObjectName("range");
    thru_ = Field(channelGroup_, "thruChannel");
    currentBar_ = new QScrollBar(Qt::Horizontal, channelGroup_);
    currentBar_->setObjectName("currentChannelBar");
    thruBar_ = new QScrollBar(Qt::Horizontal, channelGroup_);
    thruBar_->setObjectName("thruChannelBar");
    auto* grid = new QGridLayout(channelGroup_);
    grid->addWidget(single_, 0, 0);
    grid->addWidget(current_, 0, 1);
    grid->addWidget(currentBar_, 0, 2);
    grid->addWidget(range_, 1, 0);
    grid->addWidget(thru_, 1, 1);
    grid->addWidget(thruBar_, 1, 2);

    sourceRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(sourceRow_);
    row->setContentsMargins(0, 0, 0, 0);
    for (const SourceButton& b : buttons) {
        auto* button = new QPushButton(sourceRow_);
        button->setObjectName(b.objectName);
        button->setToolTip(b.text);
        button->setIcon(CurveIcon(b.shape));
        button->setIconSize(kCurveSize);
        row->addWidget(button);
        sourceButtons_.emplace_back(button, b.record);
        // b refers into the caller's list, which both pages pass as a temporary, so the click
        // handler captures the record pointer itself and no reference to b.
        const ClassRecord* record = b.record;
        // The new sources take over the parameters of those they replace.
        this->Bind().template Action<S>(
            button, [record](S& s) { s.ApplySource(*record); }, Reach::Selection);
    }

    for (auto [button, range] : {std::pair{single_, false}, std::pair{range_, true}})
        this->Bind().template Choice<S, bool>(
            button, range, [](const S& s) { return s.rangeMode; },
            [](S& s, bool v) { s.SetRangeMode(v); });
    // A channel past the last one is taken as the last; the setters keep it so.
    const CountLimits channels{std::numeric_limits<std::int64_t>::min(), kMaxChannel, 0};
    // Taken before and after a setter to tell whether the edit changed anything. Both channels are
    // in the pair, so an edit also counts as a change when the setter moves the other one.
    const auto selectionOf = [](const S& s) { return std::pair{s.currentChannel, s.thruChannel}; };
    this->Bind().template Count<S>(
        current_, [](const S& s) { return s.currentChannel; },
        [selectionOf](S& s, std::int64_t n) {
            const auto before = selectionOf(s);
            s.SetCurrentChannel(static_cast<std::uint32_t>(n));
            return selectionOf(s) != before;
        },
        channels);
    this->Bind().template Count<S>(
        thru_, [](const S& s) { return s.thruChannel; },
        [selectionOf](S& s, std::int64_t n) {
            const auto before = selectionOf(s);
            s.SetThruChannel(static_cast<std::uint32_t>(n));
            return selectionOf(s) != before;
        },
        channels);
    for (QScrollBar* bar : {currentBar_, thruBar_}) {
        bar->setWhatsThis(ExplainControl(
            *bar,
            "Scroll to choose the channel; it applies at once to the inspected component "
            "and, when it is selected, to the other selected components of its kind."));
        QObject::connect(bar, &QScrollBar::valueChanged, this,
                         [this, bar](int value) { ScrollTo(bar, value); });
    }
}

template <class S>
void ChannelSourcePage<S>::ScrollTo(QScrollBar* bar, int value) {
    if (!this->GetComponent()) return;
    {
        // The edit object lives only inside these braces, so it is gone before Refresh is called.
        const InspectorEdit edit(*this, *bar);
        // A negative value would turn into a huge channel number in the cast, so it is raised to 0
        // first.
        const auto n = static_cast<std::uint32_t>(std::max(value, 0));
        for (S* s : this->template Targets<S>())
            ApplyEdit(*s, [&] {
                const auto before = std::pair{s->currentChannel, s->thruChannel};
                if (bar == currentBar_)
                    s->SetCurrentChannel(n);
                else
                    s->SetThruChannel(n);
                return std::pair{s->currentChannel, s->thruChannel} != before;
            });
    }
    this->Refresh();
}

template <class S>
void ChannelSourcePage<S>::FillControls() {
    const S* s = DynamicCast<S>(this->GetComponent());
    if (!s) return;
    // The bars count from 0, so 8 channels give a last value of 7, and no channels give 0 instead
    // of wrapping the unsigned 0 - 1. The cap is there because QScrollBar works in int.
    const int last = s->channels == 0 ? 0
                                      : static_cast<int>(std::min<std::uint32_t>(
                                            s->channels - 1, std::numeric_limits<int>::max()));
    for (auto [bar, value] :
         {std::pair{currentBar_, s->currentChannel}, std::pair{thruBar_, s->thruChannel}}) {
        // setRange and setValue can emit valueChanged, which is connected to ScrollTo; unblocked,
        // filling the page would write channel numbers into the components as if the user had
        // scrolled. The range comes first since setValue clamps to the range in force.
        const QSignalBlocker quiet(bar);
        bar->setRange(0, last);
        bar->setValue(static_cast<int>(std::min<std::uint32_t>(value, last)));
    }
    // The current channel's class is the one its button would give it again.
    const auto& sources = s->ChannelSources();
    // Null when the current channel lies past the list of sources; then every source button stays
    // enabled.
    const NDataSource* shown =
        s->currentChannel < sources.size() ? sources[s->currentChannel] : nullptr;
    for (auto& [button, record] : sourceButtons_)
        button->setEnabled(!shown || &shown->GetRuntimeClass() != record);
}

// Applies edit to the sources of class Src from currentChannel to thruChannel inclusive, stopping
// at the end of the list: with channels 2 to 5 chosen and 4 sources, it edits 2 and 3. It goes by
// these two numbers and does not look at rangeMode. An entry for which the cast yields null is
// skipped.
template <class S>
template <class Src, class F>
bool ChannelSourcePage<S>::ForSelectedSources(S& stream, F edit) {
    const auto& sources = stream.ChannelSources();
    bool changed = false;
    // The call to edit stands before || on purpose: with changed first, one success would
    // short-circuit the rest and leave the later channels unedited.
    for (std::size_t i = stream.currentChannel; i <= stream.thruChannel && i < sources.size(); ++i)
        if (auto* source = DynamicCast<Src>(sources[i])) changed = edit(*source) || changed;
    return changed;
}

// Yields null when the current channel has no source of class Src; the getters below show 0 then.
template <class S>
template <class Src>
const Src* ChannelSourcePage<S>::CurrentSource(const S& stream) {
    const auto& sources = stream.ChannelSources();
    return stream.currentChannel < sources.size() ? DynamicCast<Src>(sources[stream.currentChannel])
                                                  : nullptr;
}

// The template's members are defined in this source file, so the two stream types are instantiated
// here for code that includes just the header.
template class ChannelSourcePage<NFunction>;
template class ChannelSourcePage<NNoise>;

// ------------------------------------------------------------ FunctionPage

FunctionPage::FunctionPage(QWidget* parent)
    : ChannelSourcePage<NFunction>(
          kName,
          {{"Sine", "sine", &NSinWaveFunction::classRecord, Sine},
           {"Square", "square", &NSquareWaveFunction::classRecord, Square},
           {"Triangle", "triangle", &NTriangleWaveFunction::classRecord, Triangle},
           {"Sawtooth", "sawtooth", &NSawToothFunction::classRecord, Sawtooth},
           {"Impulse", "impulse", &NImpulseFunction::classRecord, Impulse},
           {"Impulse 2", "impulse2", &NImpulse2Function::classRecord, Impulse2}},
          parent) {
    auto* wave = new QWidget(this);
    amplitude_ = Field(wave, "amplitude");
    offset_ = Field(wave, "offset");
    phaseShift_ = Field(wave, "phaseShift");
    auto* waveLayout = new QFormLayout(wave);
    waveLayout->addRow("Amplitude", amplitude_);
    waveLayout->addRow("Offset", offset_);
    waveLayout->addRow("Phase Shift", phaseShift_);

    auto* global = new QGroupBox("Global", this);
    samples_ = Field(global, "samplesPerCycle");
    rate_ = Field(global, "samplingRate");
    frequency_ = Field(global, "frequency");
    auto* globalLayout = new QFormLayout(global);
    globalLayout->addRow("Samples/Cycle", samples_);
    globalLayout->addRow("Sampling Rate", rate_);
    globalLayout->addRow("Frequency", frequency_);

    auto* lower = new QHBoxLayout;
    lower->addWidget(wave);
    lower->addWidget(global);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(channelGroup_);
    layout->addWidget(sourceRow_);
    layout->addLayout(lower);
    layout->addStretch();

    using F = NFunction;
    using Src = NFunctionSource;
    // Every selected channel takes the value, whatever the current one holds.
    Bind().Float<F>(
        amplitude_,
        [](const F& f) {
            const Src* s = CurrentSource<Src>(f);
            return s ? s->amplitude : 0.0f;
        },
        [](F& f, float v) {
            return ForSelectedSources<Src>(f, [v](Src& s) {
                // Compared before the setter runs, because afterwards the old value is gone; the
                // result says whether this source counts as changed.
                const bool changed = s.amplitude != v;
                s.SetAmplitude(v);
                return changed;
            });
        },
        Reach::Selection, Apply::Always);
    Bind().Float<F>(
        offset_,
        [](const F& f) {
            const Src* s = CurrentSource<Src>(f);
            return s ? s->offset : 0.0f;
        },
        [](F& f, float v) {
            return ForSelectedSources<Src>(f, [v](Src& s) {
                const bool changed = s.offset != v;
                s.SetOffset(v);
                return changed;
            });
        },
        Reach::Selection, Apply::Always);
    Bind().Count<F>(
        phaseShift_,
        [](const F& f) {
            const Src* s = CurrentSource<Src>(f);
            return std::int64_t{s ? s->phaseShift : 0};
        },
        [](F& f, std::int64_t n) {
            const auto degrees = static_cast<std::int32_t>(n);
            return ForSelectedSources<Src>(f, [degrees](Src& s) {
                const bool changed = s.phaseShift != degrees;
                s.SetPhaseShift(degrees);
                return changed;
            });
        },
        CountLimits{std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()},
        Reach::Selection, Apply::Always);
    // A stream of no samples would divide by 0: fewer than 1 is taken as 1.
    Bind().Count<F>(
        samples_, [](const F& f) { return std::int64_t{f.length}; },
        [](F& f, std::int64_t n) { f.SetLength(static_cast<std::uint32_t>(n)); },
        CountLimits{std::numeric_limits<std::int64_t>::min(), kMaxSamples, 1});
    // f samples a cycle at the page's rate: rate / f samples, at least 1; a
    // frequency of 0 or less, or one above the rate, is refused.
    Bind().Float<F>(
        frequency_,
        [this](const F& f) {
            // At a rate of 1000, 50 samples a cycle show as 20. A length of 0 shows as 0 and
            // avoids the division.
            return f.length == 0 ? 0.0f
                                 : static_cast<float>(static_cast<double>(samplingRate) / f.length);
        },
        [this](F& f, float v) {
            // Written as a negated test so that NaN, for which v > 0 is false, is refused as well.
            if (!(v > 0.0f)) return false;
            // Rounding down can make the shown frequency higher than the typed one: at a rate of
            // 1000, 300 gives floor(3.33) = 3 samples, which reads back as about 333.3.
            const double samples = std::floor(static_cast<double>(samplingRate) / v);
            if (samples < 1.0) return false;
            // Capped while still a double, since a tiny frequency gives a quotient too large for
            // the cast to uint32_t.
            const auto n = static_cast<std::uint32_t>(std::min<double>(samples, kMaxSamples));
            if (n == f.length) return false;
            f.SetLength(n);
            return true;
        });
    // samplingRate belongs to the page and not to a component, so this field is connected by hand
    // and not through Bind. A text that ParseInteger refuses leaves the rate as it was, and no
    // component is edited here.
    connect(rate_, &QLineEdit::editingFinished, this, [this] {
        if (const auto n = ParseInteger(rate_->text(), 1, kMaxSamplingRate)) samplingRate = *n;
        Refresh();
    });
    rate_->setWhatsThis(ExplainControl(
        *rate_,
        "A whole number from 1 to 10000000, the samples per second that the Frequency "
        "field counts with; the page keeps it, the component does not."));
}

void FunctionPage::FillControls() {
    // The base class returns early when no NFunction is inspected, but only from its own part, so
    // the rate is shown regardless. setText does not emit editingFinished, so this does not run
    // the handler connected in the constructor.
    ChannelSourcePage<NFunction>::FillControls();
    rate_->setText(QString::number(samplingRate));
}

// --------------------------------------------------------------- NoisePage

NoisePage::NoisePage(QWidget* parent)
    : ChannelSourcePage<NNoise>(kName,
                                {{"Uniform", "uniform", &NUniformNoise::classRecord, Uniform},
                                 {"Gaussian", "gaussian", &NGaussianNoise::classRecord, Bell}},
                                parent) {
    auto* noise = new QWidget(this);
    mean_ = Field(noise, "mean");
    variance_ = Field(noise, "variance");
    regenerate_ = new QCheckBox("Regenerate", noise);
    regenerate_->setObjectName("regenerate");
    auto* noiseLayout = new QFormLayout(noise);
    noiseLayout->addRow("Mean", mean_);
    noiseLayout->addRow("Variance", variance_);
    noiseLayout->addRow(regenerate_);

    auto* global = new QGroupBox("Global", this);
    samples_ = Field(global, "samplesPerChannel");
    auto* globalLayout = new QFormLayout(global);
    globalLayout->addRow("Samples/Channel", samples_);

    auto* lower = new QHBoxLayout;
    lower->addWidget(noise);
    lower->addWidget(global);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(channelGroup_);
    layout->addWidget(sourceRow_);
    layout->addLayout(lower);
    layout->addStretch();

    using N = NNoise;
    using Src = NNoiseSource;
    // Mean and variance follow the same scheme as the wave fields: the current channel's source is
    // shown, and an edit goes to each NNoiseSource in the selected range.
    Bind().Float<N>(
        mean_,
        [](const N& n) {
            const Src* s = CurrentSource<Src>(n);
            return s ? s->mean : 0.0f;
        },
        [](N& n, float v) {
            return ForSelectedSources<Src>(n, [v](Src& s) {
                const bool changed = s.mean != v;
                s.SetMean(v);
                return changed;
            });
        },
        Reach::Selection, Apply::Always);
    Bind().Float<N>(
        variance_,
        [](const N& n) {
            const Src* s = CurrentSource<Src>(n);
            return s ? s->variance : 0.0f;
        },
        [](N& n, float v) {
            return ForSelectedSources<Src>(n, [v](Src& s) {
                const bool changed = s.variance != v;
                s.SetVariance(v);
                return changed;
            });
        },
        Reach::Selection, Apply::Always);
    Bind().Flag<N>(
        regenerate_, [](const N& n) { return n.regenerate; },
        [](N& n, bool on) { n.regenerate = on; });
    Bind().Count<N>(
        samples_, [](const N& n) { return std::int64_t{n.length}; },
        [](N& n, std::int64_t v) { n.SetLength(static_cast<std::uint32_t>(v)); },
        CountLimits{std::numeric_limits<std::int64_t>::min(), kMaxSamples, 1});
}

}  // namespace velmora
