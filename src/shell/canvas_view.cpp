#include "shell/canvas_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

#include "breadboard/draw_breadboard.h"
#include "breadboard/kwdoc.h"
#include "platform/host.h"
#include "shell/qt_device_context.h"

namespace velmora {

// Redraws and scrolls; there is no selection and no Inspector until the editing view arrives.
class CanvasView::BasicViewHost final : public ViewHost {
public:
    explicit BasicViewHost(CanvasView& view) : view_(view) {}
    void InvalidateRect(const Rect& r) override { view_.InvalidateLogical(r); }
    void RedrawAll() override { view_.viewport()->update(); }
    void SetScrollExtent(Size size) override { view_.SetExtent(size); }
    void Select(NObject&) override {}
    void Deselect(NObject&) override {}
    void ClearSelection() override {}
    bool IsSelected(const NObject&) const override { return false; }
    NObject* Inspected() const override { return nullptr; }
    void RefreshInspector() override {}
    void ClearInspector() override {}
    void ShowInspector() override {}
    void AnimateRemoval(NObject&) override {}
    bool SixteenColourDisplay() const override {
        const QScreen* screen = view_.screen();
        return screen && screen->depth() <= 4;
    }
    Point ToScreen(Point logical) const override {
        const QPoint p = view_.viewport()->mapToGlobal(view_.ToClient(logical));
        return {p.x(), p.y()};
    }

private:
    CanvasView& view_;
};

CanvasView::CanvasView(KWdoc& doc, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(doc), host_(std::make_unique<BasicViewHost>(*this)) {
    setObjectName("CanvasView");
    // The breadboard paints every pixel itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    SetExtent({doc.width, doc.height});
    doc_.SetView(host_.get());
}

CanvasView::~CanvasView() {
    if (doc_.View() == host_.get()) doc_.SetView(nullptr);
}

ViewHost& CanvasView::Host() {
    return *host_;
}

void CanvasView::SetExtent(Size extent) {
    // Sizes come from files: a negative one scrolls nowhere.
    extent_ = {std::max(extent.width, 0), std::max(extent.height, 0)};
    UpdateScrollBars();
    viewport()->update();
}

void CanvasView::UpdateScrollBars() {
    const QSize page = viewport()->size();
    horizontalScrollBar()->setPageStep(page.width());
    verticalScrollBar()->setPageStep(page.height());
    horizontalScrollBar()->setSingleStep(16);
    verticalScrollBar()->setSingleStep(16);
    horizontalScrollBar()->setRange(0, std::max(0, extent_.width - page.width()));
    verticalScrollBar()->setRange(0, std::max(0, extent_.height - page.height()));
}

Point CanvasView::ToLogical(const QPoint& client) const {
    return {client.x() + horizontalScrollBar()->value(), client.y() + verticalScrollBar()->value()};
}

QPoint CanvasView::ToClient(Point logical) const {
    return {logical.x - horizontalScrollBar()->value(), logical.y - verticalScrollBar()->value()};
}

void CanvasView::InvalidateLogical(const Rect& r) {
    const QPoint a = ToClient({std::min(r.left, r.right), std::min(r.top, r.bottom)});
    const QPoint b = ToClient({std::max(r.left, r.right), std::max(r.top, r.bottom)});
    viewport()->update(QRect(a, b).adjusted(-1, -1, 1, 1));
}

void CanvasView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    // Nothing to show while the breadboard is emptied or loaded.
    if (!doc_.readyToDraw) {
        painter.fillRect(dirty, palette().window());
        return;
    }
    const Point origin = ToLogical(dirty.topLeft());
    const Rect clip{origin.x, origin.y, origin.x + dirty.width(), origin.y + dirty.height()};
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    QtDeviceContext dc(painter);
    DrawBreadboard(doc_, dc, clip);
}

void CanvasView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void CanvasView::scrollContentsBy(int, int) {
    viewport()->update();
}

}  // namespace velmora
