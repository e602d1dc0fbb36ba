#include <string_view>

#include "components/activation/axons.h"
#include "components/activation/synapses.h"
#include "control/ncontrol.h"
#include "framework/access.h"
#include "framework/class_record.h"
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
    static std::vector<const ClassRecord*> classes{
        // framework
        &NObject::classRecord,
        &NObList::classRecord,
        &NView::classRecord,
        &NImageView::classRecord,
        &NPaletteView::classRecord,
        &NEngine::classRecord,
        &NLevelEngine::classRecord,
        &NLatticeEngine::classRecord,
        &NSoma::classRecord,
        &NSpatialAccess::classRecord,
        &NAccess::classRecord,
        &NConnector::classRecord,
        &NFemaleConnector::classRecord,
        &NMaleConnector::classRecord,
        &NCable::classRecord,
        &ArrowObject::classRecord,
        // control
        &NControl::classRecord,
        &NStaticControl::classRecord,
        // axons
        &NAxon::classRecord,
        &NBiasAxon::classRecord,
        &NThresholdAxon::classRecord,
        &NLinearAxon::classRecord,
        &NTanhAxon::classRecord,
        &NLinearTanhAxon::classRecord,
        &NSigmoidAxon::classRecord,
        &NLinearSigmoidAxon::classRecord,
        &NSoftMaxAxon::classRecord,
        &NGaussianAxon::classRecord,
        &NWinnerTakeAllAxon::classRecord,
        // synapses
        &NSynapse::classRecord,
        &NFullSynapse::classRecord,
        &NArbitrarySynapse::classRecord,
    };
    return classes;
}

}  // namespace

const std::vector<const ClassRecord*>& AllClasses() {
    return Registry();
}

const ClassRecord* FindClass(std::string_view name) {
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
