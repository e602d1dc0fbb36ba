// The Inspector pages of supervised learning: "Error Criteria" of the four
// criteria; "Step", "Momentum" and "Delta Bar Delta" of the gradient-search
// rules; "Backpropagation" of both backpropagation controllers, with the
// "Add" and "Remove" of the whole plane; "Cross Validation".
#pragma once

#include "shell/inspector.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

// Makes the learning pages known to the Inspector by their names.
void RegisterLearningPages();

class ErrorCriteriaPage final : public NInspector {
    Q_OBJECT
public:
    explicit ErrorCriteriaPage(QWidget* parent = nullptr);
};

// One page for the rules: which groups it shows is what tells them apart.
class GradientPage final : public NInspector {
    Q_OBJECT
public:
    enum class Groups { Step, Momentum, Adjustments };
    GradientPage(const char* title, Groups groups, QWidget* parent = nullptr);
};

class BackpropagationPage final : public NInspector {
    Q_OBJECT
public:
    // The gradient-search classes "Add" can stack, in the list's order.
    static constexpr const char* kGradientClasses[] = {"NStep", "NMomentum", "NQuickprop",
                                                       "NDeltaBarDelta"};

    explicit BackpropagationPage(QWidget* parent = nullptr);
    // A dynamic controller's samples are shown as clamped now.
    void ReadComponent() override;
    void FillControls() override;

private:
    QLabel* samplesLabel_;
    QLineEdit* samples_;
    QComboBox* gradient_;
};

class CrossValidationPage final : public NInspector {
    Q_OBJECT
public:
    explicit CrossValidationPage(QWidget* parent = nullptr);
};

}  // namespace velmora
