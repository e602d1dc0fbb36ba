#include "control/run_session.h"

#include <array>

namespace velmora {

RunSession::~RunSession() {
    Stop();
    if (thread_.joinable()) thread_.join();
}

bool RunSession::Start(Kind kind) {
    if (kind == Kind::Sample && !DynamicCast<NDynamicControl>(&control_)) return false;
    {
        std::lock_guard lock(mutex_);
        if (running_) return false;
        running_ = true;
    }
    // The previous loop has finished; its thread only has to be collected.
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread([this, kind] { Loop(kind); });
    return true;
}

bool RunSession::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

bool RunSession::LastPrepared() const {
    std::lock_guard lock(mutex_);
    return prepared_;
}

void RunSession::Request(ControlRequest r) {
    std::lock_guard lock(mutex_);
    if (running_)
        control_.Mailbox().Post(r);
    else if (r != ControlRequest::Stop)
        control_.Perform(r);  // no loop to stop; Reset and Jog act at once
}

void RunSession::Loop(Kind kind) {
    bool prepared = false;
    switch (kind) {
        case Kind::Run: prepared = control_.Run(); break;
        case Kind::Epoch: prepared = control_.StepEpoch(); break;
        case Kind::Exemplar: prepared = control_.StepExemplar(); break;
        case Kind::Sample: prepared = static_cast<NDynamicControl&>(control_).StepSample(); break;
    }
    if (onFinished) onFinished();
    std::lock_guard lock(mutex_);
    prepared_ = prepared;
    // Reset and Jog posted after the last dispatch point still act; a late Stop has nothing left to stop.
    std::array<ControlRequest, ControlMailbox::kCapacity> late;
    const std::size_t n = control_.Mailbox().Take(late);
    for (std::size_t i = 0; i < n; ++i)
        if (late[i] != ControlRequest::Stop) control_.Perform(late[i]);
    running_ = false;
    finished_.notify_all();
}

bool RunSession::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return finished_.wait_for(lock, timeout, [this] { return !running_; });
}

void RunSession::Wait() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return !running_; });
}

}  // namespace velmora
