// The desktop's one run: a controller's loop on a thread of its own, started
// and told to stop, reset or jog from the control windows. While it runs the
// document is marked as running, so that nothing edits the network; its end
// comes back to this thread as RunEnded.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "control/run_session.h"

namespace velmora {

class KWdoc;

class DesktopRun final : public QObject {
    Q_OBJECT
public:
    explicit DesktopRun(KWdoc& doc, QObject* parent = nullptr);

    // Called on this thread before a run or step starts, while the network
    // may still be changed (the data files are read here); false: no run.
    std::function<bool()> beforeRun;
    // Stops a run in progress and waits for it.
    ~DesktopRun() override;

    // Starts a run or a step of control; false while any run is in progress
    // (a step never nests in a run) and for a sample step of a static controller.
    bool Start(NStaticControl& control, RunSession::Kind kind);
    // Stop, Reset or Jog: posted to control's run, taken where the loop
    // dispatches; done at once when nothing runs. False, and nothing done,
    // while another controller's run is in progress.
    bool Request(NStaticControl& control, ControlRequest request);
    // Ends a run in progress at its next dispatch point and waits for it.
    void StopAndWait();

    bool Running() const { return running_; }
    // The controller whose run is in progress, or null.
    NStaticControl* RunningControl() const { return running_ ? &session_->Control() : nullptr; }

signals:
    void RunStarted(velmora::NStaticControl* control, velmora::RunSession::Kind kind);
    // The loop has finished; the network may be edited again.
    void RunEnded(velmora::NStaticControl* control, velmora::RunSession::Kind kind);

private:
    void Finished();

    KWdoc& doc_;
    std::unique_ptr<RunSession> session_;
    RunSession::Kind kind_ = RunSession::Kind::Run;
    bool running_ = false;
};

}  // namespace velmora
