// The vector versions of the hot loops, written once and compiled by Highway
// for every processor level it knows (AVX-512, AVX2, SSE4, NEON, SVE, ...);
// the level is chosen at run time. Each keeps the plain loops' floats: every
// step of a sum is rounded to float as the plain loop rounds it, and the
// transfers fall back to the library wherever their result could round to
// another float.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/simd_hwy.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "kernels/simd.h"
#include "kernels/simd_constants.h"

#if HWY_ARCH_X86
#include <xmmintrin.h>  // the flags register (_mm_getcsr)
#endif

HWY_BEFORE_NAMESPACE();
namespace velmora {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<double>;
using DF = hn::Rebind<float, D>;  // as many floats as D has doubles
using V = hn::Vec<D>;
using VF = hn::Vec<DF>;

// Vectors per group: independent sums whose steps overlap in the processor
// (as many as the registers hold with room to spare).
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL || HWY_TARGET == HWY_SVE ||      \
    HWY_TARGET == HWY_SVE2 || HWY_TARGET == HWY_SVE_256 || HWY_TARGET == HWY_SVE2_128 || \
    HWY_TARGET == HWY_NEON
constexpr int kGroup = 16;
#else
constexpr int kGroup = 8;
#endif
// Groups of up to this many vectors sum in float (FewBlock), where the
// processor fuses a float step (without, the float sums seldom agree).
#if HWY_NATIVE_FMA
constexpr int kFewVectors = 4;
#else
constexpr int kFewVectors = 0;
#endif
// Room for one vector of floats on any target.
constexpr std::size_t kMaxFloatLanes = HWY_MAX_BYTES / sizeof(float);

// v rounded to float as the plain cast rounds it: beyond the floats,
// infinity with v's sign.
HWY_INLINE VF Narrow(V v) {
    const DF df;
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
    // These targets' conversion stops at the largest float.
    const D d;
    HWY_ALIGN double wide[kMaxFloatLanes];
    HWY_ALIGN float narrow[kMaxFloatLanes];
    hn::Store(v, d, wide);
    for (std::size_t k = 0; k < hn::Lanes(df); ++k) narrow[k] = static_cast<float>(wide[k]);
    return hn::Load(df, narrow);
#else
    return hn::DemoteTo(df, v);
#endif
}

// acc := the float nearest to acc + w * x, w a float widened to double. The
// product of two floats is exact in double, so fusing it into the sum rounds
// once, as the plain loop's sum does; that sum then rounds to float.
HWY_INLINE VF Step(VF acc, V w, V x) {
    const D d;
    return Narrow(hn::MulAdd(w, x, hn::PromoteTo(d, acc)));
}

// How many of the valid lanes fall in vector v of n lanes.
HWY_INLINE std::size_t Within(std::int32_t valid, int v, std::size_t n) {
    const std::int64_t left = std::int64_t{valid} - std::int64_t{v} * static_cast<std::int64_t>(n);
    return static_cast<std::size_t>(std::clamp<std::int64_t>(left, 0, static_cast<std::int64_t>(n)));
}

// A vector of floats of which the first `count` lanes are wanted, loaded and
// stored masked only where it is partial: a whole vector stored and loaded
// unmasked is forwarded to the next load, a masked one waits to drain.
// Where masked loads might fault (some targets and builds) a partial vector
// goes through a copy.
HWY_INLINE VF LoadPart(const float* p, std::size_t count) {
    const DF df;
    if (count >= hn::Lanes(df)) return hn::LoadU(df, p);
#if !HWY_MEM_OPS_MIGHT_FAULT
    return hn::MaskedLoad(hn::FirstN(df, count), df, p);
#else
    HWY_ALIGN float part[kMaxFloatLanes] = {};
    std::copy_n(p, count, part);
    return hn::Load(df, part);
#endif
}
HWY_INLINE void StorePart(VF v, float* p, std::size_t count) {
    const DF df;
    if (count >= hn::Lanes(df)) {
        hn::StoreU(v, df, p);
        return;
    }
#if !HWY_MEM_OPS_MIGHT_FAULT
    hn::BlendedStore(v, hn::FirstN(df, count), df, p);
#else
    HWY_ALIGN float part[kMaxFloatLanes];
    hn::Store(v, df, part);
    std::copy_n(part, count, p);
#endif
}

// wide[k] := x[k] for k below count, a vector of floats at a time: the
// inputs were just stored so (StorePart), and a wider load would wait for
// those stores to drain.
HWY_INLINE void Widen(const float* HWY_RESTRICT x, std::int32_t count, double* HWY_RESTRICT wide) {
    const D d;
    const DF df;
    const auto n = static_cast<std::int32_t>(hn::Lanes(df));
    std::int32_t k = 0;
    for (; k + n <= count; k += n) hn::StoreU(hn::PromoteTo(d, hn::LoadU(df, x + k)), d, wide + k);
    for (; k < count; ++k) wide[k] = x[k];
}

// The outputs of a block, loaded into `Vectors` vectors (zero beyond valid).
template <int Vectors>
HWY_INLINE void LoadOutputs(const float* a, std::int32_t valid, VF acc[Vectors]) {
    const DF df;
    const std::size_t n = hn::Lanes(df);
    if (valid == static_cast<std::int32_t>(Vectors * n)) {
        for (int v = 0; v < Vectors; ++v) acc[v] = hn::LoadU(df, a + v * n);
        return;
    }
#if !HWY_MEM_OPS_MIGHT_FAULT
    // Masked: a vector put together in memory from single floats would wait
    // for its stores to drain.
    for (int v = 0; v < Vectors; ++v) acc[v] = LoadPart(a + v * n, Within(valid, v, n));
#else
    HWY_ALIGN float start[kGroup * kMaxFloatLanes] = {};
    for (std::int32_t m = 0; m < valid; ++m) start[m] = a[m];
    for (int v = 0; v < Vectors; ++v) acc[v] = hn::Load(df, start + v * n);
#endif
}

template <int Vectors>
HWY_INLINE void StoreOutputs(const VF acc[Vectors], std::int32_t valid, float* a) {
    const DF df;
    const std::size_t n = hn::Lanes(df);
    if (valid == static_cast<std::int32_t>(Vectors * n)) {
        for (int v = 0; v < Vectors; ++v) hn::StoreU(acc[v], df, a + v * n);
        return;
    }
#if !HWY_MEM_OPS_MIGHT_FAULT
    for (int v = 0; v < Vectors; ++v) StorePart(acc[v], a + v * n, Within(valid, v, n));
#else
    HWY_ALIGN float done[kGroup * kMaxFloatLanes];
    for (int v = 0; v < Vectors; ++v) hn::Store(acc[v], df, done + v * n);
    for (std::int32_t m = 0; m < valid; ++m) a[m] = done[m];
#endif
}

// A vector of weights: packed doubles as they lie, or floats widened (exactly).
HWY_INLINE V Weights(const double* w) {
    return hn::LoadU(D(), w);
}
HWY_INLINE V Weights(const float* w) {
    return hn::PromoteTo(D(), hn::LoadU(DF(), w));
}

// `Vectors` vectors of outputs from a; w is their block, one vector per
// input after another (packed doubles, or floats in the packed order). Each
// step waits for the previous one's two conversions: quick enough when many
// vectors share the wait.
template <int Vectors, class W>
HWY_NOINLINE void Block(const W* HWY_RESTRICT w, const float* HWY_RESTRICT x,
                        float* HWY_RESTRICT a, std::int32_t inputs, std::int32_t valid) {
    const D d;
    const DF df;
    const std::size_t n = hn::Lanes(df);
    VF acc[Vectors];
    LoadOutputs<Vectors>(a, valid, acc);
    for (std::int32_t i = 0; i < inputs; ++i) {
        const V xi = hn::Set(d, static_cast<double>(x[i]));
        // Unrolled at any optimisation level, so that the sums stay in registers.
#pragma GCC unroll 16
        for (int v = 0; v < Vectors; ++v) acc[v] = Step(acc[v], Weights(w + v * n), xi);
        w += Vectors * n;
    }
    StoreOutputs<Vectors>(acc, valid, a);
}

// Where a few vectors' weights of input i lie for the plain step (WideAt)
// and for the fused one (FloatsAt): in the packed copy, each input's doubles
// and then the same weights as floats; in the packed order, the floats alone.
HWY_INLINE const double* WideAt(const double* w, std::size_t width, std::int32_t i) {
    return w + i * (width + (width + 1) / 2);
}
HWY_INLINE const float* FloatsAt(const double* w, std::size_t width, std::int32_t i) {
    return reinterpret_cast<const float*>(WideAt(w, width, i) + width);
}
HWY_INLINE const float* WideAt(const float* w, std::size_t width, std::int32_t i) {
    return w + i * width;
}
HWY_INLINE const float* FloatsAt(const float* w, std::size_t width, std::int32_t i) {
    return w + i * width;
}

// o | (a ^ b): one instruction where the processor has three-input logic.
template <class VU>
HWY_INLINE VU OrXor(VU o, VU a, VU b) {
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    static_assert(sizeof(o.raw) == 32, "half a vector of doubles' width in floats");
    return VU{_mm256_ternarylogic_epi32(o.raw, a.raw, b.raw, 0xF6)};
#else
    return hn::Or(o, hn::Xor(a, b));
#endif
}

// (Defined for the AVX-512 targets only, in each target's pass.)
#undef VELMORA_AVX512
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
#define VELMORA_AVX512 1
// FewBlock for an even number of vectors on AVX-512, with fewer conversions,
// where every weight is 0 or at least kNormalMagnitude in size: two vectors
// of floats sum as one full-width vector, and the plain step is not rounded
// back to float but looked at. The two steps differ only where the double
// sum is inexact and lies on a float tie: its 29 bits below float's digits
// are 1 followed by zeros. (Below the normal floats the ties lie elsewhere,
// but there every sum is exact in double while the inputs are not below
// kNormalMagnitude either.) A NaN result may carry another payload. Where an
// input is that small, or a tie or a NaN is seen, the block gives up (false)
// before storing, and FewBlock sums it as before.
template <int Vectors, class W>
HWY_INLINE bool PairedFewBlock(const W* HWY_RESTRICT w, const float* HWY_RESTRICT x,
                               float* HWY_RESTRICT a, std::int32_t inputs, std::int32_t valid) {
    constexpr int kPairs = Vectors / 2;
    constexpr std::uint32_t kNormalBits = std::bit_cast<std::uint32_t>(kNormalMagnitude);
    constexpr std::int32_t kLanes = 16;
    const std::size_t width = Vectors * 8;
    // By halves, as the other loops load and store these outputs (LoadPart).
    __m512 acc[kPairs];
    for (int p = 0; p < kPairs; ++p) {
        const VF low = LoadPart(a + p * kLanes, Within(valid, 2 * p, 8));
        const VF high = LoadPart(a + p * kLanes + 8, Within(valid, 2 * p + 1, 8));
        acc[p] = _mm512_insertf32x8(_mm512_castps256_ps512(low.raw), high.raw, 1);
    }
    const __m512i below = _mm512_set1_epi64((std::int64_t{1} << 29) - 1);
    const __m512i tie = _mm512_set1_epi64(std::int64_t{1} << 28);
    // The least of (bits ^ tie) & below over every step: 0 where one was a tie.
    __m512i least[2] = {_mm512_set1_epi64(-1), _mm512_set1_epi64(-1)};
    // Whether an input is below kNormalMagnitude (and not 0).
    std::uint32_t small = 0;
    // The inputs widened and looked at beforehand, as in FewBlock (a
    // widening in the loop would wait on the previous step's sum).
    constexpr std::int32_t kStretch = 256;
    HWY_ALIGN double wide[kStretch];
    for (std::int32_t from = 0; from < inputs; from += kStretch) {
        const std::int32_t count = std::min(kStretch, inputs - from);
        // Eight at a time: the inputs were just stored so by the transfers
        // (StorePart), and a wider load would wait for those stores to drain.
        std::int32_t k = 0;
        for (; k + 8 <= count; k += 8) {
            const __m256 v = _mm256_loadu_ps(x + from + k);
            _mm512_store_pd(wide + k, _mm512_cvtps_pd(v));
            const __m256i size = _mm256_sub_epi32(
                _mm256_and_si256(_mm256_castps_si256(v), _mm256_set1_epi32(0x7FFFFFFF)),
                _mm256_set1_epi32(1));
            small |= _mm256_cmplt_epu32_mask(size, _mm256_set1_epi32(kNormalBits - 1u));
        }
        for (; k < count; ++k) {
            const float v = x[from + k];
            wide[k] = v;
            small |= (std::bit_cast<std::uint32_t>(v) & 0x7FFFFFFFu) - 1u < kNormalBits - 1u;
        }
        for (std::int32_t k = 0; k < count; ++k) {
            const std::int32_t i = from + k;
            const auto* wd = WideAt(w, width, i);
            const float* wf = FloatsAt(w, width, i);
            const __m512 xf = _mm512_set1_ps(x[i]);
            const __m512d xd = _mm512_set1_pd(wide[k]);
#pragma GCC unroll 8
            for (int p = 0; p < kPairs; ++p) {
                const __m512d low =
                    _mm512_fmadd_pd(Weights(wd + p * kLanes).raw, xd,
                                    _mm512_cvtps_pd(_mm512_castps512_ps256(acc[p])));
                const __m512d high =
                    _mm512_fmadd_pd(Weights(wd + p * kLanes + 8).raw, xd,
                                    _mm512_cvtps_pd(_mm512_extractf32x8_ps(acc[p], 1)));
                // (bits ^ tie) & below in one instruction.
                least[0] = _mm512_min_epu64(
                    least[0],
                    _mm512_ternarylogic_epi64(_mm512_castpd_si512(low), tie, below, 0x28));
                least[1] = _mm512_min_epu64(
                    least[1],
                    _mm512_ternarylogic_epi64(_mm512_castpd_si512(high), tie, below, 0x28));
                acc[p] = _mm512_fmadd_ps(_mm512_loadu_ps(wf + p * kLanes), xf, acc[p]);
            }
        }
    }
    __mmask16 nan = 0;
    for (int p = 0; p < kPairs; ++p) nan |= _mm512_cmp_ps_mask(acc[p], acc[p], _CMP_UNORD_Q);
    const __m512i ties = _mm512_min_epu64(least[0], least[1]);
    if (small != 0 || nan != 0 || _mm512_cmpeq_epi64_mask(ties, _mm512_setzero_si512()) != 0)
        return false;
    for (int p = 0; p < kPairs; ++p) {
        StorePart(VF{_mm512_castps512_ps256(acc[p])}, a + p * kLanes, Within(valid, 2 * p, 8));
        StorePart(VF{_mm512_extractf32x8_ps(acc[p], 1)}, a + p * kLanes + 8,
                  Within(valid, 2 * p + 1, 8));
    }
    return true;
}
#endif

// As Block for few vectors, whose sums would wait on the conversions at every
// step: the sums run in float with a fused step, which rounds once where the
// plain loop rounds twice (to double, then to float). Beside them, off the
// chain, each step is redone as the plain loop does it from the same value;
// the two differ only where the double rounding lands on a float tie, and
// then the block is summed again the plain way.
template <int Vectors, class W, bool Normal>
HWY_NOINLINE void FewBlock(const W* HWY_RESTRICT w, const float* HWY_RESTRICT x,
                           float* HWY_RESTRICT a, std::int32_t inputs, std::int32_t valid) {
    const D d;
    const DF df;
    const hn::RebindToUnsigned<DF> du;
    const std::size_t n = hn::Lanes(df), width = Vectors * n;
#ifdef VELMORA_AVX512
    if constexpr (Normal && Vectors % 2 == 0) {
        if (PairedFewBlock<Vectors, W>(w, x, a, inputs, valid)) return;
    }
#endif
    VF acc[Vectors];
    LoadOutputs<Vectors>(a, valid, acc);
    auto differ = hn::Zero(du);
    // The inputs widened beforehand a stretch at a time, so that a step
    // spends no arithmetic on widening and spreading its input.
    constexpr std::int32_t kStretch = 256;
    HWY_ALIGN double wide[kStretch];
    for (std::int32_t from = 0; from < inputs; from += kStretch) {
        const std::int32_t count = std::min(kStretch, inputs - from);
        Widen(x + from, count, wide);
        for (std::int32_t k = 0; k < count; ++k) {
            const auto* wd = WideAt(w, width, from + k);
            const float* wf = FloatsAt(w, width, from + k);
            const VF xf = hn::Set(df, x[from + k]);
            const V xd = hn::Set(d, wide[k]);
#pragma GCC unroll 16
            for (int v = 0; v < Vectors; ++v) {
                const VF plain = Step(acc[v], Weights(wd + v * n), xd);
                acc[v] = hn::MulAdd(hn::LoadU(df, wf + v * n), xf, acc[v]);
                differ = OrXor(differ, hn::BitCast(du, plain), hn::BitCast(du, acc[v]));
            }
        }
    }
    if (!hn::AllTrue(du, hn::Eq(differ, hn::Zero(du)))) {
        // Summed again from the start, which this block has not stored to yet.
        LoadOutputs<Vectors>(a, valid, acc);
        for (std::int32_t i = 0; i < inputs; ++i) {
            const V xd = hn::Set(d, static_cast<double>(x[i]));
            for (int v = 0; v < Vectors; ++v)
                acc[v] = Step(acc[v], Weights(WideAt(w, width, i) + v * n), xd);
        }
    }
    StoreOutputs<Vectors>(acc, valid, a);
}

template <class W>
using BlockFn = void (*)(const W*, const float*, float*, std::int32_t, std::int32_t);

template <int Vectors, class W, bool Normal>
constexpr BlockFn<W> Pick() {
    if constexpr (Vectors <= kFewVectors)
        return FewBlock<Vectors, W, Normal>;
    else
        return Block<Vectors, W>;
}

// The groups of the packed copy (doubles) or of the packed order (floats);
// Normal where every weight and input is 0 or at least kNormalMagnitude.
template <class W, bool Normal = false>
void AccumulateGroups(const W* w, const float* x, float* a, std::int32_t outputs,
                      std::int32_t inputs) {
    static constexpr BlockFn<W> kBlocks[] = {
        Pick<1, W, Normal>(),  Pick<2, W, Normal>(),  Pick<3, W, Normal>(),  Pick<4, W, Normal>(),
        Pick<5, W, Normal>(),  Pick<6, W, Normal>(),  Pick<7, W, Normal>(),  Pick<8, W, Normal>(),
        Pick<9, W, Normal>(),  Pick<10, W, Normal>(), Pick<11, W, Normal>(), Pick<12, W, Normal>(),
        Pick<13, W, Normal>(), Pick<14, W, Normal>(), Pick<15, W, Normal>(), Pick<16, W, Normal>()};
    static_assert(std::size(kBlocks) >= kGroup);
    const auto n = static_cast<std::int32_t>(hn::Lanes(DF()));
    for (std::int32_t j = 0; j < outputs; j += kGroup * n) {
        const std::int32_t valid = std::min(outputs - j, kGroup * n);
        const std::int32_t vectors = (valid + n - 1) / n;
        kBlocks[vectors - 1](w, x, a + j, inputs, valid);
        const std::int32_t width = vectors * n;
        const bool withFloats = std::is_same_v<W, double> && vectors <= kFewVectors;
        w += std::int64_t{withFloats ? width + (width + 1) / 2 : width} * inputs;
    }
}

void AccumulatePacked(const double* w, const float* x, float* a, std::int32_t outputs,
                      std::int32_t inputs) {
    AccumulateGroups(w, x, a, outputs, inputs);
}

void AccumulateOrdered(const float* w, const float* x, float* a, std::int32_t outputs,
                       std::int32_t inputs) {
    AccumulateGroups(w, x, a, outputs, inputs);
}

#ifdef VELMORA_AVX512
// The weights vouched for by the caller; the inputs are looked at as they come.
void AccumulatePackedNormal(const double* w, const float* x, float* a, std::int32_t outputs,
                            std::int32_t inputs) {
    AccumulateGroups<double, true>(w, x, a, outputs, inputs);
}
#endif

// Whether this target transposes a square of floats in registers (four or
// eight lanes: AVX2 and AVX-512); the others pack four rows at a time.
constexpr std::size_t kSquare = hn::MaxLanes(DF());
constexpr bool kTransposes = kSquare == 4 || kSquare == 8;

// c[m] := lane m of every r[k], k in order: rows in, columns out.
HWY_INLINE void TransposeSquare(const VF* r, VF* c) {
#if HWY_TARGET == HWY_SCALAR
    // One lane: nothing to transpose, and never called.
    c[0] = r[0];
#else
    const DF df;
    // Two floats moved as one double.
    const hn::Repartition<double, DF> d2;
    const auto pairs = [&](VF v) { return hn::BitCast(d2, v); };
    const auto lower = [&](VF a, VF b) { return hn::BitCast(df, hn::InterleaveLower(d2, pairs(a), pairs(b))); };
    const auto upper = [&](VF a, VF b) { return hn::BitCast(df, hn::InterleaveUpper(d2, pairs(a), pairs(b))); };
    if constexpr (kSquare == 4) {
        const VF t0 = hn::InterleaveLower(df, r[0], r[1]), t1 = hn::InterleaveUpper(df, r[0], r[1]);
        const VF t2 = hn::InterleaveLower(df, r[2], r[3]), t3 = hn::InterleaveUpper(df, r[2], r[3]);
        c[0] = lower(t0, t2);
        c[1] = upper(t0, t2);
        c[2] = lower(t1, t3);
        c[3] = upper(t1, t3);
    } else if constexpr (kSquare == 8) {
        // Within each half as for four, then the halves swapped across.
        VF u[8];
        for (int h = 0; h < 8; h += 4) {
            const VF t0 = hn::InterleaveLower(df, r[h], r[h + 1]);
            const VF t1 = hn::InterleaveUpper(df, r[h], r[h + 1]);
            const VF t2 = hn::InterleaveLower(df, r[h + 2], r[h + 3]);
            const VF t3 = hn::InterleaveUpper(df, r[h + 2], r[h + 3]);
            u[h] = lower(t0, t2);
            u[h + 1] = upper(t0, t2);
            u[h + 2] = lower(t1, t3);
            u[h + 3] = upper(t1, t3);
        }
        for (int m = 0; m < 4; ++m) {
            c[m] = hn::ConcatLowerLower(df, u[m + 4], u[m]);
            c[m + 4] = hn::ConcatUpperUpper(df, u[m + 4], u[m]);
        }
    }
#endif
}

// Where input i's weights of a group lie in its packed block: its doubles,
// then (where room is left) the same weights as floats.
struct GroupPlaces {
    double* packed;
    std::int32_t width, room;
    double* doubles(std::int32_t i) const { return packed + std::int64_t{i} * room; }
    float* floats(std::int32_t i) const { return reinterpret_cast<float*>(doubles(i) + width); }
    bool withFloats() const { return room > width; }
};

// Column m of a square (rows k on, inputs i to i + n) stored at input i + m.
HWY_INLINE void StoreSquare(const VF* c, const GroupPlaces& at, std::int32_t i, std::int32_t k) {
    const D dd;
    const DF df;
    for (std::size_t m = 0; m < hn::Lanes(df); ++m) {
        const auto im = i + static_cast<std::int32_t>(m);
        hn::StoreU(hn::PromoteTo(dd, c[m]), dd, at.doubles(im) + k);
        if (at.withFloats()) hn::StoreU(c[m], df, at.floats(im) + k);
    }
}

#ifdef VELMORA_AVX512
// As StoreSquare for the first four rows of a square whose others are
// padding (0 since packing, never written): each input's four weights, from
// four rows of eight inputs, stored without the rest of its column.
HWY_INLINE void StoreFourRows(const VF* r, const GroupPlaces& at, std::int32_t i, std::int32_t k) {
    const __m256 t0 = _mm256_unpacklo_ps(r[0].raw, r[1].raw);
    const __m256 t1 = _mm256_unpackhi_ps(r[0].raw, r[1].raw);
    const __m256 t2 = _mm256_unpacklo_ps(r[2].raw, r[3].raw);
    const __m256 t3 = _mm256_unpackhi_ps(r[2].raw, r[3].raw);
    // Inputs m and m + 4, in the lower and the upper half.
    const __m256 c[4] = {_mm256_shuffle_ps(t0, t2, 0x44), _mm256_shuffle_ps(t0, t2, 0xEE),
                         _mm256_shuffle_ps(t1, t3, 0x44), _mm256_shuffle_ps(t1, t3, 0xEE)};
    for (std::int32_t m = 0; m < 4; ++m) {
        const __m512d wide = _mm512_cvtps_pd(c[m]);
        _mm256_storeu_pd(at.doubles(i + m) + k, _mm512_castpd512_pd256(wide));
        _mm256_storeu_pd(at.doubles(i + m + 4) + k, _mm512_extractf64x4_pd(wide, 1));
        if (at.withFloats()) {
            _mm_storeu_ps(at.floats(i + m) + k, _mm256_castps256_ps128(c[m]));
            _mm_storeu_ps(at.floats(i + m + 4) + k, _mm256_extractf128_ps(c[m], 1));
        }
    }
}
#endif

// The rows k to k + n (zero from row `rows` on) of the inputs from `from` on,
// one input at a time; w is the group's first row.
HWY_INLINE void PackTail(const float* HWY_RESTRICT w, std::int32_t rows, std::int32_t inputs,
                         const GroupPlaces& at, std::int32_t k, std::int32_t from) {
    const auto n = static_cast<std::int32_t>(hn::Lanes(DF()));
    for (std::int32_t i = from; i < inputs; ++i)
        for (std::int32_t m = 0; m < n; ++m) {
            const float v = m < rows ? w[std::int64_t{k + m} * inputs + i] : 0.0f;
            at.doubles(i)[k + m] = double{v};
            if (at.withFloats()) at.floats(i)[k + m] = v;
        }
}

// The square's rows k to k + n of a group (zero from valid on) for every
// input, where the target transposes squares: each square of rows by inputs
// gives each input's weights of those rows in one vector, stored at its
// place whole.
HWY_INLINE void PackRows(const float* HWY_RESTRICT w, std::int32_t valid, std::int32_t width,
                         std::int32_t inputs, std::int32_t room, double* HWY_RESTRICT packed,
                         std::int32_t k) {
    const DF df;
    const auto n = static_cast<std::int32_t>(hn::Lanes(df));
    const std::int32_t whole = inputs / n * n, rows = std::min(n, valid - k);
    const float* from = w + std::int64_t{k} * inputs;
    const GroupPlaces at{packed, width, room};
    VF r[kSquare], c[kSquare];
    for (std::int32_t i = 0; i < whole; i += n) {
        for (std::int32_t m = 0; m < n; ++m)
            r[m] = m < rows ? hn::LoadU(df, from + std::int64_t{m} * inputs + i) : hn::Zero(df);
        TransposeSquare(r, c);
        StoreSquare(c, at, i, k);
    }
    PackTail(w, rows, inputs, at, k, whole);
}

// A group's weights: by squares (PackRows) where the target transposes them.
// Elsewhere four rows at a time: a vector of inputs from each row,
// interleaved, gives each input's four weights side by side, which go to that
// input's place in one piece.
void PackGroupVector(const float* w, std::int32_t valid, std::int32_t width, std::int32_t inputs,
                     std::int32_t room, double* packed) {
    const D dd;
    const DF df;
    const auto n = static_cast<std::int32_t>(hn::Lanes(df));
    if constexpr (kTransposes) {
        // width is whole vectors (and even), so the squares cover every row.
        for (std::int32_t k = 0; k < width; k += n) PackRows(w, valid, width, inputs, room, packed, k);
        return;
    }
    const bool floats = room > width;
    // Rows in fours up to the width, those past the valid ones zero.
    const std::int32_t fours = width / 4 * 4, whole = inputs / n * n;
    const auto floatsOf = [&](std::int32_t i) {
        return reinterpret_cast<float*>(packed + std::int64_t{i} * room + width);
    };
    const auto row = [&](std::int32_t k, std::int32_t i) {
        return k < valid ? hn::LoadU(df, w + std::int64_t{k} * inputs + i) : hn::Zero(df);
    };
    HWY_ALIGN double wide[4 * kMaxFloatLanes];
    HWY_ALIGN float narrow[4 * kMaxFloatLanes];
    // A stretch of inputs at a time through every row, so that each input's
    // place is written whole before the next stretch (places `room` doubles
    // apart share few cache sets; rows read side by side share more).
    for (std::int32_t i = 0; i < whole; i += n) {
        for (std::int32_t k = 0; k < fours; k += 4) {
            const VF f0 = row(k, i), f1 = row(k + 1, i), f2 = row(k + 2, i), f3 = row(k + 3, i);
            if (floats) {
                // The floats only; the doubles are widened from them below.
                hn::StoreInterleaved4(f0, f1, f2, f3, df, narrow);
                for (std::int32_t t = 0; t < n; ++t)
                    std::memcpy(floatsOf(i + t) + k, narrow + 4 * t, 4 * sizeof(float));
                continue;
            }
            hn::StoreInterleaved4(hn::PromoteTo(dd, f0), hn::PromoteTo(dd, f1),
                                  hn::PromoteTo(dd, f2), hn::PromoteTo(dd, f3), dd, wide);
            for (std::int32_t t = 0; t < n; ++t)
                std::memcpy(packed + std::int64_t{i + t} * room + k, wide + 4 * t,
                            4 * sizeof(double));
        }
    }
    // Each input's floats widened a vector at a time (width is whole vectors).
    if (floats)
        for (std::int32_t i = 0; i < whole; ++i) {
            double* at = packed + std::int64_t{i} * room;
            const float* from = floatsOf(i);
            for (std::int32_t k = 0; k < fours; k += n)
                hn::StoreU(hn::PromoteTo(dd, hn::LoadU(df, from + k)), dd, at + k);
        }
    for (std::int32_t i = whole; i < inputs; ++i)
        for (std::int32_t m = 0; m < fours; ++m) {
            const float v = m < valid ? w[std::int64_t{m} * inputs + i] : 0.0f;
            packed[std::int64_t{i} * room + m] = double{v};
            if (floats) floatsOf(i)[m] = v;
        }
    // The last rows, the zeros after them, and the float after an odd width.
    const std::int32_t last = floats && width % 2 != 0 ? width + 1 : width;
    for (std::int32_t i = 0; i < inputs; ++i)
        for (std::int32_t m = fours; m < last; ++m) {
            const float v = m < valid ? w[std::int64_t{m} * inputs + i] : 0.0f;
            if (m < width) packed[std::int64_t{i} * room + m] = double{v};
            if (floats) floatsOf(i)[m] = v;
        }
}

// exp(x) - 1 for |x| <= kExpLimit: x = k ln 2 + r with |r| <= ln 2 / 2, then
// 2^k (e^r - 1) + (2^k - 1), which never cancels badly.
HWY_INLINE V ExpM1(V x) {
    const D d;
    const hn::RebindToSigned<D> di;
    const V k = hn::Round(hn::Mul(x, hn::Set(d, kLog2e)));
    V r = hn::NegMulAdd(k, hn::Set(d, kLn2High), x);
    r = hn::NegMulAdd(k, hn::Set(d, kLn2Low), r);
    // q = sum of r^(m-1) / m! for m = 1 .. 12, in pairs, fours and eights so
    // that few of its steps wait on each other.
    static_assert(kExpDegree == 12);
    const auto c = [&d](int m) { return hn::Set(d, kInverseFactorial[m]); };
    const V r2 = hn::Mul(r, r);
    const V r4 = hn::Mul(r2, r2);
    const V r8 = hn::Mul(r4, r4);
    const V p1 = hn::MulAdd(c(2), r, c(1)), p3 = hn::MulAdd(c(4), r, c(3));
    const V p5 = hn::MulAdd(c(6), r, c(5)), p7 = hn::MulAdd(c(8), r, c(7));
    const V p9 = hn::MulAdd(c(10), r, c(9)), p11 = hn::MulAdd(c(12), r, c(11));
    const V low = hn::MulAdd(hn::MulAdd(p7, r2, p5), r4, hn::MulAdd(p3, r2, p1));
    const V q = hn::MulAdd(hn::MulAdd(p11, r2, p9), r8, low);
    // 2^k from the bits of k: adding 1.5 * 2^52 leaves k in the low bits.
    const V magic = hn::Set(d, 0x1.8p52);
    const auto ki = hn::Sub(hn::BitCast(di, hn::Add(k, magic)), hn::BitCast(di, magic));
    const V scale = hn::BitCast(d, hn::ShiftLeft<52>(hn::Add(ki, hn::Set(di, 1023))));
    return hn::Add(hn::Mul(hn::Mul(q, r), scale), hn::Sub(scale, hn::Set(d, 1.0)));
}

// tanh |s| = u / (u + 2) with u = exp(2|s|) - 1, and the sign of s. NaN
// where the library must answer.
HWY_INLINE V Tanh(V s) {
    const D d;
    const V x = hn::Min(hn::Add(hn::Abs(s), hn::Abs(s)), hn::Set(d, kTanhArgumentCap));
    const V u = ExpM1(x);
    const V t = hn::Div(u, hn::Add(u, hn::Set(d, 2.0)));
    return hn::IfThenElse(hn::Eq(s, s), hn::CopySignToAbs(t, s), hn::NaN(d));
}

// 1 / (1 + e^-s) = 1 / (2 + u) with u = exp(-s) - 1. NaN where the library
// must answer.
HWY_INLINE V Sigmoid(V s) {
    const D d;
    const V y = hn::Neg(s);
    const V limit = hn::Set(d, kExpLimit);
    const V u = ExpM1(hn::Min(hn::Max(y, hn::Neg(limit)), limit));
    const V r = hn::Div(hn::Set(d, 1.0), hn::Add(hn::Set(d, 2.0), u));
    return hn::IfThenElse(hn::Le(hn::Abs(y), limit), r, hn::NaN(d));
}

// a[i] := f(a[i]) a vector at a time. A result r is kept only when
// r (1 - kTrust) and r (1 + kTrust) round to the same float (never for NaN);
// elsewhere the library's answer.
template <V (*F)(V), float (*Exact)(float)>
HWY_INLINE void Lanes(float* a, const float* s, std::size_t count) {
    const D d;
    const DF df;
    const std::size_t n = hn::Lanes(df);
    const V r = F(hn::PromoteTo(d, hn::LoadU(df, s)));
    const VF low = hn::DemoteTo(df, hn::Mul(r, hn::Set(d, 1.0 - kTrust)));
    const VF high = hn::DemoteTo(df, hn::Mul(r, hn::Set(d, 1.0 + kTrust)));
    const VF result = hn::DemoteTo(df, r);
    const auto trusted = hn::Eq(low, high);
    if (count == n && hn::AllTrue(df, trusted)) {
        hn::StoreU(result, df, a);
        return;
    }
    HWY_ALIGN float kept[kMaxFloatLanes] = {}, lo[kMaxFloatLanes] = {}, hi[kMaxFloatLanes] = {};
    hn::Store(result, df, kept);
    hn::Store(low, df, lo);
    hn::Store(high, df, hi);
    for (std::size_t m = 0; m < count; ++m) a[m] = lo[m] == hi[m] ? kept[m] : Exact(s[m]);
}

// Vectors of a transfer evaluated side by side before any is checked, so that
// the latencies of their exp and division overlap.
constexpr std::size_t kTransferBatch = 4;

// With a bias, a[i] := f(beta a[i] + bias[i]), the product and the sum each
// rounded to float as the plain loop rounds them.
template <V (*F)(V), float (*Exact)(float)>
void Transfer(float* a, const float* bias, float beta, std::int32_t count) {
    const D d;
    const DF df;
    const std::size_t n = hn::Lanes(df);
    const auto total = static_cast<std::size_t>(count);
    for (std::size_t i = 0; i < total; i += kTransferBatch * n) {
        const std::size_t m = std::min(total - i, kTransferBatch * n);
        const std::size_t vectors = (m + n - 1) / n;
        // The inputs, zero beyond the last; zero is trusted by either transfer.
        HWY_ALIGN float s[kTransferBatch * kMaxFloatLanes];
        HWY_ALIGN float out[kTransferBatch * kMaxFloatLanes];
        [[maybe_unused]] const auto valid = static_cast<std::int32_t>(m);
#if !HWY_MEM_OPS_MIGHT_FAULT
        // Masked: a vector put together in memory from single floats would
        // wait for its stores to drain.
        for (std::size_t v = 0; v < vectors; ++v) {
            const std::size_t lanes = Within(valid, int(v), n);
            VF x = LoadPart(a + i + v * n, lanes);
            if (bias) x = hn::Add(hn::Mul(hn::Set(df, beta), x), LoadPart(bias + i + v * n, lanes));
            hn::Store(x, df, s + v * n);
        }
#else
        for (std::size_t k = 0; k < m; ++k) s[k] = bias ? beta * a[i + k] + bias[i + k] : a[i + k];
        for (std::size_t k = m; k < vectors * n; ++k) s[k] = 0.0f;
#endif
        auto trusted = hn::FirstN(df, n);
        for (std::size_t v = 0; v < vectors; ++v) {
            const V r = F(hn::PromoteTo(d, hn::Load(df, s + v * n)));
            const VF low = hn::DemoteTo(df, hn::Mul(r, hn::Set(d, 1.0 - kTrust)));
            const VF high = hn::DemoteTo(df, hn::Mul(r, hn::Set(d, 1.0 + kTrust)));
            hn::Store(hn::DemoteTo(df, r), df, out + v * n);
            trusted = hn::And(trusted, hn::Eq(low, high));
        }
        if (hn::AllTrue(df, trusted)) {
#if !HWY_MEM_OPS_MIGHT_FAULT
            for (std::size_t v = 0; v < vectors; ++v)
                StorePart(hn::Load(df, out + v * n), a + i + v * n, Within(valid, int(v), n));
#else
            for (std::size_t k = 0; k < m; ++k) a[i + k] = out[k];
#endif
            continue;
        }
        for (std::size_t v = 0; v < vectors; ++v)
            Lanes<F, Exact>(a + i + v * n, s + v * n, std::min(n, m - v * n));
    }
}

void TanhVector(float* a, std::int32_t n) {
    Transfer<Tanh, TanhOf>(a, nullptr, 1.0f, n);
}
void SigmoidVector(float* a, std::int32_t n) {
    Transfer<Sigmoid, SigmoidOf>(a, nullptr, 1.0f, n);
}
void LinearTanhVector(float* a, const float* bias, float beta, std::int32_t n) {
    Transfer<Tanh, TanhOf>(a, bias, beta, n);
}
void LinearSigmoidVector(float* a, const float* bias, float beta, std::int32_t n) {
    Transfer<Sigmoid, SigmoidOf>(a, bias, beta, n);
}

// The back transfers, a vector at a time in double as the plain loops.
template <bool kTanh>
void BackTransfer(float* delta, const float* y, float beta, std::int32_t n) {
    const D d;
    const auto lanes = static_cast<std::int32_t>(hn::Lanes(DF()));
    const V b = hn::Set(d, double{beta}), one = hn::Set(d, 1.0);
    const auto step = [&](std::int32_t i, std::size_t count) HWY_ATTR {
        const V yi = hn::PromoteTo(d, LoadPart(y + i, count));
        const V slope = kTanh ? hn::Sub(one, hn::Mul(yi, yi)) : hn::Mul(hn::Sub(one, yi), yi);
        const V di = hn::PromoteTo(d, LoadPart(delta + i, count));
        StorePart(Narrow(hn::Mul(hn::Mul(slope, di), b)), delta + i, count);
    };
    std::int32_t i = 0;
    for (; i + lanes <= n; i += lanes) step(i, static_cast<std::size_t>(lanes));
    if (i < n) step(i, static_cast<std::size_t>(n - i));
}

void BackTanhVector(float* delta, const float* y, float beta, std::int32_t n) {
    BackTransfer<true>(delta, y, beta, n);
}
void BackSigmoidVector(float* delta, const float* y, float beta, std::int32_t n) {
    BackTransfer<false>(delta, y, beta, n);
}

// The sum of two floats rounded to double and then to float is their float
// sum (double has more than twice float's digits plus two).
void AddIntoVector(float* g, const float* delta, std::int32_t n) {
    const DF df;
    const auto lanes = static_cast<std::int32_t>(hn::Lanes(df));
    std::int32_t i = 0;
    for (; i + lanes <= n; i += lanes)
        hn::StoreU(hn::Add(hn::LoadU(df, g + i), hn::LoadU(df, delta + i)), df, g + i);
    if (i < n) {
        const auto count = static_cast<std::size_t>(n - i);
        StorePart(hn::Add(LoadPart(g + i, count), LoadPart(delta + i, count)), g + i, count);
    }
}

// The backward product for `Vectors` vectors of d: across the inputs, so that
// each d[i] takes its terms in the plain order, one output j after another.
template <int Vectors>
HWY_NOINLINE void BackBlock(const float* HWY_RESTRICT w, const float* HWY_RESTRICT delta,
                            float* HWY_RESTRICT d, std::int32_t outputs, std::int32_t stride) {
    const D dd;
    const DF df;
    const std::size_t n = hn::Lanes(df);
    VF acc[Vectors];
    for (int v = 0; v < Vectors; ++v) acc[v] = hn::LoadU(df, d + v * n);
    for (std::int32_t j = 0; j < outputs; ++j) {
        const V dj = hn::Set(dd, static_cast<double>(delta[j]));
        const float* row = w + std::int64_t{j} * stride;
#pragma GCC unroll 16
        for (int v = 0; v < Vectors; ++v)
            acc[v] = Step(acc[v], hn::PromoteTo(dd, hn::LoadU(df, row + v * n)), dj);
    }
    for (int v = 0; v < Vectors; ++v) hn::StoreU(acc[v], df, d + v * n);
}

void BackProductVector(const float* w, const float* delta, float* d, std::int32_t outputs,
                       std::int32_t inputs) {
    using BackFn = void (*)(const float*, const float*, float*, std::int32_t, std::int32_t);
    static constexpr BackFn kBlocks[] = {
        BackBlock<1>,  BackBlock<2>,  BackBlock<3>,  BackBlock<4>,  BackBlock<5>,  BackBlock<6>,
        BackBlock<7>,  BackBlock<8>,  BackBlock<9>,  BackBlock<10>, BackBlock<11>, BackBlock<12>,
        BackBlock<13>, BackBlock<14>, BackBlock<15>, BackBlock<16>};
    static_assert(std::size(kBlocks) >= kGroup);
    const auto n = static_cast<std::int32_t>(hn::Lanes(DF()));
    std::int32_t i = 0;
    while (inputs - i >= n) {
        const std::int32_t vectors = std::min((inputs - i) / n, kGroup);
        kBlocks[vectors - 1](w + i, delta, d + i, outputs, inputs);
        i += vectors * n;
    }
    // The last inputs, short of a vector, one at a time.
    for (; i < inputs; ++i) {
        float sum = d[i];
        for (std::int32_t j = 0; j < outputs; ++j)
            sum = static_cast<float>(double{sum} + double{w[std::int64_t{j} * inputs + i]} *
                                                       double{delta[j]});
        d[i] = sum;
    }
}

// The inputs are widened a stretch at a time, once for every output's row.
void AccumulateOuterVector(const float* x, const float* delta, float* g, std::int32_t outputs,
                           std::int32_t inputs) {
    const D dd;
    const DF df;
    const auto n = static_cast<std::int32_t>(hn::Lanes(df));
    constexpr std::int32_t kStretch = 256;
    HWY_ALIGN double wide[kStretch];
    for (std::int32_t from = 0; from < inputs; from += kStretch) {
        const std::int32_t count = std::min(kStretch, inputs - from);
        const std::int32_t whole = count / n * n;
        Widen(x + from, count, wide);
        for (std::int32_t j = 0; j < outputs; ++j) {
            float* row = g + std::int64_t{j} * inputs + from;
            const double dj = delta[j];
            const V vj = hn::Set(dd, dj);
            std::int32_t k = 0;
            for (; k < whole; k += n) {
                const V sum = hn::MulAdd(hn::Load(dd, wide + k), vj,
                                         hn::PromoteTo(dd, hn::LoadU(df, row + k)));
                hn::StoreU(Narrow(sum), df, row + k);
            }
            for (; k < count; ++k) row[k] = static_cast<float>(double{row[k]} + wide[k] * dj);
        }
    }
}

// Weights that are not finite made 0; whether there was one.
HWY_INLINE bool MendWeights(float* w, std::int64_t count) {
    bool found = false;
    for (float* v = w; v < w + count; ++v)
        if (!std::isfinite(*v)) {
            *v = 0.0f;
            found = true;
        }
    return found;
}

#if HWY_ARCH_X86
// The processor's sticky overflow flag, cleared for a stretch of arithmetic
// and read after it; the flags raised before are kept.
class OverflowWatch {
public:
    OverflowWatch() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ & ~kOverflow); }
    ~OverflowWatch() { _mm_setcsr(saved_ | (_mm_getcsr() & kFlags)); }
    OverflowWatch(const OverflowWatch&) = delete;
    OverflowWatch& operator=(const OverflowWatch&) = delete;
    bool seen() const { return (_mm_getcsr() & kOverflow) != 0; }

private:
    static constexpr unsigned kOverflow = 0x08, kFlags = 0x3F;
    unsigned saved_;
};
#endif

// One vector of the momentum step on gradients gk; the new weights, which
// may not be finite.
HWY_INLINE VF MomentumSum(const float* HWY_RESTRICT w, float* HWY_RESTRICT delta, VF gk, V vmu,
                          V veta) {
    const D dd;
    const DF df;
    // The plain loop rounds two products and their sum in double; products of
    // two floats are exact in double, so a fused step rounds the same sum.
    const V change = hn::MulAdd(hn::PromoteTo(dd, hn::LoadU(df, delta)), vmu,
                                hn::Mul(hn::PromoteTo(dd, gk), veta));
    const VF dk = Narrow(change);
    hn::StoreU(dk, df, delta);
    // The sum of two floats rounded to double and then to float is the sum
    // rounded once (double has more than twice float's digits plus two), so
    // the float sum gives the plain loop's weight.
    return hn::Add(hn::LoadU(df, w), dk);
}

// The gradient of a held term as the plain loop makes it, 0 + x delta in
// double rounded to float: the exact product, an exact -0 made +0 by the
// cleared gradient, while a product too small for a float keeps its sign.
// Fused with the 0 it is rounded once, just so; a product rounded first
// would lose that sign.
HWY_INLINE VF HeldGradient(VF x, VF delta) {
#if HWY_NATIVE_FMA
    return hn::MulAdd(x, delta, hn::Zero(DF()));
#else
    const D d;
    return Narrow(hn::Add(hn::Zero(d), hn::Mul(hn::PromoteTo(d, x), hn::PromoteTo(d, delta))));
#endif
}

// A sum that is NaN or infinite gives 0.
HWY_INLINE VF Finite(VF sum) {
    return hn::IfThenElseZero(hn::IsFinite(sum), sum);
}

HWY_INLINE void MomentumLanes(float* HWY_RESTRICT w, float* HWY_RESTRICT delta, VF gk, V vmu,
                              V veta) {
    const DF df;
    const VF sum = MomentumSum(w, delta, gk, vmu, veta);
    hn::StoreU(HWY_LIKELY(hn::AllTrue(df, hn::IsFinite(sum))) ? sum : Finite(sum), df, w);
}

HWY_INLINE void MomentumLanes(float* HWY_RESTRICT w, float* HWY_RESTRICT delta,
                              float* HWY_RESTRICT g, V vmu, V veta) {
    const DF df;
    MomentumLanes(w, delta, hn::LoadU(df, g), vmu, veta);
    hn::StoreU(hn::Zero(df), df, g);
}

void MomentumStepVector(float* w, float* delta, float* g, float mu, float eta, std::int32_t n) {
    const D dd;
    const auto lanes = static_cast<std::int32_t>(hn::Lanes(DF()));
    const V vmu = hn::Set(dd, double{mu}), veta = hn::Set(dd, double{eta});
    std::int32_t k = 0;
    for (; k + 2 * lanes <= n; k += 2 * lanes) {
        MomentumLanes(w + k, delta + k, g + k, vmu, veta);
        MomentumLanes(w + k + lanes, delta + k + lanes, g + k + lanes, vmu, veta);
    }
    for (; k + lanes <= n; k += lanes) MomentumLanes(w + k, delta + k, g + k, vmu, veta);
    if (k < n) velmora::MomentumStep(w + k, delta + k, g + k, mu, eta, n - k);
}

// The gradient of each weight is made where the step needs it and never
// stored: a pass over w and Delta only.
void MomentumOuterVector(float* w, float* delta, const float* x, const float* d, float mu,
                         float eta, std::int32_t outputs, std::int32_t inputs) {
    const D dd;
    const DF df;
    const auto n = static_cast<std::int32_t>(hn::Lanes(df));
    const V vmu = hn::Set(dd, double{mu}), veta = hn::Set(dd, double{eta});
    const std::int32_t whole = inputs / n * n;
    for (std::int32_t j = 0; j < outputs; ++j) {
        float* wj = w + std::int64_t{j} * inputs;
        float* deltaj = delta + std::int64_t{j} * inputs;
        const VF vj = hn::Set(df, d[j]);
        std::int32_t i = 0;
        const auto gradient = [&](std::int32_t at) { return HeldGradient(hn::LoadU(df, x + at), vj); };
        // Two vectors a turn, checked together.
        for (; i + 2 * n <= whole; i += 2 * n) {
            const VF a = MomentumSum(wj + i, deltaj + i, gradient(i), vmu, veta);
            const VF b = MomentumSum(wj + i + n, deltaj + i + n, gradient(i + n), vmu, veta);
            const bool finite = hn::AllTrue(df, hn::And(hn::IsFinite(a), hn::IsFinite(b)));
            hn::StoreU(HWY_LIKELY(finite) ? a : Finite(a), df, wj + i);
            hn::StoreU(HWY_LIKELY(finite) ? b : Finite(b), df, wj + i + n);
        }
        for (; i < whole; i += n) MomentumLanes(wj + i, deltaj + i, gradient(i), vmu, veta);
        if (i < inputs)
            velmora::MomentumOuter(wj + i, deltaj + i, x + i, d + j, mu, eta, 1, inputs - i);
    }
}

// The step a square at a time (a square's rows by as many inputs), packed
// from the registers it was stepped in. The sums are stored as they come; if
// one of them is not finite, the square's sum x 0 is NaN, and then those rows
// are made finite afterwards (each weight is written once, so the rows then
// hold nothing but this step's sums) and packed again.
void MomentumOuterPackedVector(float* w, float* delta, const float* x, const float* d, float mu,
                               float eta, std::int32_t outputs, std::int32_t inputs,
                               double* packed) {
    const D dd;
    const DF df;
    const auto n = static_cast<std::int32_t>(hn::Lanes(df));
    const V vmu = hn::Set(dd, double{mu}), veta = hn::Set(dd, double{eta});
    const std::int32_t whole = inputs / n * n;
    for (std::int32_t j0 = 0; j0 < outputs; j0 += kGroup * n) {
        const std::int32_t valid = std::min(outputs - j0, kGroup * n);
        const std::int32_t vectors = (valid + n - 1) / n, width = vectors * n;
        const std::int32_t room = vectors <= kFewVectors ? width + (width + 1) / 2 : width;
        const GroupPlaces at{packed, width, room};
        float* group = w + std::int64_t{j0} * inputs;
        for (std::int32_t k = 0; k < width; k += n) {
            const std::int32_t rows = std::min(n, valid - k);
            const std::int64_t first = std::int64_t{j0 + k} * inputs;
            VF dj[kSquare];
            for (std::int32_t m = 0; m < n; ++m) dj[m] = hn::Set(df, m < rows ? d[j0 + k + m] : 0.0f);
            VF unfinished = hn::Zero(df);
            // Rows handled a square (or, where few are left, four) at a time.
            const auto step = [&](auto handled) HWY_ATTR {
                constexpr std::int32_t kRows = decltype(handled)::value;
                for (std::int32_t i = 0; i < whole; i += n) {
                    const VF xi = hn::LoadU(df, x + i);
                    VF r[kSquare], c[kSquare];
#pragma GCC unroll 8
                    for (std::int32_t m = 0; m < kRows; ++m) {
                        if (m >= rows) {
                            r[m] = hn::Zero(df);
                            continue;
                        }
                        float* wm = w + first + std::int64_t{m} * inputs + i;
                        r[m] = MomentumSum(wm, delta + first + std::int64_t{m} * inputs + i,
                                           HeldGradient(xi, dj[m]), vmu, veta);
                        hn::StoreU(r[m], df, wm);
                    }
                    // A sum that is not finite makes the square's sum so (as
                    // does an overflow of large ones: the rows are then looked
                    // at again).
                    VF all = r[0];
                    for (std::int32_t m = 1; m < kRows; ++m) all = hn::Add(all, r[m]);
                    unfinished = hn::MulAdd(all, hn::Zero(df), unfinished);
                    if constexpr (kRows == static_cast<std::int32_t>(kSquare)) {
                        TransposeSquare(r, c);
                        StoreSquare(c, at, i, k);
                    } else {
#ifdef VELMORA_AVX512
                        StoreFourRows(r, at, i, k);
#endif
                    }
                }
            };
#ifdef VELMORA_AVX512
            if (rows <= 4)
                step(std::integral_constant<std::int32_t, 4>{});
            else
#endif
                step(std::integral_constant<std::int32_t, static_cast<std::int32_t>(kSquare)>{});
            if (whole < inputs) {
                for (std::int32_t m = 0; m < rows; ++m) {
                    const std::int64_t row = first + std::int64_t{m} * inputs + whole;
                    velmora::MomentumOuter(w + row, delta + row, x + whole, d + j0 + k + m, mu, eta,
                                           1, inputs - whole);
                }
                PackTail(group, rows, inputs, at, k, whole);
            }
            if (HWY_UNLIKELY(!hn::AllTrue(df, hn::Eq(unfinished, unfinished)))) {
                for (std::int64_t p = first; p < first + std::int64_t{rows} * inputs; ++p)
                    if (!std::isfinite(w[p])) w[p] = 0.0f;
                PackRows(group, valid, width, inputs, room, packed, k);
            }
        }
        packed += std::int64_t{room} * inputs;
    }
}

// The step on w and Delta kept in the packed order: each input's weights of
// a group lie side by side, so each vector is stepped and stored where it
// lies, with nothing to transpose. The padding's gradient is masked to 0 (x
// may be NaN). With kLook the sums of an input are checked together, as the
// squares above, and a group with one that is not finite is mended
// afterwards; returns whether a weight was.
template <bool kLook>
HWY_NOINLINE bool MomentumOrdered(float* w, float* delta, const float* x, const float* d, float mu,
                                  float eta, std::int32_t outputs, std::int32_t inputs) {
    const D dd;
    const DF df;
    const auto n = static_cast<std::int32_t>(hn::Lanes(df));
    const V vmu = hn::Set(dd, double{mu}), veta = hn::Set(dd, double{eta});
    HWY_ALIGN float dj[kGroup * kMaxFloatLanes];
    bool mended = false;
    for (std::int32_t j0 = 0; j0 < outputs; j0 += kGroup * n) {
        const std::int32_t valid = std::min(outputs - j0, kGroup * n);
        const std::int32_t vectors = (valid + n - 1) / n, width = vectors * n, last = width - n;
        std::copy_n(d + j0, valid, dj);
        std::fill(dj + valid, dj + width, 0.0f);
        const VF padding = hn::VecFromMask(df, hn::FirstN(df, Within(valid, vectors - 1, n)));
        VF unfinished = hn::Zero(df);
        for (std::int32_t i = 0; i < inputs; ++i) {
            const VF xi = hn::Set(df, x[i]);
            float* wi = w + std::int64_t{i} * width;
            float* deltai = delta + std::int64_t{i} * width;
            const auto step = [&](std::int32_t k, VF g) HWY_ATTR {
                const VF sum = MomentumSum(wi + k, deltai + k, g, vmu, veta);
                hn::StoreU(sum, df, wi + k);
                return sum;
            };
            const auto gradient = [&](std::int32_t k) HWY_ATTR {
                return HeldGradient(xi, hn::Load(df, dj + k));
            };
            std::int32_t k = 0;
            if constexpr (!kLook) {
                for (; k < last; k += n) step(k, gradient(k));
                step(last, hn::And(gradient(last), padding));
                continue;
            }
            // Two sums a turn, so that the checks do not wait on each other.
            VF even = hn::Zero(df), odd = hn::Zero(df);
            for (; k + n < last; k += 2 * n) {
                even = hn::Add(even, step(k, gradient(k)));
                odd = hn::Add(odd, step(k + n, gradient(k + n)));
            }
            if (k < last) even = hn::Add(even, step(k, gradient(k)));
            odd = hn::Add(odd, step(last, hn::And(gradient(last), padding)));
            unfinished = hn::MulAdd(hn::Add(even, odd), hn::Zero(df), unfinished);
        }
        if (kLook && HWY_UNLIKELY(!hn::AllTrue(df, hn::Eq(unfinished, unfinished))))
            mended |= MendWeights(w, std::int64_t{width} * inputs);
        w += std::int64_t{width} * inputs;
        delta += std::int64_t{width} * inputs;
    }
    return mended;
}

const SimdPath* ThisPath();

// Whether each of v[0] to v[count - 1] is finite (x 0 is NaN where one is not).
HWY_INLINE bool AllFinite(const float* v, std::int32_t count) {
    const DF df;
    const auto n = static_cast<std::int32_t>(hn::Lanes(df));
    VF a = hn::Zero(df), b = hn::Zero(df);
    std::int32_t k = 0;
    for (; k + 2 * n <= count; k += 2 * n) {
        a = hn::MulAdd(hn::LoadU(df, v + k), hn::Zero(df), a);
        b = hn::MulAdd(hn::LoadU(df, v + k + n), hn::Zero(df), b);
    }
    for (; k < count; k += n) {
        const auto part = static_cast<std::size_t>(std::min(n, count - k));
        a = hn::MulAdd(LoadPart(v + k, part), hn::Zero(df), a);
    }
    const VF all = hn::Add(a, b);
    return hn::AllTrue(df, hn::Eq(all, all));
}

bool MomentumPackedOrderVector(float* w, float* delta, const float* x, const float* d, float mu,
                               float eta, std::int32_t outputs, std::int32_t inputs, bool finite) {
#if HWY_ARCH_X86
    // With every weight, Delta, input, delta and rate finite, a sum that is
    // not finite can only come from an overflow (of a gradient, of a change
    // rounded to float or of the sum itself), which raises the processor's
    // overflow flag: then the sums need no looking at unless it was raised.
    if (finite && std::isfinite(mu) && std::isfinite(eta) && AllFinite(x, inputs) &&
        AllFinite(d, outputs)) {
        bool overflowed = false;
        {
            const OverflowWatch watch;
            MomentumOrdered<false>(w, delta, x, d, mu, eta, outputs, inputs);
            overflowed = watch.seen();
        }
        if (HWY_LIKELY(!overflowed)) return true;
        MendWeights(w, velmora::PackedOrderSize(*ThisPath(), outputs, inputs));
        // A Delta may have overflowed.
        return false;
    }
#endif
    return !MomentumOrdered<true>(w, delta, x, d, mu, eta, outputs, inputs);
}

const SimdPath* ThisPath() {
    static const SimdPath path{hwy::TargetName(HWY_TARGET),
                               static_cast<std::int32_t>(hn::Lanes(DF())),
                               kGroup,
                               kFewVectors,
                               AccumulatePacked,
                               PackGroupVector,
                               TanhVector,
                               SigmoidVector,
                               BackProductVector,
                               AccumulateOuterVector,
                               MomentumStepVector,
                               MomentumOuterVector,
                               kTransposes ? MomentumOuterPackedVector : nullptr,
                               MomentumPackedOrderVector,
                               AccumulateOrdered,
                               LinearTanhVector,
                               LinearSigmoidVector,
#ifdef VELMORA_AVX512
                               AccumulatePackedNormal,
#else
                               nullptr,
#endif
                               BackTanhVector,
                               BackSigmoidVector,
                               AddIntoVector};
    return &path;
}

}  // namespace HWY_NAMESPACE
}  // namespace velmora
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace velmora {

HWY_EXPORT(ThisPath);

std::vector<const SimdPath*> VectorPaths() {
    std::vector<const SimdPath*> paths;
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        hwy::GetChosenTarget().Update(hwy::SupportedTargets());
        paths.push_back(HWY_DYNAMIC_DISPATCH(ThisPath)());
    }
    hwy::SetSupportedTargetsForTest(0);
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
    return paths;
}

}  // namespace velmora
#endif
