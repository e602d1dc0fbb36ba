#include "shell/screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <vector>

#include "platform/app_settings.h"

namespace velmora {

QRect FitToScreens(const QRect& wanted) {
    std::vector<Rect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect a = screen->availableGeometry();
        screens.push_back({a.left(), a.top(), a.left() + a.width(), a.top() + a.height()});
    }
    const Rect w{wanted.left(), wanted.top(), wanted.left() + wanted.width(),
                 wanted.top() + wanted.height()};
    const Rect r = velmora::FitToScreens(w, screens);
    return {r.left, r.top, static_cast<int>(r.Width()), static_cast<int>(r.Height())};
}

}  // namespace velmora
