#include "shell/qt_viewport.h"

#include <QAbstractScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <algorithm>
#include <cstdint>
#include <thread>

namespace velmora {

QtViewport::QtViewport(QAbstractScrollArea& area) : area_(area) {}

Size QtViewport::ClientSize() const {
    const QSize size = area_.viewport()->size();
    return {size.width(), size.height()};
}

Point QtViewport::ScrollPosition() const {
    return {area_.horizontalScrollBar()->value(), area_.verticalScrollBar()->value()};
}

void QtViewport::SetScrollExtent(Size extent) {
    extent_ = {std::max(extent.width, 0), std::max(extent.height, 0)};
    UpdateScrollBars();
    area_.viewport()->update();
}

void QtViewport::UpdateScrollBars() {
    const QSize page = area_.viewport()->size();
    QScrollBar* h = area_.horizontalScrollBar();
    QScrollBar* v = area_.verticalScrollBar();
    h->setPageStep(page.width());
    v->setPageStep(page.height());
    h->setSingleStep(16);
    v->setSingleStep(16);
    h->setRange(0, std::max(0, extent_.width - page.width()));
    v->setRange(0, std::max(0, extent_.height - page.height()));
}

Size QtViewport::PixelsPerInch() const {
    const QWidget* w = area_.viewport();
    return {w->logicalDpiX(), w->logicalDpiY()};
}

bool QtViewport::IsVisible() const {
    return area_.isVisible() && !area_.window()->isMinimized();
}

bool QtViewport::SixteenColourDisplay() const {
    const QScreen* screen = area_.screen();
    return screen && screen->depth() <= 4;
}

Point QtViewport::ClientToScreen(Point client) const {
    const QPoint p = area_.viewport()->mapToGlobal(QPoint(client.x, client.y));
    return {p.x(), p.y()};
}

// The press that starts a drag holds the mouse for the viewport until the
// release (the toolkit's implicit grab), wherever the pointer goes meanwhile;
// an explicit grab would add nothing but the risk of keeping the mouse.
void QtViewport::CaptureMouse() {
    captured_ = true;
}

void QtViewport::ReleaseMouse() {
    captured_ = false;
}

void QtViewport::SetCursor(CursorShape shape) {
    cursor_ = shape;
    switch (shape) {
        case CursorShape::Arrow:
            area_.viewport()->setCursor(Qt::ArrowCursor);
            break;
        case CursorShape::Refuse:
            area_.viewport()->setCursor(Qt::ForbiddenCursor);
            break;
        case CursorShape::Drag:
            area_.viewport()->setCursor(Qt::ClosedHandCursor);
            break;
    }
}

void QtViewport::Invalidate(const Rect& r) {
    // Rectangles come from components and may lie anywhere: only the part in
    // the window (and a pixel around it) is asked for.
    const QRect bounds = area_.viewport()->rect().adjusted(-1, -1, 1, 1);
    const std::int64_t left = std::max<std::int64_t>(std::min(r.left, r.right), bounds.left());
    const std::int64_t top = std::max<std::int64_t>(std::min(r.top, r.bottom), bounds.top());
    const std::int64_t right =
        std::min<std::int64_t>(std::max(r.left, r.right), std::int64_t{bounds.right()} + 1);
    const std::int64_t bottom =
        std::min<std::int64_t>(std::max(r.top, r.bottom), std::int64_t{bounds.bottom()} + 1);
    if (left >= right || top >= bottom) return;
    const QRect dirty(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                      static_cast<int>(bottom - top));
    pending_ += dirty;
    area_.viewport()->update(dirty);
}

void QtViewport::PresentFrame() {
    ++frames_;
    const QRegion region = pending_;
    pending_ = QRegion();
    QWidget* w = area_.viewport();
    if (!region.isEmpty() && w->isVisible()) w->repaint(region);
    if (pause_.count() > 0) std::this_thread::sleep_for(pause_);
}

}  // namespace velmora

namespace velmora {

void QtViewport::ScrollTo(Point position) {
    // The bars keep the value within their range.
    area_.horizontalScrollBar()->setValue(position.x);
    area_.verticalScrollBar()->setValue(position.y);
}

void QtViewport::ShowPrompt(std::string_view text) {
    // The main window's bar, found from here so that the core needs no window of its own.
    QStatusBar* bar = area_.window()->findChild<QStatusBar*>();
    if (!bar) return;
    if (text.empty())
        bar->clearMessage();
    else
        bar->showMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace velmora
