// What a kernel needs of the place its frames are published to: kernels sit
// below the framework, so they see the access point only through this.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

class NFrameSink {
public:
    // The name the sink is published under (a named vector attaches by it).
    virtual std::string SinkName() const = 0;
    // Someone reads the frames; a sink nobody reads is not handed them per
    // sample. Every kernel asks this of its sinks every sample: a flag the
    // sink keeps, not a call.
    bool WantsFrames() const { return wantsFrames_; }
    // Per sample: the block now holds the latest values (nothing is resized).
    virtual void TakeFrame(const float* block) = 0;
    // The kernel moved or resized the block.
    virtual void DescribeBlock(const float* block, std::int32_t rows, std::int32_t columns) = 0;

protected:
    ~NFrameSink() = default;
    void SetWantsFrames(bool wants) { wantsFrames_ = wants; }

private:
    bool wantsFrames_ = false;
};

}  // namespace velmora
