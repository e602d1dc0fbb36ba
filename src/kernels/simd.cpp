#include "kernels/simd.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace velmora {

#if defined(__x86_64__)
// Built for their processors in files of their own; only used after asking the processor.
extern const SimdPath kAvx2Path;
extern const SimdPath kAvx512Path;
#endif

float TanhOf(float s) {
    return static_cast<float>(std::tanh(double{s}));
}

float SigmoidOf(float s) {
    return static_cast<float>(1.0 / (1.0 + std::exp(-double{s})));
}

namespace {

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

void TanhPlain(float* a, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) a[i] = TanhOf(a[i]);
}

void SigmoidPlain(float* a, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) a[i] = SigmoidOf(a[i]);
}

const SimdPath kPlainPath{"plain", AccumulateProductPlain, TanhPlain, SigmoidPlain};

const SimdPath& Choose() {
    const char* setting = std::getenv("VELMORA_SIMD");
    if (setting && std::strcmp(setting, "plain") == 0) return kPlainPath;
    const bool avx2Only = setting && std::strcmp(setting, "avx2") == 0;
    if (!avx2Only)
        if (const SimdPath* fastest = Avx512PathIfSupported()) return *fastest;
    const SimdPath* fast = Avx2PathIfSupported();
    return fast ? *fast : kPlainPath;
}

}  // namespace

const SimdPath& PlainPath() {
    return kPlainPath;
}

const SimdPath* Avx2PathIfSupported() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return &kAvx2Path;
#endif
    return nullptr;
}

const SimdPath* Avx512PathIfSupported() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2") &&
        __builtin_cpu_supports("fma"))
        return &kAvx512Path;
#endif
    return nullptr;
}

const SimdPath& ChosenPath() {
    static const SimdPath& path = Choose();
    return path;
}

}  // namespace velmora
