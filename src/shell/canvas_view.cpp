#include "shell/canvas_view.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>

#include "breadboard/kwdoc.h"
#include "breadboard/kwview.h"
#include "framework/component_description.h"
#include "framework/nengine.h"
#include "framework/npalette_view.h"
#include "framework/nview.h"
#include "shell/breadboard_printer.h"
#include "shell/page_bindings.h"
#include "shell/qt_device_context.h"
#include "shell/qt_viewport.h"

namespace velmora {

namespace {

constexpr std::chrono::milliseconds kAutoScrollInterval{30};

Modifiers KeysOf(Qt::KeyboardModifiers m) {
    return {.shift = m.testFlag(Qt::ShiftModifier), .ctrl = m.testFlag(Qt::ControlModifier)};
}

// Zoom steps: round figures, denser near actual size.
constexpr std::array<double, 15> kZoomSteps = {0.25, 0.33, 0.5,  0.67, 0.75, 0.9, 1.0, 1.1,
                                               1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0};
// Fit to window never enlarges more than this: a single icon would fill the window.
constexpr double kMaxFitZoom = 2.0;
constexpr int kFitMargin = 16;

// A zoom between steps (after Fit to window) goes to the nearest step that way.
double StepAbove(double zoom) {
    const auto* next = std::find_if(kZoomSteps.begin(), kZoomSteps.end(),
                                    [zoom](double step) { return step > zoom * 1.001; });
    return next != kZoomSteps.end() ? *next : zoom;
}

double StepBelow(double zoom) {
    const auto next = std::find_if(kZoomSteps.rbegin(), kZoomSteps.rend(),
                                   [zoom](double step) { return step < zoom * 0.999; });
    return next != kZoomSteps.rend() ? *next : zoom;
}

Key KeyOf(int key) {
    switch (key) {
        case Qt::Key_Delete:
            return Key::Delete;
        case Qt::Key_Insert:
            return Key::Insert;
        case Qt::Key_Escape:
            return Key::Escape;
        case Qt::Key_A:
            return Key::A;
        case Qt::Key_C:
            return Key::C;
        case Qt::Key_V:
            return Key::V;
        case Qt::Key_X:
            return Key::X;
        case Qt::Key_Y:
            return Key::Y;
        case Qt::Key_Z:
            return Key::Z;
        default:
            return Key::Other;
    }
}

}  // namespace

CanvasView::CanvasView(KWdoc& doc, InspectorHost& inspector, ShellHost* shell, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(doc), port_(std::make_unique<QtViewport>(*this)) {
    setObjectName("CanvasView");
    // The breadboard paints every pixel itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    view_ = std::make_unique<KWview>(doc_, *port_, inspector, shell);
    // The program has one view, active for its whole life.
    view_->SetActive(true);
    autoScroll_.setInterval(kAutoScrollInterval);
    connect(&autoScroll_, &QTimer::timeout, this, &CanvasView::AutoScrollTick);
}

CanvasView::~CanvasView() {
    view_.reset();
}

Size CanvasView::Extent() const {
    return port_->Extent();
}

Point CanvasView::ToLogical(const QPoint& client) const {
    return view_->ClientToLogical(port_->FromPixels(QPointF(client)));
}

QPoint CanvasView::ToClient(Point logical) const {
    return port_->ToPixel(view_->LogicalToClient(logical));
}

Point CanvasView::ClientPoint(const QMouseEvent* event) const {
    return port_->FromPixels(event->position());
}

double CanvasView::Zoom() const {
    return port_->Zoom();
}

void CanvasView::ZoomAbout(double zoom, QPoint anchor) {
    port_->SetZoom(zoom, anchor);
}

void CanvasView::SetZoom(double zoom) {
    ZoomAbout(zoom, viewport()->rect().center());
}

void CanvasView::ZoomIn() {
    SetZoom(StepAbove(port_->Zoom()));
}

void CanvasView::ZoomOut() {
    SetZoom(StepBelow(port_->Zoom()));
}

void CanvasView::FitToWindow() {
    const Rect bounds = ComponentsBounds();
    if (bounds.IsEmpty()) {
        SetZoom(1.0);
        ShowComponents();
        return;
    }
    // Breadboard units, one pixel each at actual size.
    const QSize room = viewport()->size();
    const double width = static_cast<double>(bounds.Width()) + 2 * kFitMargin;
    const double height = static_cast<double>(bounds.Height()) + 2 * kFitMargin;
    SetZoom(std::min({room.width() / width, room.height() / height, kMaxFitZoom}));
    ShowComponents();
}

Rect CanvasView::ComponentsBounds() const {
    return velmora::ComponentsBounds(doc_);
}

void CanvasView::ShowComponents() {
    constexpr int kMargin = 16;
    const Rect bounds = ComponentsBounds();
    const QSize room = viewport()->size();
    // The scroll position that places a span of the breadboard in view; a
    // span in view from the origin stays where the breadboard starts.
    const auto start = [](std::int64_t low, std::int64_t high, int length) {
        if (low >= 0 && high <= length) return 0;
        const std::int64_t span = high - low;
        const std::int64_t at =
            span + 2 * kMargin <= length ? low - (length - span) / 2 : low - kMargin;
        return static_cast<int>(std::clamp<std::int64_t>(at, 0, std::numeric_limits<int>::max()));
    };
    const bool empty = bounds.IsEmpty();
    const double z = port_->Zoom();
    const auto px = [z](std::int32_t c) { return static_cast<std::int64_t>(std::floor(c * z)); };
    horizontalScrollBar()->setValue(empty ? 0
                                          : start(px(bounds.left), px(bounds.right), room.width()));
    verticalScrollBar()->setValue(empty ? 0
                                        : start(px(bounds.top), px(bounds.bottom), room.height()));
}

NEngine* CanvasView::ComponentAt(Point logical) const {
    NObject* hit = view_->Root().HitTest(logical, nullptr);
    // A connector stands for the component it belongs to.
    while (hit && !DynamicCast<NEngine>(hit)) hit = hit->Parent();
    return DynamicCast<NEngine>(hit);
}

std::string CanvasView::TipAt(Point logical) const {
    const NEngine* engine = ComponentAt(logical);
    if (!engine) return {};
    const std::string size = engine->SizeCaption();
    return DisplayName(*engine) + (size.empty() ? "" : " \u2014 " + size);
}

bool CanvasView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::string tip = TipAt(view_->ClientToLogical(port_->FromPixels(QPointF(help->pos()))));
    if (tip.empty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), QString::fromStdString(tip), viewport());
    }
    return true;
}

namespace {
// The actions a component offers to be done to it that its context menu offers too.
constexpr char kSenderControl[] = "Sender Control";
const std::string_view kLearningActions[] = {"Turn learning on", "Turn learning off",
                                             "Toggle learning"};
}  // namespace

void CanvasView::OpenContextMenu(const QPoint& global) {
    if (contextMenu_) contextMenu_->close();
    auto* menu = new QMenu(this);
    menu->setObjectName("BreadboardMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [this, menu](const QString& text, ViewCommand command) {
        QAction* action = menu->addAction(text);
        action->setEnabled(view_->QueryCommand(command).enabled);
        connect(action, &QAction::triggered, this, [this, command] {
            // Inspect shows the Inspector; the command itself toggles it.
            if (command != ViewCommand::Inspector || !view_->QueryCommand(command).checked)
                view_->Execute(command);
            emit EditStateChanged();
        });
    };
    add("&Inspect", ViewCommand::Inspector);
    // A component's own window (a controller's buttons and counters); one
    // without a window shows the Inspector.
    const std::vector<NObject*>& selection = view_->Selection();
    auto* engine = selection.empty() ? nullptr : DynamicCast<NEngine>(selection.front());
    QAction* window = menu->addAction("Open &Window");
    window->setObjectName("OpenWindow");
    window->setEnabled(engine != nullptr);
    if (engine) {
        connect(window, &QAction::triggered, this, [this, engine] {
            // Only a component still on the breadboard: the menu may outlive it.
            if (view_->Root().Contains(engine)) engine->ShowWindow(nullptr);
        });
    }
    // Learning turned on and off from the component's icon (whose picture
    // shows which): one undo step each; not while a run uses the network.
    if (engine) {
        bool any = false;
        const ActionReceiver offer = [&](const std::string& name) {
            if (std::find(std::begin(kLearningActions), std::end(kLearningActions), name) ==
                std::end(kLearningActions))
                return;
            if (!any) menu->addSeparator();
            any = true;
            QAction* act = menu->addAction(QString::fromStdString(name));
            act->setObjectName(QString::fromStdString(name));
            act->setEnabled(!doc_.RunInProgress());
            connect(act, &QAction::triggered, this, [this, engine, name] {
                if (!view_->Root().Contains(engine) || doc_.RunInProgress()) return;
                ApplyEdit(
                    *engine,
                    [&] {
                        engine->PerformAction(name, nullptr);
                        return true;
                    },
                    name);
                view_->RefreshInspector();
                emit EditStateChanged();
            });
        };
        engine->ListActions(&offer, kSenderControl);
    }
    menu->addSeparator();
    add("Cu&t", ViewCommand::Cut);
    add("&Copy", ViewCommand::Copy);
    add("&Delete", ViewCommand::Clear);
    menu->addSeparator();
    add("Bring to &Front", ViewCommand::ToFront);
    add("Send to &Back", ViewCommand::ToBack);
    contextMenu_ = menu;
    menu->popup(global);
}

void CanvasView::paintEvent(QPaintEvent* event) {
    port_->Painted(event->region());
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    // Nothing to show while the breadboard is emptied or loaded.
    if (!doc_.readyToDraw) {
        painter.fillRect(dirty, palette().window());
        return;
    }
    // Scaled, not stretched: icons and text are drawn afresh at every zoom.
    painter.setTransform(port_->ClientTransform());
    if (port_->Zoom() != 1.0) painter.setRenderHint(QPainter::Antialiasing);
    QtDeviceContext dc(painter);
    view_->OnPaint(dc, port_->FromPixels(dirty));
}

void CanvasView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    port_->UpdateScrollBars();
}

void CanvasView::scrollContentsBy(int, int) {
    view_->OnScrolled();
}

void CanvasView::wheelEvent(QWheelEvent* event) {
    if (!event->modifiers().testFlag(Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // One notch is one step; a touchpad's small deltas add up to notches.
    wheelRest_ += event->angleDelta().y();
    const int notches = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRest_ -= notches * QWheelEvent::DefaultDeltasPerStep;
    double zoom = port_->Zoom();
    for (int i = 0; i < std::abs(notches); ++i)
        zoom = notches > 0 ? StepAbove(zoom) : StepBelow(zoom);
    ZoomAbout(zoom, event->position().toPoint());
    event->accept();
}

void CanvasView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    switch (event->button()) {
        case Qt::LeftButton:
            view_->OnLeftButtonDown(ClientPoint(event), KeysOf(event->modifiers()));
            break;
        case Qt::RightButton: {
            // A right press on a component cables; with Ctrl, or on bare
            // breadboard, where it cables nothing, it opens the menu.
            const Modifiers keys = KeysOf(event->modifiers());
            const Point at = view_->ClientToLogical(ClientPoint(event));
            const bool onComponent = view_->Root().HitTest(at, nullptr) != nullptr;
            if (onComponent && !keys.ctrl) {
                view_->OnRightButtonDown(ClientPoint(event), keys);
                break;
            }
            NEngine* component = onComponent ? ComponentAt(at) : nullptr;
            if (component && !view_->IsSelected(*component)) view_->Select(component, false);
            emit EditStateChanged();
            OpenContextMenu(event->globalPosition().toPoint());
            event->accept();
            return;
        }
        default:
            QAbstractScrollArea::mousePressEvent(event);
            return;
    }
    event->accept();
    emit EditStateChanged();
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
    view_->OnMouseMove(ClientPoint(event), KeysOf(event->modifiers()));
    FollowOutside(event->position().toPoint(), event->modifiers());
    event->accept();
}

void CanvasView::FollowOutside(const QPoint& client, Qt::KeyboardModifiers keys) {
    if (view_->Mode() == DragMode::None || viewport()->rect().contains(client)) {
        autoScroll_.stop();
        return;
    }
    outsideAt_ = client;
    outsideKeys_ = keys;
    if (!autoScroll_.isActive()) autoScroll_.start();
}

// The pointer rests outside: each tick is a move there, which scrolls on.
void CanvasView::AutoScrollTick() {
    if (view_->Mode() == DragMode::None) {
        autoScroll_.stop();
        return;
    }
    view_->OnMouseMove(port_->FromPixels(QPointF(outsideAt_)), KeysOf(outsideKeys_));
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
    autoScroll_.stop();
    switch (event->button()) {
        case Qt::LeftButton:
            view_->OnLeftButtonUp(ClientPoint(event), KeysOf(event->modifiers()));
            break;
        case Qt::RightButton:
            view_->OnRightButtonUp(ClientPoint(event), KeysOf(event->modifiers()));
            break;
        default:
            QAbstractScrollArea::mouseReleaseEvent(event);
            return;
    }
    event->accept();
    emit EditStateChanged();
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is no press of its own.
    if (event->button() == Qt::LeftButton)
        view_->OnLeftDoubleClick(ClientPoint(event), KeysOf(event->modifiers()));
    event->accept();
}

void CanvasView::keyPressEvent(QKeyEvent* event) {
    if (view_->OnKeyDown(KeyOf(event->key()), KeysOf(event->modifiers()))) {
        event->accept();
        emit EditStateChanged();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// A message box or another window that takes the focus in the middle of a
// drag takes the mouse with it: the drag is dropped as if it never happened.
void CanvasView::focusOutEvent(QFocusEvent* event) {
    DropDrag();
    QAbstractScrollArea::focusOutEvent(event);
}

void CanvasView::hideEvent(QHideEvent* event) {
    DropDrag();
    QAbstractScrollArea::hideEvent(event);
}

void CanvasView::DropDrag() {
    autoScroll_.stop();
    if (view_->Mode() == DragMode::None) return;
    view_->OnCaptureLost();
    emit EditStateChanged();
}

}  // namespace velmora
