// The framework's own Inspector pages: "Engine" for every engine, "Access"
// for every access component and "Soma" for every processing component.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/component_description.h"
#include "shell/inspector.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace velmora {

// Makes the three pages known to the Inspector by their names.
void RegisterFrameworkPages();

// The group "Processing Elements" with the read-only fields "Inputs:" and
// "Outputs:", shown by every page about a soma's size.
QGroupBox* MakeProcessingElementsGroup(QWidget* parent, QLineEdit*& inputs, QLineEdit*& outputs);

class EnginePage final : public NInspector {
    Q_OBJECT
public:
    static constexpr const char* kName = kEnginePage;
    explicit EnginePage(QWidget* parent = nullptr);

private:
    QCheckBox* openWindow_;
    QCheckBox* fix_;
    QLineEdit* magic_;
};

class AccessPage final : public NInspector {
    Q_OBJECT
public:
    static constexpr const char* kName = kAccessPage;
    explicit AccessPage(QWidget* parent = nullptr);

    void FillControls() override;

private:
    void ChooseName(int row);

    QListWidget* names_;
    QLineEdit* rows_;
    QLineEdit* columns_;
    QRadioButton* training_;
    QRadioButton* testing_;
};

class SomaPage final : public NInspector {
    Q_OBJECT
public:
    static constexpr const char* kName = kSomaPage;
    explicit SomaPage(QWidget* parent = nullptr);

    void FillControls() override;

private:
    QLineEdit* inputs_;
    QLineEdit* outputs_;
    QLabel* weightCount_;
    QLineEdit* variance_;
    QPushButton* jog_;
    QPushButton* randomize_;
    QCheckBox* save_;
    QCheckBox* fix_;
};

}  // namespace velmora
