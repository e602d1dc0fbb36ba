#include "shell/inspector.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <map>

#include "breadboard/kwview.h"
#include "platform/app_settings.h"
#include "platform/ini_file.h"
#include "shell/page_bindings.h"
#include "shell/pages/activation_pages.h"
#include "shell/pages/control_pages.h"
#include "shell/pages/probe_pages.h"
#include "shell/pages/framework_pages.h"
#include "shell/pages/input_pages.h"
#include "shell/pages/learning_pages.h"
#include "shell/screens.h"

namespace velmora {

namespace {

// The empty page is 290 x 89 dialog units; at the usual font that is this many pixels.
constexpr QSize kPageSize{435, 145};

std::map<std::string, InspectorPageFactory>& PageFactories() {
    static std::map<std::string, InspectorPageFactory> factories;
    return factories;
}

// The program's own pages come first, so that a later registration may replace one.
void EnsureFrameworkPages() {
    static bool seeded = false;
    if (seeded) return;
    seeded = true;
    RegisterFrameworkPages();
    RegisterActivationPages();
    RegisterControlPages();
    RegisterInputPages();
    RegisterProbePages();
    RegisterLearningPages();
}

// Holds one page. It asks for the page's whole size, so that the window takes
// it where the screen has room, and scrolls where it has not.
class PageScroller final : public QScrollArea {
public:
    explicit PageScroller(std::unique_ptr<NInspector> page) {
        setObjectName(page->objectName() + " scroller");
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setWidget(page.release());
    }
    QSize sizeHint() const override {
        const QWidget* page = widget();
        const int f = 2 * frameWidth();
        return page->sizeHint()
                   .expandedTo(page->minimumSizeHint())
                   .expandedTo(page->minimumSize()) +
               QSize(f, f);
    }
};

NInspector* PageOf(QWidget* tab) {
    auto* scroller = qobject_cast<QScrollArea*>(tab);
    return scroller ? qobject_cast<NInspector*>(scroller->widget()) : nullptr;
}

}  // namespace

// ------------------------------------------------------------- NInspector

NInspector::NInspector(const QString& title, QWidget* parent) : QWidget(parent) {
    setWindowTitle(title);
    setObjectName(title);
    setMinimumSize(kPageSize);
}

NInspector::~NInspector() {
    // The controls go after this part of the page: none may call it on the way.
    for (QWidget* child : findChildren<QWidget*>()) child->blockSignals(true);
}

NObject* NInspector::GetComponent() const {
    return inspector ? inspector->Component() : nullptr;
}

void NInspector::Refresh() {
    if (!GetComponent()) return;
    // Only the controls: models and scroll bars inside them must go on talking.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QWidget* child : findChildren<QWidget*>())
        if (qobject_cast<QAbstractButton*>(child) || qobject_cast<QLineEdit*>(child) ||
            qobject_cast<QAbstractItemView*>(child) || qobject_cast<QComboBox*>(child) ||
            qobject_cast<QAbstractSpinBox*>(child))
            blockers.push_back(std::make_unique<QSignalBlocker>(child));
    ReadComponent();
    if (bindings_) bindings_->Fill();
    FillControls();
}

void NInspector::DescribeControls() {
    if (bindings_) bindings_->DescribeControls();
    const QString sentence =
        "A setting on the " + windowTitle() + " page; a change applies at once to the inspected "
        "component.";
    for (QWidget* child : findChildren<QWidget*>())
        if ((qobject_cast<QAbstractButton*>(child) || qobject_cast<QLineEdit*>(child) ||
             qobject_cast<QAbstractItemView*>(child) || qobject_cast<QComboBox*>(child) ||
             qobject_cast<QAbstractSpinBox*>(child)) &&
            child->whatsThis().isEmpty())
            child->setWhatsThis(ExplainControl(*child, sentence));
}

PageBindings& NInspector::Bind() {
    if (!bindings_) bindings_ = std::make_unique<PageBindings>(*this);
    return *bindings_;
}

void NInspector::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Refresh();
}

void RegisterInspectorPage(const std::string& name, InspectorPageFactory factory) {
    EnsureFrameworkPages();
    PageFactories()[name] = std::move(factory);
}

std::unique_ptr<NInspector> CreateInspectorPage(const std::string& name) {
    EnsureFrameworkPages();
    const auto it = PageFactories().find(name);
    if (it != PageFactories().end() && it->second)
        if (std::unique_ptr<NInspector> page = it->second()) return page;
    return std::make_unique<NInspector>(QString::fromStdString(name));
}

// --------------------------------------------------- KWInspectorPropSheet

KWInspectorPropSheet::KWInspectorPropSheet(QWidget* parent) : QTabWidget(parent) {
    setObjectName("KWInspectorPropSheet");
}

// --------------------------------------------------------- InspectorFrame

InspectorFrame::InspectorFrame(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName("InspectorFrame");
    setWindowTitle(kTitle);
    setAttribute(Qt::WA_DeleteOnClose, false);
    sheet_ = new KWInspectorPropSheet(this);
    placeholder_ = new QWidget;
    placeholder_->setObjectName("PlaceholderPage");
    placeholder_->setMinimumSize(kPageSize);
    sheet_->addTab(placeholder_, QString());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(sheet_);
    adjustSize();
    emptySize_ = size();
    setFocusProxy(sheet_);  // the focus goes on to the sheet
}

InspectorFrame::~InspectorFrame() {
    // Closing the window on its way out takes the focus from a page's field,
    // and the field reports an edit: nothing may be left for it to reach.
    component_ = nullptr;
    for (NInspector* page : findChildren<NInspector*>()) page->inspector = nullptr;
}

std::vector<NObject*> InspectorFrame::GetSelection() const {
    return view_ ? view_->Selection() : std::vector<NObject*>{};
}

void InspectorFrame::SetComponent(NObject* c) {
    if (c == component_ && (c || pages_.empty())) return;
    // Forgotten before any page goes: a control that loses the focus on its
    // way out must find nothing to write to.
    component_ = nullptr;
    if (sheet_->indexOf(placeholder_) != 0) sheet_->insertTab(0, placeholder_, QString());
    while (sheet_->count() > 1) sheet_->removeTab(sheet_->count() - 1);
    while (!pages_.empty()) {
        NInspector* page = pages_.back();
        pages_.pop_back();
        page->inspector = nullptr;
        // Later, not now: the page may be the one whose control started this.
        QWidget* tab = page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr;
        QWidget* gone = qobject_cast<QScrollArea*>(tab) ? tab : page;
        gone->hide();
        gone->deleteLater();
    }
    component_ = c;
    if (c) {
        std::vector<std::string> names;
        c->AddInspectorPages(names);
        for (const std::string& name : names) {
            std::unique_ptr<NInspector> page = CreateInspectorPage(name);
            page->inspector = this;
            page->DescribeControls();
            page->setEnabled(!readOnly_);
            pages_.push_back(page.get());
            sheet_->addTab(new PageScroller(std::move(page)), QString::fromStdString(name));
        }
    }
    if (sheet_->count() > 1) sheet_->removeTab(sheet_->indexOf(placeholder_));
    if (NInspector* shown = CurrentPage()) shown->Refresh();
    FitToPages();
}

NInspector* InspectorFrame::CurrentPage() const {
    return PageOf(sheet_->currentWidget());
}

void InspectorFrame::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    for (NInspector* page : pages_) page->setEnabled(!readOnly);
}

void InspectorFrame::FitToPages() {
    QSize wanted = sizeHint().expandedTo(emptySize_);
    if (const QScreen* on = screen()) {
        const QMargins frame = isVisible() ? FrameMargins(*this) : QMargins();
        wanted = wanted.boundedTo(on->availableGeometry().size().shrunkBy(frame));
    }
    resize(wanted);
    if (isVisible()) KeepOnScreen(*this);
}

void InspectorFrame::Show() {
    show();
    raise();
}

void InspectorFrame::Hide() {
    hide();
}

void InspectorFrame::Inspect(NObject* component, bool keep) {
    if (!isVisible() || (keep && component)) return;
    SetComponent(component);
}

void InspectorFrame::RefreshIfShown(NObject& component) {
    if (&component != component_) return;
    if (NInspector* shown = CurrentPage()) shown->Refresh();
}

void InspectorFrame::closeEvent(QCloseEvent* event) {
    // Closing only hides it; what it showed is forgotten, as when the view hides it.
    event->ignore();
    SetComponent(nullptr);
    hide();
}

void InspectorFrame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) emit visibilityChanged(true);
}

void InspectorFrame::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) emit visibilityChanged(false);
}

void InspectorFrame::RestorePlacement(const IniFile& ini, int screenWidth) {
    const auto text = ini.Get(kSettingsSection, kInspectorPosKey);
    if (!text) return;
    auto placement = ParsePlacement(*text);
    if (!placement) return;
    const QRect present = geometry();
    Rect r = placement->normal;
    if (r.Width() != present.width()) {
        // Saved for another layout: the present size, at the usual place for this screen.
        const int top = screenWidth == 800 ? 400 : 550;
        r = {275, top, 275 + present.width(), top + present.height()};
    }
    setGeometry(FitToScreens(
        QRect(r.left, r.top, static_cast<int>(r.Width()), static_cast<int>(r.Height()))));
    hide();
}

void InspectorFrame::StorePlacement(IniFile& ini) const {
    // Where it stands, at the size it has empty: its pages size it anew.
    WindowPlacement placement;
    const QRect g(geometry().topLeft(), emptySize_);
    placement.normal = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    ini.Set(kSettingsSection, kInspectorPosKey, FormatPlacement(placement));
}

}  // namespace velmora
