/*
 * Implements the toy classes and helpers that tests use to build and wire small documents. The
 * class macros define the records that RegisterToyClasses hands to the class registry. Cable and
 * FreeInputCount share one test for a free input, so their answers agree on what can still be
 * plugged.
 */
#include "support/test_support.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace velmora::test {

VELMORA_IMPLEMENT_CLASS(TestLink, NImageView, 0);
VELMORA_IMPLEMENT_CLASS(TestHub, NObject, 0);
VELMORA_IMPLEMENT_CLASS(TestAxon, NSoma, 0);
VELMORA_IMPLEMENT_CLASS(TestSynapse, NSoma, 0);
VELMORA_IMPLEMENT_CLASS(TestBackAxon, NLatticeEngine, 0);
VELMORA_IMPLEMENT_CLASS(TestGradient, NLevelEngine, 0);
VELMORA_IMPLEMENT_CLASS(TestProbe, NAccess, 0);
VELMORA_IMPLEMENT_CLASS(TestInjector, NAccess, 0);
VELMORA_IMPLEMENT_CLASS(TestWindowEngine, NEngine, 0);

bool TestWindowEngine::CreateDisplayWindow() {
    // Without a host no window is opened, but the base class call below still runs and decides the
    // result.
    if (DocumentHost* host = Host()) displayWindow = host->Windows().Open("Test window", nullptr);
    return NEngine::CreateDisplayWindow();
}

bool Cable(NLatticeEngine& from, NLatticeEngine& to) {
    NConnector* male = nullptr;
    for (NConnector* c : from.outputConnectors)
        if (!c->mate && !male) male = c;
    NConnector* female = nullptr;
    for (NConnector* c : to.inputConnectors)
        if (NLatticeEngine::IsFreeInput(*c) && !female) female = c;
    if (!male || !female) return false;
    female->AddChild(male);
    // Reads the mating back from the connector, so a plug that did not take is reported as false.
    return male->mate == female;
}

std::size_t FreeInputCount(const NLatticeEngine& e) {
    return static_cast<std::size_t>(
        std::count_if(e.inputConnectors.begin(), e.inputConnectors.end(),
                      [](const NConnector* c) { return NLatticeEngine::IsFreeInput(*c); }));
}

std::string FixturePath(const std::string& name) {
    return std::string(VELMORA_FIXTURES) + "/" + name;
}

std::vector<std::uint8_t> Fixture(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    // Fails with the file's name; otherwise an unopened stream would read as an empty fixture.
    if (!in) throw std::runtime_error("missing fixture " + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void TestLink::Serialize(Archive& ar) {
    NImageView::Serialize(ar);
    // The order of these calls fixes the byte layout: base fields, label, then partner.
    ar.Transfer(label);
    SerializeReference(ar, partner);
}

void TestHub::Serialize(Archive& ar) {
    NObject::Serialize(ar);
    SerializeReferenceList(ar, links);
}

void RegisterToyClasses() {
    // The static's initializer runs on the first call only, so Doc and Place can both call this
    // freely.
    static const bool once = [] {
        for (const ClassRecord* c :
             {&TestLink::classRecord, &TestHub::classRecord, &TestAxon::classRecord,
              &TestSynapse::classRecord, &TestBackAxon::classRecord, &TestGradient::classRecord,
              &TestProbe::classRecord, &TestInjector::classRecord, &TestWindowEngine::classRecord})
            RegisterClass(*c);
        return true;
    }();
    (void)once;
}

NImageView* MakeIcon(std::int32_t left, std::int32_t bottom) {
    auto* v = new NImageView;
    v->OnCreate();
    // The vertical shift is a difference: a bottom of 32 moved to 100 shifts by 68. The horizontal
    // shift is left itself, which relies on OnCreate putting the left edge at 0.
    v->rect = v->rect.Offset(left, bottom - v->rect.bottom);
    return v;
}

}  // namespace velmora::test
