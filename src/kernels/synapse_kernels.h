// Weighted synapses: every input PE to every output PE, or chosen pairs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kernels/kernel.h"

namespace velmora {

// W is row-major, output PEs x input PEs: the weight from input i to output j
// is parameter j * inputs + i.
class NFullSynapseKernel : public NSynapseKernel {
public:
    std::int64_t weightCount() const override { return weightCountFor(inputCount_, peCount_); }
    std::int64_t weightCountFor(std::int64_t outputs, std::int64_t inputs) const override {
        return outputs * inputs;
    }
    // For each output j in order, for each input i in order: a[j] += W[j][i] x[i].
    void compute() override;
    void notifyWeights() override;
    // A learning step every sample must not reallocate: the packed copy, when
    // it is in step with the sizes, is rewritten where it lies.
    void weightsUpdated() override;
    double* packedInStep(std::int32_t outputs, std::int32_t inputs) override;
    void packedUpdated() override;
    float* orderedInStep(std::int32_t outputs, std::int32_t inputs) override;
    void orderedUpdated() override;

    // Once the rows were read while the weights were in the packed order, so
    // many steps run in row order before that order is tried again: a reader
    // every sample (a backward product) costs one reordering per so many.
    static constexpr std::int32_t kRowSteps = 256;

protected:
    // The rows made from the weights in the packed order.
    void settleHeld() override;

private:
    bool packedCurrent() const {
        return packedVersion_ == weightsVersion_ && packedOutputs_ == inputCount_ &&
               packedInputs_ == peCount_;
    }
    // The weights packed for the chosen path, refreshed when they or the
    // sizes changed since the last packing (not per sample).
    void pack();

    std::vector<double, BudgetAllocator<double>> packed_;  // counted like the weights
    std::uint64_t packedVersion_ = ~std::uint64_t{0};
    std::int32_t packedOutputs_ = -1;
    std::int32_t packedInputs_ = -1;
    // Whether the packed copy holds NormalMagnitudes weights: known when
    // packed here, not after a learning step wrote it.
    bool packedNormal_ = false;
    // The weights in the packed order of orderedOutputs_ x orderedInputs_,
    // when a rule steps them so: held_ then says that the rows and the
    // packed copy are behind them.
    FloatBlock ordered_;
    std::int32_t orderedOutputs_ = 0;
    std::int32_t orderedInputs_ = 0;
    std::int32_t rowSteps_ = 0;  // row-order steps left before trying the packed order
};

// The targets of one source PE, ascending and without duplicates.
struct NConnectionList {
    std::int32_t source = -1;
    std::vector<std::int32_t> targets;
};

// The connected (input PE, output PE) pairs, one list per source in ascending
// order. Weight k belongs to the k-th pair in that order.
class NConnectionTable {
public:
    const std::vector<NConnectionList>& lists() const { return lists_; }
    std::int64_t total() const;
    bool contains(std::int32_t source, std::int32_t target) const;
    // Duplicates are ignored; false for negative indices.
    bool connect(std::int32_t source, std::int32_t target);
    void remove(std::int32_t source, std::int32_t target);
    void clear() { lists_.clear(); }
    // Pairs that no longer fit the axons are dropped.
    bool prune(std::int32_t sources, std::int32_t targets);
    // Drops every pair the predicate names, in one pass over the table.
    template <class Doomed>
    void removeWhere(Doomed doomed) {
        std::erase_if(lists_, [&](NConnectionList& l) {
            std::erase_if(l.targets, [&](std::int32_t t) { return doomed(l.source, t); });
            return l.targets.empty();
        });
    }

private:
    std::vector<NConnectionList> lists_;
};

class NArbitrarySynapseKernel : public NSynapseKernel {
public:
    // The component's table; the kernel only reads it.
    const NConnectionTable* table = nullptr;

    // Told when an axon is attached, detached or resized, before the weights are sized.
    std::function<void()> onEndsChanged;

    std::int64_t weightCount() const override { return table ? table->total() : 0; }
    // k := 0; for each pair in table order: a[target] += x[source] w[k++].
    void compute() override;

protected:
    void endsChanged() override {
        if (onEndsChanged) onEndsChanged();
    }
};

}  // namespace velmora
