#include "kernels/kernel.h"

#include <algorithm>

#include "kernels/random.h"

namespace velmora {

namespace {
bool AddOnce(std::vector<NKernel*>& list, NKernel* k) {
    if (std::find(list.begin(), list.end(), k) != list.end()) return false;
    list.push_back(k);
    return true;
}
void RemoveAll(std::vector<NKernel*>& list, NKernel* k) {
    std::erase(list, k);
}
}  // namespace

NKernel::~NKernel() {
    // Nobody may keep a pointer to a kernel that is gone.
    while (!inputs_.empty()) RemoveInput(*inputs_.back());
    while (!outputs_.empty()) outputs_.back()->RemoveInput(*this);
}

void NKernel::AddInput(NKernel& sender) {
    AddOnce(inputs_, &sender);
    AddOnce(sender.outputs_, this);
}

void NKernel::RemoveInput(NKernel& sender) {
    RemoveAll(inputs_, &sender);
    RemoveAll(sender.outputs_, this);
}

void NKernel::jog() {
    UniformGenerator& u = ProcessGenerator();
    for (float& p : parameters_)
        p = static_cast<float>(double{p} + double{u.NextUniform()} * double{randomRange});
}

void NKernel::randomize() {
    UniformGenerator& u = ProcessGenerator();
    for (float& p : parameters_)
        p = static_cast<float>(double{u.NextUniform()} * double{randomRange});
}

void NKernel::setParameters(std::span<const float> values) {
    std::copy_n(values.begin(), std::min(values.size(), parameters_.size()), parameters_.begin());
}

}  // namespace velmora
