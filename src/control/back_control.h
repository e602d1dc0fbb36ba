// Backpropagation and cross-validation controllers. The backpropagation
// controller stands on an activation controller: after every exemplar it runs
// the backpropagation plane backwards and, every so many exemplars, has the
// gradient-search components and the criteria update. It also builds and
// removes the whole plane in one action. The cross-validation controller
// stands on it and runs a test set every so many epochs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "control/ncontrol.h"
#include "framework/learning_role.h"

namespace velmora {

class NLatticeEngine;

class NBackStaticControl : public NControl, public NLearningRole {
    VELMORA_DECLARE_CLASS()
public:
    static constexpr const char* kTurnOn = "Turn learning on";
    static constexpr const char* kTurnOff = "Turn learning off";
    static constexpr const char* kToggle = "Toggle learning";
    static constexpr std::uint16_t kIcon = 29105;
    static constexpr std::uint16_t kLearningOffIcon = 29113;

    // What a wizard hands AddPlane: the gradient-search component for a forward component, or null.
    using GradientCreator = std::function<NObject*(NObject& forward)>;

    NBackStaticControl();

    std::int32_t exemplarsPerUpdate = 1;  // "Exemplars / Update", at least 1
    bool learning = true;                 // "Learning"
    bool learnAfterReset = true;          // "Learn after RESET"
    const ClassRecord* gradientClass = nullptr;  // what "Add" stacks on each dual; null: NStep

    // --- NObject ---
    const char* GetPlaneName() const override { return "BackpropControl"; }
    void Serialize(Archive& ar) override;
    void Reset() override;
    NObject* PrepareRun() override;
    void EndRun() override;
    void ResetState() override;
    void OnExemplarEnd() override;
    void PerformAction(std::string_view action, NObject* argument) override;
    void Describe(Description& out) const override;
    std::uint16_t GetIconId() const override;
    const ClassRecord& GetSuperEngineClass() const override;

    // --- NLearningRole ---
    bool JoinWeightUpdates(NObject& member) override { return RegisterForUpdate(member); }

    // --- NBackStaticControl ---
    virtual std::int32_t GetBackpropSamples() { return 1; }
    // An unfed component of the backpropagation plane asks to be fired:
    // synapses at the head of the back fire list, criteria duals at the tail.
    bool AttachBackpropComponent(NObject& c);
    void SetExemplarsPerUpdate(std::int32_t n);
    void SetLearning(bool on);
    void ToggleLearning();
    void SetGradientClass(const ClassRecord* record) { gradientClass = record; }
    const ClassRecord& GradientClass() const;
    // Stacks a dual on every activation component that has none, and a
    // gradient-search component on every dual with weights that has none;
    // answers how many components it added.
    std::int32_t AddPlane(const GradientCreator& creator = nullptr);
    // Removes every component of the backpropagation plane (and what stands on them).
    std::int32_t RemovePlane();

    std::int32_t UpdateCounter() const { return updateCounter_; }
    const std::vector<NObject*>& BackFireList() const { return backFireList_; }
    const std::vector<NLatticeEngine*>& PlaneList() const { return planeList_; }

protected:
    // One backward pass of `samples` backward samples, then the update counting.
    void Backpropagate(std::int32_t samples);
    void UpdateWeights();

    std::vector<NLatticeEngine*> planeList_;
    std::vector<NObject*> backFireList_;
    std::vector<NKernel*> backFireKernels_;
    std::int32_t updateCounter_ = 0;
};

class NBackDynamicControl : public NBackStaticControl {
    VELMORA_DECLARE_CLASS()
public:
    std::int32_t backpropSamples = 1;  // "Samples / Exemplar" of the backward pass

    void Serialize(Archive& ar) override;
    void OnExemplarEnd() override;
    void Describe(Description& out) const override;
    std::uint16_t GetIconId() const override;
    const ClassRecord& GetSuperEngineClass() const override;

    void SetBackpropSamples(std::int32_t n);
    // Clamped to 1 .. the activation controller's samples per exemplar, and kept so.
    std::int32_t GetBackpropSamples() override;
};

class NStaticTestSetControl : public NControl {
    VELMORA_DECLARE_CLASS()
public:
    std::int32_t testExemplars = 0;  // "Exemplars / Epoch" of the test set
    std::int32_t epochsPerTest = 10;  // "Epochs / Test"

    void Serialize(Archive& ar) override;
    void Reset() override;
    void EndRun() override;
    void OnEpochEnd(NObject& controller) override;
    void Describe(Description& out) const override;
    std::uint16_t GetIconId() const override { return 29112; }
    // A plane of its own: in the controllers' plane, the activation controller
    // at the bottom of its stack would refuse it.
    const char* GetPlaneName() const override { return "TestSetControl"; }
    const ClassRecord& GetSuperEngineClass() const override;

    void SetEpochsPerTest(std::int32_t n);
    void SetTestExemplars(std::int32_t n);
    // While learning is on: the test set through the forward network, its cost apart.
    virtual void RunTestSet();
    std::int32_t TestRuns() const { return testRuns_; }

private:
    NStaticControl* activation_ = nullptr;
    NBackStaticControl* backprop_ = nullptr;
    std::vector<NObject*> accessList_;
    std::vector<NObject*> criteriaList_;
    std::int32_t testCounter_ = 0;
    std::int32_t testRuns_ = 0;
};

// Registers the three controllers' descriptions (the control family calls it).
void RegisterBackpropControllers();

}  // namespace velmora
