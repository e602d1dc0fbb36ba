// DeviceContext on a QPainter: the breadboard drawn on screen, printer or image.
#pragma once

#include <QColor>
#include <QPainter>

#include "platform/device_context.h"

namespace velmora {

// Holds the painter by reference, so the painter must outlive it. Text colour is kept here, apart
// from the painter's pen, because Qt draws text with the pen and lines need their own colour.
class QtDeviceContext final : public DeviceContext {
public:
    explicit QtDeviceContext(QPainter& painter);

    void SetPen(Colour colour, int width, PenStyle style) override;
    void SetBrush(Colour colour) override;
    void SetNoBrush() override;
    void SetTextColour(Colour colour) override;
    void Line(Point from, Point to) override;
    void Polyline(std::span<const Point> points) override;
    void Polygon(std::span<const Point> points) override;
    void Rectangle(const Rect& r) override;
    void Ellipse(const Rect& r) override;
    void FillRect(const Rect& r, Colour colour) override;
    void Text(Point topLeft, std::string_view text) override;
    void DrawIcon(std::uint16_t iconId, const Rect& dest) override;

    // With no alpha given, QColor takes 255, so colours converted here are opaque.
    static QColor ToQColor(Colour c) { return QColor(c.red, c.green, c.blue); }

private:
    QPainter& painter_;
    // Text is black until SetTextColour is called.
    QColor textColour_{Qt::black};
};

}  // namespace velmora
