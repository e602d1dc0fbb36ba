// Window rectangles from the settings, kept on the screens that exist now.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace velmora {

// The rectangle (a window's geometry, inside a frame of the given margins)
// shrunk where it must be and moved so that the framed window lies on the
// screen it overlaps most (else the nearest one), within the part that panels
// leave free.
QRect FitToScreens(const QRect& wanted, const QMargins& frame = {});

// Fits a window's present geometry as above, with the frame the window system
// gave it or, before that is known, the frame given.
void KeepOnScreen(QWidget& window, const QMargins& frameEstimate = {});

// The frame the window system draws around a shown window.
QMargins FrameMargins(const QWidget& window);

}  // namespace velmora
