// The Inspector pages of the numeric displays: "Labels" (every display),
// "Bar Chart" and "Hinton".
#pragma once

#include "shell/inspector.h"
#include "shell/page_bindings.h"

class QScrollBar;
class QLineEdit;

namespace velmora {

// Makes the display pages known to the Inspector by their names.
void RegisterDisplayPages();

class LabelsPage final : public NInspector {
    Q_OBJECT
public:
    explicit LabelsPage(QWidget* parent = nullptr);
    void FillControls() override;

private:
    QScrollBar* active_;
    QLineEdit* text_;
    bool filling_ = false;
};

// "Bar Chart" or "Hinton": the normalisation, the display interval and the cell size.
class ScaledDisplayPage final : public NInspector {
    Q_OBJECT
public:
    ScaledDisplayPage(const char* title, const char* sizeCaption, QWidget* parent = nullptr);
};

}  // namespace velmora
