// AVX-512 versions of the hot loops. This file is compiled with -mavx512f and
// must not include standard headers with inline functions (see simd_avx2.cpp).
#include "kernels/simd.h"
#include "kernels/simd_tiles.h"

namespace velmora {

namespace {

// As the AVX2 step, for eight outputs at once.
inline __m512d Step(__m512d acc, __m256 w, __m512d x) {
    // The product of two floats is exact in double (24 + 24 bits fit in 53), so the roundings are
    // those of the plain loop: the sum to double, then to float.
    const __m512d sum = _mm512_add_pd(acc, _mm512_mul_pd(_mm512_cvtps_pd(w), x));
    return _mm512_cvtps_pd(_mm512_cvtpd_ps(sum));
}

// Carries 8 * Blocks outputs through the inputs together, one accumulator per eight. `valid`
// applies to the last block alone, and the others are always full. Blocks is a template argument
// so that the inner loops have a fixed length.
template <int Blocks>
void Rows(const float* w, const float* x, float* a, std::int32_t j0, std::int32_t inputs,
          int valid) {
    __m512d acc[Blocks];
    for (int b = 0; b < Blocks; ++b) {
        float start[8];
        LoadOutputs(a + j0 + 8 * b, b + 1 == Blocks ? valid : 8, start);
        acc[b] = _mm512_cvtps_pd(_mm256_loadu_ps(start));
    }
    std::int32_t i = 0;
    for (; i + 8 <= inputs; i += 8) {
        __m256 tile[Blocks][8];
        for (int b = 0; b < Blocks; ++b)
            LoadTile(w, j0 + 8 * b, inputs, i, b + 1 == Blocks ? valid : 8, tile[b]);
        // One input at a time across the blocks, in rising order: each step rounds to float, so
        // regrouping the inputs would change the sums. tile[b][k] supplies block b's eight weights
        // for input i + k.
        for (int k = 0; k < 8; ++k) {
            const __m512d xk = _mm512_set1_pd(static_cast<double>(x[i + k]));
            for (int b = 0; b < Blocks; ++b) acc[b] = Step(acc[b], tile[b][k], xk);
        }
    }
    // Inputs left over after the tiles go column by column: 19 inputs make two tiles and then the
    // columns 16, 17 and 18.
    for (; i < inputs; ++i) {
        const __m512d xi = _mm512_set1_pd(static_cast<double>(x[i]));
        for (int b = 0; b < Blocks; ++b)
            acc[b] =
                Step(acc[b], LoadColumn(w, j0 + 8 * b, inputs, i, b + 1 == Blocks ? valid : 8), xi);
    }
    for (int b = 0; b < Blocks; ++b) {
        float done[8];
        // Loses nothing, since Step leaves values in acc that are already floats.
        _mm256_storeu_ps(done, _mm512_cvtpd_ps(acc[b]));
        StoreOutputs(done, b + 1 == Blocks ? valid : 8, a + j0 + 8 * b);
    }
}

// exp(x) - 1 for |x| <= kExpLimit: x = k ln 2 + r with |r| <= ln 2 / 2, then
// 2^k (e^r - 1) + (2^k - 1), which never cancels badly.
inline __m512d ExpM1(__m512d x) {
    // For x = 1, k = round(1.44) = 1 and r = 1 - 0.693 = 0.307; then 2 * (e^0.307 - 1) + (2 - 1) =
    // 0.718 + 1 = 1.718.
    const __m512d k = _mm512_roundscale_pd(_mm512_mul_pd(x, _mm512_set1_pd(kLog2e)),
                                           _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    // ln 2 is subtracted in two parts, the larger first, so that r keeps digits that a single
    // double constant would lose.
    __m512d r = _mm512_fnmadd_pd(k, _mm512_set1_pd(kLn2High), x);
    r = _mm512_fnmadd_pd(k, _mm512_set1_pd(kLn2Low), r);
    // Horner's scheme for (e^r - 1) / r. It stops at the r^1 term of the series and leaves the
    // leading 1 out, so a tiny r is not swamped by it.
    __m512d q = _mm512_set1_pd(kInverseFactorial[kExpDegree]);
    for (int n = kExpDegree - 1; n >= 1; --n)
        q = _mm512_fmadd_pd(q, r, _mm512_set1_pd(kInverseFactorial[n]));
    const __m512d one = _mm512_set1_pd(1.0);
    return _mm512_add_pd(_mm512_scalef_pd(_mm512_mul_pd(q, r), k),
                         _mm512_sub_pd(_mm512_scalef_pd(one, k), one));
}

// Lanes whose result r may round otherwise than the exact value.
inline __mmask8 Untrusted(__m512d r) {
    // Scales r a little down and up and rounds both to float. If they meet in one float, an exact
    // value between them rounds there too; if not, the lane is reported.
    const __m256 low = _mm512_cvtpd_ps(_mm512_mul_pd(r, _mm512_set1_pd(1.0 - kTrust)));
    const __m256 high = _mm512_cvtpd_ps(_mm512_mul_pd(r, _mm512_set1_pd(1.0 + kTrust)));
    // Compares bits, so two equal NaNs count as the same float. The callers therefore have to
    // catch NaN themselves.
    const __m256i same = _mm256_cmpeq_epi32(_mm256_castps_si256(low), _mm256_castps_si256(high));
    return static_cast<__mmask8>(~_mm256_movemask_ps(_mm256_castsi256_ps(same)));
}

// tanh |s| = u / (u + 2) with u = exp(2|s|) - 1, and the sign of s.
inline __m512d Tanh(__m512d s, __mmask8& untrusted) {
    // The cap keeps u finite, as an infinite u would give infinity over infinity below. The
    // minimum returns its second operand when the first is NaN, so a NaN lane turns into the cap
    // here and looks like an ordinary number from then on.
    const __m512d x = _mm512_min_pd(_mm512_add_pd(_mm512_abs_pd(s), _mm512_abs_pd(s)),
                                    _mm512_set1_pd(kTanhArgumentCap));
    const __m512d u = ExpM1(x);
    // With s = 0.5, u = e - 1 = 1.718 and t = 1.718 / 3.718 = 0.462.
    const __m512d t = _mm512_div_pd(u, _mm512_add_pd(u, _mm512_set1_pd(2.0)));
    // t is never negative, so or-ing in the sign bit is enough, and -0 stays -0. The integer forms
    // are used because and/or on packed doubles need AVX512DQ, beyond the plain AVX512F this is
    // built for.
    const __m512i sign =
        _mm512_and_si512(_mm512_castpd_si512(s), _mm512_castpd_si512(_mm512_set1_pd(-0.0)));
    const __m512d r = _mm512_castsi512_pd(_mm512_or_si512(_mm512_castpd_si512(t), sign));
    // The unordered compare picks out the NaN lanes that the cap has hidden, so that the library
    // answers for them.
    untrusted = Untrusted(r) | _mm512_cmp_pd_mask(s, s, _CMP_UNORD_Q);
    return r;
}

// 1 / (1 + e^-s) = 1 / (2 + u) with u = exp(-s) - 1.
inline __m512d Sigmoid(__m512d s, __mmask8& untrusted) {
    const __m512d y = _mm512_sub_pd(_mm512_setzero_pd(), s);
    const __m512d limit = _mm512_set1_pd(kExpLimit);
    // Written as "not within the limit" rather than "beyond it", so that NaN, which fails every
    // ordered comparison, lands in the mask as well.
    const __mmask8 outside = _mm512_cmp_pd_mask(_mm512_abs_pd(y), limit, _CMP_LE_OQ) ^ 0xFF;
    // Clamping only keeps ExpM1 within its range; a clamped lane's result is wrong for its s and
    // is replaced through `outside`.
    const __m512d u =
        ExpM1(_mm512_min_pd(_mm512_max_pd(y, _mm512_sub_pd(_mm512_setzero_pd(), limit)), limit));
    const __m512d r = _mm512_div_pd(_mm512_set1_pd(1.0), _mm512_add_pd(_mm512_set1_pd(2.0), u));
    untrusted = Untrusted(r) | outside;
    return r;
}

// a[i] := f(a[i]) eight PEs at a time; the library's answer where ours is not trusted.
template <__m512d (*F)(__m512d, __mmask8&), float (*Exact)(float)>
void Transfer(float* a, std::int32_t n) {
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // Held in a register because the store below overwrites a[i], while Exact needs the
        // original input.
        const __m256 s = _mm256_loadu_ps(a + i);
        __mmask8 untrusted = 0;
        _mm256_storeu_ps(a + i, _mm512_cvtpd_ps(F(_mm512_cvtps_pd(s), untrusted)));
        if (untrusted) {
            float kept[8];
            _mm256_storeu_ps(kept, s);
            for (int m = 0; m < 8; ++m)
                if ((untrusted >> m) & 1) a[i + m] = Exact(kept[m]);
        }
    }
    if (i < n) {
        const int valid = static_cast<int>(n - i);
        float s[8], r[8];
        // The tail runs as a full vector on a local copy. Only the first `valid` lanes are written
        // back, so whatever the mask says of the others is ignored.
        LoadOutputs(a + i, valid, s);
        __mmask8 untrusted = 0;
        _mm256_storeu_ps(r, _mm512_cvtpd_ps(F(_mm512_cvtps_pd(_mm256_loadu_ps(s)), untrusted)));
        for (int m = 0; m < valid; ++m) a[i + m] = (untrusted >> m) & 1 ? Exact(s[m]) : r[m];
    }
}

}  // namespace

// Works on W itself, row by row, and adds to a. With 77 outputs, Rows<8> takes 64, and the 13 left
// make (13 + 7) / 8 = 2 blocks, the last with 13 - 8 = 5 real outputs.
void AccumulateProductAvx512(const float* w, const float* x, float* a, std::int32_t outputs,
                             std::int32_t inputs) {
    // Groups of up to eight blocks; the last block of the last group may be partial.
    std::int32_t j = 0;
    for (; outputs - j >= 64; j += 64) Rows<8>(w, x, a, j, inputs, 8);
    const std::int32_t rest = outputs - j;
    const int blocks = static_cast<int>((rest + 7) / 8);
    const int valid = static_cast<int>(rest - 8 * (blocks - 1));
    // Turns the run-time block count into a template argument. When nothing is left, blocks is 0
    // and the default case does nothing.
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
        case 4:
            Rows<4>(w, x, a, j, inputs, valid);
            break;
        case 5:
            Rows<5>(w, x, a, j, inputs, valid);
            break;
        case 6:
            Rows<6>(w, x, a, j, inputs, valid);
            break;
        case 7:
            Rows<7>(w, x, a, j, inputs, valid);
            break;
        case 8:  // 57 to 63 outputs left
            Rows<8>(w, x, a, j, inputs, valid);
            break;
        default:
            break;
    }
}

extern const SimdPath kAvx512Path{"avx512", AccumulateProductAvx512, Transfer<Tanh, TanhOf>,
                                  Transfer<Sigmoid, SigmoidOf>};

}  // namespace velmora
