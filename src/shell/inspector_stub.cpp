/*
 * Keeps a pointer to one component and shows its class name in a label. Inspect, Clear and
 * RefreshIfShown all end in Fill, which rebuilds the text from that pointer, while show and hide
 * events are passed on as a signal.
 */
#include "shell/inspector_stub.h"

#include <QLabel>
#include <QVBoxLayout>

#include "framework/nobject.h"

namespace velmora {

InspectorStub::InspectorStub(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName("Inspector");
    setWindowTitle(kTitle);
    label_ = new QLabel(this);
    label_->setObjectName("InspectedClass");
    label_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    resize(320, 140);
    hide();
}

void InspectorStub::Show() {
    show();
    raise();
}

void InspectorStub::Inspect(NObject* component, bool keep) {
    // Hidden, it keeps nothing up to date; an added selection keeps what is shown.
    if (!isVisible() || (keep && component)) return;
    component_ = component;
    Fill();
}

// Unlike Inspect, this works while hidden too, so no pointer to a departing component stays
// behind.
void InspectorStub::Clear() {
    component_ = nullptr;
    Fill();
}

void InspectorStub::RefreshIfShown(NObject& component) {
    // Compared by address: news of another component leaves the label alone.
    if (&component == component_) Fill();
}

QString InspectorStub::ShownText() const {
    return label_->text();
}

void InspectorStub::Fill() {
    label_->setText(component_ ? QString::fromUtf8(component_->GetRuntimeClass().name) : QString());
}

void InspectorStub::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    emit VisibilityChanged(true);
}

void InspectorStub::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit VisibilityChanged(false);
}

}  // namespace velmora
