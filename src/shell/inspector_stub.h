// A stand-in for the Inspector until its pages exist: a modeless tool window
// that names the class of the component it inspects, with the visibility
// rules the breadboard view relies on.
#pragma once

#include <QString>
#include <QWidget>

#include "breadboard/view_hosts.h"

class QLabel;

namespace velmora {

class InspectorStub final : public QWidget, public InspectorHost {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Velmora Inspector";

    // Created hidden, as a tool window of owner.
    explicit InspectorStub(QWidget* owner);

    bool IsVisible() const override { return isVisible(); }
    void Show() override;
    void Hide() override { hide(); }
    void Inspect(NObject* component, bool keep) override;
    void Clear() override;
    NObject* Component() const override { return component_; }
    void RefreshIfShown(NObject& component) override;

    // What the window shows: the inspected component's class, or nothing.
    QString ShownText() const;

signals:
    void VisibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Fill();

    NObject* component_ = nullptr;  // not owned; the view clears it before it goes
    QLabel* label_ = nullptr;
};

}  // namespace velmora
