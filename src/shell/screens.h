// Window rectangles from the settings, kept on the screens that exist now.
#pragma once

#include <QRect>

namespace velmora {

// The rectangle shrunk where it must be and moved onto the screen it overlaps
// most (else the nearest one), within the part that panels leave free.
QRect FitToScreens(const QRect& wanted);

}  // namespace velmora
