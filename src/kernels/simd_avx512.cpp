// AVX-512 versions of the hot loops. This file is compiled with -mavx512f and
// must not include standard headers with inline functions (see simd_avx2.cpp).
#include "kernels/simd_tiles.h"

namespace velmora {

namespace {

// As the AVX2 step, for eight outputs at once.
inline __m512d Step(__m512d acc, __m256 w, __m512d x) {
    const __m512d sum = _mm512_add_pd(acc, _mm512_mul_pd(_mm512_cvtps_pd(w), x));
    return _mm512_cvtps_pd(_mm512_cvtpd_ps(sum));
}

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
        for (int k = 0; k < 8; ++k) {
            const __m512d xk = _mm512_set1_pd(static_cast<double>(x[i + k]));
            for (int b = 0; b < Blocks; ++b) acc[b] = Step(acc[b], tile[b][k], xk);
        }
    }
    for (; i < inputs; ++i) {
        const __m512d xi = _mm512_set1_pd(static_cast<double>(x[i]));
        for (int b = 0; b < Blocks; ++b)
            acc[b] =
                Step(acc[b], LoadColumn(w, j0 + 8 * b, inputs, i, b + 1 == Blocks ? valid : 8), xi);
    }
    for (int b = 0; b < Blocks; ++b) {
        float done[8];
        _mm256_storeu_ps(done, _mm512_cvtpd_ps(acc[b]));
        StoreOutputs(done, b + 1 == Blocks ? valid : 8, a + j0 + 8 * b);
    }
}

}  // namespace

void AccumulateProductAvx512(const float* w, const float* x, float* a, std::int32_t outputs,
                             std::int32_t inputs) {
    // Groups of up to eight blocks; the last block of the last group may be partial.
    std::int32_t j = 0;
    for (; outputs - j >= 64; j += 64) Rows<8>(w, x, a, j, inputs, 8);
    const std::int32_t rest = outputs - j;
    const int blocks = static_cast<int>((rest + 7) / 8);
    const int valid = static_cast<int>(rest - 8 * (blocks - 1));
    switch (blocks) {
        case 1:
            Rows<1>(w, x, a, j, inputs, valid);
            break;
        case 2:
            Rows<2>(w, x, a, j, inputs, valid);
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
        default:
            break;
    }
}

}  // namespace velmora
