// Hot loops with processor-specific versions, chosen once at run time. Every
// version gives the same floats as the plain one: the same operations in the
// same order, nothing fused.
#pragma once

#include <cstdint>

namespace velmora {

// For each output j in order, for each input i in order:
//   a[j] := float(double(a[j]) + double(w[j * inputs + i]) * double(x[i])).
void AccumulateProduct(const float* w, const float* x, float* a, std::int32_t outputs,
                       std::int32_t inputs);

// The plain version, and the AVX2 and AVX-512 ones where the processor has them (else null).
void AccumulateProductPlain(const float* w, const float* x, float* a, std::int32_t outputs,
                            std::int32_t inputs);
using AccumulateProductFn = void (*)(const float*, const float*, float*, std::int32_t,
                                     std::int32_t);
AccumulateProductFn AccumulateProductAvx2IfSupported();
AccumulateProductFn AccumulateProductAvx512IfSupported();

// "avx512", "avx2" or "plain": what AccumulateProduct runs on this machine.
const char* SimdLevel();

}  // namespace velmora
