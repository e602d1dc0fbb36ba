// The window shared by the numeric displays: a light-grey client with the
// drawing area framed in black, inset 5 pixels (left and top) and 20 pixels
// (right and bottom); while labels are shown a label column of the label size
// at the left and, when column labels exist, a label row of the font height
// + 7 pixels at the top. Cells scroll both ways with bars of 0 .. 1024.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/device_context.h"
#include "platform/display_window.h"
#include "platform/geometry.h"
#include "probes/scroll_axis.h"

namespace velmora {

class NLabel;
class DeviceContext;

// Where the cells go in a client of a given size, and which are in view.
struct MatrixLayout {
    Rect area;
    Size cell;
    ScrollAxis across;
    ScrollAxis down;
};

class MatrixWindowContent final : public WindowContent {
public:
    static constexpr std::int32_t kInset = 5;
    static constexpr std::int32_t kMargin = 20;
    static constexpr Colour kLabelBackground{196, 196, 196};

    explicit MatrixWindowContent(NLabel& probe) : probe_(probe) {}

    // The layout for a client of this size, keeping the scroll positions.
    MatrixLayout Layout(Size client);

    void Paint(DeviceContext& dc, Size client) override;
    std::uint64_t Generation() const override;
    ScrollRange Scroll(bool horizontal, Size client) override;
    void SetScroll(bool horizontal, std::int32_t position, Size client) override;
    std::string HoverText(Point p, Size client) override;

private:
    void DrawLabels(DeviceContext& dc, const MatrixLayout& l) const;
    void DrawViewer(DeviceContext& dc, const MatrixLayout& l) const;
    void DrawBars(DeviceContext& dc, const MatrixLayout& l) const;
    void DrawSquares(DeviceContext& dc, const MatrixLayout& l) const;

    NLabel& probe_;
    std::int32_t positionAcross_ = 0;
    std::int32_t positionDown_ = 0;
    std::vector<float> values_;
};

}  // namespace velmora
