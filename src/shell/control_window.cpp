/*
 * Links an activation controller to its window across two threads. Counter texts written by the
 * loop land in a mutex-guarded CounterBox, and a timer in the dialog copies them to the labels, so
 * no widget is touched from the loop's thread. Clicks go the other way, through DesktopRun, whose
 * RunStarted and RunEnded signals reach each open dialog and decide which buttons are enabled.
 * ControlWindow holds the box and guards each use of the dialog, since a parent widget may delete
 * it first.
 */
#include "shell/control_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "shell/desktop_run.h"

namespace velmora {

namespace {

// The counters follow the loop at this pace; the loop never waits for them.
constexpr int kRefreshMs = 40;
// Rectangles come from breadboard files; nothing larger is a window.
constexpr std::int64_t kMaxExtent = 16384;

}  // namespace

// --- CounterBox ---

void CounterBox::Put(Text which, std::string_view t) {
    std::lock_guard lock(mutex_);
    // A text longer than the 16-byte slot is cut, and no terminator is stored, so readers must use
    // length.
    const std::size_t n = std::min(t.size(), box_.text[which].size());
    std::memcpy(box_.text[which].data(), t.data(), n);
    box_.length[which] = n;
    box_.changed[which] = true;
}

CounterBox::Snapshot CounterBox::Take() {
    std::lock_guard lock(mutex_);
    Snapshot out = box_;
    // Only the flags are cleared. Two texts put between calls to Take leave just the later one to
    // show.
    box_.changed.fill(false);
    return out;
}

// --- ControlWindow ---

ControlWindow::ControlWindow(NStaticControl& control, DesktopRun& runs, QWidget* owner)
    : dialog_(new ControlDialog(control, runs, box_, owner)) {}

// The dialog refers to box_, so it is deleted here in the body, before the members go. QPointer
// reads null if the parent widget has already deleted it, which prevents a second delete.
ControlWindow::~ControlWindow() {
    if (!dialog_) return;
    dialog_->hide();
    delete dialog_.data();
}

void ControlWindow::SetTitle(std::string_view title) {
    if (dialog_)
        dialog_->setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}

// Right and bottom are position plus size: a dialog at 100, 50 measuring 300 by 200 gives 100, 50,
// 400, 250. movedByUser_ is not cleared again, so after one user move the live geometry is
// reported even after a later MoveTo.
Rect ControlWindow::WindowRect() const {
    if (!dialog_) return {};
    // Only a place the user chose is the window's own: a breadboard read
    // and written back unchanged stays the same bytes.
    if (!dialog_->MovedByUser()) return placed_;
    const QPoint at = dialog_->pos();
    const QSize size = dialog_->size();
    return {at.x(), at.y(), at.x() + size.width(), at.y() + size.height()};
}

void ControlWindow::MoveTo(const Rect& r) {
    // A rejected rectangle changes neither the dialog nor placed_.
    if (!dialog_ || r.IsEmpty() || r.Width() > kMaxExtent || r.Height() > kMaxExtent) return;
    // Never smaller than its buttons need.
    const QSize wanted = QSize(static_cast<int>(r.Width()), static_cast<int>(r.Height()))
                             .expandedTo(dialog_->minimumSizeHint());
    dialog_->resize(wanted);
    dialog_->move(r.left, r.top);
    // Keeps the rectangle as given, not the enlarged size, so WindowRect can return it unchanged.
    placed_ = r;
}

void ControlWindow::Show() {
    if (!dialog_) return;
    dialog_->ShowCounters();
    dialog_->show();
    dialog_->raise();
}

void ControlWindow::Redraw() {
    if (dialog_) dialog_->update();
}

// --- ControlDialog ---

ControlDialog::ControlDialog(NStaticControl& control, DesktopRun& runs, CounterBox& box,
                             QWidget* owner)
    : QDialog(owner, Qt::Tool),
      control_(control),
      runs_(runs),
      box_(box),
      dynamic_(DynamicCast<NDynamicControl>(&control) != nullptr) {
    setObjectName("ControlWindow");
    // Closing this window, or leaving it open, has no say in when the application quits.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Opened with a breadboard, it leaves the keyboard with the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setModal(false);

    auto* controlGroup = new QGroupBox("Control", this);
    auto* controlRow = new QHBoxLayout(controlGroup);
    const auto button = [this](const char* text, const char* name, QLayout* into) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Push buttons in a QDialog are auto-default otherwise, and Enter could then press one.
        b->setAutoDefault(false);
        into->addWidget(b);
        return b;
    };
    run_ = button("Run", "RunButton", controlRow);
    reset_ = button("Reset", "ResetButton", controlRow);
    jog_ = button("Jog", "JogButton", controlRow);

    auto* stepGroup = new QGroupBox("Single Step", this);
    auto* stepGrid = new QGridLayout(stepGroup);
    const auto column = [&](int at, const char* text, const char* name, const char* textName) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        auto* label = new QLabel("0", this);
        label->setObjectName(textName);
        label->setAlignment(Qt::AlignCenter);
        stepGrid->addWidget(b, 0, at);
        stepGrid->addWidget(label, 1, at);
        return std::pair{b, label};
    };
    std::tie(epoch_, texts_[CounterBox::kEpoch]) = column(0, "Epoch", "EpochButton", "EpochText");
    std::tie(exemplar_, texts_[CounterBox::kExemplar]) =
        column(1, "Exemplar", "ExemplarButton", "ExemplarText");
    // For a static controller sample_ and its label stay null, which is why later code tests them.
    // A non-null sample_ also proves that the cast to NDynamicControl holds.
    if (dynamic_) {
        std::tie(sample_, texts_[CounterBox::kSample]) =
            column(2, "Sample", "SampleButton", "SampleText");
        sample_->setEnabled(static_cast<NDynamicControl&>(control).samplesPerExemplar != 1);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(controlGroup);
    layout->addWidget(stepGroup);

    connect(run_, &QPushButton::clicked, this, &ControlDialog::OnRun);
    connect(reset_, &QPushButton::clicked, this, &ControlDialog::OnReset);
    connect(jog_, &QPushButton::clicked, this, &ControlDialog::OnJog);
    connect(epoch_, &QPushButton::clicked, this, [this] { OnStep(RunSession::Kind::Epoch); });
    connect(exemplar_, &QPushButton::clicked, this,
            [this] { OnStep(RunSession::Kind::Exemplar); });
    if (sample_)
        connect(sample_, &QPushButton::clicked, this, [this] { OnStep(RunSession::Kind::Sample); });
    // These signals also announce other controllers' runs, so both handlers compare the control
    // with their own.
    connect(&runs_, &DesktopRun::RunStarted, this, &ControlDialog::RunStarted);
    connect(&runs_, &DesktopRun::RunEnded, this, &ControlDialog::RunEnded);

    timer_ = new QTimer(this);
    timer_->setInterval(kRefreshMs);
    connect(timer_, &QTimer::timeout, this, &ControlDialog::ShowCounters);
    timer_->start();
    // Another controller's run may be in progress: this one waits for it.
    if (runs_.Running()) RunStarted(runs_.RunningControl(), RunSession::Kind::Run);
}

void ControlDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // Only events from the window system on a visible dialog count as the user's; placing it
    // before it is shown does not.
    if (event->spontaneous() && isVisible()) movedByUser_ = true;
}

void ControlDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (event->spontaneous() && isVisible()) movedByUser_ = true;
}

// Runs on the window's thread, from the timer and directly where a change should appear at once.
// Take clears the flags, so a text is set once per change.
void ControlDialog::ShowCounters() {
    const CounterBox::Snapshot s = box_.Take();
    for (std::size_t i = 0; i < texts_.size(); ++i)
        if (texts_[i] && s.changed[i])
            texts_[i]->setText(QString::fromLatin1(s.text[i].data(), static_cast<qsizetype>(s.length[i])));
}

// Leaves out sample_, which may be null and depends on samplesPerExemplar; callers handle it.
void ControlDialog::EnableSteps(bool on) {
    epoch_->setEnabled(on);
    exemplar_->setEnabled(on);
}

void ControlDialog::OnRun() {
    // The label is the state: "Stop" means this controller's run is in progress. The stop is only
    // posted, so the run may go on after the label changes; until RunEnded, further starts are
    // refused.
    if (run_->text() == "Stop") {
        run_->setText("Start");
        EnableSteps(true);
        runs_.Request(control_, ControlRequest::Stop);
        return;
    }
    if (runs_.Running()) return;
    // Done before Start, while no loop is using the control.
    control_.ShowRunCounters();
    ShowCounters();
    runs_.Start(control_, RunSession::Kind::Run);
}

void ControlDialog::OnStep(RunSession::Kind kind) {
    runs_.Start(control_, kind);
}

void ControlDialog::OnReset() {
    // Read before the request. An idle reset has already acted when Request returns, so the
    // counters can be refreshed here; during a run it is only posted, and the loop supplies the
    // texts.
    const bool idle = !runs_.Running();
    if (!runs_.Request(control_, ControlRequest::Reset)) return;
    if (idle) {
        control_.ShowPlainCounters();
        ShowCounters();
    }
}

void ControlDialog::OnJog() {
    runs_.Request(control_, ControlRequest::Jog);
}

// Called before the loop's thread starts. Reset and Jog stay enabled for this controller's own
// run, because Request can post them to the loop.
void ControlDialog::RunStarted(NStaticControl* control, RunSession::Kind kind) {
    if (control != &control_) {
        // Another controller runs the network: nothing here may touch it.
        for (QPushButton* b : {run_, reset_, jog_, epoch_, exemplar_, sample_})
            if (b) b->setEnabled(false);
        return;
    }
    EnableSteps(false);
    if (sample_) sample_->setEnabled(false);
    if (kind == RunSession::Kind::Run)
        run_->setText("Stop");
    else
        run_->setEnabled(false);  // a step runs to its end
}

// Arrives after the session has been waited for, so the control can be used from this thread. It
// also follows a start that failed after RunStarted, which gives the buttons back.
void ControlDialog::RunEnded(NStaticControl* control, RunSession::Kind kind) {
    for (QPushButton* b : {run_, reset_, jog_}) b->setEnabled(true);
    EnableSteps(true);
    if (control != &control_) {
        if (sample_) sample_->setEnabled(static_cast<NDynamicControl&>(control_).samplesPerExemplar != 1);
        return;
    }
    if (kind == RunSession::Kind::Run) control_.ShowRunCounters();
    // Fetches the loop's last texts now instead of at the next tick.
    ShowCounters();
    run_->setText("Start");
    if (sample_) sample_->setEnabled(true);
}

}  // namespace velmora
