// NKernel: the numeric part of a processing component. This is the link
// protocol the engine drives; the frame buffer and firing build on it.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace velmora {

class NSoma;

class NKernel {
public:
    NKernel() = default;
    virtual ~NKernel();
    NKernel(const NKernel&) = delete;
    NKernel& operator=(const NKernel&) = delete;

    NSoma* owner = nullptr;

    // Links are symmetric and idempotent: adding a kernel as an input also
    // makes this one its output, and linking a linked pair changes nothing,
    // so loading, pasting and reconnecting never count an input twice.
    void AddInput(NKernel& sender);
    void RemoveInput(NKernel& sender);
    void AddOutput(NKernel& receiver) { receiver.AddInput(*this); }
    void RemoveOutput(NKernel& receiver) { receiver.RemoveInput(*this); }

    const std::vector<NKernel*>& Inputs() const { return inputs_; }
    const std::vector<NKernel*>& Outputs() const { return outputs_; }
    std::size_t FanIn() const { return inputs_.size(); }

    virtual void reset() {}
    // parameter[i] += U * randomRange, U from the process generator.
    virtual void jog();
    // parameter[i] := U * randomRange.
    virtual void randomize();

    // Range of random parameters, the owner's "Variance".
    float randomRange = 0.5f;

    // Trainable parameters (weights), in their stored order.
    std::span<const float> parameters() const { return parameters_; }
    std::size_t parameterCount() const { return parameters_.size(); }
    // Takes the leading values that fit; parameters beyond the given ones keep their values.
    virtual void setParameters(std::span<const float> values);

protected:
    std::vector<float> parameters_;

private:
    std::vector<NKernel*> inputs_;
    std::vector<NKernel*> outputs_;
};

}  // namespace velmora
