// The Inspector pages of the probes: "DataStorage", "TemporalProbe" (shared by
// every temporal probe), "MegaScope" and "MegaScope Sweep".
#pragma once

#include "shell/inspector.h"
#include "shell/page_bindings.h"

class QComboBox;

namespace velmora {

// Makes the probe pages known to the Inspector by their names.
void RegisterProbePages();

class DataStoragePage final : public NInspector {
    Q_OBJECT
public:
    explicit DataStoragePage(QWidget* parent = nullptr);
};

class TemporalProbePage final : public NInspector {
    Q_OBJECT
public:
    explicit TemporalProbePage(QWidget* parent = nullptr);
    void FillControls() override;

private:
    QComboBox* grid_;
};

class MegaScopePage final : public NInspector {
    Q_OBJECT
public:
    explicit MegaScopePage(QWidget* parent = nullptr);
};

class MegaScopeSweepPage final : public NInspector {
    Q_OBJECT
public:
    explicit MegaScopeSweepPage(QWidget* parent = nullptr);
};

}  // namespace velmora
