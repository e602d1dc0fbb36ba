// A small supervised network on a test breadboard: input axon, full synapse,
// hidden layer, full synapse, output layer, criterion, an activation
// controller with a backpropagation controller on it, and injectors that feed
// a fixed table of exemplars to the input and the desired signal.
#pragma once

#include <cstdint>
#include <vector>

#include "components/activation/axons.h"
#include "components/activation/synapses.h"
#include "components/learning/back_components.h"
#include "components/learning/criteria.h"
#include "components/learning/gradient_search.h"
#include "control/back_control.h"
#include "framework/access.h"
#include "support/test_support.h"

namespace velmora::test {

// The exemplars, row after row; both injectors read the row of the sample.
struct Table {
    std::vector<std::vector<float>> inputs;
    std::vector<std::vector<float>> desired;
    std::int32_t row = 0;  // the row the next input takes
};

// Writes its table's next row into the block it is handed.
class TableFeeder : public NAccess {
    VELMORA_DECLARE_CLASS()
public:
    Table* table = nullptr;
    bool desired = false;

    bool IsInjector() const override { return true; }
    void OnDataPointer(const float* block) override;
};

// A reader of "Average Cost" that keeps every value reported.
class CostReader : public NAccess {
    VELMORA_DECLARE_CLASS()
public:
    std::vector<float> costs;
    bool WantsData() const override { return true; }
    void OnDataPointer(const float* block) override { costs.push_back(*block); }
};

void RegisterLearningToys();

// Attaches access (made as from a palette) to engine under name.
template <class A>
A* AttachTo(NEngine& engine, std::string_view name) {
    RegisterLearningToys();
    auto* a = new A;
    a->OnCreate();
    engine.AddChild(a);
    a->SelectAccessName(name);
    return a;
}

template <class Hidden = NTanhAxon, class Output = NTanhAxon, class Criterion = NL2Criterion>
struct LearningBoard {
    // sizes: input, hidden, output PEs.
    LearningBoard(std::int32_t in, std::int32_t hidden, std::int32_t out) {
        RegisterLearningToys();
        control = Place<NStaticControl>(d.root(), 900, 200);
        backprop = Place<NBackStaticControl>(*control, 900, 200);
        input = Place<NAxon>(d.root(), 100, 500);
        first = Place<NFullSynapse>(d.root(), 200, 500);
        hiddenLayer = Place<Hidden>(d.root(), 300, 500);
        second = Place<NFullSynapse>(d.root(), 400, 500);
        output = Place<Output>(d.root(), 500, 500);
        criterion = Place<Criterion>(d.root(), 600, 500);
        input->SetRows(in);
        hiddenLayer->SetRows(hidden);
        output->SetRows(out);
        criterion->SetRows(out);
        Cable(*input, *first);
        Cable(*first, *hiddenLayer);
        Cable(*hiddenLayer, *second);
        Cable(*second, *output);
        Cable(*output, *criterion);
        inputFeeder = AttachTo<TableFeeder>(*input, "Activity");
        inputFeeder->table = &table;
        desiredFeeder = AttachTo<TableFeeder>(*criterion, "Desired Signal");
        desiredFeeder->table = &table;
        desiredFeeder->desired = true;
        cost = AttachTo<CostReader>(*criterion, "Average Cost");
    }

    Doc d;
    Table table;
    NStaticControl* control;
    NBackStaticControl* backprop;
    NAxon* input;
    NFullSynapse* first;
    Hidden* hiddenLayer;
    NFullSynapse* second;
    Output* output;
    Criterion* criterion;
    TableFeeder* inputFeeder;
    TableFeeder* desiredFeeder;
    CostReader* cost;
};

}  // namespace velmora::test
