// The control window of an activation controller: "Run", "Reset" and "Jog" in
// the group "Control", the single steps "Epoch", "Exemplar" (and "Sample")
// in "Single Step" with their counters under them. The buttons start and post
// to the desktop's run; the loop's thread only leaves texts in a box, which
// the window reads on its own thread by a timer.
#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <memory>
#include <mutex>
#include <string_view>

#include "control/ncontrol.h"
#include "control/run_session.h"
#include "platform/display_window.h"

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace velmora {

class DesktopRun;
class ControlDialog;

// What the loop shows, kept for the window's thread. Fixed-size texts: the
// loop allocates nothing to show a counter.
class CounterBox final : public ControlDisplay {
public:
    enum Text { kEpoch, kExemplar, kSample, kTexts };
    struct Snapshot {
        std::array<std::array<char, 16>, kTexts> text{};
        std::array<std::size_t, kTexts> length{};
        std::array<bool, kTexts> changed{};
    };

    void SetEpochText(std::string_view t) override { Put(kEpoch, t); }
    void SetExemplarText(std::string_view t) override { Put(kExemplar, t); }
    void SetSampleText(std::string_view t) override { Put(kSample, t); }
    // The window learns of the run's end from the desktop's run.
    void RunFinished() override {}

    // The texts that changed since the last call.
    Snapshot Take();

private:
    void Put(Text which, std::string_view t);

    std::mutex mutex_;
    Snapshot box_;
};

// The controller's display window: owns the dialog (unless its owner took it
// first) and the box the loop writes to.
class ControlWindow final : public DisplayWindow, public ControlDisplay {
public:
    ControlWindow(NStaticControl& control, DesktopRun& runs, QWidget* owner);
    ~ControlWindow() override;

    // --- DisplayWindow ---
    void SetTitle(std::string_view title) override;
    Rect WindowRect() const override;
    void MoveTo(const Rect& screenRect) override;
    void Show() override;
    void Redraw() override;

    // --- ControlDisplay, from the loop's thread ---
    void SetEpochText(std::string_view t) override { box_.SetEpochText(t); }
    void SetExemplarText(std::string_view t) override { box_.SetExemplarText(t); }
    void SetSampleText(std::string_view t) override { box_.SetSampleText(t); }
    void RunFinished() override {}

    ControlDialog* Dialog() const { return dialog_.data(); }

private:
    CounterBox box_;
    Rect placed_{};  // where the component last put it
    QPointer<ControlDialog> dialog_;
};

class ControlDialog final : public QDialog {
    Q_OBJECT
public:
    ControlDialog(NStaticControl& control, DesktopRun& runs, CounterBox& box, QWidget* owner);

    // Shows what the loop has left in the box.
    void ShowCounters();

    QPushButton* RunButton() const { return run_; }
    // The user moved or resized it since it was shown.
    bool MovedByUser() const { return movedByUser_; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnRun();
    void OnStep(RunSession::Kind kind);
    void OnReset();
    void OnJog();
    void RunStarted(NStaticControl* control, RunSession::Kind kind);
    void RunEnded(NStaticControl* control, RunSession::Kind kind);
    void EnableSteps(bool on);

    NStaticControl& control_;
    DesktopRun& runs_;
    CounterBox& box_;
    bool dynamic_ = false;
    QPushButton* run_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* jog_ = nullptr;
    QPushButton* epoch_ = nullptr;
    QPushButton* exemplar_ = nullptr;
    QPushButton* sample_ = nullptr;
    std::array<QLabel*, CounterBox::kTexts> texts_{};
    QTimer* timer_ = nullptr;
    bool movedByUser_ = false;
};

}  // namespace velmora
