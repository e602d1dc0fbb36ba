// A family that exists only in the tests: one axon kind, y = (beta x + bias)^2
// + offset, with its kernel, its description and a page of its own. It shows
// what a new class needs: this folder and its page, nothing in the framework.
#pragma once

#include "components/activation/axons.h"
#include "kernels/axon_kernels.h"

namespace velmora::test {

inline constexpr char kSquarePage[] = "Square";

// y = (beta x + bias)^2 + offset.                     dy/dx = 2 beta (beta x + bias)
class SquareAxonKernel final : public NLinearAxonKernel {
public:
    float offset = 0.0f;

    void transfer(float* a, std::int32_t n) override;
    void derivative(const float* x, const float* y, float* d, std::int32_t n) const override;
};

class NSquareAxon final : public NLinearAxon {
    VELMORA_DECLARE_CLASS()
public:
    float offset = 0.0f;

    void Serialize(Archive& ar) override;
    std::unique_ptr<NKernel> CreateKernel() override;
    void ConfigureKernel() override;
    void SetOffset(float value);

protected:
    void ConfigureTransferKernel(NBiasAxonKernel& k, std::int32_t pe) const override;
};

// The family's classes and descriptions, then its page.
void RegisterSquareFamily();
void RegisterSquarePage();

}  // namespace velmora::test
