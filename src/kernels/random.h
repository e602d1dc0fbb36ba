// The program's uniform random numbers: one generator per process, so that a
// run started from the same seed is reproduced exactly.
//   s := s * 214013 + 2531011 (mod 2^32),  r = (s >> 16) & 0x7FFF,
//   U = r * (2/32767 as float) - 1, in [-1, 1].
#pragma once

#include <cstdint>

namespace velmora {

class UniformGenerator {
public:
    static constexpr std::uint32_t kInitialState = 1;

    void Seed(std::uint32_t state) { state_ = state; }
    std::uint32_t State() const { return state_; }

    // The next r, 0 to 32767.
    std::int32_t NextRaw() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<std::int32_t>((state_ >> 16) & 0x7FFF);
    }

    // Moves on n values at once, as n calls of NextRaw would, in log2(n) steps.
    void Skip(std::uint64_t n) {
        std::uint32_t a = 214013u, c = 2531011u;  // one step: s := a s + c
        std::uint32_t totalA = 1u, totalC = 0u;   // the steps taken so far
        for (; n != 0; n >>= 1) {
            if (n & 1u) {
                totalA *= a;
                totalC = totalC * a + c;
            }
            c *= a + 1u;  // the step doubles: a (a s + c) + c
            a *= a;
        }
        state_ = state_ * totalA + totalC;
    }

    // The next U, rounded to float.
    float NextUniform() {
        constexpr float kScale = 2.0f / 32767.0f;
        return static_cast<float>(double{static_cast<float>(NextRaw())} * double{kScale} - 1.0);
    }

private:
    std::uint32_t state_ = kInitialState;
};

// The one generator of the process.
UniformGenerator& ProcessGenerator();

}  // namespace velmora
