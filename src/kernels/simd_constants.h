// Constants of the vector transfer functions, shared by every processor level.
#pragma once

namespace velmora {

// The transfer functions are evaluated in double with our own exp, good to a
// few parts in 1e16. A result r is kept only when r * (1 - kTrust) and
// r * (1 + kTrust) round to the same float: then the exact value and the
// library's round to it too. Otherwise (a few PEs in a hundred thousand, and
// NaN) the library decides.
inline constexpr double kTrust = 0x1p-40;

// 1 / n! for the Taylor series of exp.
inline constexpr double kInverseFactorial[18] = {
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
inline constexpr int kExpDegree = 12;
inline constexpr double kLog2e = 1.4426950408889634;
// ln 2 split so that k * kLn2High is exact for the k used here.
inline constexpr double kLn2High = 6.93147180369123816490e-01;
inline constexpr double kLn2Low = 1.90821492927058770002e-10;
// exp is asked for arguments within this bound; beyond it the library answers.
inline constexpr double kExpLimit = 700.0;
// tanh(s) rounds to +-1 in float long before |2s| reaches this.
inline constexpr double kTanhArgumentCap = 40.0;

}  // namespace velmora
