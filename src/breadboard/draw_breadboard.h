// Paints a breadboard: background, connection lines, then the components that
// meet the clip rectangle, head of the list first. Screen and printer alike.
#pragma once

#include <span>

#include "platform/device_context.h"
#include "platform/geometry.h"

namespace velmora {

class KWdoc;
class NView;

inline constexpr Colour kLinkColour{0, 0, 0};

// Does nothing while the document is not ready to draw. beneath are objects
// outside the tree (a component sliding away) drawn before the components.
void DrawBreadboard(KWdoc& doc, DeviceContext& dc, const Rect& clip,
                    std::span<NView* const> beneath = {});

}  // namespace velmora
