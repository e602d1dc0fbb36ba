// Icons drawn afresh by a function for every size and pixel ratio asked for.
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "shell/icons.h"

namespace velmora {

namespace {

// Icons drawn by a function at whatever size and pixel ratio is asked for.
class PaintedIconEngine final : public QIconEngine {
public:
    explicit PaintedIconEngine(IconPainter paint) : paint_(std::move(paint)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        if (mode == QIcon::Disabled) {
            painter->drawImage(rect, Render(rect.size(), mode));
            return;
        }
        paint_(*painter, rect);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return QPixmap::fromImage(Render(size, mode));
    }
    // Asked for in device pixels: screens with doubled pixels get art drawn at
    // twice the size, never a small picture blown up.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal) override {
        return QPixmap::fromImage(Render(size, mode));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new PaintedIconEngine(paint_); }
    QString key() const override { return QStringLiteral("velmora-art"); }

private:
    QImage Render(const QSize& pixels, QIcon::Mode mode) const {
        QImage image(pixels.expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            paint_(p, QRectF(QPointF(0, 0), QSizeF(image.size())));
        }
        // Greyed and faded: the button's class or command cannot be used now.
        if (mode == QIcon::Disabled) FadeForDisabled(image);
        return image;
    }

    IconPainter paint_;
};

}  // namespace

void FadeForDisabled(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(qUnpremultiply(line[x]));
            const int grey = 150 + qGray(c.rgb()) * 100 / 255;
            line[x] = qPremultiply(qRgba(grey, grey, grey, c.alpha() * 6 / 10));
        }
    }
}

QIcon MakePaintedIcon(IconPainter paint) {
    return QIcon(new PaintedIconEngine(std::move(paint)));
}

}  // namespace velmora
