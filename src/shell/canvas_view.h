// The breadboard on screen: paints the document through a QtDeviceContext and
// scrolls over the breadboard's size. The editing view takes its mouse and
// keyboard events later; ToLogical and ToClient are the conversions it needs.
#pragma once

#include <QAbstractScrollArea>
#include <memory>

#include "platform/geometry.h"

namespace velmora {

class KWdoc;
class ViewHost;

class CanvasView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CanvasView(KWdoc& doc, QWidget* parent = nullptr);
    ~CanvasView() override;

    // What the document and its components call; the editing view replaces it.
    ViewHost& Host();

    Size Extent() const { return extent_; }
    void SetExtent(Size extent);
    // Viewport pixels to breadboard units and back, with the scroll position.
    Point ToLogical(const QPoint& client) const;
    QPoint ToClient(Point logical) const;
    // Repaints the part of the breadboard under r, grown by a pixel for outlines.
    void InvalidateLogical(const Rect& r);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class BasicViewHost;
    void UpdateScrollBars();

    KWdoc& doc_;
    std::unique_ptr<BasicViewHost> host_;
    Size extent_;
};

}  // namespace velmora
