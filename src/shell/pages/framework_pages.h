// The framework's own Inspector pages: "Engine" for every engine, "Access"
// for every access component and "Soma" for every processing component.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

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
    static constexpr const char* kName = "Engine";
    explicit EnginePage(QWidget* parent = nullptr);

    void ReadComponent() override;
    void FillControls() override;

    bool openWindowAfterArchive = true;
    bool fixToSuperEngine = false;
    std::int32_t magicNumber = 0;

private:
    void SetOpenWindowAfterArchive(bool on);
    void SetFixToSuperEngine(bool on);
    void CommitMagicNumber();

    QCheckBox* openWindow_;
    QCheckBox* fix_;
    QLineEdit* magic_;
};

class AccessPage final : public NInspector {
    Q_OBJECT
public:
    static constexpr const char* kName = "Access";
    explicit AccessPage(QWidget* parent = nullptr);

    void ReadComponent() override;
    void FillControls() override;

    std::vector<std::string> accessNames;
    std::string accessName;
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    bool accessDuringTesting = false;

private:
    void ChooseName(int row);
    void SetAccessDuringTesting(bool testing);

    QListWidget* names_;
    QLineEdit* rows_;
    QLineEdit* columns_;
    QRadioButton* training_;
    QRadioButton* testing_;
};

class SomaPage final : public NInspector {
    Q_OBJECT
public:
    static constexpr const char* kName = "Soma";
    explicit SomaPage(QWidget* parent = nullptr);

    void ReadComponent() override;
    void FillControls() override;

    std::int32_t inputs = 0;
    std::int32_t outputs = 0;
    QString weightCount;
    float variance = 0.5f;
    bool saveWeights = true;
    bool fixWeights = false;

private:
    void Jog();
    void Randomize();
    void SetSaveWeights(bool on);
    void SetFixWeights(bool on);
    void CommitVariance();

    QLineEdit* inputs_;
    QLineEdit* outputs_;
    QLabel* weightCount_;
    QLineEdit* variance_;
    QPushButton* jog_;
    QPushButton* randomize_;
    QCheckBox* save_;
    QCheckBox* fix_;
    QString shownVariance_;  // what the variance field showed when last filled
};

}  // namespace velmora
