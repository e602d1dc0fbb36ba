// One description per component class: its class record, the palette button
// that makes it, its icon and the Inspector pages it adds. Each family keeps
// its descriptions in one table in its own folder and registers them; the
// palettes, the icon of a class and the page list of a component are derived
// from what is registered here. Classes not built yet are planned entries
// (no record): their buttons show, greyed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/class_record.h"

namespace velmora {

class NObject;

struct ComponentDescription {
    const ClassRecord* record = nullptr;  // null: planned, not built yet
    const char* className = nullptr;      // a planned class's name; built ones take the record's
    const char* palette = nullptr;        // the palette its button is on; null: none
    std::int32_t order = 0;               // position on that palette, ascending
    std::int32_t buttonId = 0;            // the button's command id
    const char* label = nullptr;          // the button's short name; null: none
    const char* prompt = nullptr;         // the status-bar prompt; null: none
    std::uint16_t iconId = 0;             // 0: the icon of the class it derives from
    std::vector<const char*> pages{};     // the pages the class adds, before its base's
    std::vector<const char*> hides{};     // pages of its bases that its own stand in for

    const char* Name() const { return record ? record->name : className; }
};

// A palette: its name and bitmap, in the order the palettes are created.
struct PaletteDescription {
    const char* name;
    std::int32_t bitmapId;
};

// The framework's pages, named once for the components and the pages themselves.
inline constexpr char kEnginePage[] = "Engine";
inline constexpr char kAccessPage[] = "Access";
inline constexpr char kSomaPage[] = "Soma";

// The twelve palettes in creation order.
const std::vector<PaletteDescription>& Palettes();

// Registers a family's descriptions, and the class record of each one that is
// built. A class already described keeps its first description.
void RegisterDescriptions(std::span<const ComponentDescription> family);

// Every description: the framework's, the registered families' and the planned ones.
std::vector<const ComponentDescription*> AllDescriptions();

// The description of exactly this class (not of a base), or null.
const ComponentDescription* FindDescription(const ClassRecord& record);
const ComponentDescription* FindDescription(std::string_view className);

// A component as the user knows it: its palette name and magic number
// ("Tanh Axon 3"); a class without a palette name shows its class name, an
// object that was never numbered no number.
std::string DisplayName(const NObject& object);

// The icon of a class: its own, else the nearest base's; fallback when none has one.
std::uint16_t DescribedIconId(const ClassRecord& record, std::uint16_t fallback);

// The pages of an object of this class, its own first, then its bases' in
// turn, without those a class nearer the object hides.
void DescribedPages(const ClassRecord& record, std::vector<std::string>& pages);

}  // namespace velmora
