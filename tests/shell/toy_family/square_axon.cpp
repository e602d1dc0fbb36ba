/*
 * Extends the linear axon into one that squares its parent's result and adds an offset, and
 * describes it for the Axon palette. The offset is held twice: the component's copy is the one
 * serialized, the kernel's is the one computed with. The configure methods and SetOffset carry it
 * from the component to the kernel.
 */
#include "square_axon.h"

#include "framework/archive.h"
#include "framework/component_description.h"

namespace velmora::test {

VELMORA_IMPLEMENT_CLASS(NSquareAxon, NLinearAxon, 0);

void SquareAxonKernel::transfer(float* a, std::int32_t n) {
    NLinearAxonKernel::transfer(a, n);
    for (std::int32_t i = 0; i < n; ++i) a[i] = a[i] * a[i] + offset;
}

// Works from x and ignores y, because squaring loses the sign of beta x + bias. With beta 2, bias
// 0.25 and x 0.5 the slope is 2 * 2 * 1.25 = 5.
void SquareAxonKernel::derivative(const float* x, const float*, float* d, std::int32_t n) const {
    for (std::int32_t i = 0; i < n; ++i)
        d[i] = 2.0f * beta * (beta * x[i] + parameters_[static_cast<std::size_t>(i)]);
}

void NSquareAxon::Serialize(Archive& ar) {
    NLinearAxon::Serialize(ar);
    ar.Transfer(offset);
}

std::unique_ptr<NKernel> NSquareAxon::CreateKernel() {
    return std::make_unique<SquareAxonKernel>();
}

void NSquareAxon::ConfigureKernel() {
    static_cast<SquareAxonKernel&>(*kernel).offset = offset;
    NLinearAxon::ConfigureKernel();
}

void NSquareAxon::ConfigureTransferKernel(NBiasAxonKernel& k, std::int32_t) const {
    static_cast<SquareAxonKernel&>(k).offset = offset;
}

void NSquareAxon::SetOffset(float value) {
    offset = value;
    static_cast<SquareAxonKernel&>(*kernel).offset = value;
}

void RegisterSquareFamily() {
    static const std::vector<ComponentDescription> family{
        {.record = &NSquareAxon::classRecord,
         .palette = "Axon",
         .order = 12,
         .buttonId = 1999,
         .label = "Square Axon",
         .prompt = "A layer of PEs with transfer function y = x^2",
         .iconId = 1301,
         .pages = {kSquarePage}},
    };
    RegisterDescriptions(family);
}

}  // namespace velmora::test
