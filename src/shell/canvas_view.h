// The breadboard on screen: a scroll area whose viewport is the window of the
// editing view, KWview. It hands mouse, keyboard, scrolling and paint events
// to the view in client coordinates and draws through a QtDeviceContext.
#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QTimer>
#include <memory>

#include "platform/geometry.h"

namespace velmora {

class InspectorHost;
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
    // Scrolls so that the breadboard's components are in view: in each
    // direction, at the origin when they show from there, else centred when
    // they fit, else their top-left corner near the view's; an empty
    // breadboard shows its origin.
    void ShowComponents();
    // The part of the breadboard its components cover; empty: none.
    Rect ComponentsBounds() const;

signals:
    // After an event that may have changed the selection, the clipboard or
    // the armed palette: what the editing commands offer may have changed.
    void EditStateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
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

    KWdoc& doc_;
    std::unique_ptr<QtViewport> port_;
    std::unique_ptr<KWview> view_;  // after port_: it draws into it to its end
    QTimer autoScroll_;
    QPoint outsideAt_;
    Qt::KeyboardModifiers outsideKeys_;
};

}  // namespace velmora
