/*
 * Makes a component from a class name through its class record; the derivation check comes first
 * because the created object is downcast with static_cast.
 */
#include "breadboard/view_hosts.h"

#include "framework/class_record.h"
#include "framework/nobject.h"

namespace velmora {

std::unique_ptr<NObject> ClassPaletteItem::CreateComponent() {
    const ClassRecord* record = FindClass(className_);
    if (!record || !record->DerivesFrom(NObject::classRecord)) return nullptr;
    std::unique_ptr<NObject> component(static_cast<NObject*>(record->create().release()));
    component->OnCreate();
    return component;
}

}  // namespace velmora
