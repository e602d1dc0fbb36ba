// The numeric displays: instant probes that show the rows x columns values of
// an access point each time they arrive, laid out as a matrix. NLabel adds
// row and column labels and the "Labels" page; NMatrixViewer prints the
// numbers, NMatrixEditor lets the user overwrite them in the network,
// NBarChart draws a bar per value and NHinton a square per value.
//
// Values arrive on the run's thread: each display copies them under its lock
// into a block sized when the shape changes (no allocation per sample) and
// moves its generation, so that its window repaints at the screen's rate.
//
// Stored forms, each after its base's:
//   NLabel: active label, row label count r, column label count c, font size,
//     label size (4 bytes each); per-value labels, column labels in per-value
//     mode, active is row, show labels, label editing, autosizing (2 bytes
//     each); r row label strings, c column label strings.
//   NMatrixViewer, NMatrixEditor: nothing more.
//   NBarChart, NHinton: maximum, minimum, offset, gain (floats); display every,
//     bar or square size (4 bytes each); automatic (2 bytes).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "probes/probe.h"

namespace velmora {

class MatrixWindowContent;

// Numbers as the displays print and read them, whatever the user's locale:
// printf's "%W.Pf" with a point, and a leading number as "%f" reads one.
std::string FormatFixed(double value, int width, int precision);
// The number the text starts with (after blanks; a sign, digits, a point, an
// exponent), or none when it starts with no number.
std::optional<double> ParseLeadingNumber(std::string_view text);

class NLabel : public NProbe {
    VELMORA_DECLARE_CLASS()
public:
    static constexpr const char* kPage = "Labels";
    // Lists read from a file are held to this many strings each.
    static constexpr std::int32_t kMaxLabels = 1 << 20;
    // Values kept for the window, at most (a larger point shows its first ones).
    static constexpr std::int64_t kMaxValues = std::int64_t{1} << 24;

    NLabel();
    ~NLabel() override;

    std::int32_t activeLabel = 0;
    std::int32_t fontSize = 15;
    std::int32_t labelSize = 60;
    std::vector<std::string> rowLabels;
    std::vector<std::string> columnLabels;
    bool perValueLabels = false;
    bool columnLabelsInPerValue = false;
    bool activeIsRow = true;
    bool showLabels = true;
    bool labelEditing = false;
    bool autosizing = true;

    // --- NObject ---
    void Serialize(Archive& ar) override;
    NObject* OnCreate() override;
    NObject* Destroy() override;
    void Describe(Description& out) const override;

    // --- NAccess ---
    void OnDataPointer(const float* block) override;
    NAccess& SetRows(std::int32_t n) override;
    NAccess& SetCols(std::int32_t n) override;

    // --- NLabel, in their order ---
    virtual void SetFontSize(std::int32_t size);
    virtual void SetShowLabels(bool show);

    void SetActiveIsRow(bool row);
    // Taken only when i names an existing row, column or (per-value) value.
    void SetActiveLabel(std::int32_t i);
    void SetActiveLabelText(std::string_view text);
    void SetLabelEditing(bool on);
    void SetAutosizing(bool on);
    void SetLabelSize(std::int32_t size);
    // How many labels the active kind has: rows, columns, or values in per-value mode.
    std::int32_t ActiveLabelCount() const;
    // The text of the active label ("" when none is stored yet).
    std::string ActiveLabelText() const;

    // What the window draws: the label of row (or value) i and column j.
    std::string RowLabel(std::int32_t i) const;
    std::string ColumnLabel(std::int32_t j) const;
    // Whether a label row stands above the cells.
    bool HasColumnLabels() const;

    // The cells: across and down, and their size in pixels.
    virtual std::int32_t ItemsAcross() const { return columns; }
    virtual std::int32_t ItemsDown() const { return rows; }
    // (The bases of the displays are registered classes too, so none of this is pure.)
    virtual Size CellSize() const { return {15, 15}; }
    virtual std::string_view Caption() const { return "Matrix Viewer"; }

    // The last values delivered (rows x columns, zeros before any), copied under the lock.
    void TakeValues(std::vector<float>& out) const;
    bool HasValues() const;
    std::uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }
    void BumpGeneration() { generation_.fetch_add(1, std::memory_order_acq_rel); }
    // The window's content: the desktop and the tests draw through it.
    MatrixWindowContent& Content() { return *content_; }

    // --- NEngine ---
    bool CreateDisplayWindow() override;
    void OpenWindowAfterLoad() override;

    // The access point whose values this display shows (through a stack of
    // probes), or null when it holds none.
    NSpatialAccess* Point() const;

    // Lays the window out again: with autosizing it takes the size its content asks.
    void Relayout();
    // The window's inner size that fits the content (each content side 20 .. 400).
    Size AutosizedClient() const;

protected:
    // The window was made (made true): it takes the values as they are and its size.
    bool Opened(bool made);
    // Whether a window was made, read from the run's thread: the window
    // pointer itself belongs to the desktop's thread.
    bool WindowMade() const { return windowMade_.load(std::memory_order_acquire); }
    // Values arrived (under the lock): the displays' own bookkeeping.
    virtual void ValuesArrived(const float* /*values*/, std::size_t /*count*/) { BumpGeneration(); }
    void FillLabels();
    void ResizeValues();
    std::unique_lock<std::mutex> Lock() const { return std::unique_lock(mutex_); }
    std::vector<float> values_;
    bool delivered_ = false;  // under the lock

private:
    mutable std::mutex mutex_;
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<bool> windowMade_{false};
    std::unique_ptr<MatrixWindowContent> content_;
};

class NMatrixViewer : public NLabel {
    VELMORA_DECLARE_CLASS()
public:
    Size CellSize() const override;
    std::string_view Caption() const override { return "Matrix Viewer"; }
};

class NMatrixEditor : public NLabel {
    VELMORA_DECLARE_CLASS()
public:
    static constexpr const char* kRefusal = "Please enter a real number.";
    static constexpr double kLimit = 1.0e32;

    Size CellSize() const override { return {122, 24}; }
    std::string_view Caption() const override { return "Matrix Editor"; }
    bool CreateDisplayWindow() override;

    // Writes v into the network's own value at (row, column), found again
    // through the access point (a resize may have moved the block); false
    // when there is no such value.
    bool WriteValue(std::int32_t row, std::int32_t column, float v);
    // The user's text for (row, column): written when it reads as a number
    // strictly inside +-1e32; otherwise the refusal is shown and nothing changes.
    bool EnterText(std::int32_t row, std::int32_t column, std::string_view text);
    // Cells written by the user since the window opened: shown in red.
    bool Edited(std::int32_t row, std::int32_t column) const;
    void ForgetEdits() { edited_.clear(); }

private:
    std::vector<std::pair<std::int32_t, std::int32_t>> edited_;
};

// Maps [minimum, maximum] onto the display's range as gain x v + offset.
struct Normalization {
    float maximum = 1.0f;
    float minimum = -1.0f;
    float offset = 0.5f;
    float gain = 0.5f;
    bool automatic = false;

    bool SetMaximum(float v);
    bool SetMinimum(float v);
    // Grows the range to every value (restart: from the first one); k is the
    // span of the display's range: 1 for bars, 2 for squares.
    void AutoNormalize(const float* values, std::size_t count, bool restart, float k);
};

// The bar chart and the Hinton graph: shared settings and the delivery count.
class NScaledDisplay : public NLabel {
    VELMORA_DECLARE_CLASS()
public:
    Normalization norm;
    std::int32_t displayEvery = 1;
    std::int32_t counter = 0;
    std::int32_t cellSize = 15;  // bar height or square side

    void Serialize(Archive& ar) override;
    NObject* OnCreate() override;
    void Describe(Description& out) const override;
    void Reset() override;

    void SetDisplayEvery(std::int32_t n) override;
    void SetMaximum(float v) override;
    void SetMinimum(float v) override;
    void SetAutomatic(bool on);
    void SetCellSize(std::int32_t n);
    // How many deliveries redrew the window.
    std::uint64_t Redraws() const { return redraws_.load(std::memory_order_relaxed); }
    // The normalisation as it is now, taken under the lock.
    Normalization TakeNormalization() const;

protected:
    virtual float Span() const { return 1.0f; }
    void ValuesArrived(const float* values, std::size_t count) override;

private:
    std::atomic<std::uint64_t> redraws_{0};
};

class NBarChart : public NScaledDisplay {
    VELMORA_DECLARE_CLASS()
public:
    static constexpr const char* kPage = "Bar Chart";
    static constexpr std::int32_t kGap = 4;

    NObject* OnCreate() override;
    void Reset() override;
    std::int32_t ItemsAcross() const override { return columns > 0 && rows > 0 ? 1 : 0; }
    std::int32_t ItemsDown() const override;
    Size CellSize() const override { return {0, cellSize + kGap}; }
    std::string_view Caption() const override { return "Bar Chart"; }

protected:
    float Span() const override { return 1.0f; }
};

class NHinton : public NScaledDisplay {
    VELMORA_DECLARE_CLASS()
public:
    static constexpr const char* kPage = "Hinton";
    static constexpr std::int32_t kGap = 4;

    NObject* OnCreate() override;
    Size CellSize() const override { return {cellSize + kGap, cellSize + kGap}; }
    std::string_view Caption() const override { return "Hinton Graph"; }

protected:
    float Span() const override { return 2.0f; }
};

}  // namespace velmora
