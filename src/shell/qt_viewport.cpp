#include "shell/qt_viewport.h"

#include <QAbstractScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>

namespace velmora {

namespace {

// Coordinates far off the board saturate rather than wrap.
int Saturated(double v) {
    constexpr double kLow = std::numeric_limits<int>::min();
    constexpr double kHigh = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(v, kLow, kHigh));
}

int Down(double v) {
    return Saturated(std::floor(v));
}

int Up(double v) {
    return Saturated(std::ceil(v));
}

}  // namespace

QtViewport::QtViewport(QAbstractScrollArea& area) : area_(area) {}

Size QtViewport::ClientSize() const {
    const QSize size = area_.viewport()->size();
    return {Up(size.width() / zoom_), Up(size.height() / zoom_)};
}

Point QtViewport::ScrollPosition() const {
    return {Down(area_.horizontalScrollBar()->value() / zoom_),
            Down(area_.verticalScrollBar()->value() / zoom_)};
}

void QtViewport::SetScrollExtent(Size extent) {
    extent_ = {std::max(extent.width, 0), std::max(extent.height, 0)};
    UpdateScrollBars();
    area_.viewport()->update();
}

Size QtViewport::Extent() const {
    return {Saturated(std::round(extent_.width * zoom_)),
            Saturated(std::round(extent_.height * zoom_))};
}

void QtViewport::SetZoom(double zoom, QPoint anchor) {
    zoom = std::isfinite(zoom) ? std::clamp(zoom, kMinZoom, kMaxZoom) : 1.0;
    if (zoom == zoom_) return;
    QScrollBar* h = area_.horizontalScrollBar();
    QScrollBar* v = area_.verticalScrollBar();
    // The breadboard point under the anchor, in unzoomed units.
    const double x = (anchor.x() + h->value()) / zoom_;
    const double y = (anchor.y() + v->value()) / zoom_;
    zoom_ = zoom;
    UpdateScrollBars();
    h->setValue(Saturated(std::round(x * zoom_ - anchor.x())));
    v->setValue(Saturated(std::round(y * zoom_ - anchor.y())));
    pending_ += area_.viewport()->rect();
    area_.viewport()->update();
}

// The view draws at client points c; the widget shows them at
// (c + scroll) * zoom - scroll bar value, so that a scroll bar value that is
// no multiple of the zoom still lines up with the mouse.
QTransform QtViewport::ClientTransform() const {
    const Point scroll = ScrollPosition();
    QTransform t;
    t.translate(-area_.horizontalScrollBar()->value(), -area_.verticalScrollBar()->value());
    t.scale(zoom_, zoom_);
    t.translate(scroll.x, scroll.y);
    return t;
}

// A pixel stands for the client point under its centre.
Point QtViewport::FromPixels(QPointF pixel) const {
    const Point scroll = ScrollPosition();
    return {Down((pixel.x() + 0.5 + area_.horizontalScrollBar()->value()) / zoom_ - scroll.x),
            Down((pixel.y() + 0.5 + area_.verticalScrollBar()->value()) / zoom_ - scroll.y)};
}

QPoint QtViewport::ToPixel(Point client) const {
    const QPointF p = ClientTransform().map(QPointF(client.x + 0.5, client.y + 0.5));
    return {Down(p.x()), Down(p.y())};
}

Rect QtViewport::FromPixels(const QRect& pixels) const {
    const Point scroll = ScrollPosition();
    const double h = area_.horizontalScrollBar()->value();
    const double v = area_.verticalScrollBar()->value();
    return {Down((pixels.left() + h) / zoom_ - scroll.x),
            Down((pixels.top() + v) / zoom_ - scroll.y),
            Up((pixels.left() + pixels.width() + h) / zoom_ - scroll.x),
            Up((pixels.top() + pixels.height() + v) / zoom_ - scroll.y)};
}

QRect QtViewport::ToPixels(const Rect& client) const {
    const Point scroll = ScrollPosition();
    const double h = area_.horizontalScrollBar()->value();
    const double v = area_.verticalScrollBar()->value();
    const auto x = [&](std::int64_t c) { return (static_cast<double>(c) + scroll.x) * zoom_ - h; };
    const auto y = [&](std::int64_t c) { return (static_cast<double>(c) + scroll.y) * zoom_ - v; };
    // Far beyond any screen, and far from overflowing QRect's arithmetic.
    static constexpr double kFar = 1 << 28;
    const auto near = [](double p) { return std::clamp(p, -kFar, kFar); };
    const int left = Down(near(x(std::min(client.left, client.right))));
    const int top = Down(near(y(std::min(client.top, client.bottom))));
    const int right = Up(near(x(std::max(client.left, client.right))));
    const int bottom = Up(near(y(std::max(client.top, client.bottom))));
    return QRect(left, top, right - left, bottom - top);
}

void QtViewport::UpdateScrollBars() {
    const QSize page = area_.viewport()->size();
    const Size extent = Extent();
    QScrollBar* h = area_.horizontalScrollBar();
    QScrollBar* v = area_.verticalScrollBar();
    h->setPageStep(page.width());
    v->setPageStep(page.height());
    h->setSingleStep(16);
    v->setSingleStep(16);
    h->setRange(0, std::max(0, extent.width - page.width()));
    v->setRange(0, std::max(0, extent.height - page.height()));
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
    const QPoint p = area_.viewport()->mapToGlobal(ToPixel(client));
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
    // the window (and a pixel around it) is asked for. ToPixels saturates.
    const QRect bounds = area_.viewport()->rect().adjusted(-1, -1, 1, 1);
    const QRect dirty = ToPixels(r).intersected(bounds);
    if (dirty.isEmpty()) return;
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
    // Positions are in breadboard units, the bars in pixels; the bars keep
    // the value within their range.
    area_.horizontalScrollBar()->setValue(Saturated(std::round(position.x * zoom_)));
    area_.verticalScrollBar()->setValue(Saturated(std::round(position.y * zoom_)));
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
