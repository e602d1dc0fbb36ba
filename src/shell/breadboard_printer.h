// The breadboard on paper and in image files: the part that holds its
// components, scaled to the page or at actual size.
#pragma once

#include "platform/geometry.h"

class QPainter;
class QPrinter;
class QRectF;
class QString;

namespace velmora {

class KWdoc;

// The part of the breadboard its components cover; empty: none.
Rect ComponentsBounds(KWdoc& doc);
// What paper and images show: the components with a margin, or the whole
// board when there are none.
Rect PrintedArea(KWdoc& doc);
// Draws that area of the board into target, keeping its proportions.
void RenderBreadboard(KWdoc& doc, QPainter& painter, const QRectF& target, const Rect& area);
// False when the printer could not be started.
bool PrintBreadboard(KWdoc& doc, QPrinter& printer);
// Writes the printed area at actual size (smaller when a side would pass
// 8192 pixels): SVG for a name ending in ".svg", else PNG. False when the
// file could not be written.
bool ExportBreadboardImage(KWdoc& doc, const QString& path);

}  // namespace velmora
