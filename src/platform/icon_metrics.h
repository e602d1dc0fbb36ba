// Icon sizes. The core needs them without a display: rectangles, hit tests
// and ports all derive from the icon's width and height.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

namespace velmora {

class IconMetrics {
public:
    virtual ~IconMetrics() = default;
    virtual Size IconSize(std::uint16_t iconId) const = 0;
};

// Every icon of the program is drawn on the same 32 x 32 grid.
class StandardIconMetrics final : public IconMetrics {
public:
    static constexpr std::int32_t kIconWidth = 32;
    static constexpr std::int32_t kIconHeight = 32;
    Size IconSize(std::uint16_t iconId) const override;
};

// One icon store per process; the desktop installs its own, tests may install a fake.
const IconMetrics& CurrentIconMetrics();
void SetIconMetrics(const IconMetrics* metrics);  // null restores the standard metrics

}  // namespace velmora
