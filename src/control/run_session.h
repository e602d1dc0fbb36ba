// A run of a controller on a thread of its own. One owner thread (the desktop's
// or the command line's) starts runs and posts Stop, Reset and Jog; the loop
// takes them where it dispatches: at each epoch end, and for a dynamic
// controller at each exemplar end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "control/ncontrol.h"

namespace velmora {

class RunSession {
public:
    enum class Kind { Run, Epoch, Exemplar, Sample };

    explicit RunSession(NStaticControl& control) : control_(control) {}
    // Stops a run in progress at its next dispatch point and waits for it.
    ~RunSession();
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    // Called on the run thread once the loop has finished, before Running() turns false.
    std::function<void()> onFinished;

    // Starts the loop; false while a run is in progress (a step never nests in
    // a run) and for a sample step of a static controller.
    bool Start(Kind kind);
    bool Running() const;
    // Whether the last run or step that finished got past preparation.
    bool LastPrepared() const;

    // Posted while a run is in progress; done at once otherwise.
    void Stop() { Request(ControlRequest::Stop); }
    void Reset() { Request(ControlRequest::Reset); }
    void Jog() { Request(ControlRequest::Jog); }

    // Waits until no run is in progress; true when none is by the deadline.
    bool WaitFor(std::chrono::milliseconds timeout);
    void Wait();

    NStaticControl& Control() { return control_; }

private:
    void Request(ControlRequest r);
    void Loop(Kind kind);

    NStaticControl& control_;
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    bool running_ = false;
    bool prepared_ = true;
    std::thread thread_;
};

}  // namespace velmora
