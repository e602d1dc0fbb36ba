// NNamedVector: an extra per-PE quantity of a kernel (a Gaussian's widths,
// say) published under its own access point name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kernels/frame_sink.h"
#include "kernels/memory_budget.h"

namespace velmora {

class NNamedVector {
public:
    static constexpr std::size_t kMaxName = 128;

    explicit NNamedVector(std::string_view name);

    const std::string& name() const { return name_; }
    std::int32_t count() const { return static_cast<std::int32_t>(data_.size()); }
    std::int32_t rows() const { return rows_; }
    std::int32_t cols() const { return cols_; }
    std::span<float> data() { return data_; }
    std::span<const float> data() const { return data_; }
    float randomRange = 0.5f;

    void fill(float value);
    // The leading elements that both hold.
    void copyIn(std::span<const float> values);
    void copyOut(std::span<float> values) const;
    void free();
    // A new zeroed block of n elements when n is at least rows x cols; false
    // when n is negative or too large.
    bool resize(std::int64_t n);
    // rows x cols elements, zeroed when the count changes.
    bool setDimensions(std::int64_t rows, std::int64_t cols);
    // element := U * randomRange.
    void randomize();
    // Becomes the data of the access point when the names match.
    bool attach(NFrameSink* access);

private:
    void notify();

    std::string name_;
    NFrameSink* access_ = nullptr;
    std::int32_t rows_ = 0;
    std::int32_t cols_ = 0;
    FloatBlock data_;
};

}  // namespace velmora
