/*
 * Steps a forward kernel's weights by the gradients in its dual's parameters. Each update follows
 * a change of weight count, steps on terms the dual held aside or on the gradient array, tells the
 * forward kernel which form of its weights was written, then clears the gradients and publishes. A
 * derived rule sizes and resets its own arrays first and calls its base last. Delta may sit in a
 * packed order between steps, so deltasInRows has to run before deltas_ is read.
 */
#include "kernels/gradient_rules.h"

#include <algorithm>
#include <cmath>

#include "kernels/simd.h"

namespace velmora {

namespace {
void Describe(NFrameSink* access, const FloatBlock& block) {
    if (access)
        access->DescribeBlock(block.empty() ? nullptr : block.data(),
                              static_cast<std::int32_t>(block.size()), block.empty() ? 0 : 1);
}
void Hand(NFrameSink* access, const FloatBlock& block) {
    if (access && access->WantsFrames() && !block.empty()) access->TakeFrame(block.data());
}
bool Fill(FloatBlock& block, std::int64_t n, float value) {
    if (!AllocateZeroed(block, n)) return false;
    std::fill(block.begin(), block.end(), value);
    return true;
}
}  // namespace

// ------------------------------------------------------------ NGradientRule

void NGradientRule::attach(NKernel* dual) {
    dual_ = dual;
    // No count equals -1, so follow cannot return early: a new dual with the same count, or no
    // dual, still brings fresh arrays and a reset.
    n_ = -1;
    follow();
}

bool NGradientRule::follow() {
    const std::int32_t n = dual_ ? dual_->parameterCount() : 0;
    if (n == n_) return true;
    if (!resize(n)) {
        // A refused resize may have changed some arrays and not others, so they go back to
        // nothing. With n_ at 0 the counts still differ, and the next update tries again.
        resize(0);
        n_ = 0;
        return false;
    }
    n_ = n;
    reset();
    return true;
}

void NGradientRule::reset() {
    if (dual_) {
        std::span<float> g = dual_->parametersInPlace();
        std::fill(g.begin(), g.end(), 0.0f);
        dual_->weightsUpdated();
        dual_->gradientsCleared();
    }
}

void NGradientRule::update(NKernel& forward) {
    if (!dual_ || (n_ != dual_->parameterCount() && !follow())) return;
    // A forward kernel of another size (a resize on its way) is left alone.
    if (n_ == 0 || forward.parameterCount() != n_) return;
    NHeldOuter held;
    Stepped stepped = Stepped::rows;
    // takeHeld answers only for terms of the dual's count, which is n_.
    if (takesHeld() && dual_->takeHeld(held)) {
        stepped = applyHeld(forward, held);
    } else {
        std::span<float> w = forward.parametersInPlace();
        std::span<float> g = dual_->parametersInPlace();
        if (!apply(w.data(), g.data(), n_)) {
            // Non-finite weights become 0, as the kernel's own sanitizing does.
            for (float& v : w)
                if (!std::isfinite(v)) v = 0.0f;
            std::fill(g.begin(), g.end(), 0.0f);
        }
    }
    // The forward kernel has to know which forms of its weights the step wrote, since one that was
    // not written is now behind.
    switch (stepped) {
    case Stepped::rows:
        forward.weightsUpdated();
        break;
    case Stepped::rowsPacked:
        forward.packedUpdated();
        break;
    case Stepped::packedOrder:
        forward.orderedUpdated();
        break;
    }
    dual_->weightsUpdated();
    dual_->gradientsCleared();
    publish();
}

// ---------------------------------------------------------------- NStepRule

bool NStepRule::resize(std::int64_t n) {
    // Shared steps take one element whatever n is. Derived rules size their arrays before they
    // call this, so the virtual describeAccess shows the sinks blocks that already have their new
    // size.
    if (!Fill(steps_, perWeightSteps ? n : 1, defaultStep)) return false;
    describeAll();
    return true;
}

void NStepRule::reset() {
    std::fill(steps_.begin(), steps_.end(), defaultStep);
    NGradientRule::reset();
}

void NStepRule::setStep(float eta) {
    // As the new default, the value survives reset. addToSteps and multiplySteps change the live
    // steps alone: 0.1 plus 0.05 gives 0.15, and reset returns to 0.1.
    defaultStep = eta;
    std::fill(steps_.begin(), steps_.end(), eta);
    publish();
}

void NStepRule::addToSteps(float increment) {
    for (float& s : steps_) s = static_cast<float>(double{s} + double{increment});
    publish();
}

void NStepRule::multiplySteps(float factor) {
    for (float& s : steps_) s = static_cast<float>(double{s} * double{factor});
    publish();
}

bool NStepRule::apply(float* w, float* g, std::int32_t n) {
    // The step rule has a single step size.
    const double eta = steps_.empty() ? 0.0 : double{steps_[0]};
    for (std::int32_t k = 0; k < n; ++k) w[k] = static_cast<float>(double{w[k]} + double{g[k]} * eta);
    return false;
}

void NStepRule::publish() {
    Hand(learningRateAccess, steps_);
}

void NStepRule::describeAll() {
    describeAccess();
}

void NStepRule::describeAccess() {
    Describe(learningRateAccess, steps_);
}

// ------------------------------------------------------------ NMomentumRule

bool NMomentumRule::resize(std::int64_t n) {
    // The packed copy belongs to the old count. With the flag left set, describeAccess at the end
    // of the resize would unpack it over the new deltas_.
    deltasOrdered_ = false;
    if (!Fill(momenta_, perWeightMomentum ? n : 1, defaultMomentum) || !Fill(deltas_, n, 0.0f))
        return false;
    return NStepRule::resize(n);
}

void NMomentumRule::reset() {
    std::fill(momenta_.begin(), momenta_.end(), defaultMomentum);
    std::fill(deltas_.begin(), deltas_.end(), 0.0f);
    deltasOrdered_ = false;
    NStepRule::reset();
}

// Copies Delta back only when the packed order is ahead. It is const for the getter's sake: Delta
// changes its place, not its values.
void NMomentumRule::deltasInRows() const {
    if (!deltasOrdered_) return;
    auto* self = const_cast<NMomentumRule*>(this);
    self->deltasOrdered_ = false;
    FromPackedOrder(ChosenPath(), orderedDeltas_.data(), orderedOutputs_, orderedInputs_,
                    self->deltas_.data());
}

void NMomentumRule::setMomentum(float mu) {
    defaultMomentum = mu;
    std::fill(momenta_.begin(), momenta_.end(), mu);
    publish();
}

void NMomentumRule::addToMomenta(float increment) {
    for (float& m : momenta_) m = static_cast<float>(double{m} + double{increment});
    publish();
}

void NMomentumRule::multiplyMomenta(float factor) {
    for (float& m : momenta_) m = static_cast<float>(double{m} * double{factor});
    publish();
}

// A weight moves by its new Delta, not by the gradient alone: Delta = 0.2, mu = 0.9, G = 1, eta =
// 0.1 gives 0.18 + 0.1 = 0.28, and w rises by 0.28.
void NMomentumRule::momentumStep(float* w, const float* g, std::int32_t n) {
    float* delta = deltas_.data();
    for (std::int32_t k = 0; k < n; ++k) {
        delta[k] = static_cast<float>(double{delta[k]} * double{momentum(k)} +
                                      double{g[k]} * double{step(k)});
        w[k] = static_cast<float>(double{w[k]} + double{delta[k]});
    }
}

bool NMomentumRule::apply(float* w, float* g, std::int32_t n) {
    deltasInRows();
    // Shared rates (the usual case) take the vector loop, which also
    // sanitizes the weights and clears the gradients on its way.
    if (!perWeightMomentum && !perWeightSteps && !momenta_.empty() && !steps_.empty()) {
        ChosenPath().momentumStep(w, deltas_.data(), g, momenta_[0], steps_[0], n);
        return true;
    }
    momentumStep(w, g, n);
    return false;
}

bool NMomentumRule::takesHeld() const {
    // applyHeld reads element 0 of both arrays without a test, so neither may be empty.
    return !perWeightMomentum && !perWeightSteps && !momenta_.empty() && !steps_.empty();
}

NGradientRule::Stepped NMomentumRule::applyHeld(NKernel& forward, const NHeldOuter& held) {
    const SimdPath& path = ChosenPath();
    const float mu = momenta_[0], eta = steps_[0];
    const std::int32_t outputs = held.outputs, inputs = held.inputs;
    // Delta follows the weights into the packed order while nobody watches it.
    if (path.momentumPackedOrder && !(deltaAccess && deltaAccess->WantsFrames()))
        if (float* ordered = forward.orderedInStep(outputs, inputs)) {
            // The same count can come in another shape, say 2 by 6 and then 3 by 4, without a
            // resize. Delta packed for the old shape would pair with the wrong weights, so it
            // returns to rows and is packed anew.
            if (deltasOrdered_ && (orderedOutputs_ != outputs || orderedInputs_ != inputs))
                deltasInRows();
            if (!deltasOrdered_) {
                const std::int64_t size = PackedOrderSize(path, outputs, inputs);
                // A block of the right size is reused. If memory is refused, deltasOrdered_ stays
                // false and the step is made in rows below.
                if (std::ssize(orderedDeltas_) == size || AllocateZeroed(orderedDeltas_, size)) {
                    ToPackedOrder(path, deltas_.data(), outputs, inputs, orderedDeltas_.data());
                    deltasOrdered_ = true;
                    orderedOutputs_ = outputs;
                    orderedInputs_ = inputs;
                    orderedFinite_ = false;
                }
            }
            if (deltasOrdered_) {
                // The weights were made in the packed order again only after steps in rows.
                orderedFinite_ = path.momentumPackedOrder(ordered, orderedDeltas_.data(), held.x,
                                                          held.delta, mu, eta, outputs, inputs,
                                                          orderedFinite_);
                return Stepped::packedOrder;
            }
        }
    // The coming step changes weights and Delta outside the packed order, so what was known of the
    // packed values no longer holds.
    orderedFinite_ = false;
    deltasInRows();
    float* w = forward.parametersInPlace().data();
    if (path.momentumOuterPacked)
        if (double* packed = forward.packedInStep(outputs, inputs)) {
            path.momentumOuterPacked(w, deltas_.data(), held.x, held.delta, mu, eta, outputs,
                                     inputs, packed);
            return Stepped::rowsPacked;
        }
    path.momentumOuter(w, deltas_.data(), held.x, held.delta, mu, eta, outputs, inputs);
    return Stepped::rows;
}

void NMomentumRule::publish() {
    // Without a reader Delta stays packed, which spares a conversion per update; Hand then passes
    // over the outdated deltas_ because it asks the sink the same question.
    if (deltaAccess && deltaAccess->WantsFrames()) deltasInRows();
    NStepRule::publish();
    Hand(momentumAccess, momenta_);
    Hand(deltaAccess, deltas_);
}

void NMomentumRule::describeAccess() {
    deltasInRows();
    NStepRule::describeAccess();
    Describe(momentumAccess, momenta_);
    Describe(deltaAccess, deltas_);
}

// ----------------------------------------------------------- NQuickpropRule

bool NQuickpropRule::resize(std::int64_t n) {
    return Fill(previous_, n, 0.0f) && NMomentumRule::resize(n);
}

void NQuickpropRule::reset() {
    std::fill(previous_.begin(), previous_.end(), 0.0f);
    NMomentumRule::reset();
}

bool NQuickpropRule::apply(float* w, float* g, std::int32_t n) {
    const double m = defaultMomentum;
    float* mu = momenta_.data();
    float* delta = deltas_.data();
    float* p = previous_.data();
    for (std::int32_t k = 0; k < n; ++k) {
        const double gk = g[k], pk = p[k];
        // 0 / 0 would publish NaN: no gradient now or before means no change.
        double factor = gk == 0.0 && pk == 0.0 ? 0.0 : gk / (pk - gk);
        // Equal non-zero gradients divide by zero to an infinity, which the clip turns into the
        // limit: with m = 0.9, P = G = 0.5 gives 0.9 and P = G = -0.5 gives -0.9.
        if (factor > m) factor = m;
        if (factor < -m) factor = -m;
        mu[k] = static_cast<float>(factor);
        // The test joins the new factor with the old Delta. P = 1, G = -0.5, Delta = 0.2 gives a
        // factor of about -0.33 and a sum of about -0.57, so Delta becomes 0 and the weight stays.
        if (pk * gk + double{delta[k]} * double{mu[k]} < 0.0)
            delta[k] = 0.0f;
        else
            delta[k] = static_cast<float>(gk * double{step(k)});
        w[k] = static_cast<float>(double{w[k]} + double{delta[k]});
        // The caller clears g once apply returns, so the gradient is kept here for the next step.
        p[k] = g[k];
    }
    return false;
}

void NQuickpropRule::publish() {
    NMomentumRule::publish();
    Hand(sensitivityAccess, previous_);
}

void NQuickpropRule::describeAccess() {
    NMomentumRule::describeAccess();
    Describe(sensitivityAccess, previous_);
}

// ------------------------------------------------------- NDeltaBarDeltaRule

bool NDeltaBarDeltaRule::apply(float* w, float* g, std::int32_t n) {
    float* eta = steps_.data();
    float* p = previous_.data();
    const double keep = 1.0 - double{theta};
    for (std::int32_t k = 0; k < n; ++k) {
        // P is still the smoothed history before this gradient; after a reset it is 0 and the rate
        // stays as it is. With the default constants a rate of 0.1 becomes 0.11 when the signs
        // agree and 0.095 when they differ. Lowering by a share keeps a positive rate from turning
        // negative while beta is below 1.
        const double s = double{g[k]} * double{p[k]};
        if (s > 0.0)
            eta[k] = static_cast<float>(double{eta[k]} + double{kappa});
        else if (s < 0.0)
            eta[k] = static_cast<float>(double{eta[k]} - double{beta} * double{eta[k]});
        p[k] = static_cast<float>(keep * double{g[k]} + double{theta} * double{p[k]});
    }
    // Runs after the loop so that the step already uses the adjusted rates.
    momentumStep(w, g, n);
    return false;
}

}  // namespace velmora
