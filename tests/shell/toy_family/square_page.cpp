/*
 * Builds an Inspector page with one field for the square axon's offset and registers its factory
 * under the name the axon's description lists.
 */
#include <QFormLayout>
#include <QLineEdit>

#include "shell/inspector.h"
#include "shell/page_bindings.h"
#include "square_axon.h"

namespace velmora::test {

namespace {

class SquarePage final : public NInspector {
public:
    SquarePage() : NInspector(kSquarePage) {
        auto* offset = new QLineEdit(this);
        offset->setObjectName("offset");
        auto* layout = new QFormLayout(this);
        layout->addRow("Offset", offset);
        // Writes through SetOffset, not the field, so that the kernel's copy changes too.
        Bind().Float<NSquareAxon>(
            offset, [](const NSquareAxon& a) { return a.offset; },
            [](NSquareAxon& a, float v) { a.SetOffset(v); });
    }
};

}  // namespace

void RegisterSquarePage() {
    RegisterInspectorPage(kSquarePage, [] { return std::make_unique<SquarePage>(); });
}

}  // namespace velmora::test
