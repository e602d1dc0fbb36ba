/*
 * Shows a WindowContent in a pane with scroll bars, mouse input, hover tips and export to a file.
 * A timer compares the content's generation with the one last seen and asks the canvas to repaint
 * when it differs; each paint then reads the scroll state back into the bars. In the other
 * direction, a bar the user moves passes its value to the content and asks for a paint, and
 * syncing_ keeps the two directions apart. The pane holds the content by reference and polls it
 * all its life, so the content must outlive it.
 */
#include "shell/content_pane.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <QToolTip>

#include "shell/qt_device_context.h"

namespace velmora {

namespace {

// Just the path comes back, not the chosen filter, so ExportImage goes by the name's ending. A
// cancelled dialog gives an empty string.
QString AskWithDialog(QWidget* parent, bool image) {
    return image ? QFileDialog::getSaveFileName(parent, "Export Image", {},
                                                "PNG image (*.png);;SVG drawing (*.svg)")
                 : QFileDialog::getSaveFileName(parent, "Export Data", {},
                                                "CSV (*.csv);;NumPy array (*.npy)");
}

// One asker shared by all panes, made on first use and returned by reference so that SetFileAsker
// can replace it.
ContentPane::FileAsker& Asker() {
    static ContentPane::FileAsker asker = AskWithDialog;
    return asker;
}

Point ToPoint(const QPoint& p) {
    return {p.x(), p.y()};
}

}  // namespace

// Draws the content and hands it the mouse.
class ContentCanvas final : public QWidget {
public:
    ContentCanvas(ContentPane& pane, WindowContent& content)
        : QWidget(&pane), pane_(pane), content_(content) {
        // Without tracking, moves would arrive just while a button is down, and hovering would
        // show no tip.
        setMouseTracking(true);
        // Qt does not clear the background for this widget, so the content's Paint has to cover
        // the whole client area.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumSize(60, 60);
    }
    Size ClientSize() const { return {width(), height()}; }
    int repaints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QtDeviceContext dc(painter);
        painter.setClipRect(rect());
        content_.Paint(dc, ClientSize());
        ++repaints;
        // Showing or hiding a bar here can change the canvas's size, which brings another paint.
        pane_.SyncBars();
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        content_.MousePress(ToPoint(e->position().toPoint()), ClientSize());
        update();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // A move event reports no button of its own; the buttons still held are in buttons().
        const bool held = e->buttons() & Qt::LeftButton;
        content_.MouseMove(ToPoint(e->position().toPoint()), ClientSize(), held);
        pane_.hover_ = QString::fromStdString(content_.HoverText(ToPoint(e->position().toPoint()), ClientSize()));
        setToolTip(pane_.hover_);
        // The tool tip set above would wait for the pointer to rest; this shows the text at once.
        if (!pane_.hover_.isEmpty()) QToolTip::showText(e->globalPosition().toPoint(), pane_.hover_, this);
        if (held) update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        content_.MouseRelease(ToPoint(e->position().toPoint()), ClientSize());
        update();
    }
    void contextMenuEvent(QContextMenuEvent* e) override { pane_.menu_->popup(e->globalPos()); }

private:
    ContentPane& pane_;
    WindowContent& content_;
};

void ContentPane::SetFileAsker(FileAsker asker) {
    Asker() = asker ? std::move(asker) : FileAsker(AskWithDialog);
}

QWidget* ContentPane::Canvas() const {
    return canvas_;
}

ContentPane::ContentPane(WindowContent& content, QWidget* parent)
    : QWidget(parent), content_(content) {
    canvas_ = new ContentCanvas(*this, content);
    canvas_->setObjectName("content");
    horizontal_ = new QScrollBar(Qt::Horizontal, this);
    horizontal_->setObjectName("horizontal");
    vertical_ = new QScrollBar(Qt::Vertical, this);
    vertical_->setObjectName("vertical");
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(canvas_, 0, 0);
    layout->addWidget(vertical_, 0, 1);
    layout->addWidget(horizontal_, 1, 0);
    for (QScrollBar* bar : {horizontal_, vertical_})
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
            // SyncBars sets the bars itself, and its changes must not return to the content as if
            // the user had scrolled.
            if (syncing_) return;
            content_.SetScroll(bar == horizontal_, value, canvas_->ClientSize());
            canvas_->update();
        });
    menu_ = new QMenu(this);
    connect(menu_->addAction("Export Image..."), &QAction::triggered, this,
            [this] { AskAndExport(true); });
    connect(menu_->addAction("Export Data..."), &QAction::triggered, this,
            [this] { AskAndExport(false); });
    connect(&poll_, &QTimer::timeout, this, &ContentPane::Poll);
    poll_.start(kPollMilliseconds);
    // A first setting, before the layout has given the canvas its size; the next paint corrects
    // it.
    SyncBars();
}

int ContentPane::Repaints() const {
    return canvas_->repaints;
}

void ContentPane::Poll() {
    const std::uint64_t now = content_.Generation();
    // Several changes between two polls make one repaint: from 5 to 9 the canvas is updated once.
    // A change that comes after this reading differs from shown_ at the next poll.
    if (now == shown_) return;
    shown_ = now;
    canvas_->update();
}

void ContentPane::SyncBars() {
    syncing_ = true;
    for (QScrollBar* bar : {horizontal_, vertical_}) {
        const ScrollRange r = content_.Scroll(bar == horizontal_, canvas_->ClientSize());
        bar->setVisible(r.shown);
        // The range goes before the value, since setValue clamps to the current range: position
        // 120 under an old maximum of 100 would end at 100. Shrinking the range can itself move
        // the value and emit valueChanged, which syncing_ holds back.
        bar->setRange(r.minimum, r.maximum);
        bar->setSingleStep(r.line);
        bar->setPageStep(r.page);
        bar->setValue(r.position);
    }
    syncing_ = false;
}

bool ContentPane::ExportImage(const QString& path) {
    const QSize size = canvas_->size();
    if (path.endsWith(".svg", Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        QPainter painter;
        // Begun by hand rather than in the constructor, so that a file that cannot be opened is
        // reported as false.
        if (!painter.begin(&svg)) return false;
        QtDeviceContext dc(painter);
        content_.Paint(dc, canvas_->ClientSize());
        return painter.end();
    }
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        QtDeviceContext dc(painter);
        content_.Paint(dc, canvas_->ClientSize());
    }
    return image.save(path, "PNG");
}

void ContentPane::AskAndExport(bool image) {
    const QString path = Asker()(this, image);
    if (path.isEmpty()) return;
    QString failure;
    if (image) {
        if (!ExportImage(path))
            failure = "An unexpected error occurred while writing " + path + ".";
    } else {
        // The content reports a failure as a message; an empty one means the export succeeded.
        failure = QString::fromStdString(content_.ExportData(path.toStdString()));
    }
    if (!failure.isEmpty()) QMessageBox::warning(this, windowTitle(), failure);
}

}  // namespace velmora
