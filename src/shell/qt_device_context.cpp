/*
 * Draws the device context's shapes, text and icons through a QPainter. Most of the work is
 * converting rectangles: incoming ones exclude their right and bottom edges, so fills and icons go
 * through Pixels and stroked shapes through Outline. Pen and brush stay set in the painter between
 * calls, and Text puts the pen back after borrowing it.
 */
#include "shell/qt_device_context.h"

#include <QFontMetrics>
#include <QPolygon>
#include <QString>
#include <algorithm>

#include "shell/icons.h"

namespace velmora {

namespace {

// The pixels of a rectangle: its right and bottom edges lie outside.
QRect Pixels(const Rect& r) {
    // Swapped edges are put in order first. QRect's corner form includes both corners, hence the
    // -1: left 10 and right 14 cover pixels 10 to 13, and equal edges give an empty rectangle.
    return QRect(QPoint(std::min(r.left, r.right), std::min(r.top, r.bottom)),
                 QPoint(std::max(r.left, r.right) - 1, std::max(r.top, r.bottom) - 1));
}

// QPainter strokes a rectangle one pixel beyond its right and bottom edges.
QRect Outline(const Rect& r) {
    // For edges 10 and 14 the width drops from 4 to 3, and a one-pixel pen then touches pixels 10
    // to 13, the same ones FillRect covers.
    return Pixels(r).adjusted(0, 0, -1, -1);
}

QPolygon ToPolygon(std::span<const Point> points) {
    QPolygon polygon;
    polygon.reserve(static_cast<int>(std::min<std::size_t>(points.size(), INT32_MAX)));
    for (const Point& p : points) polygon << QPoint(p.x, p.y);
    return polygon;
}

}  // namespace

QtDeviceContext::QtDeviceContext(QPainter& painter) : painter_(painter) {
    painter_.setPen(QPen(Qt::black, 1));
    painter_.setBrush(Qt::white);
}

void QtDeviceContext::SetPen(Colour colour, int width, PenStyle style) {
    static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::NoPen};
    // The mask keeps the index inside the four-entry table whatever value the style holds. Width 0
    // is Qt's cosmetic pen, one pixel wide at any scale.
    QPen pen(ToQColor(colour), std::clamp(width, 0, 64), kStyles[static_cast<int>(style) & 3]);
    pen.setCapStyle(Qt::FlatCap);
    painter_.setPen(pen);
}

void QtDeviceContext::SetBrush(Colour colour) {
    painter_.setBrush(ToQColor(colour));
}

void QtDeviceContext::SetNoBrush() {
    painter_.setBrush(Qt::NoBrush);
}

void QtDeviceContext::SetTextColour(Colour colour) {
    textColour_ = ToQColor(colour);
}

void QtDeviceContext::Line(Point from, Point to) {
    painter_.drawLine(from.x, from.y, to.x, to.y);
}

void QtDeviceContext::Polyline(std::span<const Point> points) {
    painter_.drawPolyline(ToPolygon(points));
}

void QtDeviceContext::Polygon(std::span<const Point> points) {
    painter_.drawPolygon(ToPolygon(points));
}

void QtDeviceContext::Rectangle(const Rect& r) {
    painter_.drawRect(Outline(r));
}

void QtDeviceContext::Ellipse(const Rect& r) {
    painter_.drawEllipse(Outline(r));
}

void QtDeviceContext::FillRect(const Rect& r, Colour colour) {
    painter_.fillRect(Pixels(r), ToQColor(colour));
}

void QtDeviceContext::Text(Point topLeft, std::string_view text) {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QPen pen = painter_.pen();
    painter_.setPen(textColour_);
    // drawText places the baseline, so the ascent is added to y: a top of 100 with an ascent of 12
    // puts the baseline at 112.
    painter_.drawText(QPoint(topLeft.x, topLeft.y + painter_.fontMetrics().ascent()), s);
    painter_.setPen(pen);
}

void QtDeviceContext::DrawIcon(std::uint16_t iconId, const Rect& dest) {
    // Stretched over the pixels of dest: animations grow icons from nothing.
    const QRect pixels = Pixels(dest);
    if (pixels.isEmpty()) return;
    PaintIcon(painter_, iconId, QRectF(pixels.topLeft(), QSizeF(pixels.size())));
}

}  // namespace velmora
