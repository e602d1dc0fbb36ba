/*
 * Keeps windows inside the free area of the present screens: KeepOnScreen measures the frame, each
 * screen is shrunk by it, and the Rect overload of FitToScreens then places the bare geometry.
 */
#include "shell/screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <vector>

#include "platform/app_settings.h"

namespace velmora {

QRect FitToScreens(const QRect& wanted, const QMargins& frame) {
    std::vector<Rect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect a = screen->availableGeometry().marginsRemoved(frame);
        // QRect::right() is left + width - 1, while Rect ends one past the last pixel, so the far
        // edges are built from width and height.
        screens.push_back({a.left(), a.top(), a.left() + a.width(), a.top() + a.height()});
    }
    const Rect w{wanted.left(), wanted.top(), wanted.left() + wanted.width(),
                 wanted.top() + wanted.height()};
    const Rect r = velmora::FitToScreens(w, screens);
    return {r.left, r.top, static_cast<int>(r.Width()), static_cast<int>(r.Height())};
}

QMargins FrameMargins(const QWidget& window) {
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(),
            outer.right() - inner.right(), outer.bottom() - inner.bottom()};
}

void KeepOnScreen(QWidget& window, const QMargins& frameEstimate) {
    const QMargins own = FrameMargins(window);
    // Null margins mean that no frame is known yet, so the estimate is used.
    const QRect fitted = FitToScreens(window.geometry(), own.isNull() ? frameEstimate : own);
    if (fitted != window.geometry()) window.setGeometry(fitted);
}

}  // namespace velmora
