/*
 * Groups the component descriptions into palette families, finds a way to make a component from
 * its class name, and runs the bars that place components. Each palette refers to its family
 * entry, so that entry must outlive the bar. Pressing a button records its id and arms the
 * palette; CreateComponent later looks that id up in the family, gets the factory by class name
 * and runs OnCreate on the result. Button enabling uses the same factory lookup, so a factory
 * registered later shows on an existing bar after another UpdateButtons.
 */
#include "shell/palette.h"

#include <QAction>
#include <algorithm>
#include <string_view>

#include "framework/class_record.h"
#include "framework/component_description.h"
#include "framework/nobject.h"
#include "shell/icons.h"

namespace velmora {

namespace {

// The palettes and their buttons, from the component descriptions. Buttons
// without a string carry no tool tip and no prompt.
std::vector<PaletteFamily> BuildFamilies() {
    std::vector<PaletteFamily> families;
    const std::vector<const ComponentDescription*> described = AllDescriptions();
    for (const PaletteDescription& p : Palettes()) {
        PaletteFamily& family = families.emplace_back(PaletteFamily{p.name, p.bitmapId, {}});
        std::vector<const ComponentDescription*> on;
        for (const ComponentDescription* d : described)
            if (d->palette && std::string_view(d->palette) == p.name) on.push_back(d);
        // Stable, so descriptions with equal order keep their sequence from AllDescriptions:
        // orders 2, 1, 2 become 1, then the first 2, then the second.
        std::stable_sort(on.begin(), on.end(),
                         [](const auto* a, const auto* b) { return a->order < b->order; });
        for (const ComponentDescription* d : on)
            family.buttons.push_back({d->buttonId, d->label, d->prompt, d->Name(), d->iconId});
    }
    return families;
}

std::map<std::string, ComponentFactory>& Factories() {
    static std::map<std::string, ComponentFactory> factories;
    return factories;
}

std::vector<std::int32_t> IdsOf(const PaletteFamily& family) {
    std::vector<std::int32_t> ids;
    for (const PaletteButton& b : family.buttons) ids.push_back(b.id);
    return ids;
}

}  // namespace

const std::vector<PaletteFamily>& PaletteFamilies() {
    // Rebuilt in place when a family was registered since: bars made
    // earlier keep pointing at the same entries.
    static std::vector<PaletteFamily> families;
    static std::size_t described = 0;
    const std::size_t now = AllDescriptions().size();
    // Change is noticed by the number of descriptions alone: going from 40 to 41 rebuilds, while
    // an edit that leaves the count at 40 does not.
    if (families.empty() || now != described) {
        std::vector<PaletteFamily> fresh = BuildFamilies();
        // Moving just the button lists keeps each PaletteFamily at its address, which the family_
        // reference in KWPalette relies on. The whole vector is replaced when it is still empty or
        // the number of palettes differs, and references to old entries do not survive that.
        if (families.size() != fresh.size())
            families = std::move(fresh);
        else
            for (std::size_t i = 0; i < fresh.size(); ++i)
                families[i].buttons = std::move(fresh[i].buttons);
        described = now;
    }
    return families;
}

void RegisterComponentFactory(const std::string& className, ComponentFactory factory) {
    // A second registration for the same name replaces the first; an empty factory makes the
    // lookup fall back to the class record.
    Factories()[className] = std::move(factory);
}

ComponentFactory FindComponentFactory(const std::string& className) {
    if (const auto it = Factories().find(className); it != Factories().end() && it->second)
        return it->second;
    const ClassRecord* record = FindClass(className);
    if (!record) return {};
    // The factory keeps the bare record pointer, so the record must outlive it.
    return [record]() -> std::unique_ptr<NObject> {
        std::unique_ptr<Persistent> made = record->create();
        auto* object = DynamicCast<NObject>(made.get());
        if (!object) return nullptr;
        // Ownership passes over only after the cast succeeded; until then made still owns the
        // object and destroys it when it is no NObject.
        made.release();
        return std::unique_ptr<NObject>(object);
    };
}

// ------------------------------------------------------------- KWToolBar

KWToolBar::KWToolBar(std::vector<std::int32_t> buttonIds, std::int32_t bitmapId, QWidget* parent)
    : QToolBar(parent), buttonIds_(std::move(buttonIds)), bitmapId_(bitmapId) {}

// ------------------------------------------------------------- KWPalette

namespace {

// What's This for a button: its name and prompt, and how placing goes.
QString WhatsThisText(const PaletteButton& b) {
    const QString name = QString(b.label ? b.label : b.className).toHtmlEscaped();
    QString text = "<b>" + name + "</b>";
    if (b.prompt) text += "<p>" + QString(b.prompt).toHtmlEscaped() + ".</p>";
    text += "<p>Press the button, then click the breadboard: each click places one more " + name +
            ", until the Selection Cursor (or Escape) puts the palette down. Drop it on another "
            "component to stack it there. A greyed button is a kind the program does not have "
            "yet.</p>";
    return text;
}

}  // namespace

KWPalette::KWPalette(const PaletteFamily& family, PaletteArming& arming, QWidget* parent)
    : KWToolBar(IdsOf(family), family.bitmapId, parent), family_(family), arming_(arming) {
    setWindowTitle(family.name);
    setIconSize({kBarIconSize, kBarIconSize});
    for (const PaletteButton& b : family.buttons) {
        QAction* action = addAction(MakeIcon(b.iconId), b.label ? b.label : "");
        action->setObjectName(b.className);
        action->setData(b.id);
        action->setCheckable(true);
        action->setToolTip(b.label ? b.label : "");
        action->setStatusTip(b.prompt ? b.prompt : "");
        action->setWhatsThis(WhatsThisText(b));
        // triggered comes from activation and not from setChecked, so SelectButton can set the
        // check marks without calling itself. The id is captured by value because the button
        // entries may be replaced later.
        connect(action, &QAction::triggered, this, [this, id = b.id] { SelectButton(id); });
        actions_[b.id] = action;
    }
    UpdateButtons();
}

QAction* KWPalette::Button(std::int32_t id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void KWPalette::SelectButton(std::int32_t id) {
    selectedId_ = id;
    // A pressed button stays pressed, even when pressed again.
    for (const auto& [buttonId, action] : actions_) action->setChecked(buttonId == id);
    // Armed last, so that selectedId_ already names the new button if the arming side asks for a
    // component.
    arming_.Arm(this);
}

// Clears the pressed look but leaves selectedId_, so CreateComponent still makes the last chosen
// class if called.
void KWPalette::ReleaseButtons() {
    for (const auto& [id, action] : actions_) action->setChecked(false);
}

std::unique_ptr<NObject> KWPalette::CreateComponent() {
    for (const PaletteButton& b : family_.buttons) {
        if (b.id != selectedId_) continue;
        const ComponentFactory make = FindComponentFactory(b.className);
        if (!make) return nullptr;
        std::unique_ptr<NObject> made = make();
        if (made) made->OnCreate();
        return made;
    }
    return nullptr;
}

void KWPalette::UpdateButtons() {
    for (const PaletteButton& b : family_.buttons)
        if (QAction* action = Button(b.id))
            action->setEnabled(static_cast<bool>(FindComponentFactory(b.className)));
}

}  // namespace velmora
