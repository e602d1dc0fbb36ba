/*
 * Shows the values of an access point as numbers, bars or squares, and lets an editor write
 * numbers back into the network. A delivery enters through OnDataPointer, which copies the block
 * into values_ under the lock and, still holding it, calls ValuesArrived, where the scaled
 * displays thin out deliveries and adjust their range. Shape changes resize values_ beforehand, so
 * a delivery never allocates. Drawing is pulled, not pushed: a change moves the generation, and
 * the window then fetches copies under the same lock. Opening a window passes through Opened,
 * which loads the present block and only then raises the flag the scaled displays wait for.
 */
#include "probes/numeric_displays.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include "framework/nsoma.h"
#include "platform/display_window.h"
#include "platform/host.h"
#include "platform/messages.h"
#include "probes/matrix_window.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NLabel, NProbe, 0);
VELMORA_IMPLEMENT_CLASS(NMatrixViewer, NLabel, 0);
VELMORA_IMPLEMENT_CLASS(NMatrixEditor, NLabel, 0);
VELMORA_IMPLEMENT_CLASS(NScaledDisplay, NLabel, 0);
VELMORA_IMPLEMENT_CLASS(NBarChart, NScaledDisplay, 0);
VELMORA_IMPLEMENT_CLASS(NHinton, NScaledDisplay, 0);

namespace {

// Works in 64 bits because the product of two shapes can pass 32: 70000 x 70000 is 4,900,000,000.
// A negative side counts as 0, so the result can be used as a size.
std::int64_t Product(std::int32_t a, std::int32_t b) {
    return std::max<std::int64_t>(0, std::int64_t{a}) * std::max<std::int64_t>(0, std::int64_t{b});
}

// A content side of the autosized window: 20 .. 400 pixels.
std::int32_t ContentSide(std::int64_t pixels) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(pixels, 20, 400));
}

}  // namespace

// ------------------------------------------------------------ numbers

std::string FormatFixed(double value, int width, int precision) {
    // The largest double has 309 digits before the point; with a sign and the point, 400
    // characters leave room for 89 decimals. A longer result makes to_chars report an error, and
    // the text becomes "?".
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                 precision);
    std::string text = r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("?");
    // Pads on the left and never cuts: 3.14159 with width 8 and precision 2 gives four blanks and
    // "3.14", while a longer text keeps its full length.
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
    return text;
}

// Text after the number is ignored: " -3.5e2 mV" gives -350.
std::optional<double> ParseLeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t j = i;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    // Only digits and a point start a number ("inf", "nan" and "0x" are no numbers here).
    if (j >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.'))
        return std::nullopt;
    // strtod would read "0x1F" as hexadecimal 31. Here the number ends after its first zero, so
    // the result is 0.
    if (text.size() - j > 1 && text[j] == '0' && (text[j + 1] == 'x' || text[j + 1] == 'X'))
        return 0.0;
    // The "C" locale's own reader: a decimal comma locale changes nothing.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    // A string_view need not end in a zero byte, which strtod_l relies on to stop; the copy
    // supplies it.
    const std::string copy(text.substr(i));
    char* end = nullptr;
    const double v = strtod_l(copy.c_str(), &end, c);
    // A lone "." or "+." passes the test above, but strtod_l consumes nothing of it and leaves end
    // at the start.
    if (end == copy.c_str()) return std::nullopt;
    return v;
}

// ------------------------------------------------------------ NLabel

NLabel::NLabel() : content_(std::make_unique<MatrixWindowContent>(*this)) {}

NLabel::~NLabel() {
    // The window shows the content: it goes first.
    displayWindow.reset();
}

NObject* NLabel::OnCreate() {
    NProbe::OnCreate();
    activeLabel = 0;
    fontSize = 15;
    labelSize = 60;
    rowLabels.clear();
    columnLabels.clear();
    perValueLabels = false;
    columnLabelsInPerValue = false;
    activeIsRow = true;
    showLabels = true;
    labelEditing = false;
    autosizing = true;
    return this;
}

NObject* NLabel::Destroy() {
    rowLabels.clear();
    columnLabels.clear();
    return NProbe::Destroy();
}

// One routine for both directions, so the order of the transfers is the stored form. When writing,
// the counts come from the lists; when reading, they are overwritten from the archive and size the
// lists before the strings are read.
void NLabel::Serialize(Archive& ar) {
    NProbe::Serialize(ar);
    auto rowCount = static_cast<std::int32_t>(rowLabels.size());
    auto columnCount = static_cast<std::int32_t>(columnLabels.size());
    ar.Transfer(activeLabel);
    ar.Transfer(rowCount);
    ar.Transfer(columnCount);
    ar.Transfer(fontSize);
    ar.Transfer(labelSize);
    ar.TransferFlag(perValueLabels);
    ar.TransferFlag(columnLabelsInPerValue);
    ar.TransferFlag(activeIsRow);
    ar.TransferFlag(showLabels);
    ar.TransferFlag(labelEditing);
    ar.TransferFlag(autosizing);
    if (ar.IsLoading()) {
        for (const std::int32_t n : {rowCount, columnCount}) {
            if (n < 0 || n > kMaxLabels) ar.Fail("a label count out of range");
            // Every string takes at least its length prefix.
            ar.CheckCount(static_cast<std::uint64_t>(n), 1);
        }
        rowLabels.assign(static_cast<std::size_t>(rowCount), {});
        columnLabels.assign(static_cast<std::size_t>(columnCount), {});
        // Sizes a window is drawn with: nothing negative, nothing absurd.
        fontSize = std::clamp(fontSize, 1, 200);
        labelSize = std::clamp(labelSize, 0, 2000);
    }
    // When reading, these loops fill the empty strings assigned above, so exactly the stored
    // counts are consumed and the derived class's fields follow at the right place.
    for (std::string& s : rowLabels) ar.Transfer(s);
    for (std::string& s : columnLabels) ar.Transfer(s);
    // The values block is sized when the point is attached again after reading.
    if (ar.IsLoading()) activeLabel = std::clamp(activeLabel, 0, std::max(ActiveLabelCount() - 1, 0));
}

void NLabel::Describe(Description& out) const {
    NProbe::Describe(out);
    out.emplace_back("labels", std::to_string(rowLabels.size()) + "+" +
                                   std::to_string(columnLabels.size()));
}

// The block is zeroed only when its length changes: going from 2 x 3 to 3 x 2 keeps the six old
// numbers until the next delivery. A shape above kMaxValues gets a block of kMaxValues.
void NLabel::ResizeValues() {
    const auto lock = Lock();
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(Product(rows, columns), kMaxValues));
    if (values_.size() != n) values_.assign(n, 0.0f);
}

void NLabel::OnDataPointer(const float* block) {
    {
        const auto lock = Lock();
        // Shapes change on the document's thread, never during a run: the block is sized.
        const std::size_t n = std::min<std::size_t>(values_.size(), static_cast<std::size_t>(Product(rows, columns)));
        if (block && n > 0) {
            std::copy_n(block, n, values_.begin());
            delivered_ = true;
        }
        // Runs with the lock held, and std::mutex is not recursive: an override that calls Lock,
        // TakeValues or HasValues would block itself. A null block is passed on as null with count
        // 0, and values_ keeps its last contents.
        ValuesArrived(block ? values_.data() : nullptr, block ? n : 0);
    }
    // The window polls the generation: nothing of the desktop is touched from the run's thread.
}

void NLabel::TakeValues(std::vector<float>& out) const {
    const auto lock = Lock();
    out.assign(values_.begin(), values_.end());
}

bool NLabel::HasValues() const {
    const auto lock = Lock();
    return delivered_;
}

// The base call comes first because ResizeValues, FillLabels and Relayout all work from the new
// shape.
NAccess& NLabel::SetRows(std::int32_t n) {
    NProbe::SetRows(n);
    ResizeValues();
    if (labelEditing) FillLabels();
    Relayout();
    return *this;
}

NAccess& NLabel::SetCols(std::int32_t n) {
    NProbe::SetCols(n);
    ResizeValues();
    if (labelEditing) FillLabels();
    Relayout();
    return *this;
}

// With three labels and five rows this adds "Row 3" and "Row 4"; going back to two rows keeps all
// five, so edited texts survive a temporary shrink. In per-value mode a 2 x 3 shape wants six row
// labels.
void NLabel::FillLabels() {
    // Lists grow to the shape and never shrink; numbered from their own count.
    const std::int64_t wantRows = std::min<std::int64_t>(
        perValueLabels ? Product(rows, columns) : std::max(rows, 0), kMaxLabels);
    const std::int64_t wantColumns = std::min<std::int64_t>(
        perValueLabels && !columnLabelsInPerValue ? 1 : std::max(columns, 0), kMaxLabels);
    while (static_cast<std::int64_t>(rowLabels.size()) < wantRows)
        rowLabels.push_back("Row " + std::to_string(rowLabels.size()));
    while (static_cast<std::int64_t>(columnLabels.size()) < wantColumns)
        columnLabels.push_back("Col " + std::to_string(columnLabels.size()));
}

void NLabel::SetFontSize(std::int32_t size) {
    if (size < 1 || size > 200) return;
    fontSize = size;
    Relayout();
}

void NLabel::SetShowLabels(bool show) {
    showLabels = show;
    Relayout();
}

// The index restarts at 0 because an index valid among the rows may not exist among the columns.
void NLabel::SetActiveIsRow(bool row) {
    activeIsRow = row;
    activeLabel = 0;
}

// Counts from the shape, not from the stored lists, so a label can be chosen before it has any
// text; ActiveLabelText then returns an empty string.
std::int32_t NLabel::ActiveLabelCount() const {
    if (!activeIsRow) return std::max(columns, 0);
    const std::int64_t n = perValueLabels ? Product(rows, columns) : std::max(rows, 0);
    return static_cast<std::int32_t>(std::min<std::int64_t>(n, kMaxLabels));
}

void NLabel::SetActiveLabel(std::int32_t i) {
    if (i >= 0 && i < ActiveLabelCount()) activeLabel = i;
}

std::string NLabel::ActiveLabelText() const {
    const std::vector<std::string>& list = activeIsRow ? rowLabels : columnLabels;
    const auto i = static_cast<std::size_t>(activeLabel);
    return activeLabel >= 0 && i < list.size() ? list[i] : std::string();
}

void NLabel::SetActiveLabelText(std::string_view text) {
    std::vector<std::string>& list = activeIsRow ? rowLabels : columnLabels;
    // The index may stand beyond a list that was never filled: nothing to replace.
    if (activeLabel < 0 || static_cast<std::size_t>(activeLabel) >= list.size()) return;
    list[static_cast<std::size_t>(activeLabel)] = std::string(text);
    // No Relayout is needed: the label column has the fixed width labelSize, so a new text leaves
    // the window's size as it was.
    BumpGeneration();
    Invalidate();
}

// Switching off keeps the stored texts; RowLabel and ColumnLabel merely fall back to plain
// numbers, and switching on again brings the texts back.
void NLabel::SetLabelEditing(bool on) {
    labelEditing = on;
    if (on) FillLabels();
    Relayout();
}

// Switching off leaves the window at its present size, so there is nothing to lay out.
void NLabel::SetAutosizing(bool on) {
    autosizing = on;
    if (on) Relayout();
}

void NLabel::SetLabelSize(std::int32_t size) {
    if (size < 0 || size > 2000) return;
    labelSize = size;
    Relayout();
}

std::string NLabel::RowLabel(std::int32_t i) const {
    if (labelEditing && i >= 0 && static_cast<std::size_t>(i) < rowLabels.size())
        return rowLabels[static_cast<std::size_t>(i)];
    return std::to_string(i);
}

std::string NLabel::ColumnLabel(std::int32_t j) const {
    if (labelEditing && j >= 0 && static_cast<std::size_t>(j) < columnLabels.size())
        return columnLabels[static_cast<std::size_t>(j)];
    return std::to_string(j);
}

bool NLabel::HasColumnLabels() const {
    if (!showLabels || ItemsAcross() <= 0) return false;
    if (perValueLabels && !columnLabelsInPerValue) return false;
    return !labelEditing || !columnLabels.empty();
}

bool NLabel::CreateDisplayWindow() {
    if (!displayWindow)
        if (DocumentHost* host = Host()) {
            displayWindow = host->Windows().Open(Caption(), nullptr);
            if (displayWindow) displayWindow->SetContent(content_.get());
        }
    return Opened(NProbe::CreateDisplayWindow());
}

bool NLabel::Opened(bool made) {
    if (!made) return false;
    // A window shows the values as they are now: a block changed without a
    // delivery (weights read from the file) shows as it stands.
    const NSpatialAccess* point = Point();
    // The block is read only while this probe's pointer is the one the point publishes now; after
    // the point has moved to another block, the old pointer is not followed.
    if (data && point && point->data == data) {
        const auto lock = Lock();
        // Never more than the block holds, whatever this probe's shape says.
        const std::size_t n = std::min<std::size_t>(
            {values_.size(), static_cast<std::size_t>(Product(rows, columns)),
             static_cast<std::size_t>(Product(point->rows, point->columns))});
        std::copy_n(data, n, values_.begin());
        delivered_ = delivered_ || n > 0;
    }
    Relayout();
    // Set last, and with release order, so that a run thread that sees the flag through WindowMade
    // also sees what was prepared before it.
    windowMade_.store(true, std::memory_order_release);
    return true;
}

void NLabel::OpenWindowAfterLoad() {
    if (windowRect.Width() >= 5) NProbe::OpenWindowAfterLoad();
}

// Example: a matrix viewer of 4 rows x 3 columns at font size 15 has cells of 153 x 17. The width
// is 459 + 60 = 519, held to 400, plus 25 = 425; the height is 68 + 22 = 90, plus 25 = 115.
Size NLabel::AutosizedClient() const {
    const Size cell = CellSize();
    const std::int32_t width = cell.width > 0 ? cell.width : 200;  // bars take the width given
    std::int64_t w = std::int64_t{std::max(ItemsAcross(), 0)} * width;
    std::int64_t h = std::int64_t{std::max(ItemsDown(), 0)} * cell.height;
    if (showLabels) {
        w += labelSize;
        if (HasColumnLabels()) h += fontSize + 7;
    }
    return {ContentSide(w) + 25, ContentSide(h) + 25};
}

// The generation moves even without a window or autosizing, because callers rely on this for the
// repaint. The top left corner stays where it is; only the size changes.
void NLabel::Relayout() {
    BumpGeneration();
    if (!displayWindow || !autosizing) return;
    const Rect r = displayWindow->WindowRect();
    const Size s = AutosizedClient();
    displayWindow->MoveTo({r.left, r.top, r.left + s.width, r.top + s.height});
}

// ------------------------------------------------------------ NMatrixViewer

Size NMatrixViewer::CellSize() const {
    // " %16.6f" in a fixed-pitch font of the font size: 17 characters.
    const std::int32_t charWidth = std::max(1, (fontSize * 3 + 2) / 5);
    // The character width is three fifths of the font size, rounded to the nearest pixel: size 15
    // gives 9, size 16 gives 10.
    return {17 * charWidth, fontSize + 2};
}

// ------------------------------------------------------------ NMatrixEditor

bool NMatrixEditor::CreateDisplayWindow() {
    if (!displayWindow)
        if (DocumentHost* host = Host()) {
            // The desktop gives the editor a window of edit cells of its own;
            // where it has none the matrix window shows the numbers.
            displayWindow = host->Windows().OpenFor(*this, Caption(), nullptr);
            if (!displayWindow) {
                displayWindow = host->Windows().Open(Caption(), nullptr);
                if (displayWindow) displayWindow->SetContent(&Content());
            }
        }
    // Clears the marks on every call, also when the window was already there.
    edited_.clear();
    return Opened(NProbe::CreateDisplayWindow());
}

NSpatialAccess* NLabel::Point() const {
    // Down a stack of probes to the component that publishes the point.
    const NAccess* holder = this;
    while (holder->accessName == kStackedAccess) {
        const auto* below = DynamicCast<NAccess>(holder->Parent());
        if (!below) return nullptr;
        holder = below;
    }
    const auto* engine = DynamicCast<NEngine>(holder->Parent());
    NSpatialAccess* point = engine ? engine->FindAccessPoint(holder->accessName) : nullptr;
    // A matching name is not enough: the point must also hold this very probe, or the bottom one
    // of its stack, as its attached access.
    return point && point->attached == holder ? point : nullptr;
}

bool NMatrixEditor::WriteValue(std::int32_t row, std::int32_t column, float v) {
    NSpatialAccess* point = Point();
    if (!point || !point->data) return false;
    auto* engine = point->owner;
    if (row < 0 || column < 0 || row >= point->rows || column >= point->columns) return false;
    // Row by row, with the point's own column count rather than this probe's: in a 3 x 4 point,
    // (2, 1) is 2 x 4 + 1 = 9.
    const std::int64_t index = std::int64_t{row} * point->columns + column;
    auto* soma = DynamicCast<NSoma>(engine);
    if (soma && soma->kernel && point == soma->weightsAccess) {
        // Through the kernel, so that whatever it derived from the weights
        // follows and every probe on the point is handed them.
        std::span<float> weights = soma->kernel->parametersInPlace();
        // The index only means the same value if the kernel's parameters start at the block the
        // point publishes. If they do not, nothing is written.
        if (weights.data() != point->data || index >= static_cast<std::int64_t>(weights.size()))
            return false;
        weights[static_cast<std::size_t>(index)] = v;
        soma->kernel->weightsUpdated();
    } else {
        // The point's block belongs to the component; the editor writes into it as its owner would.
        const_cast<float*>(point->data)[index] = v;
    }
    {
        // Updates the display's copy too, or the window would show the old number until the next
        // delivery. The lock is needed because a run may be filling values_ at the same time.
        const auto lock = Lock();
        if (data == point->data && static_cast<std::size_t>(index) < values_.size())
            values_[static_cast<std::size_t>(index)] = v;
    }
    BumpGeneration();
    return true;
}

bool NMatrixEditor::EnterText(std::int32_t row, std::int32_t column, std::string_view text) {
    const std::optional<double> v = ParseLeadingNumber(text);
    // Both limits are excluded, so "1e32" is refused, and so is "1e999", which reads as infinity.
    // What passes fits a float, whose largest value is about 3.4e38.
    if (!v || !(*v > -kLimit && *v < kLimit)) {
        if (DocumentHost* host = Host()) host->Messages().Report(kRefusal);
        return false;
    }
    if (!WriteValue(row, column, static_cast<float>(*v))) return false;
    const std::pair cell{row, column};
    if (std::find(edited_.begin(), edited_.end(), cell) == edited_.end()) edited_.push_back(cell);
    return true;
}

bool NMatrixEditor::Edited(std::int32_t row, std::int32_t column) const {
    return std::find(edited_.begin(), edited_.end(), std::pair{row, column}) != edited_.end();
}

// ------------------------------------------------------------ Normalization

bool Normalization::SetMaximum(float v) {
    // Written as a negation so that NaN is refused as well. It also keeps the divisor below from
    // being zero or negative.
    if (!(v > minimum)) return false;
    automatic = false;
    gain = 1.0f / (v - minimum);
    maximum = v;
    // Puts the maximum at 1 and the minimum at 0: with minimum -1 and v = 3, gain and offset are
    // both 0.25, so 3 maps to 1 and -1 to 0.
    offset = 1.0f - gain * v;
    return true;
}

bool Normalization::SetMinimum(float v) {
    if (!(v < maximum)) return false;
    automatic = false;
    gain = 1.0f / (maximum - v);
    minimum = v;
    offset = 1.0f - gain * maximum;
    return true;
}

// Without a restart the old range takes part, so it can only grow.
void Normalization::AutoNormalize(const float* values, std::size_t count, bool restart, float k) {
    if (!values || count == 0) return;
    // A value that is no number leaves the range as it is; a restart begins
    // at the first that is one.
    bool fresh = restart;
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) continue;
        if (fresh) {
            maximum = minimum = values[i];
            fresh = false;
        }
        maximum = std::max(maximum, values[i]);
        minimum = std::min(minimum, values[i]);
    }
    // The maximum lands on 1 and the minimum on 1 - k. For values from 2 to 6, k = 1 gives gain
    // 0.25 and offset -0.5, hence 0 to 1; k = 2 gives gain 0.5 and offset -2, hence -1 to 1. A
    // range of a single value would divide by zero, so its gain is 1 and that value maps to 1.
    gain = maximum == minimum ? 1.0f : k / (maximum - minimum);
    offset = 1.0f - gain * maximum;
}

// ------------------------------------------------------------ NScaledDisplay

NObject* NScaledDisplay::OnCreate() {
    NLabel::OnCreate();
    norm = {};
    displayEvery = 1;
    counter = 0;
    cellSize = 15;
    return this;
}

void NScaledDisplay::Serialize(Archive& ar) {
    NLabel::Serialize(ar);
    ar.Transfer(norm.maximum);
    ar.Transfer(norm.minimum);
    ar.Transfer(norm.offset);
    ar.Transfer(norm.gain);
    ar.Transfer(displayEvery);
    ar.Transfer(cellSize);
    ar.TransferFlag(norm.automatic);
    if (ar.IsLoading()) {
        counter = 0;
        displayEvery = std::max(displayEvery, 0);
        // A size drawn with: at least a pixel, at most a screen.
        cellSize = std::clamp(cellSize, 1, 2000);
    }
}

void NScaledDisplay::Describe(Description& out) const {
    NLabel::Describe(out);
    out.emplace_back("range", FormatFixed(norm.minimum, 0, 6) + " .. " + FormatFixed(norm.maximum, 0, 6));
}

void NScaledDisplay::ValuesArrived(const float* values, std::size_t count) {
    // With displayEvery 3, the first two deliveries return here and the third goes on; 0 and 1
    // both let each one through. Skipped deliveries are still copied into values_, but they do not
    // widen the automatic range.
    if (++counter < displayEvery) return;
    counter = 0;
    if (!WindowMade() || !values) return;
    if (norm.automatic) norm.AutoNormalize(values, count, false, Span());
    redraws_.fetch_add(1, std::memory_order_relaxed);
    BumpGeneration();
}

void NScaledDisplay::Reset() {
    NLabel::Reset();
    // Makes the next delivery pass the count at once instead of waiting for a full round.
    counter = displayEvery;
}

void NScaledDisplay::SetDisplayEvery(std::int32_t n) {
    if (n < 0) return;
    // ValuesArrived reads and changes both fields on the run's thread under this lock.
    const auto lock = Lock();
    displayEvery = n;
    counter = 0;
}

void NScaledDisplay::SetMaximum(float v) {
    {
        const auto lock = Lock();
        if (!norm.SetMaximum(v)) return;
    }
    BumpGeneration();
}

void NScaledDisplay::SetMinimum(float v) {
    {
        const auto lock = Lock();
        if (!norm.SetMinimum(v)) return;
    }
    BumpGeneration();
}

void NScaledDisplay::SetAutomatic(bool on) {
    {
        const auto lock = Lock();
        norm.automatic = on;
        // Adapts at once to the values held, starting from the present range. Before any delivery
        // these are zeros, so a manual range of 2 to 6 becomes 0 to 6.
        if (on) norm.AutoNormalize(values_.data(), values_.size(), false, Span());
    }
    BumpGeneration();
}

void NScaledDisplay::SetCellSize(std::int32_t n) {
    if (n <= 0 || n > 2000) return;
    cellSize = n;
    Relayout();
}

// Returns a copy, so gain and offset belong to the same range even if a delivery changes it during
// drawing.
Normalization NScaledDisplay::TakeNormalization() const {
    const auto lock = Lock();
    return norm;
}

// ------------------------------------------------------------ NBarChart, NHinton

NObject* NBarChart::OnCreate() {
    NScaledDisplay::OnCreate();
    // The chart is a single column with one bar per value, so row labels must count values: a 2 x
    // 3 shape has six. Set after the base call, which clears the flag.
    perValueLabels = true;
    return this;
}

std::int32_t NBarChart::ItemsDown() const {
    return static_cast<std::int32_t>(std::min<std::int64_t>(Product(rows, columns), INT32_MAX));
}

void NBarChart::Reset() {
    {
        const auto lock = Lock();
        // The restart lets the range shrink: after -10 to 10, present values from 2 to 6 give 2 to
        // 6. Without a delivery the block is all zeros and would collapse the range to 0, hence
        // the second condition.
        if (norm.automatic && delivered_)
            norm.AutoNormalize(values_.data(), values_.size(), true, Span());
    }
    NScaledDisplay::Reset();
}

NObject* NHinton::OnCreate() {
    NScaledDisplay::OnCreate();
    // Must follow the base call, which resets norm and with it the automatic flag.
    norm.automatic = true;
    return this;
}

}  // namespace velmora
