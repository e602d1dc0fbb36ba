// The backpropagation plane: a dual stacked on each trainable axon, synapse
// and criterion. A dual has no connectors of its own: it answers those of the
// component it stands on, inputs and outputs swapped, so the errors flow
// against the data; its kernel follows the forward kernel's sizes.
#pragma once

#include <vector>

#include "components/activation/axons.h"
#include "components/activation/synapses.h"
#include "kernels/back_kernels.h"

namespace velmora {

class NBackAxon : public NAxon {
    VELMORA_DECLARE_CLASS()
public:
    NBackAxon();

    // --- NObject / NEngine ---
    NObject* OnCreate() override;
    void OnLoaded() override;
    const char* GetPlaneName() const override { return "Backprop"; }
    const ClassRecord& GetSuperEngineClass() const override;
    void SetSuperEngine(NEngine* engine) override;

    // --- NLatticeEngine ---
    void SetGradientFlag(bool on) override;
    void BeginBackwardPass() override;
    void EndBackwardPass() override;
    const std::vector<NConnector*>& GetInputConnectors() override;
    const std::vector<NConnector*>& GetOutputConnectors() override;
    void Connect(NConnector& own) override;
    void Disconnect(NConnector& own, NConnector* formerMate) override;
    std::unique_ptr<NKernel> CreateKernel() override;
    void ConfigureKernel() override;
    NLatticeEngine* CreateDual() override { return nullptr; }

    NBackAxonKernel& backKernel() const { return static_cast<NBackAxonKernel&>(*kernel); }
    // The number of backward samples per exemplar: the forward kernel keeps that many frames.
    void SetBackwardSamples(std::int32_t n);

protected:
    // The class of the component this dual mirrors.
    virtual const ClassRecord& MirroredClass() const;
};

class NBackBiasAxon : public NBackAxon {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;

protected:
    const ClassRecord& MirroredClass() const override;
};

class NBackLinearAxon : public NBackBiasAxon {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;

protected:
    const ClassRecord& MirroredClass() const override;
};

class NBackTanhAxon : public NBackLinearAxon {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;

protected:
    const ClassRecord& MirroredClass() const override;
};

class NBackSigmoidAxon : public NBackLinearAxon {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;

protected:
    const ClassRecord& MirroredClass() const override;
};

// Fired by the backpropagation controller: the error of its criterion starts
// the backward pass.
class NBackCriteriaControl : public NBackAxon {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;

protected:
    const ClassRecord& MirroredClass() const override;
};

class NBackSynapse : public NSynapse {
    VELMORA_DECLARE_CLASS()
public:
    NBackSynapse();

    NObject* OnCreate() override;
    void OnLoaded() override;
    const char* GetPlaneName() const override { return "Backprop"; }
    const ClassRecord& GetSuperEngineClass() const override;
    void SetSuperEngine(NEngine* engine) override;

    void SetGradientFlag(bool on) override;
    void BeginBackwardPass() override;
    void EndBackwardPass() override;
    const std::vector<NConnector*>& GetInputConnectors() override;
    const std::vector<NConnector*>& GetOutputConnectors() override;
    void Connect(NConnector& own) override;
    void Disconnect(NConnector& own, NConnector* formerMate) override;
    std::unique_ptr<NKernel> CreateKernel() override;
    void ConfigureKernel() override;
    NLatticeEngine* CreateDual() override { return nullptr; }

    NBackSynapseKernel& backKernel() const { return static_cast<NBackSynapseKernel&>(*kernel); }

protected:
    virtual const ClassRecord& MirroredClass() const;
};

class NBackFullSynapse : public NBackSynapse {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;

protected:
    const ClassRecord& MirroredClass() const override;
};

class NFastBackFullSynapse : public NBackFullSynapse {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;
};

class NBackArbitrarySynapse : public NBackSynapse {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;

protected:
    const ClassRecord& MirroredClass() const override;
};

}  // namespace velmora
