#include "shell/qt_device_context.h"

#include <QFontMetrics>
#include <QPolygon>
#include <QString>
#include <algorithm>

namespace velmora {

namespace {

// The pixels of a rectangle: its right and bottom edges lie outside.
QRect Pixels(const Rect& r) {
    return QRect(QPoint(std::min(r.left, r.right), std::min(r.top, r.bottom)),
                 QPoint(std::max(r.left, r.right) - 1, std::max(r.top, r.bottom) - 1));
}

// QPainter strokes a rectangle one pixel beyond its right and bottom edges.
QRect Outline(const Rect& r) {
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
    painter_.drawText(QPoint(topLeft.x, topLeft.y + painter_.fontMetrics().ascent()), s);
    painter_.setPen(pen);
}

void QtDeviceContext::DrawIcon(std::uint16_t iconId, const Rect& dest) {
    // Until the icon store arrives every icon is a framed tile with its number.
    const QRect box = Outline(dest);
    if (Pixels(dest).isEmpty()) return;
    painter_.save();
    painter_.setPen(QPen(QColor(64, 64, 96), 1));
    painter_.setBrush(QColor(214, 222, 240));
    painter_.drawRect(box);
    if (box.width() >= 16 && box.height() >= 10) {
        QFont font = painter_.font();
        font.setPixelSize(std::clamp(box.height() / 3, 6, 12));
        painter_.setFont(font);
        painter_.drawText(box, Qt::AlignCenter, QString::number(iconId));
    }
    painter_.restore();
}

}  // namespace velmora
