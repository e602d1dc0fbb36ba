/*
 * Queues messages under a lock and turns them into non-modal boxes from the event loop. Show may
 * post a Flush, which takes the whole queue at once and builds the boxes with the lock released,
 * so other threads can go on queueing meanwhile.
 */
#include "shell/qt_message_sink.h"

#include <QMessageBox>
#include <QMetaObject>

namespace velmora {

QtMessageSink::QtMessageSink(QObject* parent) : QObject(parent) {}

QtMessageSink::~QtMessageSink() {
    // Boxes already closed or deleted with their parent window have null pointers here, and
    // deleting null does nothing.
    for (const QPointer<QMessageBox>& box : boxes_) delete box.data();
}

void QtMessageSink::Show(std::string_view text, std::string_view caption, MessageIcon icon) {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::string(text), std::string(caption), icon});
    // One posted Flush serves the whole batch: three messages queued before it runs cause one
    // call.
    if (flushScheduled_) return;
    flushScheduled_ = true;
    QMetaObject::invokeMethod(this, &QtMessageSink::Flush, Qt::QueuedConnection);
}

std::size_t QtMessageSink::Pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void QtMessageSink::Flush() {
    std::vector<RecordingMessageSink::Message> messages;
    {
        std::lock_guard lock(mutex_);
        // Cleared under the same lock as the swap, so a message arriving just afterwards posts a
        // new Flush instead of waiting unseen.
        flushScheduled_ = false;
        messages.swap(queue_);
    }
    boxes_.removeAll(nullptr);
    for (const auto& m : messages) {
        const QMessageBox::Icon icon = m.icon == MessageIcon::Information ? QMessageBox::Information
                                       : m.icon == MessageIcon::Stop      ? QMessageBox::Critical
                                                                          : QMessageBox::Warning;
        const QString caption =
            m.caption.empty() ? QString(kDefaultCaption) : QString::fromStdString(m.caption);
        auto* box = new QMessageBox(icon, caption, QString::fromStdString(m.text), QMessageBox::Ok,
                                    parentWidget_);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
        boxes_.append(box);
    }
}

QList<QMessageBox*> QtMessageSink::OpenBoxes() const {
    QList<QMessageBox*> open;
    for (const QPointer<QMessageBox>& box : boxes_)
        if (box && box->isVisible()) open.append(box.data());
    return open;
}

}  // namespace velmora
