// Hot loops with processor-specific versions, chosen once at run time. Every
// version gives the same floats as the plain one: the products and sums in the
// same order with the same roundings, and transfer functions that fall back to
// the library wherever their own result could round to another float.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora {

// (packed weights, x, a, outputs, inputs); see SimdPath::accumulatePacked.
using PackedProductFn = void (*)(const double*, const float*, float*, std::int32_t, std::int32_t);
// (weights in the packed order, x, a, outputs, inputs); see SimdPath::accumulateOrdered.
using OrderedProductFn = void (*)(const float*, const float*, float*, std::int32_t, std::int32_t);
using TransferFn = void (*)(float* a, std::int32_t n);
// (a, bias, beta, n); see SimdPath::linearTanh.
using LinearTransferFn = void (*)(float* a, const float* bias, float beta, std::int32_t n);
// (W from the group's first row, valid, width, inputs, room, packed); see SimdPath::packGroup.
using PackGroupFn = void (*)(const float*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                             double*);
// (W, delta, d, outputs, inputs); see SimdPath::backProduct.
using BackProductFn = void (*)(const float*, const float*, float*, std::int32_t, std::int32_t);
// (x, delta, G, outputs, inputs); see SimdPath::accumulateOuter.
using OuterFn = void (*)(const float*, const float*, float*, std::int32_t, std::int32_t);
// (w, Delta, G, mu, eta, n); see SimdPath::momentumStep.
using MomentumFn = void (*)(float*, float*, float*, float, float, std::int32_t);
// (w, Delta, x, delta, mu, eta, outputs, inputs); see SimdPath::momentumOuter.
using MomentumOuterFn = void (*)(float*, float*, const float*, const float*, float, float,
                                 std::int32_t, std::int32_t);
// The same and packed; see SimdPath::momentumOuterPacked.
using MomentumOuterPackedFn = void (*)(float*, float*, const float*, const float*, float, float,
                                       std::int32_t, std::int32_t, double*);
// The same, and whether every weight and Delta is known to be finite before
// and after; see SimdPath::momentumPackedOrder.
using MomentumOrderedFn = bool (*)(float*, float*, const float*, const float*, float, float,
                                   std::int32_t, std::int32_t, bool);
// (delta, y, beta, n); see SimdPath::backTanh.
using BackTransferFn = void (*)(float*, const float*, float, std::int32_t);
// (g, delta, n); see SimdPath::addInto.
using AddIntoFn = void (*)(float*, const float*, std::int32_t);

// The loops of one processor level.
//
// The product reads the weights packed for the path, so that each step loads
// one whole vector: the outputs fall into groups of `groupVectors` vectors of
// `lanes` outputs (the last group narrower, its last vector padded with
// zeros), and a group holds, input after input, the weights of its outputs,
// widened to double (exactly) so that no step spends a conversion on them.
// A group of at most `fewVectors` vectors also keeps, after each input's
// doubles, the same weights as floats, two to a double's room.
// With one lane and one vector per group that is W itself, row by row.
struct SimdPath {
    const char* name;  // "plain" or the processor level ("AVX3", "AVX2", "SSE4", "NEON", ...)
    std::int32_t lanes;
    std::int32_t groupVectors;
    std::int32_t fewVectors;
    // For each output j in order, for each input i in order:
    //   a[j] := float(double(a[j]) + double(W[j][i]) * double(x[i])).
    PackedProductFn accumulatePacked;
    // One group of the packed copy (PackWeights): input after input, `room`
    // doubles apart, the weights of the group's `valid` rows widened to
    // double, zeros up to `width`, and when room > width the same weights as
    // floats after them (the float after an odd width 0).
    PackGroupFn packGroup;
    // a[i] := TanhOf(a[i]) and a[i] := SigmoidOf(a[i]) for i below n.
    TransferFn tanhInPlace;
    TransferFn sigmoidInPlace;
    // W outputs x inputs, row by row. For each output j in order, for each
    // input i: d[i] := float(double(d[i]) + double(W[j][i]) * double(delta[j])).
    BackProductFn backProduct;
    // For each j, each i: G[j][i] := float(double(G[j][i]) + double(x[i]) * double(delta[j])).
    OuterFn accumulateOuter;
    // For each k: Delta[k] := float(double(Delta[k]) mu + double(G[k]) eta);
    // w[k] := float(double(w[k]) + double(Delta[k])), 0 when not finite; G[k] := 0.
    MomentumFn momentumStep;
    // The momentum step on one sample's gradients, cleared before it, that
    // were never stored: for each j, each i, k = j inputs + i,
    // G := float(0 + double(x[i]) double(delta[j])) and then as momentumStep.
    MomentumOuterFn momentumOuter;
    // momentumOuter, the new weights also written into packed (PackWeights'
    // layout for this path) a few rows at a time, while they are at hand;
    // null where the path has no such pass.
    MomentumOuterPackedFn momentumOuterPacked;
    // momentumOuter on w and Delta kept in the packed order (ToPackedOrder)
    // instead of row by row: each input's weights of a group are at hand
    // side by side, nothing is transposed. The padding past the last output
    // stays 0. The last argument tells that every weight and Delta is
    // finite, which spares the path looking at each sum where it can tell
    // otherwise that none overflowed; it returns whether they are all known
    // to be finite afterwards (never true where one is not). Null on the
    // plain path.
    MomentumOrderedFn momentumPackedOrder;
    // accumulatePacked on the weights in the packed order (floats); null on
    // the plain path.
    OrderedProductFn accumulateOrdered;
    // a[i] := TanhOf(beta a[i] + bias[i]) and the same with SigmoidOf for i
    // below n, the product and the sum each rounded to float: a linear axon's
    // step and its transfer in one pass.
    LinearTransferFn linearTanh;
    LinearTransferFn linearSigmoid;
    // accumulatePacked where the caller knows that every weight is 0 or at
    // least kNormalMagnitude in size (NormalMagnitudes); null where the path
    // has nothing quicker for that.
    PackedProductFn accumulatePackedNormal;
    // For i below n, in double and rounded once: the back tanh axon's
    // delta[i] := float((1 - y[i] y[i]) delta[i] beta) and the back sigmoid
    // axon's delta[i] := float((1 - y[i]) y[i] delta[i] beta).
    BackTransferFn backTanh;
    BackTransferFn backSigmoid;
    // g[i] := float(double(g[i]) + double(delta[i])) for i below n.
    AddIntoFn addInto;
};
// Where every weight and input is 0 or at least this in size, no sum of a
// product lies below the normal floats unless it is exact in double.
inline constexpr float kNormalMagnitude = 0x1p-60f;
// Whether each of v is 0 or at least kNormalMagnitude in size (NaN is not).
bool NormalMagnitudes(const float* v, std::int64_t n);

const SimdPath& PlainPath();
// Every path this processor can run, the plain one first.
const std::vector<const SimdPath*>& AvailablePaths();
// The fastest path this processor has; VELMORA_SIMD=plain (or the name of
// another level, such as avx2 or sse4) keeps to those loops, for comparing.
const SimdPath& ChosenPath();

// Values of W (outputs x inputs, row by row) packed for the path.
std::int64_t PackedSize(const SimdPath& path, std::int32_t outputs, std::int32_t inputs);
// packed must hold PackedSize floats.
void PackWeights(const SimdPath& path, const float* w, std::int32_t outputs, std::int32_t inputs,
                 double* packed);

// One float per weight in the order of the packed copy: group after group,
// input after input, the group's outputs up to its width (zeros past the
// last output). Row by row on the plain path.
std::int64_t PackedOrderSize(const SimdPath& path, std::int32_t outputs, std::int32_t inputs);
void ToPackedOrder(const SimdPath& path, const float* w, std::int32_t outputs, std::int32_t inputs,
                   float* ordered);
void FromPackedOrder(const SimdPath& path, const float* ordered, std::int32_t outputs,
                     std::int32_t inputs, float* w);

// The plain product straight from W, row by row (the reference of every path).
void AccumulateProduct(const float* w, const float* x, float* a, std::int32_t outputs,
                       std::int32_t inputs);
// The plain backward loops (the reference of every path), as the path's members say.
void BackProduct(const float* w, const float* delta, float* d, std::int32_t outputs,
                 std::int32_t inputs);
void AccumulateOuter(const float* x, const float* delta, float* g, std::int32_t outputs,
                     std::int32_t inputs);
void MomentumStep(float* w, float* delta, float* g, float mu, float eta, std::int32_t n);
void MomentumOuter(float* w, float* delta, const float* x, const float* d, float mu, float eta,
                   std::int32_t outputs, std::int32_t inputs);
void BackTanh(float* delta, const float* y, float beta, std::int32_t n);
void BackSigmoid(float* delta, const float* y, float beta, std::int32_t n);
void AddInto(float* g, const float* delta, std::int32_t n);
// W packed into scratch, then the path's product (for tests and one-off use).
void AccumulateProductOn(const SimdPath& path, const float* w, const float* x, float* a,
                         std::int32_t outputs, std::int32_t inputs, std::vector<double>& scratch);

// One PE's transfer, through the library in double and rounded once to float.
float TanhOf(float s);
float SigmoidOf(float s);

// What the chosen path is called.
inline const char* SimdLevel() {
    return ChosenPath().name;
}

}  // namespace velmora
