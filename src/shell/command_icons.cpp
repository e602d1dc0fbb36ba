/*
 * Paints the toolbar pictures and the program's icon from lines, polygons and ellipses.
 * CommandIcon and ProgramIcon both hand MakePaintedIcon a callback that maps a 24 x 24 design
 * square onto the target rectangle and then draws in design units. For commands, Draw picks the
 * picture and calls Page, Align and TurnArrow for shapes that several commands share. The
 * callbacks save the painter before the mapping and restore it afterwards, so the pens, brushes
 * and scale set on the way do not stay on the painter they were given.
 */
#include "shell/command_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <array>
#include <vector>

#include "shell/icons.h"

namespace velmora {

namespace {

const QColor kInk(40, 48, 72);
const QColor kPaper(250, 250, 252);
const QColor kAccent(52, 110, 190);

// A page with its top right corner folded.
void Page(QPainter& p, const QRectF& r) {
    // The outline and the text lines use the pen the caller left set. The brush stays at kPaper
    // afterwards, so a caller that fills something else next must set its own.
    QPolygonF outline;
    outline << r.topLeft() << QPointF(r.right() - 4, r.top()) << QPointF(r.right(), r.top() + 4)
            << r.bottomRight() << r.bottomLeft();
    p.setBrush(kPaper);
    p.drawPolygon(outline);
    // Lines of text every 3 units, kept more than 2 above the bottom edge: a page from y 2.5 to
    // 16.5 gets them at 7.5, 10.5 and 13.5.
    for (double y = r.top() + 5; y < r.bottom() - 2; y += 3)
        p.drawLine(QPointF(r.left() + 2.5, y), QPointF(r.right() - 2.5, y));
}

// Bars of two lengths against a line: the edge the selection lines up on.
void Align(QPainter& p, bool vertical, bool far) {
    p.save();
    // Points go through the transform set last first, so the mirror below acts before this turn.
    // The turn takes (x, y) to (24 - y, x): the line at x = 3 becomes a top edge at y = 3, or with
    // the mirror a bottom edge at y = 21. In the other order the mirror would leave it at the top.
    if (vertical) {
        p.translate(24, 0);
        p.rotate(90);
    }
    if (far) {
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    p.setPen(QPen(kInk, 2));
    p.drawLine(QPointF(3, 2), QPointF(3, 22));
    p.setPen(QPen(kInk, 1));
    p.setBrush(kAccent);
    p.drawRect(QRectF(4.5, 5, 15, 5));
    p.drawRect(QRectF(4.5, 14, 9, 5));
    p.restore();
}

// A curved arrow turning back to the left (undo), or mirrored (redo).
void TurnArrow(QPainter& p, bool forward) {
    p.save();
    if (forward) {
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    QPainterPath bend;
    bend.moveTo(19, 20);
    bend.cubicTo(22, 11, 15, 7.5, 8, 9);
    // With a brush set, drawPath would fill the open curve as well as stroke it.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kAccent, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(bend);
    QPolygonF head;
    head << QPointF(2.5, 9.5) << QPointF(9.5, 4) << QPointF(10, 14.5);
    p.setPen(QPen(kInk, 1));
    p.setBrush(kAccent);
    // Drawn after the curve, so that the head covers the curve's end at (8, 9).
    p.drawPolygon(head);
    p.restore();
}

// Everything is drawn in a 24 x 24 design square.
void Draw(QPainter& p, CommandArt art) {
    p.setPen(QPen(kInk, 1.2));
    // There is no default case: a new CommandArt value draws nothing until it gets a case here.
    switch (art) {
        case CommandArt::Cut: {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(kInk, 1.6));
            p.drawLine(QPointF(8, 3), QPointF(15, 15));
            p.drawLine(QPointF(16, 3), QPointF(9, 15));
            p.setPen(QPen(kAccent, 2));
            p.drawEllipse(QPointF(7.5, 18), 3.3, 3.3);
            p.drawEllipse(QPointF(16.5, 18), 3.3, 3.3);
            break;
        }
        case CommandArt::Copy:
            Page(p, QRectF(3.5, 2.5, 11, 14));
            Page(p, QRectF(9.5, 7.5, 11, 14));
            break;
        case CommandArt::Paste: {
            p.setBrush(QColor(196, 150, 96));
            p.drawRoundedRect(QRectF(3.5, 4.5, 14, 17), 1.5, 1.5);
            p.setBrush(QColor(150, 156, 170));
            p.drawRoundedRect(QRectF(7.5, 2.5, 6, 4), 1, 1);
            Page(p, QRectF(10.5, 9.5, 10, 12));
            break;
        }
        case CommandArt::Print: {
            p.setBrush(kPaper);
            p.drawRect(QRectF(6.5, 2.5, 11, 7));
            p.setBrush(QColor(150, 156, 170));
            p.drawRoundedRect(QRectF(2.5, 9.5, 19, 9), 2, 2);
            p.setBrush(kPaper);
            p.drawRect(QRectF(6.5, 15.5, 11, 6));
            p.setBrush(kAccent);
            p.drawEllipse(QPointF(18, 12.5), 1, 1);
            break;
        }
        case CommandArt::About: {
            p.setBrush(kAccent);
            p.setPen(QPen(kInk, 1));
            p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(12, 7.5), 1.6, 1.6);
            p.drawRect(QRectF(10.6, 10.5, 2.8, 8));
            break;
        }
        case CommandArt::SelectionCursor: {
            QPolygonF arrow;
            arrow << QPointF(6, 2) << QPointF(6, 19) << QPointF(10, 15.5) << QPointF(13, 22)
                  << QPointF(16, 20.8) << QPointF(13, 14.5) << QPointF(18.5, 14.5);
            p.setBrush(Qt::white);
            p.setPen(QPen(kInk, 1.2));
            p.drawPolygon(arrow);
            break;
        }
        case CommandArt::AlignLeft:
            Align(p, false, false);
            break;
        case CommandArt::AlignRight:
            Align(p, false, true);
            break;
        case CommandArt::AlignTop:
            Align(p, true, false);
            break;
        case CommandArt::AlignBottom:
            Align(p, true, true);
            break;
        case CommandArt::Undo:
            TurnArrow(p, false);
            break;
        case CommandArt::Redo:
            TurnArrow(p, true);
            break;
    }
}

}  // namespace

QIcon CommandIcon(CommandArt art) {
    // The art is captured by value, because the icon may run the callback after this function has
    // returned.
    return MakePaintedIcon([art](QPainter& p, const QRectF& target) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(target.topLeft());
        // Pen widths are in design units and scale too: a 1.2 line comes out 2.4 wide on a 48 x 48
        // target.
        p.scale(target.width() / 24.0, target.height() / 24.0);
        Draw(p, art);
        p.restore();
    });
}

QIcon ProgramIcon() {
    return MakePaintedIcon([](QPainter& p, const QRectF& target) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(target.topLeft());
        p.scale(target.width() / 24.0, target.height() / 24.0);
        p.setPen(Qt::NoPen);
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 4, 4);
        const std::array<std::vector<QPointF>, 3> layers = {{
            {{5, 5}, {5, 12}, {5, 19}},
            {{12, 8}, {12, 16}},
            {{19, 12}},
        }};
        p.setPen(QPen(kInk, 0.8));
        // Joins the units of neighbouring layers, 3 x 2 + 2 x 1 = 8 lines; the last layer has no
        // next one, hence the l + 1 in the bound.
        for (std::size_t l = 0; l + 1 < layers.size(); ++l)
            for (const QPointF& from : layers[l])
                for (const QPointF& to : layers[l + 1]) p.drawLine(from, to);
        // The units go on top of the lines, which run to their centres.
        p.setPen(QPen(kInk, 1));
        p.setBrush(kAccent);
        for (const auto& layer : layers)
            for (const QPointF& unit : layer) p.drawEllipse(unit, 2.4, 2.4);
        p.restore();
    });
}

}  // namespace velmora
