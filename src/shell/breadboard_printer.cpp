#include "shell/breadboard_printer.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QString>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

#include "breadboard/draw_breadboard.h"
#include "breadboard/kwdoc.h"
#include "framework/nview.h"
#include "shell/qt_device_context.h"

namespace velmora {

namespace {

// Room for connectors, cables and the labels that reach past an icon.
constexpr int kMargin = 24;
// The longest side of an exported image, in pixels.
constexpr double kMaxImageSide = 8192;

}  // namespace

Rect ComponentsBounds(KWdoc& doc) {
    Rect bounds;
    for (const NObject* child : doc.GetRoot()->Children())
        if (const auto* view = DynamicCast<const NView>(child)) bounds = bounds.United(view->rect);
    return bounds;
}

Rect PrintedArea(KWdoc& doc) {
    const Rect bounds = ComponentsBounds(doc);
    if (!bounds.IsEmpty())
        return {ClampToInt32(std::int64_t{bounds.left} - kMargin),
                ClampToInt32(std::int64_t{bounds.top} - kMargin),
                ClampToInt32(std::int64_t{bounds.right} + kMargin),
                ClampToInt32(std::int64_t{bounds.bottom} + kMargin)};
    // A size read from a file may be anything; print the default board rather than nothing.
    const bool usable = doc.width > 0 && doc.height > 0;
    return {0, 0, usable ? doc.width : KWdoc::kDefaultWidth,
            usable ? doc.height : KWdoc::kDefaultHeight};
}

void RenderBreadboard(KWdoc& doc, QPainter& painter, const QRectF& target, const Rect& area) {
    const double width = static_cast<double>(area.Width());
    const double height = static_cast<double>(area.Height());
    if (!(width > 0 && height > 0)) return;
    const double scale = std::min(target.width() / width, target.height() / height);
    if (!(scale > 0)) return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(scale, scale);
    painter.translate(-static_cast<double>(area.left), -static_cast<double>(area.top));
    const QRectF clip(area.left, area.top, width, height);
    painter.setClipRect(clip);
    painter.fillRect(clip, Qt::white);
    QtDeviceContext dc(painter);
    DrawBreadboard(doc, dc, area);
    painter.restore();
}

bool PrintBreadboard(KWdoc& doc, QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // The painter's origin is the top-left corner of the printable area.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    RenderBreadboard(doc, painter, QRectF(0, 0, page.width(), page.height()), PrintedArea(doc));
    return painter.end();
}

bool ExportBreadboardImage(KWdoc& doc, const QString& path) {
    const Rect area = PrintedArea(doc);
    // Components read from a file may lie far apart: the image is made smaller
    // rather than larger than memory allows.
    const double width = static_cast<double>(std::max<std::int64_t>(area.Width(), 1));
    const double height = static_cast<double>(std::max<std::int64_t>(area.Height(), 1));
    const double scale = std::min({1.0, kMaxImageSide / width, kMaxImageSide / height});
    const QSize size(std::max(1, static_cast<int>(std::ceil(width * scale))),
                     std::max(1, static_cast<int>(std::ceil(height * scale))));
    const QRectF target(0, 0, size.width(), size.height());
    // Written beside the target and renamed over it: a failed export leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (path.endsWith(".svg", Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(target);
        svg.setTitle("Breadboard");
        QPainter painter;
        if (!painter.begin(&svg)) return false;
        RenderBreadboard(doc, painter, target, area);
        if (!painter.end()) return false;
    } else {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        RenderBreadboard(doc, painter, target, area);
        painter.end();
        if (!image.save(&file, "PNG")) return false;
    }
    return file.commit();
}

}  // namespace velmora
