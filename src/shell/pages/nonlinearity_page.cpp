/*
 * Shows an axon's parameters beside a plot of its transfer function. TransferGraph keeps a
 * rendered image and repaints from it until Redraw marks it stale or its pixel size changes.
 * NonlinearityPage calls Redraw from FillControls, and its allPes decides whether Render plots the
 * first PE or all of them. Render samples kernels obtained from the axon, so the plot follows the
 * axon's own function.
 */
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

#include "components/activation/axons.h"
#include "shell/pages/activation_pages.h"

namespace velmora {

// ---------------------------------------------------------- TransferGraph

TransferGraph::TransferGraph(NonlinearityPage& page) : QWidget(&page), page_(page) {
    setObjectName("graph");
    setMinimumSize(120, 80);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TransferGraph::Redraw() {
    // update only schedules a paint, so several calls in a row cost one rendering. The flag is
    // what makes that paint discard the old image.
    stale_ = true;
    update();
}

void TransferGraph::paintEvent(QPaintEvent*) {
    if (size().isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    // Sizes are compared in device pixels, so moving to a screen with another ratio also renders
    // anew: 120 by 80 at ratio 1.5 needs 180 by 120. Setting the ratio on the image before Render
    // lets that method draw in widget coordinates.
    if (stale_ || drawn_.size() != pixels) {
        drawn_ = QImage(pixels, QImage::Format_RGB32);
        drawn_.setDevicePixelRatio(ratio);
        Render(drawn_);
        stale_ = false;
    }
    QPainter(this).drawImage(0, 0, drawn_);
}

void TransferGraph::Render(QImage& image) const {
    QPainter painter(&image);
    const int w = width(), h = height();
    painter.fillRect(rect(), Qt::white);

    auto* axon = DynamicCast<NLinearAxon>(page_.GetComponent());
    double low = -1.2, high = 1.2;
    if (axon) axon->DisplayRange(low, high);
    // An empty range gets a scale of 1 instead of a division by zero. With h = 80 and the range
    // -1.2 to 1.2 the scale is about 33.3, so line maps 1.2 to 0, 0 to 40 and -1.2 to 80.
    const double yScale = high != low ? h / (high - low) : 1.0;
    const auto column = [w](double x) { return (x + 5.0) * w / 10.0; };
    // Far-off values are pinned just outside the control, so a steep curve still leaves it.
    const auto line = [&](double y) { return std::clamp(h - (y - low) * yScale, -2.0, h + 2.0); };

    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    painter.drawLine(QPointF(column(0.0), 0), QPointF(column(0.0), h));
    painter.drawLine(QPointF(0, line(0.0)), QPointF(w, line(0.0)));

    if (axon) {
        painter.setPen(Qt::black);
        const std::int32_t curves = page_.allPes ? std::max(axon->PeCount(), 1) : 1;
        // With many PEs most curves land on the same pixels: each is drawn once.
        std::unordered_set<std::size_t> drawn;
        std::vector<QPointF> points;
        std::vector<QPolygonF> pieces;
        for (std::int32_t pe = 0; pe < curves; ++pe) {
            // The axon's own kind of kernel, set up like this PE, is sampled.
            const std::unique_ptr<NBiasAxonKernel> sample = axon->TransferKernel(pe);
            // Without a kernel the remaining PEs are skipped too, but the axes and the frame are
            // still drawn.
            if (!sample) break;
            pieces.clear();
            points.clear();
            std::size_t key = 0;
            const auto flush = [&] {
                // A value that is not finite ends the current piece, so the curve shows a gap
                // there instead of a joining line. A lone point between two gaps draws nothing.
                if (points.size() > 1) pieces.emplace_back(points.begin(), points.end());
                points.clear();
            };
            // Every second pixel, the last one included.
            for (int px = 0;; px = std::min(px + 2, w - 1)) {
                // The inverse of column: x runs from -5 at the left edge towards 5. The kernel
                // overwrites y in place, so the input is gone after the call.
                float y = static_cast<float>(-5.0 + 10.0 * px / w);
                sample->transfer(&y, 1);
                if (std::isfinite(y)) {
                    const double py = line(y);
                    points.emplace_back(px, py);
                    // The key is built from rounded heights, so curves that differ by less than a
                    // pixel can share one. Heights are at least -2, so adding 8 gives 6 or more,
                    // distinct from the 1 that marks a gap.
                    key = key * 1000003u + static_cast<std::size_t>(std::lround(py) + 8);
                } else {
                    flush();
                    key = key * 1000003u + 1u;
                }
                if (px >= w - 1) break;
            }
            flush();
            if (!drawn.insert(key).second) continue;
            for (const QPolygonF& piece : pieces) painter.drawPolyline(piece);
        }
    }

    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, w - 1, h - 1);
}

// ------------------------------------------------------- NonlinearityPage

NonlinearityPage::NonlinearityPage(QWidget* parent) : NInspector(kName, parent) {
    pes_ = new QLineEdit(this);
    pes_->setObjectName("pes");
    beta_ = new QLineEdit(this);
    beta_->setObjectName("beta");
    biasMean_ = new QLineEdit(this);
    biasMean_->setObjectName("biasMean");
    biasVariance_ = new QLineEdit(this);
    biasVariance_->setObjectName("biasVariance");
    auto* fields = new QFormLayout;
    fields->addRow("PEs", pes_);
    fields->addRow("Beta", beta_);
    fields->addRow("Bias Mean", biasMean_);
    fields->addRow("Bias Variance", biasVariance_);

    graph_ = new TransferGraph(*this);
    first_ = new QRadioButton("First", this);
    first_->setObjectName("first");
    all_ = new QRadioButton("All", this);
    all_->setObjectName("all");
    first_->setChecked(true);
    auto* which = new QHBoxLayout;
    which->addWidget(first_);
    which->addWidget(all_);
    which->addStretch();
    auto* plot = new QVBoxLayout;
    plot->addWidget(graph_, 1);
    plot->addLayout(which);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(plot, 1);

    // Each field is taken only when its text was changed: moving the focus
    // through the page leaves the other selected axons as they are.
    Bind().Count<NLinearAxon>(
        pes_, [](const NLinearAxon& a) { return a.PeCount(); },
        // Only a single row or column is resized through one count.
        [](NLinearAxon& a, std::int64_t n) {
            // A 1 by 1 axon grows by rows: typing 5 makes it 5 by 1. A 3 by 4 axon answers false
            // and keeps its size.
            return a.cols == 1 ? a.SetRows(n) : a.rows == 1 && a.SetCols(n);
        },
        // The setters raise counts below one to one.
        CountLimits{.raiseTo = 1});
    Bind().Float<NLinearAxon>(
        beta_, [](const NLinearAxon& a) { return a.beta; },
        [](NLinearAxon& a, float v) { a.SetBeta(v); });
    Bind().Float<NLinearAxon>(
        biasMean_, [](const NLinearAxon& a) { return a.biasMean; },
        [](NLinearAxon& a, float v) { a.SetBiasMean(v); });
    Bind().Float<NLinearAxon>(
        biasVariance_, [](const NLinearAxon& a) { return a.variance; },
        [](NLinearAxon& a, float v) { a.SetVariance(v); });
    // The signal clicked is not sent by setChecked, so FillControls can set the buttons without
    // calling ShowAll again.
    connect(first_, &QRadioButton::clicked, this, [this] { ShowAll(false); });
    connect(all_, &QRadioButton::clicked, this, [this] { ShowAll(true); });
}

void NonlinearityPage::FillControls() {
    const auto* axon = DynamicCast<NLinearAxon>(GetComponent());
    pes_->setEnabled(axon && (axon->rows == 1 || axon->cols == 1));
    first_->setChecked(!allPes);
    all_->setChecked(allPes);
    graph_->Redraw();
}

void NonlinearityPage::ShowAll(bool all) {
    // Set before the refresh, because FillControls and Render read it. It belongs to the page and
    // changes no axon.
    allPes = all;
    Refresh();
}

}  // namespace velmora
