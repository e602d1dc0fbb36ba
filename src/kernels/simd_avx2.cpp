// AVX2 versions of the hot loops. This file is compiled with -mavx2 and must
// not include standard headers with inline functions: their AVX2 copies could
// be the ones the linker keeps for the whole program.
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
            Rows<1>(w, x, a, j, inputs, valid);
            break;
        case 2:
            Rows<2>(w, x, a, j, inputs, valid);
            break;
        case 3:
            Rows<3>(w, x, a, j, inputs, valid);
            break;
        default:
            break;
    }
}

}  // namespace velmora
