/*
 * Checks icon drawing by painting icons into memory images and comparing pixels. The first test
 * compares design sizes with the core's metrics and looks for art behind the palette ids. The
 * second takes each id from IconIds through direct painting, the device context and QIcon, and
 * expects the first two to give the same pixels. Both tests rely on Render starting from a cleared
 * image, since equality covers the background too. The second test also writes a contact sheet,
 * icons.png, to the test output directory.
 */
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <map>
#include <set>

#include "platform/icon_metrics.h"
#include "shell/icons.h"
#include "shell/palette.h"
#include "shell/qt_device_context.h"
#include "shell_fixture.h"

namespace velmora::test {
namespace {

// A QImage made from a size has undefined contents, so the fill is what makes two renders of one
// icon comparable.
QImage Render(std::uint16_t id, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    PaintIcon(p, id, QRectF(0, 0, side, side));
    return image;
}

// Drawn at all: a good part of the square covered, in more than a couple of colours.
bool Drawn(const QImage& image) {
    // Opaque here means alpha above 200. For a 16 by 16 image, 52 such pixels pass (260 > 256) and
    // 51 do not (255). The background counts as a colour, so four distinct values are enough.
    int opaque = 0;
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) > 200) ++opaque;
            colours.insert(c);
        }
    return opaque * 5 > image.width() * image.height() && colours.size() > 3;
}

// Duplicates are kept on purpose of the last check below: an id shared by two buttons would be
// reported there as a lookalike.
std::vector<std::uint16_t> PaletteIcons() {
    std::vector<std::uint16_t> ids;
    for (const PaletteFamily& f : PaletteFamilies())
        for (const PaletteButton& b : f.buttons) ids.push_back(b.iconId);
    return ids;
}

TEST(Icons, EveryPaletteClassHasArtSizedAsTheCoreSizesIt) {
    const StandardIconMetrics metrics;
    for (std::uint16_t id : IconIds()) EXPECT_EQ(IconDesignSize(id), metrics.IconSize(id)) << id;
    for (std::uint16_t id : PaletteIcons()) EXPECT_TRUE(HasIconArt(id)) << id;
    for (std::uint16_t id : {5000, 5001, 5002, 22003, 22004, 32008})
        EXPECT_TRUE(HasIconArt(id)) << id;
    // Axons and memory axons whose data flow is off, delayed synapses.
    const std::set<std::string> twins{"Axon", "MemoryAxon", "Synapse"};
    for (const PaletteFamily& f : PaletteFamilies())
        if (twins.count(f.name))
            for (const PaletteButton& b : f.buttons) {
                const auto twin = static_cast<std::uint16_t>(b.iconId + 100);
                EXPECT_TRUE(HasIconArt(twin)) << twin;
                EXPECT_NE(Render(twin, 32), Render(b.iconId, 32)) << twin;
            }
    EXPECT_EQ(IconDesignSize(5000), (Size{8, 8}));
    EXPECT_EQ(IconDesignSize(5001), (Size{16, 16}));
    EXPECT_FALSE(HasIconArt(12345));
}

TEST(Icons, TheBreadboardAndThePalettesShowTheSameArtAtEveryScale) {
    const std::vector<std::uint16_t> all = IconIds();
    // A sheet of every icon at normal and doubled scale, for people to look at.
    const int perRow = 16;
    // The row count is rounded up: 17 icons give (17 + 15) / 16 = 2 rows, so the sheet is 200
    // pixels high.
    QImage sheet(perRow * 100, static_cast<int>((all.size() + perRow - 1) / perRow) * 100,
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(236, 233, 226));
    QPainter sheetPainter(&sheet);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::uint16_t id = all[i];
        const Size size = IconDesignSize(id);
        // The width serves as the side of the square, so the comparison with onBoard holds only
        // for icons whose design width and height are equal.
        const QImage normal = Render(id, size.width);
        const QImage doubled = Render(id, size.width * 2);
        EXPECT_TRUE(Drawn(normal)) << id;
        EXPECT_TRUE(Drawn(doubled)) << id;

        QImage onBoard(size.width, size.height, QImage::Format_ARGB32_Premultiplied);
        onBoard.fill(Qt::transparent);
        {
            // The inner scope ends the painter before onBoard is read; the device context,
            // declared later, goes before the painter it refers to.
            QPainter p(&onBoard);
            QtDeviceContext dc(p);
            dc.DrawIcon(id, {0, 0, size.width, size.height});
        }
        EXPECT_EQ(onBoard, normal) << id << ": the breadboard draws the same";

        const QPixmap button = MakeIcon(id).pixmap(QSize(24, 24), 2.0);
        EXPECT_EQ(button.deviceIndependentSize(), QSizeF(24, 24)) << id;
        EXPECT_EQ(button.size(), QSize(48, 48)) << id << ": doubled pixels are drawn, not blown up";
        EXPECT_NE(MakeIcon(id).pixmap(QSize(24, 24), QIcon::Disabled).toImage(),
                  MakeIcon(id).pixmap(QSize(24, 24)).toImage())
            << id << ": disabled buttons look disabled";

        // Icon 17 falls in column 1, row 1, so it is drawn at (104, 104), with its doubled form
        // and its number placed relative to that point.
        const QPoint at(static_cast<int>(i % perRow) * 100 + 4,
                        static_cast<int>(i / perRow) * 100 + 4);
        sheetPainter.drawImage(at, normal);
        sheetPainter.drawImage(at + QPoint(34, 0), doubled);
        sheetPainter.drawText(at + QPoint(0, 84), QString::number(id));
    }
    // Painting has to be finished before the image is saved.
    sheetPainter.end();
    std::filesystem::create_directories(VELMORA_TEST_OUT);
    EXPECT_TRUE(sheet.save(QString(VELMORA_TEST_OUT) + "/icons.png"));

    // Every button looks different from every other.
    std::map<QByteArray, std::uint16_t> seen;
    for (std::uint16_t id : PaletteIcons()) {
        const QImage image = Render(id, 32);
        // The pixel bytes are copied into the key, because image is gone after this pass. At 32
        // bits a pixel the rows have no padding that could differ.
        const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()),
                               static_cast<qsizetype>(image.sizeInBytes()));
        // On a repeat, emplace leaves the earlier entry in place, so it->second names the icon
        // that was there first.
        const auto [it, fresh] = seen.emplace(bytes, id);
        EXPECT_TRUE(fresh) << id << " looks like " << it->second;
    }
}

}  // namespace
}  // namespace velmora::test
