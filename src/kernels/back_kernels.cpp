/*
 * Carries error gradients backwards through the network, one dual kernel per forward kernel. An
 * axon dual turns the error in its own frame into the error at its forward axon's input; a synapse
 * dual adds the weighted errors into the frame of its output axon and sums the weight gradients in
 * parameters_. Both read the forward kernel's current frame, so the forward frames have to be
 * stepped back in time with the duals' advance. The full synapse dual may keep one sample's
 * gradient terms aside, and held_ and clearVersion_ track whether that is allowed.
 */
#include "kernels/back_kernels.h"

#include <algorithm>
#include <utility>

#include "kernels/simd.h"

namespace velmora {

namespace {
// acc := float(acc + a b), the product and the sum in double.
inline float MulAdd(float acc, float a, float b) {
    // The product of two floats is exact in double, so rounding happens only at the sum and at the
    // store.
    return static_cast<float>(double{acc} + double{a} * double{b});
}
}  // namespace

// ---------------------------------------------------------- NBackAxonKernel

NAxonKernel* NBackAxonKernel::forward() const {
    // The cast is unchecked, so the leader must be an axon kernel. Without a leader the result is
    // null, which callers have to test.
    return static_cast<NAxonKernel*>(leader());
}

void NBackAxonKernel::leaderChanged() {
    const NAxonKernel* f = forward();
    if (!f) return;
    // Inputs and PEs swap places; for a layer both are its PE count.
    const std::int32_t pes = f->peCount();
    if (pes > 0) {
        // The forward grid is copied only when it accounts for every PE, as 3 x 4 does for 12;
        // otherwise the PEs are set as a plain count. The product is taken in 64 bits so that it
        // cannot overflow.
        if (std::int64_t{f->rows()} * f->cols() == pes)
            setShape(f->rows(), f->cols());
        else
            setSize(pes);
    }
    if (parameterCount() != gradientCount()) setParameterCount(gradientCount());
}

bool NBackAxonKernel::setDepth(std::int64_t d) {
    if (d < 0 || d >= kMaxFloats) return false;
    // The forward frames are stepped back once per backward sample.
    if (NAxonKernel* f = forward(); f && f->depth() < d && !f->setDepth(d)) return false;
    // The depth is never reduced: a request at or below the present one succeeds without a change.
    // By now the forward axon is deep enough, and if it refused, this kernel was left untouched.
    return d <= depth() || NAxonKernel::setDepth(d);
}

std::int32_t NBackAxonKernel::commonPes() const {
    const NAxonKernel* f = forward();
    // A result of 0 also tells the compute methods that a frame or the forward axon may be null,
    // so they must not dereference either.
    if (!f || !f->currentFrame() || !currentFrame()) return 0;
    return std::min({peCount(), f->peCount(), frameSize(), f->frameSize()});
}

void NBackAxonKernel::fire() {
    // Taken before the base call, so that it tests the count as it stood on entry. With a fan-in
    // of 2, a count of 0 gives false and a count of 1 gives true, and only then are the gradients
    // handed on.
    const bool complete = arrivals() + 1 >= fanIn();
    NAxonKernel::fire();
    if (complete) hand(weightsAccess_, parameters_.empty() ? nullptr : parameters_.data());
}

void NBackAxonKernel::advance() {
    // The next backward sample sees the forward activity one sample older.
    if (gradientFlag && forward()) forward()->stepBack();
    NAxonKernel::advance();
}

void NBackAxonKernel::randomize() {
    std::fill(parameters_.begin(), parameters_.end(), 0.0f);
    notifyWeights();
}

// ------------------------------------------------------ the bias duals

std::int64_t NBackBiasAxonKernel::gradientCount() const {
    return forward() ? forward()->parameterCount() : 0;
}

void NBackBiasAxonKernel::accumulateBias(const float* delta, std::int32_t n) {
    if (!gradientFlag) return;
    ChosenPath().addInto(parameters_.data(), delta, std::min(n, parameterCount()));
}

void NBackBiasAxonKernel::compute() {
    accumulateBias(currentFrame(), commonPes());
}

float NBackLinearAxonKernel::beta() const {
    const NAxonKernel* f = forward();
    return f ? f->betaFactor() : 1.0f;
}

void NBackLinearAxonKernel::compute() {
    const std::int32_t n = commonPes();
    float* delta = currentFrame();
    const double b = beta();
    for (std::int32_t i = 0; i < n; ++i) delta[i] = static_cast<float>(double{delta[i]} * b);
    accumulateBias(delta, n);
}

void NBackTanhAxonKernel::compute() {
    const std::int32_t n = commonPes();
    float* delta = currentFrame();
    // The forward transfer worked in place, so its current frame holds the output y that the slope
    // needs. With y = 0.5, delta = 2 and beta = 1, delta becomes 0.75 x 2 = 1.5.
    if (n > 0) ChosenPath().backTanh(delta, forward()->currentFrame(), beta(), n);
    accumulateBias(delta, n);
}

void NBackSigmoidAxonKernel::compute() {
    const std::int32_t n = commonPes();
    float* delta = currentFrame();
    if (n > 0) ChosenPath().backSigmoid(delta, forward()->currentFrame(), beta(), n);
    accumulateBias(delta, n);
}

void NBackCriteriaKernel::advance() {
    if (gradientFlag && !holdForward && forward()) forward()->stepBack();
    // Goes past NBackAxonKernel::advance, which would step the forward axon back without regard to
    // holdForward.
    NAxonKernel::advance();
}

void NBackCriteriaKernel::compute() {
    const std::int32_t n = commonPes();
    // Replaces whatever was in this frame; nothing is added to it.
    if (n > 0) std::copy_n(forward()->currentFrame(), n, currentFrame());
}

// ------------------------------------------------------ NBackSynapseKernel

NSynapseKernel* NBackSynapseKernel::forward() const {
    return static_cast<NSynapseKernel*>(leader());
}

void NBackSynapseKernel::leaderChanged() {
    const NSynapseKernel* f = forward();
    if (!f) return;
    if (f->delay() != delay()) setDepth(f->delay());
    deliver();
}

bool NBackSynapseKernel::matchesForward() const {
    const NSynapseKernel* f = forward();
    // The counts are compared crosswise because a dual's PEs are the forward outputs and its
    // inputs the forward inputs. Equal parameter counts let one index serve both a weight and its
    // gradient.
    return f && ready() && f->ready() && f->currentFrame() && currentFrame() &&
           outputAxon()->currentFrame() && f->inputCount() == peCount() &&
           f->peCount() == inputCount() && f->parameterCount() == parameterCount();
}

void NBackSynapseKernel::fire() {
    NSynapseKernel::fire();
    hand(weightsAccess_, parameters_.empty() ? nullptr : parameters_.data());
}

void NBackSynapseKernel::advance() {
    if (gradientFlag && forward()) forward()->stepBack();
    NSynapseKernel::advance();
}

void NBackSynapseKernel::randomize() {
    std::fill(parameters_.begin(), parameters_.end(), 0.0f);
    notifyWeights();
}

std::int64_t NBackFullSynapseKernel::weightCount() const {
    return forward() ? forward()->parameterCount() : 0;
}

bool NBackFullSynapseKernel::readsLeaderWeights() const {
    return outputAxon() && outputAxon()->framesRead();
}

void NBackFullSynapseKernel::compute() {
    if (!matchesForward()) return;
    // Each d[i] and G[j][i] is a sum of its own: the path keeps each one's
    // order of terms (output after output) and works across the inputs.
    const SimdPath& path = ChosenPath();
    const std::int32_t outputs = peCount(), inputs = inputCount();
    const float* delta = currentFrame();
    // The errors of a first layer without biases go nowhere unless watched:
    // a product over the whole matrix saved, and the weights left unread.
    // They are read through the const view: the non-const one marks them
    // changed, and the forward synapse would repack them before every sample.
    if (outputAxon()->framesRead())
        path.backProduct(std::as_const(*forward()).parameters().data(), delta,
                         outputAxon()->currentFrame(), outputs, inputs);
    if (!gradientFlag) return;
    const float* x = forward()->currentFrame();
    const bool watched = weightsAccess_ && weightsAccess_->WantsFrames();
    // Only one sample can be held, and only while the gradients are known to be zero. A second
    // sample before the gradients are cleared takes the path below: the held terms are settled
    // first, then its own are added, which keeps the terms in sample order.
    if (!held_ && !watched && clearVersion_ == weightsVersion_) {
        // Sized once; later samples copy into the same room.
        heldX_.assign(x, x + inputs);
        heldDelta_.assign(delta, delta + outputs);
        held_ = true;
        return;
    }
    settle();
    path.accumulateOuter(x, delta, parameters_.data(), outputs, inputs);
    // Marks the gradients as no longer known to be clear, so later samples are added directly
    // until they are cleared again.
    clearVersion_ = ~std::uint64_t{0};
}

void NBackFullSynapseKernel::settleHeld() {
    held_ = false;
    // After a resize the held terms no longer fit and are dropped: 3 errors and 4 inputs need
    // exactly 12 gradients.
    if (!heldFits()) return;
    ChosenPath().accumulateOuter(heldX_.data(), heldDelta_.data(), parameters_.data(),
                                 static_cast<std::int32_t>(heldDelta_.size()),
                                 static_cast<std::int32_t>(heldX_.size()));
    clearVersion_ = ~std::uint64_t{0};
}

bool NBackFullSynapseKernel::takeHeld(NHeldOuter& out) {
    if (!held_) return false;
    // The held terms stand for the whole gradient only if nothing has changed it since it was
    // cleared. Otherwise they are added in, and the caller has to use the gradients themselves.
    if (clearVersion_ != weightsVersion_ || !heldFits()) {
        settle();
        return false;
    }
    held_ = false;
    // The pointers lead into this kernel's own buffers, which the next held sample overwrites, so
    // they must be used before then. The gradients stay marked clear, so that sample can be held
    // as well.
    out = {heldX_.data(), heldDelta_.data(), static_cast<std::int32_t>(heldDelta_.size()),
           static_cast<std::int32_t>(heldX_.size())};
    return true;
}

void NBackFullSynapseKernel::randomize() {
    // Dropped first so that old terms cannot be added to the cleared gradients. The version is
    // recorded last, to match the one in force after the base call has notified.
    held_ = false;
    NBackSynapseKernel::randomize();
    clearVersion_ = weightsVersion_;
}

void NFastBackFullSynapseKernel::compute() {
    NBackFullSynapseKernel::compute();
}

std::int64_t NBackArbitrarySynapseKernel::weightCount() const {
    return forward() ? forward()->parameterCount() : 0;
}

void NBackArbitrarySynapseKernel::compute() {
    if (!matchesForward()) return;
    const auto* f = dynamic_cast<const NArbitrarySynapseKernel*>(forward());
    if (!f || !f->table) return;
    const float* delta = currentFrame();
    float* d = outputAxon()->currentFrame();
    const float* x = forward()->currentFrame();
    const float* w = f->parameters().data();
    const std::int64_t n = parameterCount();
    const std::int32_t sources = inputCount(), targets = peCount();
    // A stale pair (the table is pruned when the axons change) reaches past no frame.
    std::int64_t k = 0;
    for (const NConnectionList& l : f->table->lists())
        for (std::int32_t t : l.targets) {
            if (k >= n) return;
            if (l.source < sources && t < targets) d[l.source] = MulAdd(d[l.source], delta[t], w[k]);
            // k moves on for a skipped pair too, which keeps each weight with its pair. If source
            // 0 has targets 1 and 2 and source 1 has target 0, the weights are 0 and 1, then 2.
            ++k;
        }
    if (!gradientFlag) return;
    float* g = parameters_.data();
    k = 0;
    for (const NConnectionList& l : f->table->lists())
        for (std::int32_t t : l.targets) {
            if (k >= n) return;
            if (l.source < sources && t < targets) g[k] = MulAdd(g[k], x[l.source], delta[t]);
            ++k;
        }
}

}  // namespace velmora
