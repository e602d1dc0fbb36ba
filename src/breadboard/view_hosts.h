// What the breadboard view asks of the windows around it: the Inspector, the
// armed palette, and the shell that owns the document commands.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class NObject;

// The Inspector window: shows the pages of one component at a time.
class InspectorHost {
public:
    virtual ~InspectorHost() = default;
    virtual bool IsVisible() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Shows the component's pages. Ignored while hidden, and when keep is set
    // and a component is given (an added selection keeps what is shown).
    virtual void Inspect(NObject* component, bool keep) = 0;
    // Forgets the inspected component, hidden or not: it may be on its way out.
    virtual void Clear() = 0;
    virtual NObject* Component() const = 0;
    // Fills the shown page again when it shows this component.
    virtual void RefreshIfShown(NObject& component) = 0;
};

// A palette whose button is pressed: the next left press places one of its components.
class PaletteItem {
public:
    virtual ~PaletteItem() = default;
    // A new component of the pressed button's class, already created (OnCreate), or null.
    virtual std::unique_ptr<NObject> CreateComponent() = 0;
    // Lets the pressed button go.
    virtual void ReleaseButtons() = 0;
};

// Arms one archived class by its name, as a palette button does.
class ClassPaletteItem final : public PaletteItem {
public:
    explicit ClassPaletteItem(std::string className) : className_(std::move(className)) {}
    std::unique_ptr<NObject> CreateComponent() override;
    void ReleaseButtons() override { ++releases; }
    const std::string& ClassName() const { return className_; }

    int releases = 0;

private:
    std::string className_;
};

// The desktop around the view. Emptying the breadboard goes through here so
// that the shell can offer to save unsaved work first.
class ShellHost {
public:
    virtual ~ShellHost() = default;
    // Starts a new document; false when it did not happen (the user kept the old one).
    virtual bool NewDocument() = 0;
    virtual void ShowNeuralWizard() = 0;
    virtual void ShowDemoPanel() = 0;
};

// Headless Inspector, with the visibility rules of the real one.
class RecordingInspector final : public InspectorHost {
public:
    bool IsVisible() const override { return visible; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    void Inspect(NObject* c, bool keep) override {
        if (!visible || (keep && c)) return;
        component = c;
        shown.push_back(c);
    }
    void Clear() override { component = nullptr; }
    NObject* Component() const override { return component; }
    void RefreshIfShown(NObject& c) override {
        if (&c == component) ++refreshes;
    }

    bool visible = false;
    NObject* component = nullptr;
    std::vector<NObject*> shown;  // every component given to Inspect while visible
    int refreshes = 0;
};

class RecordingShell final : public ShellHost {
public:
    bool NewDocument() override {
        ++newRequests;
        return allowNew && (!onNew || onNew());
    }
    void ShowNeuralWizard() override { ++wizardShows; }
    void ShowDemoPanel() override { ++demoShows; }

    bool allowNew = true;
    std::function<bool()> onNew;  // what the shell does when allowed, e.g. the document's New
    int newRequests = 0;
    int wizardShows = 0;
    int demoShows = 0;
};

}  // namespace velmora
