// Hot loops with processor-specific versions, chosen once at run time. Every
// version gives the same floats as the plain one: the products and sums in the
// same order, nothing fused, and transfer functions that fall back to the
// library wherever their own result could round to another float.
#pragma once

#include <cstdint>

namespace velmora {

using AccumulateProductFn = void (*)(const float*, const float*, float*, std::int32_t,
                                     std::int32_t);
using TransferFn = void (*)(float* a, std::int32_t n);

// The loops of one processor level.
struct SimdPath {
    const char* name;  // "plain", "avx2" or "avx512"
    // For each output j in order, for each input i in order:
    //   a[j] := float(double(a[j]) + double(w[j * inputs + i]) * double(x[i])).
    AccumulateProductFn accumulateProduct;
    // a[i] := TanhOf(a[i]) and a[i] := SigmoidOf(a[i]) for i below n.
    TransferFn tanhInPlace;
    TransferFn sigmoidInPlace;
};

const SimdPath& PlainPath();
// Null where the processor lacks the instructions.
const SimdPath* Avx2PathIfSupported();
const SimdPath* Avx512PathIfSupported();
// The fastest path this processor has; VELMORA_SIMD=plain or avx2 keeps to
// those loops (for comparing).
const SimdPath& ChosenPath();

inline void AccumulateProduct(const float* w, const float* x, float* a, std::int32_t outputs,
                              std::int32_t inputs) {
    ChosenPath().accumulateProduct(w, x, a, outputs, inputs);
}
inline void TanhInPlace(float* a, std::int32_t n) {
    ChosenPath().tanhInPlace(a, n);
}
inline void SigmoidInPlace(float* a, std::int32_t n) {
    ChosenPath().sigmoidInPlace(a, n);
}

// One PE's transfer, through the library in double and rounded once to float.
float TanhOf(float s);
float SigmoidOf(float s);

// What the chosen path is called.
inline const char* SimdLevel() {
    return ChosenPath().name;
}

}  // namespace velmora
