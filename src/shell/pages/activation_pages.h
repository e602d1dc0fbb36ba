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

#include "shell/inspector.h"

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

// A whole number in [low, high], or nothing for any other text.
std::optional<std::int64_t> ParseInteger(const QString& text, std::int64_t low, std::int64_t high);
// A finite number that fits a float, or nothing.
std::optional<float> ParseFloat(const QString& text);

class AxonPage final : public NInspector {
    Q_OBJECT
public:
    static constexpr const char* kName = "Axon";
    static constexpr std::int64_t kMaxDimension = 1000000;
    explicit AxonPage(QWidget* parent = nullptr);

    void ReadComponent() override;
    void FillControls() override;

    std::int32_t rows = 1;
    std::int32_t cols = 1;
    bool on = true;
    bool onAfterReset = true;

private:
    void CommitRows();
    void CommitCols();
    void SetDataFlow(bool value);
    void SetOnAfterReset(bool value);

    QLineEdit* rows_;
    QLineEdit* cols_;
    QCheckBox* on_;
    QCheckBox* onAfterReset_;
    QString shownRows_;
    QString shownCols_;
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
    static constexpr const char* kName = "Nonlinearity";
    explicit NonlinearityPage(QWidget* parent = nullptr);

    void ReadComponent() override;
    void FillControls() override;

    std::int32_t pes = 1;
    bool pesEditable = true;  // only a single row or column can be resized through one count
    float beta = 1.0f;
    float biasMean = 0.0f;
    float biasVariance = 0.5f;
    bool allPes = false;  // the graph shows every PE, not only the first

private:
    void CommitPes();
    void CommitBeta();
    void CommitBiasMean();
    void CommitBiasVariance();
    void ShowAll(bool all);

    QLineEdit* pes_;
    QLineEdit* beta_;
    QLineEdit* biasMean_;
    QLineEdit* biasVariance_;
    TransferGraph* graph_;
    QRadioButton* first_;
    QRadioButton* all_;
    QString shownPes_;
    QString shownBeta_;
    QString shownBiasMean_;
    QString shownBiasVariance_;
};

class WinnerPage final : public NInspector {
    Q_OBJECT
public:
    static constexpr const char* kName = "Winner";
    explicit WinnerPage(QWidget* parent = nullptr);

    void ReadComponent() override;
    void FillControls() override;

    bool maximumIsWinner = true;

private:
    void SetMaximumIsWinner(bool value);

    QRadioButton* maximum_;
    QRadioButton* minimum_;
};

class GaussianPage final : public NInspector {
    Q_OBJECT
public:
    static constexpr const char* kName = "Gaussian";
    explicit GaussianPage(QWidget* parent = nullptr);

private:
    void AssignCenters();
    void AssignVariance();

    QPushButton* centers_;
    QPushButton* variance_;
};

class SynapsePage final : public NInspector {
    Q_OBJECT
public:
    static constexpr const char* kName = "Synapse";
    explicit SynapsePage(QWidget* parent = nullptr);

    void ReadComponent() override;
    void FillControls() override;

    std::int32_t delay = 0;
    std::int32_t inputs = 0;
    std::int32_t outputs = 0;

private:
    void CommitDelay();

    QLineEdit* delay_;
    QLineEdit* inputs_;
    QLineEdit* outputs_;
    QString shownDelay_;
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
    static constexpr const char* kName = "Arbitrary Synapse";
    // Rows in sight per side; only these exist as widgets, whatever the PE count.
    static constexpr int kVisibleRows = 6;
    explicit ArbitrarySynapsePage(QWidget* parent = nullptr);

    void ReadComponent() override;
    void FillControls() override;

    std::int32_t inputPes = 0;
    std::int32_t outputPes = 0;
    std::int32_t pattern = 3;
    std::int32_t direction = 1;
    std::int32_t connectionsPerPe = 0;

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
    void SetPattern(std::int32_t p);
    void SetDirection(std::int32_t d);
    void CommitConnections();
    void Connect();
    void Remove();
    void Clear();
    // After every change to the synapse.
    void Changed(NArbitrarySynapse& s);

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
    QString shownConnections_;
    // Where each scroll bar stood, so that a linked one moves by the same amount.
    int inputTop_ = 0;
    int outputTop_ = 0;
    bool linking_ = false;
};

}  // namespace velmora
