// The program's icons: vector art drawn with QPainter at whatever size is
// asked for, so that the breadboard, the palettes, printing and screens with
// doubled pixels all show the same pictures.
#pragma once

#include <QIcon>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/geometry.h"

class QImage;
class QPainter;

namespace velmora {

// The size an icon is designed for, in breadboard units; an id without art
// answers the component size.
Size IconDesignSize(std::uint16_t iconId);

// True when the id has art of its own; others are drawn as a numbered tile.
bool HasIconArt(std::uint16_t iconId);

// Every id with art, in ascending order.
std::vector<std::uint16_t> IconIds();

// Draws the icon stretched over target; the painter's state is left as it was.
void PaintIcon(QPainter& painter, std::uint16_t iconId, const QRectF& target);

// Greys and fades a premultiplied picture for a button that cannot be pressed.
void FadeForDisabled(QImage& image);

// Draws an icon over the target rectangle, leaving the painter as it was.
using IconPainter = std::function<void(QPainter&, const QRectF&)>;
// An icon drawn afresh by paint for each size and pixel ratio, greyed when disabled.
QIcon MakePaintedIcon(IconPainter paint);

// The icon for buttons: drawn afresh for each size and pixel ratio, greyed when disabled.
QIcon MakeIcon(std::uint16_t iconId);

}  // namespace velmora
