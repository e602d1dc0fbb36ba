// The two-layer network the benchmarks run, built as a user would: by
// default 64-32-10 (tanh hidden layer, sigmoid output), run by an activation
// controller. Supervised, it learns with an L2 criterion, uniform noise as
// inputs and desired values, and a Backprop Controller whose "Add" stacked
// Momentum components (step 0.01, momentum 0.7).
#pragma once

#include "breadboard/kwdoc.h"
#include "components/activation/axons.h"
#include "components/activation/synapses.h"
#include "components/learning/criteria.h"
#include "components/learning/gradient_search.h"
#include "control/back_control.h"
#include "control/ncontrol.h"
#include "framework/assembly.h"
#include "framework/connector.h"
#include "input/sources.h"
#include "probes/megascope.h"
#include "probes/probe.h"

namespace velmora::bench {

// Layer sizes, and exemplars per update when supervised.
struct Shape {
    int inputs = 64, hidden = 32, outputs = 10, perUpdate = 1;
};

struct TwoLayerNetwork {
    TwoLayerNetwork(KWdoc& doc, int exemplars, bool supervised, Shape shape = {}) {
        doc.New();
        NObject& root = *doc.GetRoot();
        control = PlaceAt<NStaticControl>(root, 100, 100);
        control->SetExemplarsPerEpoch(exemplars);
        input = PlaceAt<NAxon>(root, 100, 300);
        auto* s1 = PlaceAt<NFullSynapse>(root, 200, 300);
        auto* hidden = PlaceAt<NTanhAxon>(root, 300, 300);
        auto* s2 = PlaceAt<NFullSynapse>(root, 400, 300);
        output = PlaceAt<NSigmoidAxon>(root, 500, 300);
        ok = input->SetRows(shape.inputs) && hidden->SetRows(shape.hidden) &&
             output->SetRows(shape.outputs) &&
             CableTo(*input, *s1) && CableTo(*s1, *hidden) && CableTo(*hidden, *s2) &&
             CableTo(*s2, *output);
        if (!supervised || !ok) return;
        auto* backprop = PlaceAt<NBackStaticControl>(*control, 100, 100);
        criterion = PlaceAt<NL2Criterion>(root, 600, 300);
        ok = criterion->SetRows(shape.outputs) && CableTo(*output, *criterion);
        PlaceAt<NNoise>(*input, 100, 300)->SelectAccessName("Activity");
        PlaceAt<NNoise>(*criterion, 600, 300)->SelectAccessName("Desired Signal");
        backprop->SetGradientClass(&NMomentum::classRecord);
        backprop->SetExemplarsPerUpdate(shape.perUpdate);
        ok = ok && backprop->AddPlane() > 0;
        root.ForEach([](NObject& c) {
            if (auto* m = DynamicCast<NMomentum>(&c)) {
                m->SetStepSize(0.01f);
                m->SetMomentumRate(0.7f);
            }
        });
    }

    // A Data Storage keeping the last `length` samples of `point` on `on`,
    // and a MegaScope on it with its window open; null when either refuses.
    NMegaScope* Watch(NEngine& on, const char* point, int length) {
        auto* storage = PlaceAt<NDataStorage>(on, on.rect.left, on.rect.top);
        storage->SelectAccessName(point);
        storage->SetBufferLength(length);
        auto* scope = PlaceAt<NMegaScope>(*storage, on.rect.left, on.rect.top);
        scope->ShowWindow(nullptr);
        if (storage->accessName != point || storage->attachedDisplay != scope) ok = false;
        return ok ? scope : nullptr;
    }

    NStaticControl* control = nullptr;
    NAxon* input = nullptr;
    NSigmoidAxon* output = nullptr;
    NL2Criterion* criterion = nullptr;
    bool ok = false;
};

}  // namespace velmora::bench
