/*
 * Edits an NArbitrarySynapse through two windows of six check boxes, one window per side, with the
 * connections drawn as lines between them. The value of each scroll bar is the first PE in its
 * window, and drawing, filling and clicking all turn a row into a PE by adding it. ReadComponent
 * has to run before FillControls, which derives the scroll ranges from the PE counts read there. A
 * click on a row toggles a mark held by the synapse, while the patterns, directions, count and
 * buttons act on the synapse through bindings.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <utility>

#include "components/activation/synapses.h"
#include "shell/pages/activation_pages.h"

namespace velmora {

// --------------------------------------------------------- ConnectionArea

ConnectionArea::ConnectionArea(ArbitrarySynapsePage& page) : QWidget(&page), page_(page) {
    setObjectName("connectionArea");
    setMinimumWidth(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Draws one line per connection in sight, from the height of its input row at the left edge to the
// height of its output row at the right edge.
void ConnectionArea::paintEvent(QPaintEvent*) {
    const NArbitrarySynapse* s = page_.Synapse();
    if (!s) return;
    constexpr std::int32_t kRows = ArbitrarySynapsePage::kVisibleRows;
    const std::int32_t inTop = page_.InputTop(), outTop = page_.OutputTop();
    // The ends are exclusive and cut to the PE count: with 4 input PEs and top 0, inEnd is 4 and
    // not 6.
    const std::int32_t inEnd = std::min(inTop + kRows, s->InputPes());
    const std::int32_t outEnd = std::min(outTop + kRows, s->OutputPes());
    if (inTop >= inEnd || outTop >= outEnd) return;

    QPainter painter(this);
    painter.setPen(Qt::black);
    // Only the lists and targets in sight are visited, however large the table.
    const auto& lists = s->table.lists();
    // The search relies on lists sorted by source, and the inner one on ascending targets. With
    // inTop 3, at least 9 input PEs and sources 1, 4 and 9, it starts at 4 and the loop stops at
    // 9, the exclusive end.
    auto list = std::lower_bound(
        lists.begin(), lists.end(), inTop,
        [](const NConnectionList& l, std::int32_t source) { return l.source < source; });
    for (; list != lists.end() && list->source < inEnd; ++list) {
        // The loop bounds keep source - inTop between 0 and 5, which RowAnchor needs for its array
        // index; the same holds for the target below.
        const int left = page_.RowAnchor(true, list->source - inTop, *this).y();
        for (auto t = std::lower_bound(list->targets.begin(), list->targets.end(), outTop);
             t != list->targets.end() && *t < outEnd; ++t) {
            const int right = page_.RowAnchor(false, *t - outTop, *this).y();
            painter.drawLine(0, left, width() - 1, right);
        }
    }
}

// --------------------------------------------------- ArbitrarySynapsePage

namespace {
QCheckBox* RowBox(const QString& name, QWidget* parent) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    // Room for the largest PE number a layer can have.
    box->setMinimumWidth(box->sizeHint().width() +
                         box->fontMetrics().horizontalAdvance("99999999"));
    // An empty row keeps its place, so the lines still meet the rows in sight.
    QSizePolicy policy = box->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    box->setSizePolicy(policy);
    return box;
}
}  // namespace

ArbitrarySynapsePage::ArbitrarySynapsePage(QWidget* parent) : NInspector(kName, parent) {
    inputScroll_ = new QScrollBar(Qt::Vertical, this);
    inputScroll_->setObjectName("inputScroll");
    outputScroll_ = new QScrollBar(Qt::Vertical, this);
    outputScroll_->setObjectName("outputScroll");
    // The area keeps a reference to this page while the page is still being built; it asks for
    // rows and scroll positions only when it paints.
    area_ = new ConnectionArea(*this);
    auto* lists = new QGridLayout;
    lists->setVerticalSpacing(0);
    lists->addWidget(inputScroll_, 0, 0, kVisibleRows, 1);
    lists->addWidget(area_, 0, 2, kVisibleRows, 1);
    lists->addWidget(outputScroll_, 0, 4, kVisibleRows, 1);
    for (int r = 0; r < kVisibleRows; ++r) {
        inputRows_[r] = RowBox(QString("inputRow%1").arg(r), this);
        outputRows_[r] = RowBox(QString("outputRow%1").arg(r), this);
        lists->addWidget(inputRows_[r], r, 1);
        lists->addWidget(outputRows_[r], r, 3);
        // The clicked signal comes from a user's click and not from setChecked, so filling the
        // boxes in ShowRows toggles no marks.
        connect(inputRows_[r], &QCheckBox::clicked, this, [this, r] { ToggleMark(true, r); });
        connect(outputRows_[r], &QCheckBox::clicked, this, [this, r] { ToggleMark(false, r); });
    }
    lists->setColumnStretch(2, 1);
    scrollFix_ = new QCheckBox("Scroll Fix", this);
    scrollFix_->setObjectName("scrollFix");
    lists->addWidget(scrollFix_, kVisibleRows, 0, 1, 5);

    auto* autoset = new QGroupBox("Autoset Connections", this);
    auto* patternGroup = new QButtonGroup(this);
    auto* patternLayout = new QGridLayout;
    for (std::int32_t p = 0; p < 4; ++p) {
        const QString label = NArbitrarySynapse::kPatternNames[p];
        patterns_[p] = new QRadioButton(label, autoset);
        patterns_[p]->setObjectName(label.toLower());
        patternGroup->addButton(patterns_[p], p);
        patternLayout->addWidget(patterns_[p], p / 2, p % 2);
    }
    connections_ = new QLineEdit(autoset);
    connections_->setObjectName("connections");
    auto* count = new QFormLayout;
    count->addRow("Connections:", connections_);
    connect_ = new QPushButton("Connect", autoset);
    connect_->setObjectName("connect");
    remove_ = new QPushButton("Remove", autoset);
    remove_->setObjectName("remove");
    clear_ = new QPushButton("Clear", autoset);
    clear_->setObjectName("clear");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(connect_);
    buttons->addWidget(remove_);
    buttons->addWidget(clear_);
    // Radio buttons with the same parent would exclude one another. The separate groups let a
    // pattern and a direction be checked at the same time.
    auto* directionGroup = new QButtonGroup(this);
    backward_ = new QRadioButton("<-", autoset);
    backward_->setObjectName("backward");
    forward_ = new QRadioButton(" ->", autoset);
    forward_->setObjectName("forward");
    directionGroup->addButton(backward_, 0);
    directionGroup->addButton(forward_, 1);
    auto* directions = new QHBoxLayout;
    directions->addWidget(backward_);
    directions->addWidget(forward_);
    directions->addStretch();
    auto* autosetLayout = new QVBoxLayout(autoset);
    autosetLayout->addLayout(patternLayout);
    autosetLayout->addLayout(count);
    autosetLayout->addLayout(buttons);
    autosetLayout->addLayout(directions);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(autoset);
    // Six rows a side and the group need more than the usual page.
    setMinimumSize(minimumSize().expandedTo(layout->totalMinimumSize()));

    connect(inputScroll_, &QScrollBar::valueChanged, this, [this](int v) { Scrolled(true, v); });
    connect(outputScroll_, &QScrollBar::valueChanged, this, [this](int v) { Scrolled(false, v); });

    // Every change below regenerates or edits the table, even when the value
    // is the one the synapse holds.
    const auto done = [](auto change) {
        // The change is a pointer to a member function that takes the value, so one adapter serves
        // both SetPattern and SetDirection.
        return [change](NArbitrarySynapse& s, std::int32_t v) { (s.*change)(v); };
    };
    // A pattern outside 0 to 3 is shown as the nearest end: a held 7 selects the button of pattern
    // 3.
    for (std::int32_t p = 0; p < 4; ++p)
        Bind().Choice<NArbitrarySynapse, std::int32_t>(
            patterns_[static_cast<std::size_t>(p)], p,
            [](const NArbitrarySynapse& s) { return std::clamp<std::int32_t>(s.pattern, 0, 3); },
            done(&NArbitrarySynapse::SetPattern), Reach::Inspected, Apply::Always);
    // Any direction other than 0 is shown as forward, though choosing that button passes exactly
    // 1.
    for (const auto& [button, d] : {std::pair{backward_, 0}, std::pair{forward_, 1}})
        Bind().Choice<NArbitrarySynapse, std::int32_t>(
            button, d, [](const NArbitrarySynapse& s) { return s.direction != 0 ? 1 : 0; },
            done(&NArbitrarySynapse::SetDirection), Reach::Inspected, Apply::Always);
    // A negative count is ignored by the synapse, which regenerates all the same.
    Bind().Count<NArbitrarySynapse>(
        connections_, [](const NArbitrarySynapse& s) { return s.connectionsPerPe; },
        [](NArbitrarySynapse& s, std::int64_t c) {
            s.SetConnectionsPerPe(static_cast<std::int32_t>(c));
        },
        CountLimits{std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()},
        Reach::Inspected, Apply::Always);
    Bind().Action<NArbitrarySynapse>(connect_, &NArbitrarySynapse::ConnectMarked);
    Bind().Action<NArbitrarySynapse>(remove_, &NArbitrarySynapse::RemoveMarked);
    Bind().Action<NArbitrarySynapse>(clear_, &NArbitrarySynapse::ClearTable);
}

// Null when the inspected component is of another type; each caller on this page handles that
// case.
NArbitrarySynapse* ArbitrarySynapsePage::Synapse() const {
    return DynamicCast<NArbitrarySynapse>(GetComponent());
}

std::int32_t ArbitrarySynapsePage::InputTop() const {
    return inputScroll_->value();
}

std::int32_t ArbitrarySynapsePage::OutputTop() const {
    return outputScroll_->value();
}

// The row must lie in 0 to kVisibleRows - 1, and w must be a descendant of this page, since
// mapFrom converts only from an ancestor. Going through the page's coordinates joins two widgets
// that are siblings.
QPoint ArbitrarySynapsePage::RowAnchor(bool input, int row, const QWidget& w) const {
    const QCheckBox* box = (input ? inputRows_ : outputRows_)[static_cast<std::size_t>(row)];
    return w.mapFrom(this, box->mapTo(this, box->rect().center()));
}

void ArbitrarySynapsePage::ReadComponent() {
    const NArbitrarySynapse* s = Synapse();
    if (!s) return;
    inputPes = s->InputPes();
    outputPes = s->OutputPes();
}

void ArbitrarySynapsePage::FillControls() {
    // New ranges may move a bar; that is no scrolling of the user's to pass on.
    linking_ = true;
    // The last top still fills the window: 10 PEs give the range 0 to 4, where top 4 shows PEs 4
    // to 9. With 6 PEs or fewer the range is 0 to 0 and the bar cannot move.
    inputScroll_->setRange(0, std::max(0, inputPes - kVisibleRows));
    inputScroll_->setPageStep(kVisibleRows);
    outputScroll_->setRange(0, std::max(0, outputPes - kVisibleRows));
    outputScroll_->setPageStep(kVisibleRows);
    linking_ = false;
    // Taken once both ranges have settled, so that the next scroll measures its distance from the
    // positions now in force.
    inputTop_ = inputScroll_->value();
    outputTop_ = outputScroll_->value();
    ShowRows();
}

void ArbitrarySynapsePage::ShowRows() {
    const NArbitrarySynapse* s = Synapse();
    for (bool input : {true, false}) {
        const auto& rows = input ? inputRows_ : outputRows_;
        const std::int32_t top = input ? InputTop() : OutputTop();
        // Without a synapse the count is 0, so every row is hidden and the loop moves on before
        // the null marks could be used.
        const std::int32_t count = s ? (input ? s->InputPes() : s->OutputPes()) : 0;
        const std::vector<std::int32_t>* marks =
            s ? &(input ? s->inputMarks : s->outputMarks) : nullptr;
        for (int r = 0; r < kVisibleRows; ++r) {
            QCheckBox* box = rows[static_cast<std::size_t>(r)];
            const std::int32_t pe = top + r;
            const bool shown = pe < count;
            box->setVisible(shown);
            if (!shown) continue;
            const QSignalBlocker quiet(box);
            box->setText(QString::number(pe));
            // The mark vector may be shorter than the PE count; a PE beyond its end shows as
            // unmarked.
            box->setChecked(static_cast<std::size_t>(pe) < marks->size() &&
                            (*marks)[static_cast<std::size_t>(pe)] != 0);
        }
    }
    // The lines depend on the tops and on the table, so they are repainted whenever the rows are
    // filled.
    area_->update();
}

// Runs for each move of either bar, by the user or by code. With Scroll Fix on, the other bar
// moves by the same distance: input going from 2 to 5 takes output from 4 to 7. The other bar
// stops at the end of its own range, so the offset between the sides can change there.
void ArbitrarySynapsePage::Scrolled(bool input, int value) {
    int& top = input ? inputTop_ : outputTop_;
    const int delta = value - top;
    top = value;
    if (!linking_ && delta != 0 && scrollFix_->isChecked()) {
        // Moving the other bar enters this method again for that side. The flag keeps that call
        // from passing the movement back, while it still records its own top and fills the rows.
        linking_ = true;
        QScrollBar* other = input ? outputScroll_ : inputScroll_;
        other->setValue(other->value() + delta);
        linking_ = false;
    }
    ShowRows();
}

// The row is turned into a PE by the bar's present position. The refresh afterwards sets the box
// from the mark the synapse then holds, not from the state the click left in it.
void ArbitrarySynapsePage::ToggleMark(bool input, int row) {
    NArbitrarySynapse* s = Synapse();
    if (!s) return;
    // Marks are not kept in the file: the breadboard is not modified by them.
    const std::int32_t pe = (input ? InputTop() : OutputTop()) + row;
    if (input)
        s->ToggleInputMark(pe);
    else
        s->ToggleOutputMark(pe);
    Refresh();
}

}  // namespace velmora
