// The machine's limit for the product's step: many independent sums, each
// step a fused multiply-add in double and the round trip through float that
// the per-step rounding costs. Nothing waits on anything, so the rate is
// what the processor's conversion and multiply-add units allow.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "peak.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <time.h>

#include <cstdint>

#ifndef VELMORA_BENCH_PEAK_ONCE
#define VELMORA_BENCH_PEAK_ONCE
namespace peak {
// Independent sums: more than the step's latency needs to hide.
constexpr int kChains = 24;
}  // namespace peak
#endif

HWY_BEFORE_NAMESPACE();
namespace peak {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Runs kChains * rounds steps; returns the lanes per step.
std::int64_t Steps(std::int64_t rounds, double* sink) {
    const hn::ScalableTag<double> d;
    const hn::Rebind<float, decltype(d)> df;
    auto w = hn::Set(d, 0.5), x = hn::Set(d, 0.25);
    hn::Vec<decltype(d)> acc[kChains];
    for (int k = 0; k < kChains; ++k) acc[k] = hn::Set(d, k);
    for (std::int64_t r = 0; r < rounds; ++r)
#pragma GCC unroll 24
        for (int k = 0; k < kChains; ++k)
            acc[k] = hn::PromoteTo(d, hn::DemoteTo(df, hn::MulAdd(w, x, acc[k])));
    auto sum = acc[0];
    for (int k = 1; k < kChains; ++k) sum = hn::Add(sum, acc[k]);
    *sink = hn::GetLane(sum);
    return static_cast<std::int64_t>(hn::Lanes(d));
}

}  // namespace HWY_NAMESPACE
}  // namespace peak
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace peak {
HWY_EXPORT(Steps);

// Processor time of this thread, as the benchmarks count it.
double ThreadNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Multiply-adds per nanosecond at the limit (best of a few tries).
double MultiplyAddsPerNanosecond() {
    double best = 0.0, sink = 0.0;
    constexpr std::int64_t kRounds = 2'000'000;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const double t0 = ThreadNanoseconds();
        const std::int64_t lanes = HWY_DYNAMIC_DISPATCH(Steps)(kRounds, &sink);
        const double ns = ThreadNanoseconds() - t0;
        const double rate = static_cast<double>(kRounds * kChains * lanes) / ns;
        if (rate > best) best = rate;
    }
    return sink == 0.12345 ? 0.0 : best;
}
}  // namespace peak
#endif
