#include "support/test_support.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace velmora::test {

VELMORA_IMPLEMENT_CLASS(TestLink, NImageView, 0);
VELMORA_IMPLEMENT_CLASS(TestHub, NObject, 0);

std::string FixturePath(const std::string& name) {
    return std::string(VELMORA_FIXTURES) + "/" + name;
}

std::vector<std::uint8_t> Fixture(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void TestLink::Serialize(Archive& ar) {
    NImageView::Serialize(ar);
    ar.Transfer(label);
    SerializeReference(ar, partner);
}

void TestHub::Serialize(Archive& ar) {
    NObject::Serialize(ar);
    SerializeReferenceList(ar, links);
}

void RegisterToyClasses() {
    static const bool once =
        RegisterClass(TestLink::classRecord) && RegisterClass(TestHub::classRecord);
    (void)once;
}

NImageView* MakeIcon(std::int32_t left, std::int32_t bottom) {
    auto* v = new NImageView;
    v->OnCreate();
    v->rect = v->rect.Offset(left, bottom - v->rect.bottom);
    return v;
}

}  // namespace velmora::test
