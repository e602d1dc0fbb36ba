// Plain geometry of the breadboard: logical units of one pixel, y downward.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace velmora {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Saturates instead of overflowing: rectangles come from files and may hold any value.
inline std::int32_t ClampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    friend bool operator==(const Rect&, const Rect&) = default;

    std::int64_t Width() const { return std::int64_t{right} - left; }
    std::int64_t Height() const { return std::int64_t{bottom} - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }

    // Half-open: the right and bottom edges lie outside.
    bool Contains(Point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }

    Rect Offset(std::int64_t dx, std::int64_t dy) const {
        return {ClampToInt32(left + dx), ClampToInt32(top + dy), ClampToInt32(right + dx),
                ClampToInt32(bottom + dy)};
    }

    // Union that ignores empty rectangles, as window systems do.
    Rect United(const Rect& o) const {
        if (o.IsEmpty()) return *this;
        if (IsEmpty()) return o;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
    }
};

}  // namespace velmora
