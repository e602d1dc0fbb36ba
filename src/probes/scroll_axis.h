// The scroll state of a probe window that shows items (cells, rows) in one
// direction: how many fit, how many are hidden, and the first one shown for a
// bar position in 0 .. 1024. A window with nothing hidden has a step of 0
// and never divides by it.
#pragma once

#include <cstdint>

namespace velmora {

struct ScrollAxis {
    static constexpr std::int32_t kRange = 1024;

    std::int32_t items = 0;
    std::int32_t visible = 0;
    std::int32_t hidden = 0;
    std::int32_t step = 0;  // bar units per item; 0 when nothing is hidden
    std::int32_t position = 0;

    // areaPixels of contentPixels show; items of equal size make up the content.
    void Layout(std::int32_t itemCount, std::int64_t areaPixels, std::int64_t contentPixels);
    // Whether the bar shows: there is more than fits.
    bool Shown() const { return items > 0 && visible > 0 && items > visible; }
    enum class Move { LineUp, LineDown, PageUp, PageDown };
    // Moves the bar by a line or a page; the position stays in 0 .. 1024.
    void Scroll(Move move);
    void ScrollTo(std::int32_t thumb);
    std::int32_t FirstVisible() const;
};

}  // namespace velmora
