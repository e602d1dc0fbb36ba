#include "kernels/simd.h"

#include <cstdlib>
#include <cstring>

namespace velmora {

#if defined(__x86_64__)
// Built with AVX2 enabled in a file of its own; only called after asking the processor.
void AccumulateProductAvx2(const float* w, const float* x, float* a, std::int32_t outputs,
                           std::int32_t inputs);
#endif

void AccumulateProductPlain(const float* w, const float* x, float* a, std::int32_t outputs,
                            std::int32_t inputs) {
    for (std::int32_t j = 0; j < outputs; ++j) {
        const float* row = w + std::int64_t{j} * inputs;
        float sum = a[j];
        for (std::int32_t i = 0; i < inputs; ++i)
            sum = static_cast<float>(double{sum} + double{row[i]} * double{x[i]});
        a[j] = sum;
    }
}

AccumulateProductFn AccumulateProductAvx2IfSupported() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) return AccumulateProductAvx2;
#endif
    return nullptr;
}

namespace {
AccumulateProductFn Choose() {
    // VELMORA_SIMD=plain keeps to the plain loops (for comparing).
    const char* setting = std::getenv("VELMORA_SIMD");
    if (setting && std::strcmp(setting, "plain") == 0) return AccumulateProductPlain;
    AccumulateProductFn fast = AccumulateProductAvx2IfSupported();
    return fast ? fast : AccumulateProductPlain;
}
AccumulateProductFn Chosen() {
    static const AccumulateProductFn fn = Choose();
    return fn;
}
}  // namespace

void AccumulateProduct(const float* w, const float* x, float* a, std::int32_t outputs,
                       std::int32_t inputs) {
    Chosen()(w, x, a, outputs, inputs);
}

const char* SimdLevel() {
    return Chosen() == AccumulateProductPlain ? "plain" : "avx2";
}

}  // namespace velmora
