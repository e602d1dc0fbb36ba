#include "shell/desktop_run.h"

#include <QMetaObject>

#include "breadboard/kwdoc.h"

namespace velmora {

DesktopRun::DesktopRun(KWdoc& doc, QObject* parent) : QObject(parent), doc_(doc) {}

DesktopRun::~DesktopRun() {
    StopAndWait();
}

bool DesktopRun::Start(NStaticControl& control, RunSession::Kind kind) {
    if (running_) return false;
    if (kind == RunSession::Kind::Sample && !DynamicCast<NDynamicControl>(&control)) return false;
    if (beforeRun && !beforeRun()) return false;
    // The previous session has finished; replacing it collects its thread.
    session_ = std::make_unique<RunSession>(control);
    session_->onFinished = [this] {
        QMetaObject::invokeMethod(this, &DesktopRun::Finished, Qt::QueuedConnection);
    };
    running_ = true;
    kind_ = kind;
    // Before the loop touches the network: the desktop stops editing it first.
    doc_.SetRunInProgress(true);
    emit RunStarted(&control, kind);
    if (!session_->Start(kind)) {
        running_ = false;
        doc_.SetRunInProgress(false);
        emit RunEnded(&control, kind);
        return false;
    }
    return true;
}

bool DesktopRun::Request(NStaticControl& control, ControlRequest request) {
    if (!running_) {
        // No loop to stop; Reset and Jog act at once.
        if (request != ControlRequest::Stop) control.Perform(request);
        return true;
    }
    if (&session_->Control() != &control) return false;
    switch (request) {
        case ControlRequest::Stop: session_->Stop(); break;
        case ControlRequest::Reset: session_->Reset(); break;
        case ControlRequest::Jog: session_->Jog(); break;
    }
    return true;
}

void DesktopRun::StopAndWait() {
    if (!running_) return;
    session_->Stop();
    Finished();
}

void DesktopRun::Finished() {
    if (!running_) return;  // already ended by StopAndWait
    // Reset and Jog posted after the last dispatch point act before the session lets go.
    session_->Wait();
    running_ = false;
    doc_.SetRunInProgress(false);
    emit RunEnded(&session_->Control(), kind_);
}

}  // namespace velmora
