/*
 * Holds the plain scalar loops for weighted sums, transfer functions, backward passes and momentum
 * updates, and picks which path of loops the program runs. AvailablePaths builds the list once
 * with the plain path in front, and ChosenPath takes one entry from it on first use and keeps it.
 * The packing functions walk the outputs in the same groups, sized by GroupWidth and, for the
 * double copy, InputRoom, so sizes, layout and product agree only when they are given the same
 * path. A caller asks for the size, packs, then runs that path's product; the packed copy is
 * separate from W and must be made again after W changes.
 */
#include "kernels/simd.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace velmora {

// The vector levels Highway built for and this processor has, best first.
std::vector<const SimdPath*> VectorPaths();

float TanhOf(float s) {
    return static_cast<float>(std::tanh(double{s}));
}

float SigmoidOf(float s) {
    // A very negative s makes the exponential infinite and the quotient 0, so no special case is
    // needed; s = 0 gives 1 / (1 + 1) = 0.5.
    return static_cast<float>(1.0 / (1.0 + std::exp(-double{s})));
}

void BackTanh(float* delta, const float* y, float beta, std::int32_t n) {
    const double b = beta;
    for (std::int32_t i = 0; i < n; ++i) {
        const double yi = y[i];
        // The slope of tanh is taken from its output y, not from the sum that went in: y = 0.5,
        // delta = 2 and beta = 1 give (1 - 0.25) * 2 = 1.5. The factors multiply from left to
        // right in double, and another order could round differently.
        delta[i] = static_cast<float>((1.0 - yi * yi) * double{delta[i]} * b);
    }
}

void BackSigmoid(float* delta, const float* y, float beta, std::int32_t n) {
    const double b = beta;
    for (std::int32_t i = 0; i < n; ++i) {
        const double yi = y[i];
        // The sigmoid's slope is also a function of its output: y = 0.5, delta = 2 and beta = 1
        // give 0.5 * 0.5 * 2 = 0.5.
        delta[i] = static_cast<float>((1.0 - yi) * yi * double{delta[i]} * b);
    }
}

void AddInto(float* g, const float* delta, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) g[i] = static_cast<float>(double{g[i]} + double{delta[i]});
}

// Adds to what a already holds, so the caller puts the starting value (zero or a bias, say) there
// first. The sum goes back to float after each input, which makes the order of the inputs part of
// the result.
void AccumulateProduct(const float* w, const float* x, float* a, std::int32_t outputs,
                       std::int32_t inputs) {
    for (std::int32_t j = 0; j < outputs; ++j) {
        // Widened before multiplying, so that a large matrix does not overflow 32 bits.
        const float* row = w + std::int64_t{j} * inputs;
        float sum = a[j];
        for (std::int32_t i = 0; i < inputs; ++i)
            sum = static_cast<float>(double{sum} + double{row[i]} * double{x[i]});
        a[j] = sum;
    }
}

// Multiplies by the transpose of W while still reading W row by row: each output spreads its delta
// over the whole of d. d is added to, not cleared, and its roundings depend on the outputs coming
// in order.
void BackProduct(const float* w, const float* delta, float* d, std::int32_t outputs,
                 std::int32_t inputs) {
    for (std::int32_t j = 0; j < outputs; ++j) {
        const float* row = w + std::int64_t{j} * inputs;
        const double dj = delta[j];
        for (std::int32_t i = 0; i < inputs; ++i)
            d[i] = static_cast<float>(double{d[i]} + double{row[i]} * dj);
    }
}

void AccumulateOuter(const float* x, const float* delta, float* g, std::int32_t outputs,
                     std::int32_t inputs) {
    for (std::int32_t j = 0; j < outputs; ++j) {
        float* row = g + std::int64_t{j} * inputs;
        const double dj = delta[j];
        for (std::int32_t i = 0; i < inputs; ++i)
            row[i] = static_cast<float>(double{row[i]} + double{x[i]} * dj);
    }
}

bool NormalMagnitudes(const float* v, std::int64_t n) {
    // Without an early exit, so that the loop is vectorised.
    bool normal = true;
    // The bitwise operators evaluate both comparisons, leaving no branch in the loop. NaN fails
    // both of them, infinity passes, and n = 0 gives true.
    for (std::int64_t k = 0; k < n; ++k)
        normal &= (v[k] == 0.0f) | (std::fabs(v[k]) >= kNormalMagnitude);
    return normal;
}

void MomentumStep(float* w, float* delta, float* g, float mu, float eta, std::int32_t n) {
    for (std::int32_t k = 0; k < n; ++k) {
        delta[k] = static_cast<float>(double{delta[k]} * double{mu} + double{g[k]} * double{eta});
        const float v = static_cast<float>(double{w[k]} + double{delta[k]});
        // An overflowed or NaN sum restarts the weight at 0, so it cannot spread through later
        // products; delta[k] is left as computed.
        w[k] = std::isfinite(v) ? v : 0.0f;
        g[k] = 0.0f;
    }
}

// Has to match AccumulateOuter into a zeroed gradient followed by MomentumStep, bit for bit, so a
// change to the arithmetic of either belongs here too. Going straight from x and d saves storing
// and clearing a gradient matrix.
void MomentumOuter(float* w, float* delta, const float* x, const float* d, float mu, float eta,
                   std::int32_t outputs, std::int32_t inputs) {
    for (std::int32_t j = 0; j < outputs; ++j) {
        const double dj = d[j];
        for (std::int32_t i = 0; i < inputs; ++i) {
            const std::int64_t k = std::int64_t{j} * inputs + i;
            // What the outer product adds to a cleared gradient (0 + -0 is +0).
            const float g = static_cast<float>(0.0 + double{x[i]} * dj);
            delta[k] = static_cast<float>(double{delta[k]} * double{mu} + double{g} * double{eta});
            const float v = static_cast<float>(double{w[k]} + double{delta[k]});
            w[k] = std::isfinite(v) ? v : 0.0f;
        }
    }
}

namespace {

// No path groups more outputs than this.
constexpr std::int32_t kMaxGroupOutputs = 1024;

// The plain loop on W widened to double, which rounds as the loop on floats.
void AccumulatePackedPlain(const double* w, const float* x, float* a, std::int32_t outputs,
                           std::int32_t inputs) {
    // Widening a float to double is exact, so only the place of the conversion differs from
    // AccumulateProduct.
    for (std::int32_t j = 0; j < outputs; ++j) {
        const double* row = w + std::int64_t{j} * inputs;
        float sum = a[j];
        for (std::int32_t i = 0; i < inputs; ++i)
            sum = static_cast<float>(double{sum} + row[i] * double{x[i]});
        a[j] = sum;
    }
}

void PackGroupPlain(const float* w, std::int32_t valid, std::int32_t width, std::int32_t inputs,
                    std::int32_t room, double* packed) {
    // Input by input, so that each is written whole and in order (the rows
    // read side by side stay in the cache).
    for (std::int32_t i = 0; i < inputs; ++i) {
        double* at = packed + std::int64_t{i} * room;
        // One float more than the widest group, for the zero that fills the last double's room
        // after an odd width.
        float column[kMaxGroupOutputs + 1];
        for (std::int32_t k = 0; k < valid; ++k) column[k] = w[std::int64_t{k} * inputs + i];
        // Runs up to and including width: the padding lanes get zero weights, and so does the
        // extra float that the copy below may read.
        for (std::int32_t k = valid; k <= width; ++k) column[k] = 0.0f;
        for (std::int32_t k = 0; k < width; ++k) at[k] = double{column[k]};
        // The spare room is counted in doubles but filled with floats: width 5 with room 8 leaves
        // 3 doubles, which take 6 floats, the five weights and the zero at column[5].
        if (room > width) std::memcpy(at + width, column, sizeof(double) * (room - width));
    }
}

void TanhPlain(float* a, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) a[i] = TanhOf(a[i]);
}

void SigmoidPlain(float* a, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) a[i] = SigmoidOf(a[i]);
}

void LinearTanhPlain(float* a, const float* bias, float beta, std::int32_t n) {
    // The scaling and the bias are worked in float, and only the finished sum is widened inside
    // TanhOf; doing it in double could change the last bit.
    for (std::int32_t i = 0; i < n; ++i) a[i] = TanhOf(beta * a[i] + bias[i]);
}

void LinearSigmoidPlain(float* a, const float* bias, float beta, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) a[i] = SigmoidOf(beta * a[i] + bias[i]);
}

// One lane, one vector per group: the packed weights are W itself.
const SimdPath kPlainPath{"plain",         1,           1,
                          0,               AccumulatePackedPlain, PackGroupPlain, TanhPlain,
                          SigmoidPlain,    BackProduct, AccumulateOuter,
                          MomentumStep,    MomentumOuter,
                          nullptr,         nullptr,     nullptr,
                          LinearTanhPlain, LinearSigmoidPlain, nullptr,
                          BackTanh,        BackSigmoid, AddInto};

// The plain path must stay in front: Choose takes the entry after it as the best one.
std::vector<const SimdPath*> Paths() {
    std::vector<const SimdPath*> paths{&kPlainPath};
    for (const SimdPath* p : VectorPaths()) paths.push_back(p);
    return paths;
}

const SimdPath& Choose() {
    const std::vector<const SimdPath*>& paths = AvailablePaths();
    // The name is compared without regard to case. A name that matches no available path is
    // ignored, and the default below applies.
    if (const char* setting = std::getenv("VELMORA_SIMD"))
        for (const SimdPath* p : paths)
            if (strcasecmp(setting, p->name) == 0) return *p;
    return paths.size() > 1 ? *paths[1] : kPlainPath;
}

// Outputs of the group that starts at j0, rounded up to whole vectors.
std::int32_t GroupWidth(const SimdPath& path, std::int32_t outputs, std::int32_t j0) {
    // The last group takes only the outputs that are left: with 8 lanes, 4 vectors and 37 outputs,
    // the group at j0 = 32 has 5.
    const std::int32_t valid = std::min(outputs - j0, path.lanes * path.groupVectors);
    // Rounds up to whole vectors, so those 5 outputs take a width of (5 + 7) / 8 * 8 = 8.
    return (valid + path.lanes - 1) / path.lanes * path.lanes;
}

// Doubles' room that one input takes in the group of that width.
std::int32_t InputRoom(const SimdPath& path, std::int32_t width) {
    // Half as many doubles again, rounded up, hold the float copy: width 8 takes 8 + 4 = 12. With
    // fewVectors 0, as on the plain path, there is no such copy.
    return width / path.lanes <= path.fewVectors ? width + (width + 1) / 2 : width;
}

}  // namespace

const SimdPath& PlainPath() {
    return kPlainPath;
}

const std::vector<const SimdPath*>& AvailablePaths() {
    static const std::vector<const SimdPath*> paths = Paths();
    return paths;
}

const SimdPath& ChosenPath() {
    // The environment is read on the first call only; changing the variable later has no effect.
    static const SimdPath& path = Choose();
    return path;
}

// Counts doubles, padding and float copies included. The steps must stay those of PackWeights,
// which writes this much.
std::int64_t PackedSize(const SimdPath& path, std::int32_t outputs, std::int32_t inputs) {
    std::int64_t size = 0;
    for (std::int32_t j = 0; j < outputs; j += path.lanes * path.groupVectors)
        size += std::int64_t{InputRoom(path, GroupWidth(path, outputs, j))} * inputs;
    return size;
}

void PackWeights(const SimdPath& path, const float* w, std::int32_t outputs, std::int32_t inputs,
                 double* packed) {
    for (std::int32_t j0 = 0; j0 < outputs; j0 += path.lanes * path.groupVectors) {
        const std::int32_t width = GroupWidth(path, outputs, j0);
        const std::int32_t room = InputRoom(path, width);
        // Passes the real number of rows apart from the padded width, so that the group's packer
        // does not read past the last row of W.
        path.packGroup(w + std::int64_t{j0} * inputs, std::min(width, outputs - j0), width, inputs,
                       room, packed);
        packed += std::int64_t{room} * inputs;
    }
}

// Differs from PackedSize in leaving out the float copies: this order has exactly one float per
// lane.
std::int64_t PackedOrderSize(const SimdPath& path, std::int32_t outputs, std::int32_t inputs) {
    std::int64_t size = 0;
    for (std::int32_t j = 0; j < outputs; j += path.lanes * path.groupVectors)
        size += std::int64_t{GroupWidth(path, outputs, j)} * inputs;
    return size;
}

void ToPackedOrder(const SimdPath& path, const float* w, std::int32_t outputs, std::int32_t inputs,
                   float* ordered) {
    for (std::int32_t j0 = 0; j0 < outputs; j0 += path.lanes * path.groupVectors) {
        const std::int32_t width = GroupWidth(path, outputs, j0);
        // Inputs outside, outputs inside: the group's weights for one input lie side by side, and
        // ordered moves on over the padding too.
        for (std::int32_t i = 0; i < inputs; ++i)
            for (std::int32_t k = 0; k < width; ++k)
                *ordered++ = j0 + k < outputs ? w[std::int64_t{j0 + k} * inputs + i] : 0.0f;
    }
}

void FromPackedOrder(const SimdPath& path, const float* ordered, std::int32_t outputs,
                     std::int32_t inputs, float* w) {
    for (std::int32_t j0 = 0; j0 < outputs; j0 += path.lanes * path.groupVectors) {
        const std::int32_t width = GroupWidth(path, outputs, j0);
        // ordered advances by the full width even where the inner loop stops early, which skips
        // the padding and keeps the next input aligned with its weights.
        for (std::int32_t i = 0; i < inputs; ++i, ordered += width)
            for (std::int32_t k = 0; k < width && j0 + k < outputs; ++k)
                w[std::int64_t{j0 + k} * inputs + i] = ordered[k];
    }
}

void AccumulateProductOn(const SimdPath& path, const float* w, const float* x, float* a,
                         std::int32_t outputs, std::int32_t inputs, std::vector<double>& scratch) {
    // Packs afresh on each call, so W may change between calls; passing the same scratch again
    // lets its storage be reused.
    scratch.resize(static_cast<std::size_t>(PackedSize(path, outputs, inputs)));
    PackWeights(path, w, outputs, inputs, scratch.data());
    path.accumulatePacked(scratch.data(), x, a, outputs, inputs);
}

}  // namespace velmora
