/*
 * Opens Qt windows behind the DisplayWindow interface and picks the kind a component gets. Open
 * makes a plain tool window that can host a content pane; OpenFor makes a matrix editor window or,
 * once runs are set, a control window, and otherwise returns null. Each is titled first and then
 * moved if a rectangle was given. Qt may destroy a plain window together with its owner, so its
 * methods check their QPointers before use.
 */
#include "shell/qt_display_window.h"

#include <QString>
#include <QVBoxLayout>

#include "shell/content_pane.h"

#include "probes/numeric_displays.h"
#include "shell/control_window.h"
#include "shell/matrix_editor_window.h"

namespace velmora {

namespace {

constexpr int kDefaultWidth = 320;
constexpr int kDefaultHeight = 240;
// Rectangles come from breadboard files; nothing larger is a window.
constexpr std::int64_t kMaxExtent = 16384;

// Checked before MoveTo narrows the extents to int: a width of 16384 passes, 16385 is refused and
// the window stays as it was.
bool Usable(const Rect& r) {
    return !r.IsEmpty() && r.Width() <= kMaxExtent && r.Height() <= kMaxExtent;
}

class QtDisplayWindow final : public DisplayWindow {
public:
    explicit QtDisplayWindow(QWidget* owner) {
        window_ = new QWidget(owner, Qt::Tool);
        // An open tool window does not keep the application running once the last main window has
        // closed.
        window_->setAttribute(Qt::WA_QuitOnClose, false);
        window_->resize(kDefaultWidth, kDefaultHeight);
    }
    // The owner may have taken the window with it already.
    ~QtDisplayWindow() override { delete window_.data(); }

    void SetTitle(std::string_view title) override {
        if (window_)
            window_->setWindowTitle(
                QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    }
    Rect WindowRect() const override {
        if (!window_) return {};
        // Frame position and inner size, as MoveTo takes them.
        const QPoint at = window_->pos();
        const QSize size = window_->size();
        // A window at 100, 50 sized 320 by 240 gives 100, 50, 420, 290, which MoveTo turns back
        // into the same position and size.
        return {at.x(), at.y(), at.x() + size.width(), at.y() + size.height()};
    }
    void MoveTo(const Rect& r) override {
        if (!window_ || !Usable(r)) return;
        window_->resize(static_cast<int>(r.Width()), static_cast<int>(r.Height()));
        window_->move(r.left, r.top);
    }
    void Show() override {
        if (!window_) return;
        window_->show();
        window_->raise();
    }
    void Redraw() override {
        if (window_) window_->update();
        if (pane_) pane_->Poll();
    }
    void SetContent(WindowContent* content) override {
        // The old pane goes first, so null content simply empties the window. Deleting it also
        // clears pane_ and takes it out of the layout.
        delete pane_.data();
        if (!window_ || !content) return;
        pane_ = new ContentPane(*content, window_);
        // The layout is made with the first content, so the resize to 300 by 300 happens once and
        // later content keeps the current size.
        if (!window_->layout()) {
            auto* layout = new QVBoxLayout(window_);
            layout->setContentsMargins(0, 0, 0, 0);
            window_->resize(kContentSize, kContentSize);
        }
        window_->layout()->addWidget(pane_);
    }

private:
    static constexpr int kContentSize = 300;
    QPointer<QWidget> window_;
    QPointer<ContentPane> pane_;
};

}  // namespace

std::unique_ptr<DisplayWindow> QtWindowFactory::Open(std::string_view title, const Rect* where) {
    auto window = std::make_unique<QtDisplayWindow>(owner_.data());
    window->SetTitle(title);
    if (where) window->MoveTo(*where);
    return window;
}

std::unique_ptr<DisplayWindow> QtWindowFactory::OpenFor(NObject& component, std::string_view title,
                                                        const Rect* where) {
    if (auto* editor = DynamicCast<NMatrixEditor>(&component)) {
        auto window = std::make_unique<MatrixEditorWindow>(*editor, owner_.data());
        window->SetTitle(title);
        if (where) window->MoveTo(*where);
        return window;
    }
    auto* control = DynamicCast<NStaticControl>(&component);
    if (!control || !runs_) return nullptr;
    auto window = std::make_unique<ControlWindow>(*control, *runs_, owner_.data());
    window->SetTitle(title);
    if (where) window->MoveTo(*where);
    return window;
}

}  // namespace velmora
