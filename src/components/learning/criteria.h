// Error criteria: axons at the network's output that compare it with the
// desired signal, write the error for the backward pass and report the
// average cost every so many weight updates.
#pragma once

#include <cstdint>

#include "components/activation/axons.h"
#include "framework/learning_role.h"
#include "kernels/criterion_kernels.h"

namespace velmora {

class NCriterion : public NAxon, public NCrossValidationRole {
    VELMORA_DECLARE_CLASS()
public:
    NSpatialAccess* averageCostAccess = nullptr;
    NSpatialAccess* desiredAccess = nullptr;
    std::int32_t samplesPerReport = 1;  // weight updates between two cost reports
    std::int32_t passesSinceReport = 0;

    // --- NObject ---
    void Serialize(Archive& ar) override;
    NObject* OnCreate() override;
    void RepairReferences() override;
    void Reset() override;
    NObject* Validate() override;
    void OnWeightUpdate() override;
    void Describe(Description& out) const override;

    // --- NSoma ---
    // A file may name the common base: it compares as L2.
    std::unique_ptr<NKernel> CreateKernel() override;
    void ConfigureKernel() override;
    NLatticeEngine* CreateDual() override;

    NCriterionKernel& criterionKernel() const { return static_cast<NCriterionKernel&>(*kernel); }
    // Never below 1.
    void SetSamplesPerReport(std::int32_t n);
    // Around a test run: the test set's cost is summed and reported apart.
    void CrossValidation(bool on) override { criterionKernel().crossValidation(on); }
};

class NL1Criterion : public NCriterion {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;
};

class NL2Criterion : public NCriterion {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;
};

class NLpCriterion : public NCriterion {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;
};

class NLinfinityCriterion : public NCriterion {
    VELMORA_DECLARE_CLASS()
public:
    std::unique_ptr<NKernel> CreateKernel() override;
};

}  // namespace velmora
