#include "framework/assembly.h"

#include "framework/connector.h"
#include "framework/nengine.h"

namespace velmora {

bool CableTo(NLatticeEngine& from, NLatticeEngine& to, int bends) {
    NMaleConnector* male = nullptr;
    for (NConnector* c : from.outputConnectors)
        if (!c->mate && !male) male = DynamicCast<NMaleConnector>(c);
    NConnector* female = nullptr;
    for (NConnector* c : to.inputConnectors)
        if (!c->mate && !female) female = c;
    if (!male || !female) return false;
    male->GetDraggable(false);  // takes it off its owner: the owner makes a new one
    male->MoveToRoot();
    for (int i = 0; i < bends; ++i) {
        male->MoveBy(40, 30 * (i % 2 ? -1 : 1));
        male->GetDraggable(true);  // leaves a bend point behind
    }
    female->AddChild(male);
    return male->mate == female;
}

}  // namespace velmora
