/*
 * Adds weighted inputs into the output axon's frame, from a full weight matrix or from a table of
 * chosen pairs. The full kernel can hold its weights as rows in parameters_, as a copy in packed_
 * and as a block in ordered_. A version number and two sizes tell whether packed_ is in step;
 * held_ says that ordered_ is newest, so the rows must be settled before they are read. A learning
 * step asks for a block, writes it, then calls the matching Updated method. The pair kernel walks
 * table and weights side by side.
 */
#include "kernels/synapse_kernels.h"

#include <algorithm>

#include "kernels/simd.h"

namespace velmora {

void NFullSynapseKernel::compute() {
    if (!ready()) return;
    const float* x = currentFrame();
    float* a = outputAxon()->currentFrame();
    if (!x || !a) return;
    const SimdPath& path = ChosenPath();
    // Here inputCount_ counts the output PEs and peCount_ the input PEs. If they no longer match
    // the held block, the version raised by orderedUpdated has left packed_ stale, so pack() runs
    // below.
    if (held_ && orderedOutputs_ == inputCount_ && orderedInputs_ == peCount_) {
        path.accumulateOrdered(ordered_.data(), x, a, inputCount_, peCount_);
        return;
    }
    if (!packedCurrent()) pack();
    // packedNormal_ can only become true in pack(), so weights written by a learning step take the
    // general product until then.
    const PackedProductFn product = packedNormal_ && path.accumulatePackedNormal
                                        ? path.accumulatePackedNormal
                                        : path.accumulatePacked;
    product(packed_.data(), x, a, inputCount_, peCount_);
}

void NFullSynapseKernel::notifyWeights() {
    ++weightsVersion_;
    NSynapseKernel::notifyWeights();
}

// The product gathering its weights from W instead of packing them after
// every on-line update was measured and dropped (on AVX-512 two thirds of the
// on-line rate on 64-256-10). The Momentum rule on held gradient terms packs
// each square of rows it has just stepped, from registers (packedInStep), or
// steps a layer whose rows nobody reads in the packed order alone
// (orderedInStep), which the product then reads, with nothing to pack.
void NFullSynapseKernel::weightsUpdated() {
    settle();
    // Asked before the base call, since a version raised there would make the copy look stale.
    // After steps in the packed order it is stale already and is left for pack().
    const bool inStep = packedCurrent();
    NSynapseKernel::weightsUpdated();
    if (!inStep) return;
    PackWeights(ChosenPath(), parameters_.data(), inputCount_, peCount_, packed_.data());
    packedVersion_ = weightsVersion_;
    packedNormal_ = false;
}

double* NFullSynapseKernel::packedInStep(std::int32_t outputs, std::int32_t inputs) {
    return packedCurrent() && outputs == inputCount_ && inputs == peCount_ ? packed_.data() : nullptr;
}

void NFullSynapseKernel::packedUpdated() {
    NSynapseKernel::weightsUpdated();
    packedVersion_ = weightsVersion_;
    packedNormal_ = false;
}

// Fills ordered_ from the rows when nothing needs them row by row. held_ stays false until
// orderedUpdated, so the rows remain valid if no step follows.
float* NFullSynapseKernel::orderedInStep(std::int32_t outputs, std::int32_t inputs) {
    if (held_) return outputs == orderedOutputs_ && inputs == orderedInputs_ ? ordered_.data() : nullptr;
    const SimdPath& path = ChosenPath();
    if (!path.momentumPackedOrder || !path.accumulateOrdered || !packedInStep(outputs, inputs) ||
        (weightsAccess_ && weightsAccess_->WantsFrames()) ||
        (follower() && follower()->readsLeaderWeights()))
        return nullptr;
    // After a settle the next 256 calls that get this far answer null, and the 257th builds the
    // order again. A fresh kernel starts at 0 and tries at once.
    if (rowSteps_ > 0) {
        --rowSteps_;
        return nullptr;
    }
    const std::int64_t size = PackedOrderSize(path, outputs, inputs);
    if (std::ssize(ordered_) != size && !AllocateZeroed(ordered_, size)) return nullptr;
    ToPackedOrder(path, parameters_.data(), outputs, inputs, ordered_.data());
    orderedOutputs_ = outputs;
    orderedInputs_ = inputs;
    return ordered_.data();
}

void NFullSynapseKernel::orderedUpdated() {
    ++weightsVersion_;
    held_ = true;
}

// The packed copy is made again when the product next needs it.
void NFullSynapseKernel::settleHeld() {
    held_ = false;
    rowSteps_ = kRowSteps;
    // A block whose size no longer matches the parameter count is dropped, not copied back: 3 x 4
    // goes into 12 parameters, not into 15.
    if (std::int64_t{orderedOutputs_} * orderedInputs_ == parameterCount())
        FromPackedOrder(ChosenPath(), ordered_.data(), orderedOutputs_, orderedInputs_,
                        parameters_.data());
}

void NFullSynapseKernel::pack() {
    // The rows may be behind ordered_, and packing them unsettled would miss the held steps.
    settle();
    const SimdPath& path = ChosenPath();
    packed_.resize(static_cast<std::size_t>(PackedSize(path, inputCount_, peCount_)));
    PackWeights(path, parameters_.data(), inputCount_, peCount_, packed_.data());
    packedNormal_ = NormalMagnitudes(parameters_.data(), std::int64_t{inputCount_} * peCount_);
    packedVersion_ = weightsVersion_;
    packedOutputs_ = inputCount_;
    packedInputs_ = peCount_;
}

std::int64_t NConnectionTable::total() const {
    std::int64_t n = 0;
    for (const NConnectionList& l : lists_) n += static_cast<std::int64_t>(l.targets.size());
    return n;
}

bool NConnectionTable::contains(std::int32_t source, std::int32_t target) const {
    auto it =
        std::lower_bound(lists_.begin(), lists_.end(), source,
                         [](const NConnectionList& l, std::int32_t s) { return l.source < s; });
    return it != lists_.end() && it->source == source &&
           std::binary_search(it->targets.begin(), it->targets.end(), target);
}

// An insertion moves the weight index of later pairs: with targets 1 and 3 on the first source,
// adding 2 takes index 1 and pushes 3 from index 1 to 2. A pair already present also answers true.
bool NConnectionTable::connect(std::int32_t source, std::int32_t target) {
    if (source < 0 || target < 0) return false;
    auto it =
        std::lower_bound(lists_.begin(), lists_.end(), source,
                         [](const NConnectionList& l, std::int32_t s) { return l.source < s; });
    if (it == lists_.end() || it->source != source) it = lists_.insert(it, {source, {}});
    auto t = std::lower_bound(it->targets.begin(), it->targets.end(), target);
    if (t == it->targets.end() || *t != target) it->targets.insert(t, target);
    return true;
}

void NConnectionTable::remove(std::int32_t source, std::int32_t target) {
    auto it =
        std::lower_bound(lists_.begin(), lists_.end(), source,
                         [](const NConnectionList& l, std::int32_t s) { return l.source < s; });
    if (it == lists_.end() || it->source != source) return;
    std::erase(it->targets, target);
    if (it->targets.empty()) lists_.erase(it);
}

bool NConnectionTable::prune(std::int32_t sources, std::int32_t targets) {
    const std::int64_t before = total();
    std::erase_if(lists_, [&](NConnectionList& l) {
        std::erase_if(l.targets, [&](std::int32_t t) { return t >= targets; });
        return l.source >= sources || l.targets.empty();
    });
    return total() != before;
}

void NArbitrarySynapseKernel::compute() {
    if (!ready() || !table) return;
    const float* x = currentFrame();
    float* a = outputAxon()->currentFrame();
    if (!x || !a) return;
    const float* w = parameters_.data();
    // The component prunes its table when the axons change; these bounds keep
    // a stale pair from reaching past either frame all the same.
    for (const NConnectionList& l : table->lists()) {
        // The weights of a skipped list or target are stepped over too, or later pairs would read
        // the wrong ones.
        if (l.source >= peCount_) {
            w += l.targets.size();
            continue;
        }
        const double xs = x[l.source];
        for (std::int32_t t : l.targets) {
            if (t < inputCount_) a[t] = static_cast<float>(double{a[t]} + double{*w} * xs);
            ++w;
        }
    }
}

}  // namespace velmora
