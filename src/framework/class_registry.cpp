#include <string_view>

#include "framework/access.h"
#include "framework/class_record.h"
#include "framework/component_description.h"
#include "framework/connector.h"
#include "framework/nobject.h"
#include "framework/noblist.h"
#include "framework/npalette_view.h"
#include "framework/nsoma.h"
#include "framework/nview.h"

namespace velmora {

namespace {

// Every archived class of the program. A class missing here cannot be read back.
std::vector<const ClassRecord*>& Registry() {
    static std::vector<const ClassRecord*> classes;
    return classes;
}

// The framework's own classes; none is on a palette.
std::span<const ComponentDescription> FrameworkClasses() {
    static const std::vector<ComponentDescription> classes{
        {.record = &NObject::classRecord},
        {.record = &NObList::classRecord},
        {.record = &NView::classRecord},
        {.record = &NImageView::classRecord},
        {.record = &NPaletteView::classRecord},
        {.record = &NEngine::classRecord, .pages = {kEnginePage}},
        {.record = &NLevelEngine::classRecord},
        {.record = &NLatticeEngine::classRecord},
        {.record = &NSoma::classRecord, .pages = {kSomaPage}},
        {.record = &NSpatialAccess::classRecord},
        {.record = &NAccess::classRecord, .pages = {kAccessPage}},
        {.record = &NConnector::classRecord},
        {.record = &NFemaleConnector::classRecord},
        {.record = &NMaleConnector::classRecord},
        {.record = &NCable::classRecord},
        {.record = &ArrowObject::classRecord},
    };
    return classes;
}

}  // namespace

// The framework's own classes come first; the families follow as the
// composition root (app/families.h) registers them.
void EnsureFrameworkRegistered() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterDescriptions(FrameworkClasses());
}

const std::vector<const ClassRecord*>& AllClasses() {
    EnsureFrameworkRegistered();
    return Registry();
}

const ClassRecord* FindClass(std::string_view name) {
    EnsureFrameworkRegistered();
    for (const ClassRecord* c : Registry())
        if (c->create && name == c->name) return c;
    return nullptr;
}

bool RegisterClass(const ClassRecord& record) {
    if (FindClass(record.name)) return false;
    Registry().push_back(&record);
    return true;
}

}  // namespace velmora
