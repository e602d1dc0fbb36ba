// AVX2 versions of the hot loops. This file is compiled with -mavx2 and must
// not include standard headers with inline functions: their AVX2 copies could
// be the ones the linker keeps for the whole program.
#include <immintrin.h>

#include <cstdint>

namespace velmora {

namespace {

// Rows r[0..8) of an 8 x 8 tile become its columns.
inline void Transpose8(__m256 r[8]) {
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// acc[m] := float(double(acc[m]) + double(w[m]) * x) for eight outputs m.
inline __m256 Step(__m256 acc, __m256 w, __m256d x) {
    const __m256d lo = _mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(acc)),
                                     _mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(w)), x));
    const __m256d hi =
        _mm256_add_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(acc, 1)),
                      _mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(w, 1)), x));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo)), _mm256_cvtpd_ps(hi),
                                1);
}

// Outputs j0 .. j0 + 8 * blocks, each summed over the inputs in order. Blocks
// are independent chains, so their steps overlap in the processor.
template <int Blocks>
inline void Rows(const float* w, const float* x, float* a, std::int32_t j0, std::int32_t inputs) {
    __m256 acc[Blocks];
    for (int b = 0; b < Blocks; ++b) acc[b] = _mm256_loadu_ps(a + j0 + 8 * b);
    std::int32_t i = 0;
    for (; i + 8 <= inputs; i += 8) {
        __m256d xs[8];
        for (int k = 0; k < 8; ++k) xs[k] = _mm256_set1_pd(static_cast<double>(x[i + k]));
        for (int b = 0; b < Blocks; ++b) {
            __m256 tile[8];
            for (int m = 0; m < 8; ++m)
                tile[m] = _mm256_loadu_ps(w + std::int64_t{j0 + 8 * b + m} * inputs + i);
            Transpose8(tile);
            for (int k = 0; k < 8; ++k) acc[b] = Step(acc[b], tile[k], xs[k]);
        }
    }
    for (; i < inputs; ++i) {
        const __m256d xi = _mm256_set1_pd(static_cast<double>(x[i]));
        for (int b = 0; b < Blocks; ++b) {
            const float* col = w + std::int64_t{j0 + 8 * b} * inputs + i;
            const __m256 wi = _mm256_setr_ps(
                col[0], col[inputs], col[2 * std::int64_t{inputs}], col[3 * std::int64_t{inputs}],
                col[4 * std::int64_t{inputs}], col[5 * std::int64_t{inputs}],
                col[6 * std::int64_t{inputs}], col[7 * std::int64_t{inputs}]);
            acc[b] = Step(acc[b], wi, xi);
        }
    }
    for (int b = 0; b < Blocks; ++b) _mm256_storeu_ps(a + j0 + 8 * b, acc[b]);
}

}  // namespace

void AccumulateProductAvx2(const float* w, const float* x, float* a, std::int32_t outputs,
                           std::int32_t inputs) {
    std::int32_t j = 0;
    for (; j + 32 <= outputs; j += 32) Rows<4>(w, x, a, j, inputs);
    for (; j + 8 <= outputs; j += 8) Rows<1>(w, x, a, j, inputs);
    for (; j < outputs; ++j) {
        const float* row = w + std::int64_t{j} * inputs;
        float sum = a[j];
        for (std::int32_t i = 0; i < inputs; ++i)
            sum = static_cast<float>(static_cast<double>(sum) +
                                     static_cast<double>(row[i]) * static_cast<double>(x[i]));
        a[j] = sum;
    }
}

}  // namespace velmora
