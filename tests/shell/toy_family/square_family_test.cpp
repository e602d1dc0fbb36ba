// A family added by the tests alone: its button on the Axon palette places
// it, the Inspector shows its page before those of its bases, the graph
// samples its own transfer and the breadboard keeps it through save and load.
#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include "editing_fixture.h"
#include "square_axon.h"

namespace velmora::test {
namespace {

class SquareFamily : public EditingTest {
protected:
    void SetUp() override {
        RegisterSquareFamily();
        RegisterSquarePage();
        EditingTest::SetUp();
    }
};

TEST_F(SquareFamily, IsPlacedInspectedSampledAndKept) {
    QToolBar* bar = Frame().Palette("Axon");
    ASSERT_NE(bar, nullptr);
    QAction* button = nullptr;
    for (QAction* a : bar->actions())
        if (a->objectName() == "NSquareAxon") button = a;
    ASSERT_NE(button, nullptr) << "the button comes from the description";
    EXPECT_EQ(bar->actions().last(), button) << "in its order, after the eleven axons";
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), "Square Axon");

    QTest::mouseClick(bar->widgetForAction(button), Qt::LeftButton);
    Click({300, 300});
    ASSERT_EQ(Root().Children().size(), 1u);
    auto* axon = DynamicCast<NSquareAxon>(Root().Children()[0]);
    ASSERT_NE(axon, nullptr);
    Key(Qt::Key_Escape);

    ToggleInspector();
    Click(Grip(*axon));
    EXPECT_EQ(Tabs(), (QStringList{"Square", "Nonlinearity", "Axon", "Soma", "Engine"}));
    ChooseTab("Square");
    Type(Control<QLineEdit>("offset"), "0.5");
    EXPECT_EQ(axon->offset, 0.5f);
    EXPECT_TRUE(Doc().IsModified());

    // The graph's sample is the axon's own kernel: (beta x + bias)^2 + offset.
    axon->SetBeta(2.0f);
    axon->kernel->parameters()[0] = 0.25f;
    EXPECT_EQ(axon->Transfer(0.5, 0), 1.25 * 1.25 + 0.5);

    const std::vector<std::uint8_t> saved = Doc().SaveBytes();
    ASSERT_EQ(Doc().OpenBytes(saved), std::nullopt);
    ASSERT_EQ(Root().Children().size(), 1u);
    auto* read = DynamicCast<NSquareAxon>(Root().Children()[0]);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->offset, 0.5f);
    EXPECT_EQ(read->beta, 2.0f);
}

}  // namespace
}  // namespace velmora::test
