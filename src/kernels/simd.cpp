#include "kernels/simd.h"

#include <cstdlib>
#include <cstring>

namespace velmora {

#if defined(__x86_64__)
// Built for their processors in files of their own; only called after asking the processor.
void AccumulateProductAvx2(const float* w, const float* x, float* a, std::int32_t outputs,
                           std::int32_t inputs);
void AccumulateProductAvx512(const float* w, const float* x, float* a, std::int32_t outputs,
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

AccumulateProductFn AccumulateProductAvx512IfSupported() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2"))
        return AccumulateProductAvx512;
#endif
    return nullptr;
}

namespace {
AccumulateProductFn Choose() {
    // VELMORA_SIMD=plain or avx2 keeps to those loops (for comparing).
    const char* setting = std::getenv("VELMORA_SIMD");
    const bool plain = setting && std::strcmp(setting, "plain") == 0;
    const bool avx2 = setting && std::strcmp(setting, "avx2") == 0;
    if (plain) return AccumulateProductPlain;
    if (!avx2)
        if (AccumulateProductFn fastest = AccumulateProductAvx512IfSupported()) return fastest;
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
    const AccumulateProductFn fn = Chosen();
    if (fn == AccumulateProductPlain) return "plain";
    return fn == AccumulateProductAvx512IfSupported() ? "avx512" : "avx2";
}

}  // namespace velmora
