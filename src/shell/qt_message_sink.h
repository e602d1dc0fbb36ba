// Message boxes for the desktop. A component may complain in the middle of a
// computation; showing a modal box there would run a nested event loop that
// could delete components under the running network. So the text is queued
// and the box appears once control is back in the event loop, without blocking.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <mutex>
#include <string>
#include <vector>

#include "platform/messages.h"

class QMessageBox;

namespace velmora {

class QtMessageSink final : public QObject, public MessageSink {
    Q_OBJECT
public:
    static constexpr const char* kDefaultCaption = "Velmora";

    explicit QtMessageSink(QObject* parent = nullptr);
    ~QtMessageSink() override;

    // From any thread: a run reports from its own; the box shows on this object's.
    void Show(std::string_view text, std::string_view caption, MessageIcon icon) override;

    // The window the boxes belong to; null leaves them on their own.
    void SetParentWidget(QWidget* parent) { parentWidget_ = parent; }
    std::size_t Pending() const;
    // The boxes still on screen, oldest first.
    QList<QMessageBox*> OpenBoxes() const;

private:
    void Flush();

    mutable std::mutex mutex_;  // guards the queue and the flag
    std::vector<RecordingMessageSink::Message> queue_;
    bool flushScheduled_ = false;
    QPointer<QWidget> parentWidget_;
    QList<QPointer<QMessageBox>> boxes_;
};

}  // namespace velmora
