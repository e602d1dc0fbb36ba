// The breadboard on paper: the whole board on one page, scaled to fit.
#pragma once

class QPainter;
class QPrinter;
class QRectF;

namespace velmora {

class KWdoc;

// Draws the board into target, keeping its proportions.
void RenderBreadboard(KWdoc& doc, QPainter& painter, const QRectF& target);
// False when the printer could not be started.
bool PrintBreadboard(KWdoc& doc, QPrinter& printer);

}  // namespace velmora
