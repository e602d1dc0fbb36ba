// The Inspector pages of the input streams: "Stream" for every multi-channel
// stream, "Function" and "Noise" for the channel sources of the function and
// noise inputs.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <cstdint>
#include <vector>

#include "framework/class_record.h"
#include "input/input_family.h"
#include "input/sources.h"
#include "shell/inspector.h"

class QCheckBox;
class QGroupBox;
class QLabel;

namespace velmora {

// Makes the input pages known to the Inspector by their names.
void RegisterInputPages();

class StreamPage final : public NInspector {
    Q_OBJECT
public:
    static constexpr const char* kName = kStreamPage;
    explicit StreamPage(QWidget* parent = nullptr);

private:
    // Asks where the inspected stream goes and writes it there.
    void SaveAs();

    QLineEdit* samples_;
    QLineEdit* channels_;
    QLineEdit* currentSample_;
    QLineEdit* streamLength_;
    QPushButton* reset_;
    QRadioButton* on_;
    QRadioButton* off_;
    QRadioButton* overwrite_;
    QRadioButton* accumulate_;
    QPushButton* saveAs_;
    QLineEdit* fileName_;
    QCheckBox* normalize_;
    QLineEdit* lower_;
    QLineEdit* upper_;
};

// A button that gives the selected channels a new source of its class.
// Its picture is the curve drawn by shape, y in [-1, 1] for x in [0, 1); its
// name shows as its tool tip.
struct SourceButton {
    const char* text;
    const char* objectName;
    const ClassRecord* record;
    double (*shape)(double x);
};

// The part the "Function" and "Noise" pages share: which channels an edit
// reaches, and a button per source class. Edits reach the selected
// components of kind S.
template <class S>
class ChannelSourcePage : public NInspector {
public:
    // The highest channel number the channel fields take.
    static constexpr std::int64_t kMaxChannel = 1000000;

    void FillControls() override;

protected:
    ChannelSourcePage(const char* name, const std::vector<SourceButton>& buttons, QWidget* parent);

    // The group "Channel Properties" and the row of source buttons, to lay out.
    QGroupBox* channelGroup_;
    QWidget* sourceRow_;

    // Applies edit to the sources of the selected channels of every stream
    // the page's edits reach; answers whether any changed.
    template <class Src, class F>
    static bool ForSelectedSources(S& stream, F edit);
    // The current channel's source, if it is a Src.
    template <class Src>
    static const Src* CurrentSource(const S& stream);

private:
    void ScrollTo(QScrollBar* bar, int value);

    QRadioButton* single_;
    QLineEdit* current_;
    QRadioButton* range_;
    QLineEdit* thru_;
    QScrollBar* currentBar_;
    QScrollBar* thruBar_;
    std::vector<std::pair<QPushButton*, const ClassRecord*>> sourceButtons_;
};

class FunctionPage final : public ChannelSourcePage<NFunction> {
    Q_OBJECT
public:
    static constexpr const char* kName = kFunctionPage;
    static constexpr std::int64_t kMaxSamples = 1000000;
    static constexpr std::int64_t kMaxSamplingRate = 10000000;
    explicit FunctionPage(QWidget* parent = nullptr);

    void FillControls() override;

    std::int64_t samplingRate = 1;  // kept by the page only

private:
    QLineEdit* amplitude_;
    QLineEdit* offset_;
    QLineEdit* phaseShift_;
    QLineEdit* samples_;
    QLineEdit* rate_;
    QLineEdit* frequency_;
};

class NoisePage final : public ChannelSourcePage<NNoise> {
    Q_OBJECT
public:
    static constexpr const char* kName = kNoisePage;
    static constexpr std::int64_t kMaxSamples = 1000000;
    explicit NoisePage(QWidget* parent = nullptr);

private:
    QLineEdit* mean_;
    QLineEdit* variance_;
    QCheckBox* regenerate_;
    QLineEdit* samples_;
};

}  // namespace velmora
