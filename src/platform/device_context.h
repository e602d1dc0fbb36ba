// Drawing surface handed to components. The desktop paints with it; tests record it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace velmora {

// Black by default, with no alpha channel; equality compares all three channels.
struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// The recording context writes the numeric value into its trace (Solid 0, Dash 1, Dot 2, None 3),
// so reordering these changes the recorded text.
enum class PenStyle { Solid, Dash, Dot, None };

class DeviceContext {
public:
    virtual ~DeviceContext() = default;

    // The defaults live on this declaration alone. Default arguments follow the static type, so a
    // call made directly on a RecordingDeviceContext must pass all three, while a call through
    // DeviceContext may pass just the colour.
    virtual void SetPen(Colour colour, int width = 1, PenStyle style = PenStyle::Solid) = 0;
    virtual void SetBrush(Colour colour) = 0;
    virtual void SetNoBrush() = 0;
    virtual void SetTextColour(Colour colour) = 0;

    virtual void Line(Point from, Point to) = 0;
    // The span is borrowed: an implementation that needs the points after the call has to copy
    // them, as the recording one does by formatting them at once.
    virtual void Polyline(std::span<const Point> points) = 0;
    virtual void Polygon(std::span<const Point> points) = 0;
    virtual void Rectangle(const Rect& r) = 0;
    virtual void Ellipse(const Rect& r) = 0;
    // The colour comes with the call, so the caller need not set a brush first.
    virtual void FillRect(const Rect& r, Colour colour) = 0;
    virtual void Text(Point topLeft, std::string_view text) = 0;

    // Draws the icon with the given resource number into dest, stretched to fit.
    virtual void DrawIcon(std::uint16_t iconId, const Rect& dest) = 0;
};

// Headless: draws nothing.
class NullDeviceContext final : public DeviceContext {
public:
    void SetPen(Colour, int, PenStyle) override {}
    void SetBrush(Colour) override {}
    void SetNoBrush() override {}
    void SetTextColour(Colour) override {}
    void Line(Point, Point) override {}
    void Polyline(std::span<const Point>) override {}
    void Polygon(std::span<const Point>) override {}
    void Rectangle(const Rect&) override {}
    void Ellipse(const Rect&) override {}
    void FillRect(const Rect&, Colour) override {}
    void Text(Point, std::string_view) override {}
    void DrawIcon(std::uint16_t, const Rect&) override {}
};

// Keeps a readable trace of every call, for tests.
class RecordingDeviceContext final : public DeviceContext {
public:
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

    // One entry per call, in call order. The class does not clear it, so a test interested in a
    // single repaint empties it beforehand.
    std::vector<std::string> calls;
};

}  // namespace velmora
