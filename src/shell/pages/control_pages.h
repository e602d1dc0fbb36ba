// The Inspector page of the activation controllers: "Activation".
#pragma once

#include <cstdint>

#include "control/control_family.h"
#include "shell/inspector.h"

class QLabel;
class QLineEdit;
class QRadioButton;

namespace velmora {

// Makes the controllers' page known to the Inspector by its name.
void RegisterControlPages();

// Epochs and exemplars of every activation controller; a dynamic controller
// also shows its samples per exemplar and its mode.
class ActivationControlPage final : public NInspector {
    Q_OBJECT
public:
    static constexpr const char* kName = kActivationControlPage;
    explicit ActivationControlPage(QWidget* parent = nullptr);

    void FillControls() override;

    // How a dynamic controller runs an exemplar, as the radio buttons offer it.
    enum class Mode : std::uint8_t { Static, FixedPoint, Trajectory };

private:
    QLineEdit* epochs_;
    QLineEdit* exemplars_;
    QLabel* samplesLabel_;
    QLineEdit* samples_;
    QRadioButton* static_;
    QRadioButton* fixedPoint_;
    QRadioButton* trajectory_;
};

}  // namespace velmora
