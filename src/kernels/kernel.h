// Numeric kernels: the per-sample half of a processing component. A kernel
// holds the activity frames and the parameters and passes each sample on to
// the kernels linked downstream, without going back through the components.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "kernels/frame_sink.h"
#include "kernels/memory_budget.h"

namespace velmora {

class NAxonKernel;
class NSynapseKernel;

// One sample's outer product x delta^T, held aside by a backward dual whose
// gradients were clear: G[j][i] would be 0 + x[i] delta[j].
struct NHeldOuter {
    const float* x = nullptr;
    const float* delta = nullptr;
    std::int32_t outputs = 0;
    std::int32_t inputs = 0;
};

class NKernel {
public:
    // One axon feeds at most this many kernels.
    static constexpr std::size_t kMaxOutputs = 128;
    // Largest frame buffer or parameter vector, in floats (64 MiB; a 4096 x
    // 4096 weight matrix): sizes beyond it, from the user or from a file, are
    // refused rather than attempted.
    static constexpr std::int64_t kMaxFloats = std::int64_t{1} << 24;

    NKernel() = default;
    virtual ~NKernel();
    NKernel(const NKernel&) = delete;
    NKernel& operator=(const NKernel&) = delete;

    // Told when element 0 of a frame is not a finite number (set once by the owner).
    std::function<void()> onNonFinite;
    // Half-width of the uniform distribution of random parameters.
    float randomRange = 0.5f;

    // --- The kernel protocol, in its order ---
    virtual void sanitizeParameters();
    virtual void clearState() {}
    virtual void reset();
    virtual bool isAxon() const = 0;
    virtual bool isSynapse() const { return !isAxon(); }
    virtual void saveFrame() = 0;
    virtual void restoreFrame() = 0;
    // A new length reallocates, randomizes and re-describes the weights; false
    // (nothing changed) when n is negative or too large, or the memory budget has no room.
    bool setParameterCount(std::int64_t n);
    virtual void stepBack() = 0;
    virtual void fire() = 0;
    virtual void advance() = 0;
    // parameter[i] += U * randomRange.
    virtual void jog();
    // parameter[i] := U * randomRange.
    virtual void randomize();
    virtual void notifyActivity() = 0;
    virtual void notifyWeights() = 0;
    virtual bool setSize(std::int64_t n) = 0;
    // Links are symmetric and idempotent: B.addInput(A) and A.addOutput(B)
    // make the same single link, so loading, pasting and reconnecting never
    // count an input twice. False when the link is refused (see canLink).
    bool addInput(NKernel& sender) { return Link(sender, *this); }
    bool addOutput(NKernel& receiver) { return Link(*this, receiver); }
    void removeInput(NKernel& sender) { Unlink(sender, *this); }
    void removeOutput(NKernel& receiver) { Unlink(*this, receiver); }
    virtual void refreshSize() = 0;
    virtual bool setDepth(std::int64_t d) = 0;
    virtual void deliver() = 0;
    virtual void compute() {}

    // --- Queries ---
    // True when sender -> receiver is linked already or may be linked: not
    // the same kernel, the sender has room in its output list, and both
    // kernels take such a partner.
    static bool canLink(const NKernel& sender, const NKernel& receiver);
    bool hasRoomForOutput() const { return outputs_.size() < kMaxOutputs; }
    const std::vector<NKernel*>& linkedInputs() const { return inputs_; }
    const std::vector<NKernel*>& linkedOutputs() const { return outputs_; }
    // Inputs whose arrivals complete a sample, and the kernels fired in turn.
    virtual std::int32_t fanIn() const { return static_cast<std::int32_t>(inputs_.size()); }
    virtual std::int32_t outputCount() const { return static_cast<std::int32_t>(outputs_.size()); }

    std::int32_t frameSize() const { return frameSize_; }
    std::int32_t inputCount() const { return inputCount_; }
    std::int32_t peCount() const { return peCount_; }
    std::int32_t depth() const { return depth_; }
    // The frame of the sample being computed (a synapse: its read frame); null until sized.
    virtual float* currentFrame() const = 0;

    std::span<const float> parameters() const {
        settle();
        return parameters_;
    }
    // For writing: whatever was derived from the weights is derived again.
    std::span<float> parameters() {
        settle();
        ++weightsVersion_;
        return parameters_;
    }
    // For a writer that calls weightsUpdated when it is done.
    std::span<float> parametersInPlace() {
        settle();
        return parameters_;
    }
    // A backward dual may hold a sample's gradient terms aside, for a learning
    // rule to use in its step without the gradients ever being stored, and a
    // synapse its weights in the packed order while a rule steps them so;
    // every reader of the parameters, and the sample's end, sees them settled
    // into the parameters first.
    void settle() const {
        if (held_) const_cast<NKernel*>(this)->settleHeld();
    }
    // A learning rule about to step and clear these gradients takes the terms
    // held aside instead, when the gradients were clear before them; it then
    // leaves the stored gradients clear. False when nothing is held so.
    virtual bool takeHeld(NHeldOuter& /*out*/) { return false; }
    // The learning rule has just cleared these gradients.
    virtual void gradientsCleared() {}
    // A learning rule may write the copy of these weights packed for the
    // chosen path (outputs x inputs) in the same pass as the weights: the
    // copy, when it is in step with them and of those sizes, else null. The
    // rule then calls packedUpdated instead of weightsUpdated.
    virtual double* packedInStep(std::int32_t /*outputs*/, std::int32_t /*inputs*/) {
        return nullptr;
    }
    virtual void packedUpdated() { weightsUpdated(); }
    // Or, while nobody has read these weights row by row for a while and
    // nobody watches them, the rule may step them in the packed order alone
    // (ToPackedOrder), which the product then reads: where they are in that
    // order, else null. The rule then calls orderedUpdated; the rows are
    // made again when read.
    virtual float* orderedInStep(std::int32_t /*outputs*/, std::int32_t /*inputs*/) {
        return nullptr;
    }
    virtual void orderedUpdated() {}
    // Whether this dual reads its leader's weights row by row every sample.
    virtual bool readsLeaderWeights() const { return false; }
    // Changes whenever the weights may have changed.
    std::uint64_t weightsVersion() const { return weightsVersion_; }
    std::int32_t parameterCount() const { return static_cast<std::int32_t>(parameters_.size()); }
    // Loaded weights: the leading values that fit; later parameters keep theirs.
    void setParameters(std::span<const float> values);

    // The owner's access points; each re-describes the data.
    void setActivityAccess(NFrameSink* access);
    void setWeightsAccess(NFrameSink* access);

    // A learning rule wrote the weights in place (non-finite values already
    // replaced): whatever was derived from them follows without reallocating,
    // and the weights' readers are handed them.
    virtual void weightsUpdated();

    // The kernel stacked on this one as its backpropagation dual: told of
    // every size, delay or weight-count change. One at a time; either kernel
    // going first leaves the other without a dangling pointer.
    void setFollower(NKernel* follower);
    NKernel* follower() const { return follower_; }
    NKernel* leader() const { return leader_; }
    // The kernel this one follows changed its sizes (or went: leader() is null).
    virtual void leaderChanged() {}

protected:
    // Whether this kernel takes the other end of a new link.
    virtual bool acceptsInput(const NKernel& /*sender*/) const { return true; }
    virtual bool acceptsOutput(const NKernel& /*receiver*/) const { return true; }
    // One side of a link was made or broken; the lists already show it.
    virtual void inputLinked(NKernel& /*sender*/) {}
    virtual void outputLinked(NKernel& /*receiver*/) {}
    virtual void inputUnlinked(NKernel& /*sender*/) {}
    virtual void outputUnlinked(NKernel& /*receiver*/) {}

    // Breaks every link; derived destructors call it while their hooks still run.
    void unlinkAll();
    // Element 0 of a frame is not a finite number: whoever listens is told.
    void reportNonFinite();
    // Per sample: an access point with a client is handed the frame.
    static void hand(NFrameSink* access, const float* frame);
    static void describe(NFrameSink* access, const float* block, std::int32_t rows,
                         std::int32_t cols);
    void tellFollower() {
        if (follower_) follower_->leaderChanged();
    }
    // Adds what is held aside into the parameters (or drops it when their
    // size changed since) and clears held_.
    virtual void settleHeld() { held_ = false; }

    std::int32_t frameSize_ = 0;
    std::int32_t inputCount_ = 0;
    std::int32_t peCount_ = 0;
    std::int32_t depth_ = 0;
    FloatBlock parameters_;
    std::uint64_t weightsVersion_ = 0;
    bool held_ = false;
    NKernel* downstream_ = nullptr;
    NFrameSink* activityAccess_ = nullptr;
    NFrameSink* weightsAccess_ = nullptr;

private:
    static bool Link(NKernel& sender, NKernel& receiver);
    static void Unlink(NKernel& sender, NKernel& receiver);

    std::vector<NKernel*> inputs_;
    std::vector<NKernel*> outputs_;
    NKernel* follower_ = nullptr;
    NKernel* leader_ = nullptr;
};

// A layer of processing elements: keeps depth + 1 activity frames in a
// circular buffer, sums its inputs into the current frame, computes in place
// and fires its outputs.
class NAxonKernel : public NKernel {
public:
    NAxonKernel();
    ~NAxonKernel() override;

    bool isAxon() const override { return true; }
    void reset() override;
    void saveFrame() override;
    void restoreFrame() override;
    void stepBack() override;
    void fire() override;
    void advance() override;
    void notifyActivity() override;
    void notifyWeights() override;
    bool setSize(std::int64_t n) override;
    void refreshSize() override;
    bool setDepth(std::int64_t d) override;
    // Adds the current frame into the downstream axon's current frame.
    void deliver() override;
    float* currentFrame() const override { return frame(0); }
    // The factor beta that the derivatives of the linear family carry (1 for
    // the others): read by their duals every sample, so no cast.
    virtual float betaFactor() const { return 1.0f; }

    // Frame size := max(input count, PE count); depth + 1 zeroed frames.
    // Kernels with one bias per PE size their parameters first.
    virtual bool allocateFrames();

    std::int32_t outputCount() const override { return outputCount_; }
    NKernel* output(std::int32_t i) const { return outputList_[static_cast<std::size_t>(i)]; }
    std::int32_t arrivals() const { return arrivals_; }
    // A run that stopped part-way through a sample leaves no arrivals behind.
    void clearArrivals() { arrivals_ = 0; }

    std::int32_t rows() const { return rows_; }
    std::int32_t cols() const { return cols_; }
    // Values below 1 become 1; false (nothing changed) when rows x cols is too
    // large, for this layer or for the weights of a synapse linked to it.
    bool setRows(std::int64_t n);
    bool setCols(std::int64_t n);
    bool setShape(std::int64_t rows, std::int64_t cols);
    // A linked synapse that could not hold its weights if this layer had n PEs, or null.
    const NSynapseKernel* synapseTooLargeAt(std::int64_t n) const;
    bool dataFlowOn() const { return dataFlowOn_; }
    void setDataFlowOn(bool on) { dataFlowOn_ = on; }
    void setPreActivityAccess(NFrameSink* access);
    // Whether anything but this kernel reads its frames: a linked kernel, its
    // own parameters (gradients summed from them), or an access point's reader.
    bool framesRead() const;

    // The frame `back` samples behind the current one (0: current); null until sized.
    // Read many times a sample: no division within the frames kept.
    float* frame(std::int32_t back) const {
        if (frames_ == 0) return nullptr;
        std::int32_t i = current_ - back;
        if (back < 0 || back >= frames_)
            i = (current_ - back % frames_ + frames_) % frames_;
        else if (i < 0)
            i += frames_;
        // The buffer is logically mutable through the frames the kernels share.
        return const_cast<float*>(buffer_.data()) + std::int64_t{i} * frameSize_;
    }
    std::int32_t frameCount() const { return frames_; }

protected:
    bool acceptsOutput(const NKernel& receiver) const override;
    void outputLinked(NKernel& receiver) override;
    void outputUnlinked(NKernel& receiver) override;

private:
    friend class NSynapseKernel;
    // A reader needs at least d frames behind the current one.
    bool requireDepth(std::int64_t d);
    // The output list: every linked output except delayed synapses, in link order.
    void rebuildOutputList();
    bool reallocate(std::int64_t frameSize, std::int64_t depth);

    FloatBlock buffer_;
    std::int32_t frames_ = 0;
    std::int32_t current_ = 0;
    std::int32_t saved_ = -1;
    std::int32_t rows_ = 1;
    std::int32_t cols_ = 1;
    std::int32_t arrivals_ = 0;
    std::array<NKernel*, kMaxOutputs> outputList_{};
    std::int32_t outputCount_ = 0;
    bool dataFlowOn_ = true;
    NFrameSink* preActivityAccess_ = nullptr;
};

// A connection between two axons. It owns no frames: it reads its input
// axon's buffer and adds into its output axon's current frame. Its read
// position is its own: set `depth` (its delay) frames behind the axon's
// current frame when linked, and moved one frame on each time it fires, so
// the delay does not depend on whether it fires before or after its axon
// within a sample. The position is a frame index, never a pointer: every
// reallocation of the axon's buffer sets it afresh.
class NSynapseKernel : public NKernel {
public:
    NSynapseKernel() = default;
    ~NSynapseKernel() override;

    bool isAxon() const override { return false; }
    void reset() override;
    void saveFrame() override;
    void restoreFrame() override;
    void stepBack() override;
    void fire() override;
    void advance() override;
    void notifyActivity() override;
    void notifyWeights() override;
    // The input count follows the output axon; n is not used.
    bool setSize(std::int64_t n) override;
    void refreshSize() override;
    // The delay; a delayed synapse leaves its input axon's output list and is
    // fired as an entry point instead.
    bool setDepth(std::int64_t d) override;
    // Sizes the weights for both ends (weightCount).
    void deliver() override;
    float* currentFrame() const override;

    // Adds the read frame, PE by PE, into the output axon's current frame.
    void compute() override;

    std::int32_t delay() const { return depth_; }
    NAxonKernel* inputAxon() const { return input_; }
    NAxonKernel* outputAxon() const { return output_; }
    // The weights this kind of synapse needs between its two axons (none here).
    virtual std::int64_t weightCount() const { return 0; }
    // The weights it would need between `outputs` output PEs and `inputs`
    // input PEs; kinds whose count does not follow the sizes answer weightCount.
    virtual std::int64_t weightCountFor(std::int64_t /*outputs*/, std::int64_t /*inputs*/) const {
        return weightCount();
    }
    // Whether the weights would fit with axon as its input, or as its output,
    // and the other end as it is.
    bool weightsFitInput(const NKernel& axon) const;
    bool weightsFitOutput(const NKernel& axon) const;
    // Both ends attached and the weights sized for them: compute may run.
    bool ready() const { return input_ && output_ && parameterCount() == weightCount(); }

protected:
    bool acceptsInput(const NKernel& sender) const override;
    bool acceptsOutput(const NKernel& receiver) const override;
    void inputLinked(NKernel& sender) override;
    void inputUnlinked(NKernel& sender) override;
    void outputLinked(NKernel& receiver) override;
    void outputUnlinked(NKernel& receiver) override;

protected:
    // Either axon was attached, detached or resized; the weights are sized next.
    virtual void endsChanged() {}

private:
    friend class NAxonKernel;
    // The input axon's buffer moved or resized.
    void share();
    // The output axon's PE count changed.
    void followOutput();

    // The read position: depth frames behind the input axon's current frame.
    void alignReadPosition();

    NAxonKernel* input_ = nullptr;
    NAxonKernel* output_ = nullptr;
    std::int32_t read_ = 0;  // frame index in the input axon's buffer
    std::int32_t savedRead_ = -1;
};

}  // namespace velmora
