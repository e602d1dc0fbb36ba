// The component palettes: twelve dockable bars, one per family of
// components, each button standing for one component class. Pressing a
// button arms its palette in the breadboard view; every left press on the
// breadboard then places one more component of that class.
#pragma once

#include <QToolBar>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "breadboard/view_hosts.h"

class QAction;

namespace velmora {

class NObject;

// One button: its command id, the short name shown as tool tip (null: none),
// the status-bar prompt (null: none), the class it makes and the icon it shows.
struct PaletteButton {
    std::int32_t id;
    const char* label;
    const char* prompt;
    const char* className;
    std::uint16_t iconId;
};

// Icons on every bar are this many pixels square: all bars then show all
// their buttons in a window of the default width.
constexpr int kBarIconSize = 20;

struct PaletteFamily {
    const char* name;
    std::int32_t bitmapId;
    std::vector<PaletteButton> buttons;
};

// The twelve families in creation order.
const std::vector<PaletteFamily>& PaletteFamilies();

// How a palette's button allocates its component (the palette then runs
// OnCreate); registered per class name. Classes without a registration of
// their own are made through their class record; a class the program does
// not know makes nothing, and its button stays disabled.
using ComponentFactory = std::function<std::unique_ptr<NObject>()>;
void RegisterComponentFactory(const std::string& className, ComponentFactory factory);
ComponentFactory FindComponentFactory(const std::string& className);

// Who arms and disarms palettes: the main window passes it on to the view.
class PaletteArming {
public:
    virtual ~PaletteArming() = default;
    virtual void Arm(PaletteItem* palette) = 0;
    virtual void Disarm() = 0;
};

// A bar of command buttons in a fixed order.
class KWToolBar : public QToolBar {
    Q_OBJECT
public:
    KWToolBar(std::vector<std::int32_t> buttonIds, std::int32_t bitmapId,
              QWidget* parent = nullptr);

    const std::vector<std::int32_t>& ButtonIds() const { return buttonIds_; }
    std::int32_t BitmapId() const { return bitmapId_; }
    virtual int GetButtonCount() const { return 0; }

private:
    std::vector<std::int32_t> buttonIds_;
    std::int32_t bitmapId_;
};

class KWPalette final : public KWToolBar, public PaletteItem {
    Q_OBJECT
public:
    KWPalette(const PaletteFamily& family, PaletteArming& arming, QWidget* parent = nullptr);

    int GetButtonCount() const override { return static_cast<int>(family_.buttons.size()); }
    const PaletteFamily& Family() const { return family_; }
    std::int32_t SelectedId() const { return selectedId_; }
    QAction* Button(std::int32_t id) const;

    // Presses the button for good (it stays pressed) and arms this palette.
    void SelectButton(std::int32_t id);

    // --- PaletteItem ---
    std::unique_ptr<NObject> CreateComponent() override;
    void ReleaseButtons() override;

    // Enables exactly the buttons whose class can be made now.
    void UpdateButtons();

private:
    const PaletteFamily& family_;
    PaletteArming& arming_;
    std::map<std::int32_t, QAction*> actions_;
    std::int32_t selectedId_ = 0;
};

}  // namespace velmora
