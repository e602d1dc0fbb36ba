/*
 * Paints a probe's values as a scrollable table of numbers, as bars or as squares, and answers
 * hover and scroll queries for the same picture. Layout turns the client size and the two stored
 * scroll positions into an area, a cell size and two axes; Paint, Scroll and HoverText call it
 * afresh, so they agree on what is where. Paint also refreshes values_, which the drawing methods
 * and HoverText then read, so hover text reports the values of the last paint. SetScroll stores a
 * position and bumps the probe's generation, which Generation passes on.
 */
#include "probes/matrix_window.h"

#include <algorithm>
#include <cmath>

#include "platform/device_context.h"
#include "probes/numeric_displays.h"

namespace velmora {

namespace {

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kGrey{192, 192, 192};

// The ten bar colours, value i taking i mod 10.
constexpr Colour kBarColours[10] = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                    {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {255, 128, 0},
                                    {128, 255, 0}, {0, 255, 128}};

// Pixels from a value mapped by the normalisation, without overflowing on
// any float: truncated toward zero and held to [0, limit].
std::int32_t Scaled(float mapped, std::int64_t pixels, std::int64_t limit) {
    const double p = std::trunc(static_cast<double>(mapped) * static_cast<double>(pixels));
    if (!(p > 0.0)) return 0;  // also a value that is no number
    // The limit is applied while the value is still a double, so an infinite or huge product is
    // cut before the conversion to an integer. A mapped value of 0.5 over 201 pixels gives 100.5
    // and so 100.
    return static_cast<std::int32_t>(std::min<double>(p, static_cast<double>(limit)));
}

// Near the end of the axis fewer items may remain than fit, so the count stops at the last item.
std::int32_t Visible(const ScrollAxis& a) {
    return std::min(a.visible, a.items - a.FirstVisible());
}

}  // namespace

MatrixLayout MatrixWindowContent::Layout(Size client) {
    MatrixLayout l;
    const bool labels = probe_.showLabels;
    const std::int32_t left = labels ? probe_.labelSize + kInset : kInset;
    const std::int32_t top = probe_.HasColumnLabels() ? probe_.fontSize + 7 : kInset;
    // With a label size of 60, a font size of 13 and a 400 by 300 client, the area is {65, 20,
    // 380, 280}. In a tiny client the right and bottom edges stop at the left and top ones, so
    // width and height do not go negative.
    l.area = {left, top, std::max(left, client.width - kMargin), std::max(top, client.height - kMargin)};
    l.cell = probe_.CellSize();
    // Bars are as wide as the area.
    if (l.cell.width <= 0) l.cell.width = static_cast<std::int32_t>(std::max<std::int64_t>(1, l.area.Width()));
    const std::int32_t across = std::max(probe_.ItemsAcross(), 0);
    const std::int32_t down = std::max(probe_.ItemsDown(), 0);
    // The axes are built anew for each layout, so the positions held by the window must be copied
    // in.
    l.across.position = positionAcross_;
    l.down.position = positionDown_;
    // The extent is multiplied in 64 bits, since a large item count times the cell size can pass
    // the 32-bit range.
    l.across.Layout(across, l.area.Width(), std::int64_t{across} * l.cell.width);
    l.down.Layout(down, l.area.Height(), std::int64_t{down} * l.cell.height);
    return l;
}

std::uint64_t MatrixWindowContent::Generation() const {
    return probe_.Generation();
}

void MatrixWindowContent::Paint(DeviceContext& dc, Size client) {
    const MatrixLayout l = Layout(client);
    dc.FillRect({0, 0, client.width, client.height}, kGrey);
    dc.SetPen(kBlack, 1);
    dc.SetNoBrush();
    // The frame lies one pixel outside the area, so the white fill that follows does not cover it.
    dc.Rectangle({l.area.left - 1, l.area.top - 1, l.area.right + 1, l.area.bottom + 1});
    dc.FillRect(l.area, kWhite);
    // The values must be taken before the drawing methods run, as these index values_ without
    // fetching anything.
    probe_.TakeValues(values_);
    if (probe_.rows > 0 && probe_.columns > 0 && probe_.showLabels) DrawLabels(dc, l);
    // The class tests also guard the casts to NScaledDisplay in DrawBars and DrawSquares; a
    // display of another kind goes to the plain viewer.
    if (probe_.IsKindOf(NBarChart::classRecord))
        DrawBars(dc, l);
    else if (probe_.IsKindOf(NHinton::classRecord))
        DrawSquares(dc, l);
    else
        DrawViewer(dc, l);
}

void MatrixWindowContent::DrawLabels(DeviceContext& dc, const MatrixLayout& l) const {
    dc.SetTextColour(kBlack);
    if (probe_.labelSize > 0) {
        dc.FillRect({0, l.area.top, std::min(l.area.left - 1, probe_.labelSize + kInset - 1), l.area.bottom},
                    kLabelBackground);
        const std::int32_t first = l.down.FirstVisible();
        for (std::int32_t k = 0; k < Visible(l.down); ++k)
            dc.Text({kInset, l.area.top + k * l.cell.height}, probe_.RowLabel(first + k));
    }
    if (!probe_.HasColumnLabels()) return;
    // Layout puts the area's top at the font size + 7, so this comes to 2 pixels from the client's
    // top. The strip ends 2 pixels above the area and leaves the frame line alone.
    const std::int32_t labelTop = l.area.top - probe_.fontSize - 7 + 2;
    dc.FillRect({l.area.left, labelTop, l.area.right, l.area.top - 2}, kLabelBackground);
    const std::int32_t first = l.across.FirstVisible();
    for (std::int32_t k = 0; k < Visible(l.across); ++k)
        dc.Text({l.area.left + k * l.cell.width, labelTop}, probe_.ColumnLabel(first + k));
}

void MatrixWindowContent::DrawViewer(DeviceContext& dc, const MatrixLayout& l) const {
    dc.SetTextColour(kBlack);
    const std::int64_t columns = std::max(probe_.columns, 0);
    const std::int32_t firstRow = l.down.FirstVisible();
    const std::int32_t firstColumn = l.across.FirstVisible();
    for (std::int32_t k = 0; k < Visible(l.down); ++k) {
        std::string line;
        for (std::int32_t j = 0; j < Visible(l.across); ++j) {
            // Values lie row by row. With 4 columns, row 3 and column 1 give index 3 * 4 + 1 = 13;
            // the 64-bit column count keeps the product from overflowing.
            const std::int64_t i = (firstRow + k) * columns + firstColumn + j;
            // A cell without a value is shown as zero here, whereas bars and squares leave it out.
            const float v = i < static_cast<std::int64_t>(values_.size()) ? values_[static_cast<std::size_t>(i)] : 0.0f;
            if (j > 0) line += ' ';
            line += FormatFixed(v, 10, 6);
        }
        dc.Text({l.area.left, l.area.top + k * l.cell.height}, line);
    }
}

void MatrixWindowContent::DrawBars(DeviceContext& dc, const MatrixLayout& l) const {
    const auto& chart = static_cast<const NScaledDisplay&>(probe_);
    const Normalization n = chart.TakeNormalization();
    const std::int64_t width = l.area.Width();
    const std::int32_t first = l.down.FirstVisible();
    for (std::int32_t k = 0; k < Visible(l.down); ++k) {
        const std::int64_t i = std::int64_t{first} + k;
        // Indices rise with k, so once one is past the values the rest are too.
        if (i >= static_cast<std::int64_t>(values_.size())) break;
        const float v = values_[static_cast<std::size_t>(i)];
        // The normalised value is a fraction of the area's width: 0.5 across 300 pixels gives a
        // bar of 150. Zero, negative and NaN results draw no bar.
        const std::int32_t length = Scaled(n.gain * v + n.offset, width, width);
        if (length <= 0) continue;
        const std::int32_t top = l.area.top + k * (chart.cellSize + NBarChart::kGap) + NBarChart::kGap;
        // The bottom is held to the area so that a partly visible last bar does not run into the
        // margin.
        dc.FillRect({l.area.left, top, l.area.left + length, std::min(top + chart.cellSize, l.area.bottom)},
                    kBarColours[i % 10]);
    }
}

void MatrixWindowContent::DrawSquares(DeviceContext& dc, const MatrixLayout& l) const {
    const auto& hinton = static_cast<const NScaledDisplay&>(probe_);
    const Normalization n = hinton.TakeNormalization();
    const std::int64_t columns = std::max(probe_.columns, 0);
    const std::int32_t firstRow = l.down.FirstVisible();
    const std::int32_t firstColumn = l.across.FirstVisible();
    const std::int32_t cell = hinton.cellSize + NHinton::kGap;
    dc.SetPen(kBlack, 1);
    dc.SetNoBrush();
    for (std::int32_t r = 0; r < Visible(l.down); ++r)
        for (std::int32_t c = 0; c < Visible(l.across); ++c) {
            const std::int64_t i = (firstRow + r) * columns + firstColumn + c;
            if (i >= static_cast<std::int64_t>(values_.size())) continue;
            const float v = values_[static_cast<std::size_t>(i)];
            // The side grows with |v| for either sign, never past the cell.
            const std::int32_t side = Scaled(std::fabs(v) * n.gain + n.offset, hinton.cellSize, hinton.cellSize);
            if (side <= 0) continue;
            // The square starts one gap inside its cell, and the cell is the gap plus cellSize, so
            // a full-sized square ends exactly at the cell's edge.
            const Point corner{l.area.left + c * cell + NHinton::kGap, l.area.top + r * cell + NHinton::kGap};
            const Rect square{corner.x, corner.y, corner.x + side, corner.y + side};
            // Sign is shown by style: positive values are filled, the others outlined with the pen
            // set above. A zero can still show an outline when the offset alone gives a positive
            // side.
            if (v > 0.0f)
                dc.FillRect(square, kBlack);
            else
                dc.Rectangle(square);
        }
}

ScrollRange MatrixWindowContent::Scroll(bool horizontal, Size client) {
    const MatrixLayout l = Layout(client);
    const ScrollAxis& a = horizontal ? l.across : l.down;
    // Step and page are at least 1, even when the axis has nothing to scroll.
    return {0, ScrollAxis::kRange, a.position, std::max(a.step, 1), std::max(a.step * a.visible, 1),
            a.Shown()};
}

// A temporary axis is used so that the stored position is whatever ScrollTo makes of the request.
// The generation must be bumped because the position is part of the picture but not of the probe's
// data.
void MatrixWindowContent::SetScroll(bool horizontal, std::int32_t position, Size) {
    ScrollAxis a;
    a.ScrollTo(position);
    (horizontal ? positionAcross_ : positionDown_) = a.position;
    probe_.BumpGeneration();
}

std::string MatrixWindowContent::HoverText(Point p, Size client) {
    const MatrixLayout l = Layout(client);
    if (!l.area.Contains(p) || l.cell.width <= 0 || l.cell.height <= 0) return {};
    // The pixel distance into the area is divided by the cell size: 45 pixels in with cells 20
    // wide is the third visible column, added to the first one in view.
    const std::int64_t across = l.across.FirstVisible() + (p.x - l.area.left) / l.cell.width;
    const std::int64_t down = l.down.FirstVisible() + (p.y - l.area.top) / l.cell.height;
    // The area can be larger than its items, and the blank part has no text.
    if (across >= l.across.items || down >= l.down.items) return {};
    const bool bars = probe_.IsKindOf(NBarChart::classRecord);
    // A bar chart has one value per row, so the row alone is the index and the horizontal position
    // does not matter.
    const std::int64_t i = bars ? down : down * std::max(probe_.columns, 0) + across;
    if (i >= static_cast<std::int64_t>(values_.size())) return {};
    const std::string where = bars ? probe_.RowLabel(static_cast<std::int32_t>(i))
                                   : probe_.RowLabel(static_cast<std::int32_t>(down)) + ", " +
                                         probe_.ColumnLabel(static_cast<std::int32_t>(across));
    return where + ": " + FormatFixed(values_[static_cast<std::size_t>(i)], 0, 6);
}

}  // namespace velmora
