// The Inspector: one modeless window that shows the settings of one
// component at a time, as a sheet of pages that the component's classes
// contribute (most specific first, "Engine" last). Pages fill themselves from
// the component whenever they are shown and write every change back at once.
#pragma once

#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "breadboard/view_hosts.h"
#include "framework/nobject.h"

namespace velmora {

class DialogProvider;
class IniFile;
class InspectorFrame;
class KWview;
class PageBindings;

// The base of every Inspector page.
class NInspector : public QWidget {
    Q_OBJECT
public:
    explicit NInspector(const QString& title, QWidget* parent = nullptr);
    ~NInspector() override;

    // Set while the page is in the frame's sheet.
    InspectorFrame* inspector = nullptr;

    // The inspected component, or null (no frame, or the frame is changing components).
    NObject* GetComponent() const;
    // Copies the component's values into the page's members.
    virtual void ReadComponent() {}
    // Shows the members in the controls.
    virtual void FillControls() {}
    // ReadComponent, the bound controls and FillControls, with every
    // control's signals blocked so that filling never writes anything back.
    void Refresh();
    // Gives every control of the page a What's This text: bound ones say what
    // their binding does, the others what page they set.
    void DescribeControls();

protected:
    // Choosing the page's tab shows current values.
    void showEvent(QShowEvent* event) override;

    // What an edit for "every selected component" reaches: the inspected
    // component, and the other selected ones of the class only when the
    // inspected one is itself selected. Nobody else's settings change behind
    // the user's back.
    template <class T>
    std::vector<T*> Targets() const;

    // The page's declarative bindings (page_bindings.h).
    PageBindings& Bind();

private:
    friend class PageBindings;
    std::unique_ptr<PageBindings> bindings_;
};

using InspectorPageFactory = std::function<std::unique_ptr<NInspector>()>;

// Pages by name, as components list them in AddInspectorPages. The
// framework's pages are known from the start; other classes add theirs.
void RegisterInspectorPage(const std::string& name, InspectorPageFactory factory);
// A name nobody registered gives an empty page with that title.
std::unique_ptr<NInspector> CreateInspectorPage(const std::string& name);

// The sheet inside the frame; each tab is a page in a scroll area of its own,
// so that a page larger than the window (on a small screen) is scrolled
// through rather than cut off.
class KWInspectorPropSheet final : public QTabWidget {
    Q_OBJECT
public:
    explicit KWInspectorPropSheet(QWidget* parent = nullptr);
};

class InspectorFrame final : public QWidget, public InspectorHost {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Velmora Inspector";

    // A small tool window over owner; created hidden and empty.
    explicit InspectorFrame(QWidget* owner);
    ~InspectorFrame() override;

    // The view whose selection the pages' edits may reach; null: none.
    void SetView(const KWview* view) { view_ = view; }
    // The dialogs pages ask their questions with; null: a page asks nothing.
    void SetDialogs(DialogProvider* dialogs) { dialogs_ = dialogs; }
    DialogProvider* Dialogs() const { return dialogs_; }
    std::vector<NObject*> GetSelection() const;

    KWInspectorPropSheet& Sheet() { return *sheet_; }
    QWidget* PlaceholderPage() const { return placeholder_; }
    const std::vector<NInspector*>& Pages() const { return pages_; }
    // The page whose tab is chosen; null: the empty page.
    NInspector* CurrentPage() const;

    // Shows c's pages (null: the empty page). The same component keeps its pages and tab.
    void SetComponent(NObject* c);
    // While a run is in progress the pages show values but change nothing.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return readOnly_; }

    // --- InspectorHost ---
    bool IsVisible() const override { return isVisible(); }
    void Show() override;
    void Hide() override;
    void Inspect(NObject* component, bool keep) override;
    void Clear() override { SetComponent(nullptr); }
    NObject* Component() const override { return component_; }
    void RefreshIfShown(NObject& component) override;

    // "InspectorPos" in the settings: a placement for another width is not taken.
    void RestorePlacement(const IniFile& ini, int screenWidth);
    void StorePlacement(IniFile& ini) const;

signals:
    void visibilityChanged(bool visible);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The window takes the size its largest page asks for, within the screen.
    void FitToPages();

    KWInspectorPropSheet* sheet_ = nullptr;
    QSize emptySize_;  // with the empty page; the size a stored placement gives
    QWidget* placeholder_ = nullptr;
    const KWview* view_ = nullptr;
    DialogProvider* dialogs_ = nullptr;
    NObject* component_ = nullptr;
    std::vector<NInspector*> pages_;
    bool readOnly_ = false;
};

template <class T>
std::vector<T*> NInspector::Targets() const {
    std::vector<T*> out;
    NObject* shown = GetComponent();
    T* first = DynamicCast<T>(shown);
    if (!first) return out;
    out.push_back(first);
    const std::vector<NObject*> selection = inspector->GetSelection();
    if (std::find(selection.begin(), selection.end(), shown) == selection.end()) return out;
    for (NObject* o : selection)
        if (T* t = DynamicCast<T>(o); t && std::find(out.begin(), out.end(), t) == out.end())
            out.push_back(t);
    return out;
}

}  // namespace velmora
