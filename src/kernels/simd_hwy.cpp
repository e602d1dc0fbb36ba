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

#include "kernels/simd.h"
#include "kernels/simd_constants.h"

HWY_BEFORE_NAMESPACE();
namespace velmora {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<double>;
using DF = hn::Rebind<float, D>;  // as many floats as D has doubles
using V = hn::Vec<D>;
using VF = hn::Vec<DF>;

// Vectors per group: independent sums whose steps overlap in the processor.
constexpr int kGroup = 8;
// Room for one vector of floats on any target.
constexpr std::size_t kMaxFloatLanes = HWY_MAX_BYTES / sizeof(float);

// acc := the float nearest to acc + w * x. The product of two floats is exact
// in double, so fusing it into the sum rounds once, as the plain loop does;
// the sum then rounds to double and to float in turn, as the plain loop does.
HWY_INLINE VF Step(VF acc, VF w, V x) {
    const D d;
    const DF df;
    return hn::DemoteTo(df, hn::MulAdd(hn::PromoteTo(d, w), x, hn::PromoteTo(d, acc)));
}

// `Vectors` vectors of outputs from a; w is their packed block, one vector
// per input after another.
template <int Vectors>
HWY_NOINLINE void Block(const float* HWY_RESTRICT w, const float* HWY_RESTRICT x,
                        float* HWY_RESTRICT a, std::int32_t inputs, std::int32_t valid) {
    const D d;
    const DF df;
    const std::size_t n = hn::Lanes(df);
    HWY_ALIGN float start[kGroup * kMaxFloatLanes] = {};
    for (std::int32_t m = 0; m < valid; ++m) start[m] = a[m];
    VF acc[Vectors];
    for (int v = 0; v < Vectors; ++v) acc[v] = hn::Load(df, start + v * n);
    for (std::int32_t i = 0; i < inputs; ++i) {
        const V xi = hn::Set(d, static_cast<double>(x[i]));
        for (int v = 0; v < Vectors; ++v) acc[v] = Step(acc[v], hn::LoadU(df, w + v * n), xi);
        w += Vectors * n;
    }
    if (valid == static_cast<std::int32_t>(Vectors * n)) {
        for (int v = 0; v < Vectors; ++v) hn::StoreU(acc[v], df, a + v * n);
        return;
    }
    for (int v = 0; v < Vectors; ++v) hn::Store(acc[v], df, start + v * n);
    for (std::int32_t m = 0; m < valid; ++m) a[m] = start[m];
}

using BlockFn = void (*)(const float*, const float*, float*, std::int32_t, std::int32_t);

void AccumulatePacked(const float* w, const float* x, float* a, std::int32_t outputs,
                      std::int32_t inputs) {
    static constexpr BlockFn kBlocks[kGroup] = {Block<1>, Block<2>, Block<3>, Block<4>,
                                                Block<5>, Block<6>, Block<7>, Block<8>};
    const auto n = static_cast<std::int32_t>(hn::Lanes(DF()));
    for (std::int32_t j = 0; j < outputs; j += kGroup * n) {
        const std::int32_t valid = std::min(outputs - j, kGroup * n);
        const std::int32_t vectors = (valid + n - 1) / n;
        kBlocks[vectors - 1](w, x, a + j, inputs, valid);
        w += std::int64_t{vectors} * n * inputs;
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
    V q = hn::Set(d, kInverseFactorial[kExpDegree]);
    for (int m = kExpDegree - 1; m >= 1; --m)
        q = hn::MulAdd(q, r, hn::Set(d, kInverseFactorial[m]));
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
    HWY_ALIGN float kept[kMaxFloatLanes], lo[kMaxFloatLanes], hi[kMaxFloatLanes];
    hn::Store(result, df, kept);
    hn::Store(low, df, lo);
    hn::Store(high, df, hi);
    for (std::size_t m = 0; m < count; ++m) a[m] = lo[m] == hi[m] ? kept[m] : Exact(s[m]);
}

template <V (*F)(V), float (*Exact)(float)>
void Transfer(float* a, std::int32_t count) {
    const std::size_t n = hn::Lanes(DF());
    const auto total = static_cast<std::size_t>(count);
    std::size_t i = 0;
    for (; i + n <= total; i += n) {
        HWY_ALIGN float s[kMaxFloatLanes];
        hn::Store(hn::LoadU(DF(), a + i), DF(), s);
        Lanes<F, Exact>(a + i, s, n);
    }
    if (i < total) {
        HWY_ALIGN float s[kMaxFloatLanes] = {};
        for (std::size_t m = 0; m < total - i; ++m) s[m] = a[i + m];
        Lanes<F, Exact>(a + i, s, total - i);
    }
}

void TanhVector(float* a, std::int32_t n) {
    Transfer<Tanh, TanhOf>(a, n);
}
void SigmoidVector(float* a, std::int32_t n) {
    Transfer<Sigmoid, SigmoidOf>(a, n);
}

const SimdPath* ThisPath() {
    static const SimdPath path{hwy::TargetName(HWY_TARGET),
                               static_cast<std::int32_t>(hn::Lanes(DF())), kGroup,
                               AccumulatePacked, TanhVector, SigmoidVector};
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
