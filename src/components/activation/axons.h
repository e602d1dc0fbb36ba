// Axons: layers of PEs, rows x cols, with a memoryless transfer function.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/nsoma.h"
#include "kernels/axon_kernels.h"

namespace velmora {

class NAxon : public NSoma {
    VELMORA_DECLARE_CLASS()
public:
    static constexpr const char* kTurnOn = "Turn ON data flow";
    static constexpr const char* kTurnOff = "Turn OFF data flow";
    static constexpr const char* kToggle = "Toggle data flow";
    static constexpr const char* kSenderControl = "Sender Control";

    NAxon();

    NSpatialAccess* preActivityAccess = nullptr;
    std::int32_t rows = 1;
    std::int32_t cols = 1;
    bool on = true;            // data flow: results are passed downstream
    bool onAfterReset = true;  // what "on" becomes at every reset

    // --- NObject ---
    void Serialize(Archive& ar) override;
    NObject* OnCreate() override;
    void RepairReferences() override;
    void ResetState() override;
    void PerformAction(std::string_view action, NObject* argument) override;
    void Describe(Description& out) const override;
    std::uint16_t GetIconId() const override;
    std::string SizeCaption() const override;

    // --- NLatticeEngine / NSoma ---
    void DefinePorts() override;
    void OnOutputTaken(NConnector& taken) override;
    bool KeepsFreeInput() const override { return true; }
    // Evenly down the left edge, first input at the top.
    void ArrangeInputs() override;
    Verdict AcceptsConnection(NConnector& own, NLatticeEngine& across) override;
    std::unique_ptr<NKernel> CreateKernel() override;
    void ConfigureKernel() override;
    // Its backpropagation dual; none for a threshold axon, which cannot be backpropagated.
    NLatticeEngine* CreateDual() override;

    // --- NAxon ---
    // The icon of its description; the "off" icon is this plus kOffIconOffset.
    std::uint16_t PaletteId() const;
    static constexpr std::uint16_t kOffIconOffset = 100;

    NAxonKernel& axonKernel() const { return static_cast<NAxonKernel&>(*kernel); }
    std::int32_t PeCount() const { return rows * cols; }
    // Values below 1 become 1; false (and a message) when the layer would be too large.
    bool SetRows(std::int64_t n);
    bool SetCols(std::int64_t n);
    void SetDataFlow(bool value);
    void ToggleDataFlow();
    void SetOnAfterReset(bool value) { onAfterReset = value; }

private:
    bool Resize(std::int64_t newRows, std::int64_t newCols);
};

class NBiasAxon : public NAxon {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;
};

class NThresholdAxon : public NBiasAxon {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;
};

class NLinearAxon : public NAxon {
    VELMORA_DECLARE_CLASS()
public:
    float beta = 1.0f;
    float biasMean = 0.0f;

    void Serialize(Archive& ar) override;
    void Describe(Description& out) const override;
    std::unique_ptr<NKernel> CreateKernel() override;
    void ConfigureKernel() override;

    NLinearAxonKernel& linearKernel() const { return static_cast<NLinearAxonKernel&>(*kernel); }
    // A kernel of this axon's class holding one PE set up like PE pe (beta,
    // its bias, its width): the Nonlinearity graph samples its transfer.
    std::unique_ptr<NBiasAxonKernel> TransferKernel(std::int32_t pe);
    // PE pe's output for input x, from such a kernel.
    double Transfer(double x, std::int32_t pe);
    // The y range the graph shows.
    virtual void DisplayRange(double& low, double& high) const;
    void SetBeta(float value);
    // A change re-draws the biases (unless they are fixed).
    void SetBiasMean(float value);

protected:
    double Bias(std::int32_t pe) const;
    // Whatever more than beta and the bias the transfer of PE pe reads.
    virtual void ConfigureTransferKernel(NBiasAxonKernel& /*k*/, std::int32_t /*pe*/) const {}
};

class NTanhAxon : public NLinearAxon {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;
};

class NLinearTanhAxon : public NTanhAxon {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;
};

class NSigmoidAxon : public NLinearAxon {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;
    void DisplayRange(double& low, double& high) const override;
};

class NLinearSigmoidAxon : public NSigmoidAxon {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;
};

class NSoftMaxAxon : public NLinearAxon {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;
};

class NGaussianAxon : public NLinearAxon {
    VELMORA_DECLARE_CLASS()
public:
    static constexpr const char* kAssignCenters = "Assign centers";
    static constexpr const char* kAssignVariance = "Assign variance";

    NGaussianAxon();

    NObject* OnCreate() override;
    void PerformAction(std::string_view action, NObject* argument) override;
    std::unique_ptr<NKernel> CreateKernel() override;
    void ConfigureKernel() override;
    void DisplayRange(double& low, double& high) const override;
    void ConfigureTransferKernel(NBiasAxonKernel& k, std::int32_t pe) const override;

    NGaussianAxonKernel& gaussianKernel() const {
        return static_cast<NGaussianAxonKernel&>(*kernel);
    }
    // From the weights of the full synapse that feeds this axon.
    bool AssignCenters();
    bool AssignVariance();
};

class NWinnerTakeAllAxon : public NAxon {
    VELMORA_DECLARE_CLASS()
public:
    bool maximumIsWinner = true;

    void Serialize(Archive& ar) override;
    std::unique_ptr<NKernel> CreateKernel() override;
    void ConfigureKernel() override;
    void SetMaximumIsWinner(bool value);
};

}  // namespace velmora
