/*
 * Holds a named float block with its rows x cols shape and republishes it to one attached sink.
 * Whatever changes the values, the storage or the shape ends in notify, because a reallocation
 * leaves the sink's earlier pointer dangling. Writing through data() bypasses this, so the sink is
 * not told.
 */
#include "kernels/named_vector.h"

#include <algorithm>

#include "kernels/kernel.h"
#include "kernels/random.h"

namespace velmora {

NNamedVector::NNamedVector(std::string_view name) : name_(name.substr(0, kMaxName)) {}

void NNamedVector::fill(float value) {
    std::fill(data_.begin(), data_.end(), value);
    notify();
}

void NNamedVector::copyIn(std::span<const float> values) {
    std::copy_n(values.begin(), std::min(values.size(), data_.size()), data_.begin());
    notify();
}

void NNamedVector::copyOut(std::span<float> values) const {
    std::copy_n(data_.begin(), std::min(values.size(), data_.size()), values.begin());
}

void NNamedVector::free() {
    FloatBlock().swap(data_);
    notify();
}

bool NNamedVector::resize(std::int64_t n) {
    if (n < 0 || n > NKernel::kMaxFloats) return false;
    // A smaller n succeeds without touching the block; an n equal to the current size still zeroes
    // it.
    if (n >= std::int64_t{rows_} * cols_) {
        if (!AllocateZeroed(data_, n)) return false;
        notify();
    }
    return true;
}

bool NNamedVector::setDimensions(std::int64_t rows, std::int64_t cols) {
    // Dividing keeps rows * cols from overflowing before it is checked.
    if (rows < 0 || cols < 0 || (cols > 0 && rows > NKernel::kMaxFloats / cols)) return false;
    // An equal count keeps the values in order: 2 x 6 to 3 x 4 only changes the shape.
    if (static_cast<std::int64_t>(data_.size()) != rows * cols && !AllocateZeroed(data_, rows * cols))
        return false;
    rows_ = static_cast<std::int32_t>(rows);
    cols_ = static_cast<std::int32_t>(cols);
    notify();
    return true;
}

void NNamedVector::randomize() {
    UniformGenerator& u = ProcessGenerator();
    // Each element takes one draw from the shared generator, so the vector's length shifts every
    // later random number in the process.
    for (float& v : data_) v = static_cast<float>(double{u.NextUniform()} * double{randomRange});
    notify();
}

bool NNamedVector::attach(NFrameSink* access) {
    // A null or differently named sink leaves the present one attached.
    if (!access || access->SinkName() != name_) return false;
    access_ = access;
    notify();
    return true;
}

void NNamedVector::notify() {
    if (access_) access_->DescribeBlock(data_.empty() ? nullptr : data_.data(), rows_, cols_);
}

}  // namespace velmora
