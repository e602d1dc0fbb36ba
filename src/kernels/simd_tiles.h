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

// Two outputs per chain in 128-bit registers, whose conversions are the
// quickest: few outputs summed over many inputs wait on each step's latency.
inline __m128d NarrowStep(__m128d acc, __m128 w, __m128d x) {
    const __m128d sum = _mm_add_pd(acc, _mm_mul_pd(_mm_cvtps_pd(w), x));
    return _mm_cvtps_pd(_mm_cvtpd_ps(sum));
}

// Up to 8 * Blocks outputs from j0, `valid` of them real in the last block.
template <int Blocks>
void NarrowRows(const float* w, const float* x, float* a, std::int32_t j0, std::int32_t inputs,
                int valid) {
    __m128d acc[Blocks][4];
    for (int b = 0; b < Blocks; ++b) {
        float start[8];
        LoadOutputs(a + j0 + 8 * b, b + 1 == Blocks ? valid : 8, start);
        for (int c = 0; c < 4; ++c)
            acc[b][c] = _mm_cvtps_pd(_mm_setr_ps(start[2 * c], start[2 * c + 1], 0.0f, 0.0f));
    }
    // The conversions are the bottleneck: chains with no real output are skipped.
    const int lastChains = (valid + 1) / 2;
    const auto steps = [&acc, lastChains](const __m256* column, __m128d xi) {
        for (int b = 0; b < Blocks; ++b) {
            const int chains = b + 1 == Blocks ? lastChains : 4;
            const __m128 low = _mm256_castps256_ps128(column[b]);
            acc[b][0] = NarrowStep(acc[b][0], low, xi);
            if (chains > 1) acc[b][1] = NarrowStep(acc[b][1], _mm_movehl_ps(low, low), xi);
            if (chains > 2) {
                const __m128 high = _mm256_extractf128_ps(column[b], 1);
                acc[b][2] = NarrowStep(acc[b][2], high, xi);
                if (chains > 3) acc[b][3] = NarrowStep(acc[b][3], _mm_movehl_ps(high, high), xi);
            }
        }
    };
    std::int32_t i = 0;
    for (; i + 8 <= inputs; i += 8) {
        __m256 tile[Blocks][8];
        for (int b = 0; b < Blocks; ++b)
            LoadTile(w, j0 + 8 * b, inputs, i, b + 1 == Blocks ? valid : 8, tile[b]);
        for (int k = 0; k < 8; ++k) {
            __m256 column[Blocks];
            for (int b = 0; b < Blocks; ++b) column[b] = tile[b][k];
            steps(column, _mm_set1_pd(static_cast<double>(x[i + k])));
        }
    }
    for (; i < inputs; ++i) {
        __m256 column[Blocks];
        for (int b = 0; b < Blocks; ++b)
            column[b] = LoadColumn(w, j0 + 8 * b, inputs, i, b + 1 == Blocks ? valid : 8);
        steps(column, _mm_set1_pd(static_cast<double>(x[i])));
    }
    for (int b = 0; b < Blocks; ++b) {
        float done[8];
        for (int c = 0; c < 4; ++c) {
            float pair[4];
            _mm_storeu_ps(pair, _mm_cvtpd_ps(acc[b][c]));
            done[2 * c] = pair[0];
            done[2 * c + 1] = pair[1];
        }
        StoreOutputs(done, b + 1 == Blocks ? valid : 8, a + j0 + 8 * b);
    }
}

// The transfer functions are evaluated in double with our own exp, good to a
// few parts in 1e16. A result r is kept only when r * (1 - kTrust) and
// r * (1 + kTrust) round to the same float: then the exact value and the
// library's round to it too. Otherwise (a few PEs in a hundred thousand, and
// NaN) the library decides.
constexpr double kTrust = 0x1p-40;

// 1 / n! for the Taylor series of exp.
constexpr double kInverseFactorial[18] = {
    1.0,
    1.0,
    1.0 / 2,
    1.0 / 6,
    1.0 / 24,
    1.0 / 120,
    1.0 / 720,
    1.0 / 5040,
    1.0 / 40320,
    1.0 / 362880,
    1.0 / 3628800,
    1.0 / 39916800,
    1.0 / 479001600,
    1.0 / 6227020800.0,
    1.0 / 87178291200.0,
    1.0 / 1307674368000.0,
    1.0 / 20922789888000.0,
    1.0 / 355687428096000.0,
};
// The series of e^r - 1 runs to r^kExpDegree; for |r| <= ln 2 / 2 what it
// leaves out is below 1e-14 of the result.
constexpr int kExpDegree = 12;
constexpr double kLog2e = 1.4426950408889634;
// ln 2 split so that k * kLn2High is exact for the k used here.
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.90821492927058770002e-10;
// exp is asked for arguments within this bound; beyond it the library answers.
constexpr double kExpLimit = 700.0;
// tanh(s) rounds to +-1 in float long before |2s| reaches this.
constexpr double kTanhArgumentCap = 40.0;

}  // namespace
}  // namespace velmora
