// Tool windows that components open, as top-level Qt windows.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/display_window.h"

namespace velmora {

class DesktopRun;

class QtWindowFactory final : public WindowFactory {
public:
    // The windows stay above the owner; they go when the component lets them go.
    explicit QtWindowFactory(QWidget* owner = nullptr) : owner_(owner) {}
    void SetOwner(QWidget* owner) { owner_ = owner; }
    std::unique_ptr<DisplayWindow> Open(std::string_view title, const Rect* where) override;
    // A controller gets its control window, whose buttons drive runs.
    std::unique_ptr<DisplayWindow> OpenFor(NObject& component, std::string_view title,
                                           const Rect* where) override;
    void SetRuns(DesktopRun* runs) { runs_ = runs; }

private:
    QPointer<QWidget> owner_;
    DesktopRun* runs_ = nullptr;
};

}  // namespace velmora
