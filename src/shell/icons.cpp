/*
 * Looks an icon up by id in a shared table and draws its art in design units, scaled to the
 * target. Shape, glyph and badges are painted in that order, so later layers cover earlier ones.
 * An id missing from the table falls back to a tile with its number.
 */
#include "shell/icons.h"

#include <QFont>
#include <QPainter>
#include <algorithm>

#include "shell/icon_art.h"

namespace velmora {

using icon_art::Artist;
using icon_art::DesignUnits;
using icon_art::FindIconDef;
using icon_art::IconDef;
using icon_art::IconTable;

namespace {

void PaintTile(QPainter& p, std::uint16_t id, const QRectF& target) {
    // An id without art: a framed tile with its number.
    p.setPen(QPen(QColor(64, 64, 96), 1));
    p.setBrush(QColor(214, 222, 240));
    p.drawRect(target.adjusted(0.5, 0.5, -0.5, -0.5));
    if (target.width() >= 16 && target.height() >= 10) {
        QFont font = p.font();
        // A third of the height, held to 6..12 pixels: 32 high gives 10, 12 high gives 4, raised
        // to 6.
        font.setPixelSize(std::clamp(static_cast<int>(target.height() / 3), 6, 12));
        p.setFont(font);
        p.drawText(target, Qt::AlignCenter, QString::number(id));
    }
}

}  // namespace

Size IconDesignSize(std::uint16_t iconId) {
    const IconDef* def = FindIconDef(iconId);
    const auto side = static_cast<std::int32_t>(def ? DesignUnits(def->shape) : 32.0);
    return {side, side};
}

bool HasIconArt(std::uint16_t iconId) {
    return FindIconDef(iconId) != nullptr;
}

std::vector<std::uint16_t> IconIds() {
    std::vector<std::uint16_t> ids;
    for (const IconDef& d : IconTable()) ids.push_back(d.id);
    return ids;
}

void PaintIcon(QPainter& painter, std::uint16_t iconId, const QRectF& target) {
    if (target.width() < 1 || target.height() < 1) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (const IconDef* def = FindIconDef(iconId)) {
        const double units = DesignUnits(def->shape);
        painter.translate(target.topLeft());
        // Each axis scales on its own: 32 units over a 64 x 48 target give 2 and 1.5.
        painter.scale(target.width() / units, target.height() / units);
        Artist artist(painter, *def->ink);
        const QRectF box = artist.DrawShape(def->shape);
        // An empty box from the shape means no glyph; badges are drawn regardless.
        if (!box.isEmpty()) artist.DrawGlyph(def->glyph, box);
        artist.DrawBadges(def->badges);
    } else {
        PaintTile(painter, iconId, target);
    }
    painter.restore();
}

QIcon MakeIcon(std::uint16_t iconId) {
    // The id is captured by value, since painting happens after this call has returned.
    return MakePaintedIcon(
        [iconId](QPainter& p, const QRectF& target) { PaintIcon(p, iconId, target); });
}

}  // namespace velmora
