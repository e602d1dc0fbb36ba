/*
 * Paints a fixed-size splash from signon.bmp, or the program name on white when no image was
 * loaded, and closes at a click or key.
 */
#include "shell/sign_on_window.h"

#include <QPainter>
#include <QString>

namespace velmora {

SignOnWindow::SignOnWindow(const std::filesystem::path& programDirectory)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName("SignOnWindow");
    // close() also deletes the object, so it must be created with new, and pointers to it dangle
    // after a click or key.
    setAttribute(Qt::WA_DeleteOnClose);
    // Without this, closing the splash as the last open window could quit the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(kWidth, kHeight);
    image_.load(QString::fromStdString((programDirectory / "signon.bmp").string()));
}

void SignOnWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!image_.isNull()) {
        painter.drawImage(QPoint(0, 0), image_);
        return;
    }
    QFont font = painter.font();
    font.setPixelSize(40);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, "Velmora");
}

void SignOnWindow::mousePressEvent(QMouseEvent*) {
    close();
}

void SignOnWindow::keyPressEvent(QKeyEvent*) {
    close();
}

}  // namespace velmora
