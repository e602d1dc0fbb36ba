// AVX2 versions of the hot loops. This file is compiled with -mavx2 and must
// not include standard headers with inline functions: their AVX2 copies could
// be the ones the linker keeps for the whole program.
#include "kernels/simd.h"
#include "kernels/simd_tiles.h"

namespace velmora {

namespace {

// acc := the float nearest to acc + w * x, kept widened to double: the round
// trip through float is the rounding of a stored value.
inline __m256d Step(__m256d acc, __m128 w, __m256d x) {
    const __m256d sum = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_cvtps_pd(w), x));
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(sum));
}

// Eight outputs from j0 per block, `valid` of them real in the last block.
// Each output is summed over the inputs in order; the blocks are independent
// chains, so their steps overlap in the processor.
template <int Blocks>
void Rows(const float* w, const float* x, float* a, std::int32_t j0, std::int32_t inputs,
          int valid) {
    __m256d lo[Blocks], hi[Blocks];
    for (int b = 0; b < Blocks; ++b) {
        float start[8];
        LoadOutputs(a + j0 + 8 * b, b + 1 == Blocks ? valid : 8, start);
        lo[b] = _mm256_cvtps_pd(_mm_loadu_ps(start));
        hi[b] = _mm256_cvtps_pd(_mm_loadu_ps(start + 4));
    }
    std::int32_t i = 0;
    for (; i + 8 <= inputs; i += 8) {
        __m256 tile[Blocks][8];
        for (int b = 0; b < Blocks; ++b)
            LoadTile(w, j0 + 8 * b, inputs, i, b + 1 == Blocks ? valid : 8, tile[b]);
        for (int k = 0; k < 8; ++k) {
            const __m256d xk = _mm256_set1_pd(static_cast<double>(x[i + k]));
            for (int b = 0; b < Blocks; ++b) {
                lo[b] = Step(lo[b], _mm256_castps256_ps128(tile[b][k]), xk);
                hi[b] = Step(hi[b], _mm256_extractf128_ps(tile[b][k], 1), xk);
            }
        }
    }
    for (; i < inputs; ++i) {
        const __m256d xi = _mm256_set1_pd(static_cast<double>(x[i]));
        for (int b = 0; b < Blocks; ++b) {
            const __m256 col = LoadColumn(w, j0 + 8 * b, inputs, i, b + 1 == Blocks ? valid : 8);
            lo[b] = Step(lo[b], _mm256_castps256_ps128(col), xi);
            hi[b] = Step(hi[b], _mm256_extractf128_ps(col, 1), xi);
        }
    }
    for (int b = 0; b < Blocks; ++b) {
        float done[8];
        _mm_storeu_ps(done, _mm256_cvtpd_ps(lo[b]));
        _mm_storeu_ps(done + 4, _mm256_cvtpd_ps(hi[b]));
        StoreOutputs(done, b + 1 == Blocks ? valid : 8, a + j0 + 8 * b);
    }
}

// 2^k for whole k well inside the exponent range.
inline __m256d Power2(__m256d k) {
    const __m256i biased =
        _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(k)), _mm256_set1_epi64x(1023));
    return _mm256_castsi256_pd(_mm256_slli_epi64(biased, 52));
}

// exp(x) - 1 for |x| <= kExpLimit: x = k ln 2 + r with |r| <= ln 2 / 2, then
// 2^k (e^r - 1) + (2^k - 1), which never cancels badly.
inline __m256d ExpM1(__m256d x) {
    const __m256d k = _mm256_round_pd(_mm256_mul_pd(x, _mm256_set1_pd(kLog2e)),
                                      _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256d r = _mm256_fnmadd_pd(k, _mm256_set1_pd(kLn2High), x);
    r = _mm256_fnmadd_pd(k, _mm256_set1_pd(kLn2Low), r);
    __m256d q = _mm256_set1_pd(kInverseFactorial[kExpDegree]);
    for (int n = kExpDegree - 1; n >= 1; --n)
        q = _mm256_fmadd_pd(q, r, _mm256_set1_pd(kInverseFactorial[n]));
    const __m256d scale = Power2(k);
    return _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(q, r), scale),
                         _mm256_sub_pd(scale, _mm256_set1_pd(1.0)));
}

// Lanes whose result r may round otherwise than the exact value.
inline int Untrusted(__m256d r) {
    const __m128 low = _mm256_cvtpd_ps(_mm256_mul_pd(r, _mm256_set1_pd(1.0 - kTrust)));
    const __m128 high = _mm256_cvtpd_ps(_mm256_mul_pd(r, _mm256_set1_pd(1.0 + kTrust)));
    const __m128i same = _mm_cmpeq_epi32(_mm_castps_si128(low), _mm_castps_si128(high));
    return ~_mm_movemask_ps(_mm_castsi128_ps(same)) & 0xF;
}

// tanh |s| = u / (u + 2) with u = exp(2|s|) - 1, and the sign of s.
inline __m256d Tanh(__m256d s, int& untrusted) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d magnitude = _mm256_andnot_pd(sign, s);
    const __m256d x =
        _mm256_min_pd(_mm256_add_pd(magnitude, magnitude), _mm256_set1_pd(kTanhArgumentCap));
    const __m256d u = ExpM1(x);
    const __m256d t = _mm256_div_pd(u, _mm256_add_pd(u, _mm256_set1_pd(2.0)));
    const __m256d r = _mm256_or_pd(t, _mm256_and_pd(s, sign));
    untrusted = Untrusted(r) | _mm256_movemask_pd(_mm256_cmp_pd(s, s, _CMP_UNORD_Q));
    return r;
}

// 1 / (1 + e^-s) = 1 / (2 + u) with u = exp(-s) - 1.
inline __m256d Sigmoid(__m256d s, int& untrusted) {
    const __m256d y = _mm256_sub_pd(_mm256_setzero_pd(), s);
    const __m256d limit = _mm256_set1_pd(kExpLimit);
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), y);
    const int inside = _mm256_movemask_pd(_mm256_cmp_pd(magnitude, limit, _CMP_LE_OQ));
    const __m256d u =
        ExpM1(_mm256_min_pd(_mm256_max_pd(y, _mm256_sub_pd(_mm256_setzero_pd(), limit)), limit));
    const __m256d r = _mm256_div_pd(_mm256_set1_pd(1.0), _mm256_add_pd(_mm256_set1_pd(2.0), u));
    untrusted = Untrusted(r) | (~inside & 0xF);
    return r;
}

// a[i] := f(a[i]) four PEs at a time; the library's answer where ours is not trusted.
template <__m256d (*F)(__m256d, int&), float (*Exact)(float)>
void Transfer(float* a, std::int32_t n) {
    std::int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 s = _mm_loadu_ps(a + i);
        int untrusted = 0;
        _mm_storeu_ps(a + i, _mm256_cvtpd_ps(F(_mm256_cvtps_pd(s), untrusted)));
        if (untrusted) {
            float kept[4];
            _mm_storeu_ps(kept, s);
            for (int m = 0; m < 4; ++m)
                if ((untrusted >> m) & 1) a[i + m] = Exact(kept[m]);
        }
    }
    if (i < n) {
        const int valid = static_cast<int>(n - i);
        float s[4] = {}, r[4];
        for (int m = 0; m < valid; ++m) s[m] = a[i + m];
        int untrusted = 0;
        _mm_storeu_ps(r, _mm256_cvtpd_ps(F(_mm256_cvtps_pd(_mm_loadu_ps(s)), untrusted)));
        for (int m = 0; m < valid; ++m) a[i + m] = (untrusted >> m) & 1 ? Exact(s[m]) : r[m];
    }
}

}  // namespace

void AccumulateProductAvx2(const float* w, const float* x, float* a, std::int32_t outputs,
                           std::int32_t inputs) {
    // Groups of up to four blocks; the last block of the last group may be partial.
    std::int32_t j = 0;
    for (; outputs - j >= 32; j += 32) Rows<4>(w, x, a, j, inputs, 8);
    const std::int32_t rest = outputs - j;
    const int blocks = static_cast<int>((rest + 7) / 8);
    const int valid = static_cast<int>(rest - 8 * (blocks - 1));
    switch (blocks) {
        case 1:
            NarrowRows<1>(w, x, a, j, inputs, valid);
            break;
        case 2:
            NarrowRows<2>(w, x, a, j, inputs, valid);
            break;
        case 3:
            Rows<3>(w, x, a, j, inputs, valid);
            break;
        case 4:  // 25 to 31 outputs left
            Rows<4>(w, x, a, j, inputs, valid);
            break;
        default:
            break;
    }
}

extern const SimdPath kAvx2Path{"avx2", AccumulateProductAvx2, Transfer<Tanh, TanhOf>,
                                Transfer<Sigmoid, SigmoidOf>};

}  // namespace velmora
