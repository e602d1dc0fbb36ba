#include "shell/breadboard_printer.h"

#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "breadboard/draw_breadboard.h"
#include "breadboard/kwdoc.h"
#include "shell/qt_device_context.h"

namespace velmora {

void RenderBreadboard(KWdoc& doc, QPainter& painter, const QRectF& target) {
    // A size read from a file may be anything; print the default board rather than nothing.
    const bool usable = doc.width > 0 && doc.height > 0;
    const std::int32_t width = usable ? doc.width : KWdoc::kDefaultWidth;
    const std::int32_t height = usable ? doc.height : KWdoc::kDefaultHeight;
    const double scale = std::min(target.width() / width, target.height() / height);
    if (!(scale > 0)) return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(scale, scale);
    painter.setClipRect(QRectF(0, 0, width, height));
    QtDeviceContext dc(painter);
    DrawBreadboard(doc, dc, Rect{0, 0, width, height});
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0, 0, width, height));
    painter.restore();
}

bool PrintBreadboard(KWdoc& doc, QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // The painter's origin is the top-left corner of the printable area.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    RenderBreadboard(doc, painter, QRectF(0, 0, page.width(), page.height()));
    return painter.end();
}

}  // namespace velmora
