// The Inspector pages of the activation components: "Axon", "Nonlinearity",
// "Winner" and "Gaussian" for the axons, "Synapse" and "Arbitrary Synapse"
// (the connection editor) for the synapses.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

#include "components/activation/activation_family.h"
#include "shell/inspector.h"
#include "shell/page_bindings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace velmora {

class NArbitrarySynapse;
class NonlinearityPage;
class ArbitrarySynapsePage;

// Makes the activation pages known to the Inspector by their names.
void RegisterActivationPages();

class AxonPage final : public NInspector {
    Q_OBJECT
public:
    static constexpr const char* kName = kAxonPage;
    static constexpr std::int64_t kMaxDimension = 1000000;
    explicit AxonPage(QWidget* parent = nullptr);

private:
    QLineEdit* rows_;
    QLineEdit* cols_;
    QCheckBox* on_;
    QCheckBox* onAfterReset_;
};

// The transfer function of the inspected axon over x in [-5, 5].
class TransferGraph final : public QWidget {
    Q_OBJECT
public:
    explicit TransferGraph(NonlinearityPage& page);
    QSize sizeHint() const override { return {180, 110}; }
    // The axon changed: the curves are drawn anew at the next paint.
    void Redraw();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Render(QImage& image) const;

    NonlinearityPage& page_;
    // The last drawing: with "All" on a large layer a drawing is costly, and
    // uncovering the window changes nothing in it.
    QImage drawn_;
    bool stale_ = true;
};

class NonlinearityPage final : public NInspector {
    Q_OBJECT
public:
    static constexpr const char* kName = kNonlinearityPage;
    explicit NonlinearityPage(QWidget* parent = nullptr);

    void FillControls() override;

    bool allPes = false;  // the graph shows every PE, not only the first

private:
    void ShowAll(bool all);

    QLineEdit* pes_;
    QLineEdit* beta_;
    QLineEdit* biasMean_;
    QLineEdit* biasVariance_;
    TransferGraph* graph_;
    QRadioButton* first_;
    QRadioButton* all_;
};

class WinnerPage final : public NInspector {
    Q_OBJECT
public:
    static constexpr const char* kName = kWinnerPage;
    explicit WinnerPage(QWidget* parent = nullptr);

private:
    QRadioButton* maximum_;
    QRadioButton* minimum_;
};

class GaussianPage final : public NInspector {
    Q_OBJECT
public:
    static constexpr const char* kName = kGaussianPage;
    explicit GaussianPage(QWidget* parent = nullptr);

private:
    QPushButton* centers_;
    QPushButton* variance_;
};

class SynapsePage final : public NInspector {
    Q_OBJECT
public:
    static constexpr const char* kName = kSynapsePage;
    explicit SynapsePage(QWidget* parent = nullptr);

private:
    QLineEdit* delay_;
    QLineEdit* inputs_;
    QLineEdit* outputs_;
};

// The lines between the two lists: every connection whose two PEs are in sight.
class ConnectionArea final : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionArea(ArbitrarySynapsePage& page);
    QSize sizeHint() const override { return {60, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ArbitrarySynapsePage& page_;
};

class ArbitrarySynapsePage final : public NInspector {
    Q_OBJECT
public:
    static constexpr const char* kName = kArbitrarySynapsePage;
    // Rows in sight per side; only these exist as widgets, whatever the PE count.
    static constexpr int kVisibleRows = 6;
    explicit ArbitrarySynapsePage(QWidget* parent = nullptr);

    void ReadComponent() override;
    void FillControls() override;

    std::int32_t inputPes = 0;
    std::int32_t outputPes = 0;

    // The first PE in sight on each side.
    std::int32_t InputTop() const;
    std::int32_t OutputTop() const;
    // The middle of a row's check box, in the coordinates of w.
    QPoint RowAnchor(bool input, int row, const QWidget& w) const;
    NArbitrarySynapse* Synapse() const;

private:
    void Scrolled(bool input, int value);
    // Shows the PEs from the scroll bars' positions in the rows.
    void ShowRows();
    void ToggleMark(bool input, int row);

    std::array<QCheckBox*, kVisibleRows> inputRows_{};
    std::array<QCheckBox*, kVisibleRows> outputRows_{};
    QScrollBar* inputScroll_;
    QScrollBar* outputScroll_;
    QCheckBox* scrollFix_;
    ConnectionArea* area_;
    std::array<QRadioButton*, 4> patterns_{};
    QLineEdit* connections_;
    QPushButton* connect_;
    QPushButton* remove_;
    QPushButton* clear_;
    QRadioButton* backward_;
    QRadioButton* forward_;
    // Where each scroll bar stood, so that a linked one moves by the same amount.
    int inputTop_ = 0;
    int outputTop_ = 0;
    bool linking_ = false;
};

}  // namespace velmora
