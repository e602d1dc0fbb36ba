#include "shell/canvas_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <limits>

#include "breadboard/kwdoc.h"
#include "breadboard/kwview.h"
#include "framework/nview.h"
#include "shell/qt_device_context.h"
#include "shell/qt_viewport.h"

namespace velmora {

namespace {

Modifiers KeysOf(Qt::KeyboardModifiers m) {
    return {.shift = m.testFlag(Qt::ShiftModifier), .ctrl = m.testFlag(Qt::ControlModifier)};
}

Point ClientPoint(const QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    return {p.x(), p.y()};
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
}

CanvasView::~CanvasView() {
    view_.reset();
}

Size CanvasView::Extent() const {
    return port_->Extent();
}

Point CanvasView::ToLogical(const QPoint& client) const {
    return view_->ClientToLogical({client.x(), client.y()});
}

QPoint CanvasView::ToClient(Point logical) const {
    const Point p = view_->LogicalToClient(logical);
    return {p.x, p.y};
}

Rect CanvasView::ComponentsBounds() const {
    Rect bounds;
    for (const NObject* child : doc_.GetRoot()->Children())
        if (const auto* view = DynamicCast<const NView>(child)) bounds = bounds.United(view->rect);
    return bounds;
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
    horizontalScrollBar()->setValue(empty ? 0 : start(bounds.left, bounds.right, room.width()));
    verticalScrollBar()->setValue(empty ? 0 : start(bounds.top, bounds.bottom, room.height()));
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
    QtDeviceContext dc(painter);
    view_->OnPaint(dc, {dirty.left(), dirty.top(), dirty.left() + dirty.width(),
                        dirty.top() + dirty.height()});
}

void CanvasView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    port_->UpdateScrollBars();
}

void CanvasView::scrollContentsBy(int, int) {
    view_->OnScrolled();
}

void CanvasView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    switch (event->button()) {
        case Qt::LeftButton:
            view_->OnLeftButtonDown(ClientPoint(event), KeysOf(event->modifiers()));
            break;
        case Qt::RightButton:
            view_->OnRightButtonDown(ClientPoint(event), KeysOf(event->modifiers()));
            break;
        default:
            QAbstractScrollArea::mousePressEvent(event);
            return;
    }
    event->accept();
    emit EditStateChanged();
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
    view_->OnMouseMove(ClientPoint(event), KeysOf(event->modifiers()));
    event->accept();
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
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
    if (view_->Mode() == DragMode::None) return;
    view_->OnCaptureLost();
    emit EditStateChanged();
}

}  // namespace velmora
