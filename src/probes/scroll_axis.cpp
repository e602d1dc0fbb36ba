/*
 * Converts between a scroll bar's position and the first item shown; Layout must run before the
 * other calls mean anything.
 */
#include "probes/scroll_axis.h"

#include <algorithm>

namespace velmora {

void ScrollAxis::Layout(std::int32_t itemCount, std::int64_t areaPixels, std::int64_t contentPixels) {
    items = std::max(itemCount, 0);
    // visible = min(items, area / content x items), in integers so nothing overflows.
    visible = contentPixels <= 0
                  ? items
                  : static_cast<std::int32_t>(std::min<std::int64_t>(
                        items, std::max<std::int64_t>(0, areaPixels) * items / contentPixels));
    // With 10 items and 300 of 1000 pixels showing, 3 are visible, 7 hidden, and the step is 1024
    // / 7 = 146.
    hidden = items - visible;
    step = hidden > 0 ? kRange / hidden : 0;
    position = std::clamp(position, 0, kRange);
}

void ScrollAxis::Scroll(Move move) {
    // In that layout a line down from 0 goes to 147, and 7 x 147 / 1024 gives item 1; 146 would
    // still give item 0.
    const std::int64_t n = move == Move::LineUp || move == Move::LineDown ? 1 : std::max(visible, 1);
    // The added n keeps the truncation in FirstVisible from losing an item.
    const std::int64_t next = move == Move::LineUp || move == Move::PageUp
                                  ? std::int64_t{position} - step * n + n
                                  : std::int64_t{position} + step * n + n;
    ScrollTo(static_cast<std::int32_t>(std::clamp<std::int64_t>(next, -1, kRange + 1)));
}

void ScrollAxis::ScrollTo(std::int32_t thumb) {
    // The end must be exactly 1024: at 1023 the truncation would leave the last item hidden.
    position = thumb < 1 ? 0 : thumb > kRange - 1 ? kRange : thumb;
}

std::int32_t ScrollAxis::FirstVisible() const {
    return static_cast<std::int32_t>(std::int64_t{hidden} * position / kRange);
}

}  // namespace velmora
