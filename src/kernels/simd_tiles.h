// Pieces shared by the processor-specific product loops. Included only by
// files compiled for AVX2 or better; everything here has internal linkage.
#pragma once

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

// The 8 x 8 tile of rows j0.. and inputs i.., transposed: tile[k] holds input
// i + k of each row. Rows from `valid` on are zero and never read.
inline void LoadTile(const float* w, std::int32_t j0, std::int32_t inputs, std::int32_t i,
                     int valid, __m256 tile[8]) {
    for (int m = 0; m < 8; ++m)
        tile[m] = m < valid ? _mm256_loadu_ps(w + std::int64_t{j0 + m} * inputs + i)
                            : _mm256_setzero_ps();
    Transpose8(tile);
}

// Input i of rows j0 .. j0 + 8 (zero beyond `valid`).
inline __m256 LoadColumn(const float* w, std::int32_t j0, std::int32_t inputs, std::int32_t i,
                         int valid) {
    float c[8];
    for (int m = 0; m < 8; ++m) c[m] = m < valid ? w[std::int64_t{j0 + m} * inputs + i] : 0.0f;
    return _mm256_loadu_ps(c);
}

inline void LoadOutputs(const float* a, int valid, float out[8]) {
    for (int m = 0; m < 8; ++m) out[m] = m < valid ? a[m] : 0.0f;
}

inline void StoreOutputs(const float in[8], int valid, float* a) {
    for (int m = 0; m < valid; ++m) a[m] = in[m];
}

}  // namespace
}  // namespace velmora
