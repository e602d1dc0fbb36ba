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

// Component icons are drawn on a 32 x 32 grid; connectors are 16 x 16, so
// that the component stays reachable under its input, and bend points 8 x 8.
class StandardIconMetrics final : public IconMetrics {
public:
    static constexpr std::int32_t kIconWidth = 32;
    static constexpr std::int32_t kIconHeight = 32;
    static constexpr std::uint16_t kBendPointIcon = 5000;
    static constexpr std::uint16_t kFemaleConnectorIcon = 5001;
    static constexpr std::uint16_t kMaleConnectorIcon = 5002;
    Size IconSize(std::uint16_t iconId) const override;
};

// One icon store per process; the desktop installs its own, tests may install a fake.
const IconMetrics& CurrentIconMetrics();
void SetIconMetrics(const IconMetrics* metrics);  // null restores the standard metrics

}  // namespace velmora
