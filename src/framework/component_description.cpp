/*
 * Keeps one ordered list of pointers to component descriptions and answers name, icon and page
 * lookups from it. Registering a description also registers its class record, so this list and the
 * class registry fill together. The public functions that use the list call
 * EnsureFrameworkRegistered first, directly or through one another. Icon and page lookups climb
 * from a class through its bases, so what the nearest class says takes precedence.
 */
#include "framework/component_description.h"

#include <algorithm>
#include <cstring>

#include "framework/nobject.h"

namespace velmora {

// The class records come in through the descriptions (class_registry.cpp).
void EnsureFrameworkRegistered();
std::span<const ComponentDescription> PlannedComponents();

namespace {

std::vector<const ComponentDescription*>& Registered() {
    static std::vector<const ComponentDescription*> described;
    return described;
}

bool SameName(const char* a, std::string_view b) {
    return a && b == a;
}

const ComponentDescription* FindRegistered(std::string_view name) {
    for (const ComponentDescription* d : Registered())
        if (SameName(d->Name(), name)) return d;
    return nullptr;
}

}  // namespace

const std::vector<PaletteDescription>& Palettes() {
    static const std::vector<PaletteDescription> palettes{
        {"Axon", 1506},       {"Backprop", 2115},      {"Controls", 29101},
        {"Error", 3511},      {"Input", 25003},        {"Gradient Search", 10009},
        {"MemoryAxon", 1527}, {"Probes", 13200},       {"Schedule", 17106},
        {"Synapse", 1526},    {"Transmitters", 15203}, {"Unsupervised", 4106},
    };
    return palettes;
}

void RegisterDescriptions(std::span<const ComponentDescription> family) {
    // On the first call this re-enters RegisterDescriptions with the framework's own table. The
    // flag is already set by then, so the inner call returns at once.
    EnsureFrameworkRegistered();
    for (const ComponentDescription& d : family) {
        if (!d.Name() || FindRegistered(d.Name())) continue;
        // Only the address is kept, so the family's table must live as long as the list is used.
        Registered().push_back(&d);
        if (d.record) RegisterClass(*d.record);
    }
}

// A planned entry drops out as soon as a registered description has the same name.
std::vector<const ComponentDescription*> AllDescriptions() {
    EnsureFrameworkRegistered();
    std::vector<const ComponentDescription*> all = Registered();
    for (const ComponentDescription& d : PlannedComponents())
        if (!FindRegistered(d.Name())) all.push_back(&d);
    return all;
}

const ComponentDescription* FindDescription(const ClassRecord& record) {
    EnsureFrameworkRegistered();
    for (const ComponentDescription* d : Registered())
        if (d->record == &record) return d;
    return nullptr;
}

const ComponentDescription* FindDescription(std::string_view className) {
    for (const ComponentDescription* d : AllDescriptions())
        if (SameName(d->Name(), className)) return d;
    return nullptr;
}

std::string DisplayName(const NObject& object) {
    const ClassRecord& record = object.GetRuntimeClass();
    const ComponentDescription* d = FindDescription(record);
    std::string name = d && d->label ? d->label : record.name;
    if (object.magicNumber != 0) name.append(" ").append(std::to_string(object.magicNumber));
    return name;
}

std::uint16_t DescribedIconId(const ClassRecord& record, std::uint16_t fallback) {
    // An iconId of 0 counts as none, so the climb goes on to the base.
    for (const ClassRecord* c = &record; c; c = c->base)
        if (const ComponentDescription* d = FindDescription(*c); d && d->iconId) return d->iconId;
    return fallback;
}

void DescribedPages(const ClassRecord& record, std::vector<std::string>& pages) {
    std::vector<std::string_view> hidden;
    for (const ClassRecord* c = &record; c; c = c->base)
        if (const ComponentDescription* d = FindDescription(*c)) {
            for (const char* page : d->pages)
                if (std::find(hidden.begin(), hidden.end(), page) == hidden.end())
                    pages.emplace_back(page);
            // Added after the class's own pages, so its hides affect only its bases. If a class
            // hides "Access", a base's Access page is skipped, even several levels up.
            hidden.insert(hidden.end(), d->hides.begin(), d->hides.end());
        }
}

}  // namespace velmora
