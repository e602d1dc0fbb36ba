// Looks at the X display for the end-to-end test, from outside the program:
//   screen_probe grab WINDOW FILE.png   saves what the window shows
//   screen_probe canvas                 prints the screen position of the breadboard's
//                                       top-left corner: the first white square of
//                                       200 x 200 pixels, reading the screen row by row
//   screen_probe pixel X Y              prints the colour at a screen position as #rrggbb
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSquare = 200;

QImage Screen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
}

bool WhiteSquareAt(const QImage& image, int x, int y) {
    if (x + kSquare > image.width() || y + kSquare > image.height()) return false;
    for (int dy = 0; dy < kSquare; dy += 4)
        for (int dx = 0; dx < kSquare; dx += 4)
            if (image.pixel(x + dx, y + dy) != qRgb(255, 255, 255)) return false;
    // Its first row and column whole: a corner, not the inside of something white.
    for (int d = 0; d < kSquare; ++d)
        if (image.pixel(x + d, y) != qRgb(255, 255, 255) ||
            image.pixel(x, y + d) != qRgb(255, 255, 255))
            return false;
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: screen_probe grab WINDOW FILE | canvas | pixel X Y\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) return Usage();
    if (std::strcmp(argv[1], "grab") == 0 && argc == 4) {
        char* end = nullptr;
        const unsigned long window = std::strtoul(argv[2], &end, 10);
        if (*end != '\0' || window == 0) return Usage();
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(window);
        if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
            std::fprintf(stderr, "screen_probe: cannot grab window %lu into %s\n", window, argv[3]);
            return 1;
        }
        return 0;
    }
    if (std::strcmp(argv[1], "canvas") == 0 && argc == 2) {
        const QImage image = Screen();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (WhiteSquareAt(image, x, y)) {
                    std::printf("%d %d\n", x, y);
                    return 0;
                }
        std::fprintf(stderr, "screen_probe: no breadboard on the screen\n");
        return 1;
    }
    if (std::strcmp(argv[1], "pixel") == 0 && argc == 4) {
        const QImage image = Screen();
        const int x = std::atoi(argv[2]);
        const int y = std::atoi(argv[3]);
        if (!image.rect().contains(x, y)) return Usage();
        const QRgb c = image.pixel(x, y);
        std::printf("#%02x%02x%02x\n", qRed(c), qGreen(c), qBlue(c));
        return 0;
    }
    return Usage();
}
