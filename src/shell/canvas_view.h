// The breadboard on screen: a scroll area whose viewport is the window of the
// editing view, KWview. It hands mouse, keyboard, scrolling and paint events
// to the view in client coordinates and draws through a QtDeviceContext.
#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QTimer>
#include <QMenu>
#include <QPointer>
#include <memory>
#include <string>

#include "platform/geometry.h"

namespace velmora {

class InspectorHost;
class NEngine;
class KWdoc;
class KWview;
class QtViewport;
class ShellHost;

class CanvasView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The document and the Inspector must outlive the view; shell may be null.
    CanvasView(KWdoc& doc, InspectorHost& inspector, ShellHost* shell, QWidget* parent = nullptr);
    ~CanvasView() override;

    KWview& View() { return *view_; }
    QtViewport& Port() { return *port_; }

    // The scrollable size in pixels.
    Size Extent() const;
    // Viewport pixels to breadboard units and back, with the scroll position.
    Point ToLogical(const QPoint& client) const;
    QPoint ToClient(Point logical) const;
    // The zoom: 1 is actual size. Ctrl+wheel zooms about the pointer, the
    // commands about the middle of the window.
    double Zoom() const;
    void SetZoom(double zoom);
    void ZoomIn();
    void ZoomOut();
    // Shows all of the breadboard's components, as large as the window
    // allows (actual size at most twice over); an empty one at actual size.
    void FitToWindow();

    // Scrolls so that the breadboard's components are in view: in each
    // direction, at the origin when they show from there, else centred when
    // they fit, else their top-left corner near the view's; an empty
    // breadboard shows its origin.
    void ShowComponents();
    // The part of the breadboard its components cover; empty: none.
    Rect ComponentsBounds() const;

    // What hovering shows over a breadboard point: the component's name,
    // number and size ("Tanh Axon 3 — 4 × 1 PEs"); empty over bare breadboard.
    std::string TipAt(Point logical) const;
    // The menu a right click on bare breadboard, or with Ctrl on a component,
    // has open; null when none is.
    QMenu* ContextMenu() const {
        return contextMenu_ && contextMenu_->isVisible() ? contextMenu_.data() : nullptr;
    }

signals:
    // After an event that may have changed the selection, the clipboard or
    // the armed palette: what the editing commands offer may have changed.
    void EditStateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void DropDrag();
    // While a drag holds the pointer outside, the view keeps scrolling toward it.
    void FollowOutside(const QPoint& client, Qt::KeyboardModifiers keys);
    void AutoScrollTick();
    Point ClientPoint(const QMouseEvent* event) const;
    void ZoomAbout(double zoom, QPoint anchor);
    void OpenContextMenu(const QPoint& global);
    // The component at a breadboard point, or null.
    NEngine* ComponentAt(Point logical) const;

    KWdoc& doc_;
    std::unique_ptr<QtViewport> port_;
    std::unique_ptr<KWview> view_;  // after port_: it draws into it to its end
    QTimer autoScroll_;
    QPoint outsideAt_;
    Qt::KeyboardModifiers outsideKeys_;
    int wheelRest_ = 0;             // wheel turns short of a notch
    QPointer<QMenu> contextMenu_;
};

}  // namespace velmora
