#include <gtest/gtest.h>

#include "support/test_support.h"

namespace velmora {
namespace {

using test::Doc;
using test::Place;
using test::TestAxon;
using test::TestInjector;
using test::TestProbe;

// Drops an access component on engine so that ChooseNameByPosition sees (x, y):
// x from the engine's left edge, y upward from its bottom edge.
template <class T>
T* DropAt(NEngine& engine, std::int32_t x, std::int32_t y) {
    auto* a = new T;
    a->OnCreate();
    const std::int32_t left = engine.rect.left + x;
    const std::int32_t bottom = engine.rect.bottom + a->GetSize().height / 2 - y;
    a->MoveBy(left - a->rect.left, bottom - a->rect.bottom);
    engine.AddChild(a);
    return a;
}

TEST(AccessPoints, TheDropPositionChoosesTheName) {
    // A soma offers "Activity" (code 2: right third, bottom third) and
    // "Weights" (code 1: middle third, bottom third) on a 32 x 32 icon.
    struct Case {
        std::int32_t x, y;
        const char* expected;
        Point placedAt;  // icon bottom-left, relative to the soma's bottom-left
    };
    const Case cases[] = {
        {25, 5, "Activity", {16, 0}},  // anchor (w, 0), fractions (-0.5, 0)
        {15, 5, "Weights", {8, 0}},    // anchor (w / 2, 0), fractions (-0.25, 0)
        {5, 25, "Activity", {16, 0}},  // on no cell: the first name offered
        {31, 9, "Activity", {16, 0}},
        {32, 5, "Activity", {16, 0}},  // just outside the icon: first name again
    };
    for (const Case& c : cases) {
        Doc d;
        auto* soma = Place<TestAxon>(d.root(), 100, 500);
        auto* probe = DropAt<TestProbe>(*soma, c.x, c.y);
        EXPECT_EQ(probe->accessName, c.expected) << c.x << "," << c.y;
        EXPECT_EQ(soma->FindAccessPoint(c.expected)->attached, probe);
        EXPECT_EQ(probe->rect.left - soma->rect.left, c.placedAt.x);
        EXPECT_EQ(soma->rect.bottom - probe->rect.bottom, c.placedAt.y);
    }
}

TEST(AccessPoints, ATakenPointIsOfferedToNobodyElse) {
    Doc d;
    auto* soma = Place<TestAxon>(d.root(), 100, 500);
    auto* first = DropAt<TestProbe>(*soma, 25, 5);
    auto* second = DropAt<TestProbe>(*soma, 25, 5);
    EXPECT_EQ(first->accessName, "Activity");
    EXPECT_EQ(second->accessName, "Weights");
    EXPECT_EQ(second->accessNames, std::vector<std::string>{"Weights"})
        << "no \"Stacked Access\" either";
    EXPECT_EQ(first->accessNames, std::vector<std::string>{"Activity"});

    auto third = std::make_unique<TestProbe>();
    EXPECT_FALSE(third->CanDropOn(soma)) << "both points are taken";
    EXPECT_FALSE(soma->ConnectAccess("Activity", third.get()))
        << "a taken point keeps its component";
    EXPECT_EQ(soma->FindAccessPoint("Activity")->attached, first);

    // Removing a probe frees its point and offers the name to the others.
    first->Detach();
    EXPECT_EQ(soma->FindAccessPoint("Activity")->attached, nullptr);
    EXPECT_EQ(second->accessNames, (std::vector<std::string>{"Weights", "Activity"}));
    EXPECT_TRUE(third->CanDropOn(soma));
    first->Destroy();
    delete first;
}

// Kernels ask every point each sample whether anyone reads it: the answer
// follows attaching, detaching, and a breadboard read back from its file.
TEST(AccessPoints, APointIsReadExactlyWhileAComponentIsAttached) {
    test::TempDir dir;
    Doc d;
    auto* soma = Place<TestAxon>(d.root(), 100, 500);
    auto* probe = DropAt<TestProbe>(*soma, 25, 5);
    EXPECT_TRUE(soma->FindAccessPoint("Activity")->WantsFrames());
    EXPECT_FALSE(soma->FindAccessPoint("Weights")->WantsFrames());
    ASSERT_EQ(d.doc.Save(dir.path / "board"), std::nullopt);

    Doc e;
    ASSERT_EQ(e.doc.Open(dir.path / "board"), std::nullopt);
    auto* read = DynamicCast<TestAxon>(e.root().FindFirst([](NObject& o) {
        return DynamicCast<TestAxon>(&o) ? &o : nullptr;
    }));
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read->FindAccessPoint("Activity")->attached, nullptr);
    EXPECT_TRUE(read->FindAccessPoint("Activity")->WantsFrames()) << "read back";
    EXPECT_FALSE(read->FindAccessPoint("Weights")->WantsFrames());

    probe->Detach();
    EXPECT_FALSE(soma->FindAccessPoint("Activity")->WantsFrames());
    probe->Destroy();
    delete probe;
}

TEST(AccessPoints, InjectorsAndReadersOnlyWhereThePointAllows) {
    Doc d;
    auto* engine = Place<NEngine>(d.root(), 100, 500);
    engine->AddAccessPoint("Desired Signal", 2)->needsInjector = true;
    auto probe = std::make_unique<TestProbe>();
    auto injector = std::make_unique<TestInjector>();
    EXPECT_FALSE(probe->CanDropOn(engine));
    EXPECT_TRUE(injector->CanDropOn(engine));

    auto* reader = Place<NEngine>(d.root(), 200, 500);
    reader->AddAccessPoint("Average Cost", 2)->needsReader = true;
    EXPECT_TRUE(probe->CanDropOn(reader));
    EXPECT_FALSE(injector->CanDropOn(reader));
}

TEST(AccessPoints, ASomaWithoutParametersDoesNotOfferWeights) {
    Doc d;
    auto* synapse = Place<test::TestSynapse>(d.root(), 100, 500);
    auto* probe = DropAt<TestProbe>(*synapse, 15, 5);
    EXPECT_EQ(probe->accessNames, std::vector<std::string>{"Activity"});
    EXPECT_EQ(probe->accessName, "Activity");
}

TEST(StackedAccess, AColumnOfProbesReceivesTheSameDataPhaseGated) {
    Doc d;
    auto* soma = Place<TestAxon>(d.root(), 100, 500);
    auto* low = DropAt<TestProbe>(*soma, 25, 5);
    auto* mid = DropAt<TestProbe>(*low, 0, 0);
    auto* top = DropAt<TestProbe>(*mid, 0, 0);
    EXPECT_EQ(mid->accessName, "Stacked Access");
    EXPECT_EQ(low->stackedAccess, mid);
    EXPECT_EQ(mid->stackedAccess, top);
    EXPECT_EQ(mid->rect.bottom, low->IconRect().top) << "sits on top of the one below";
    top->SetAccessDuringTesting(true);

    for (TestProbe* p : {low, mid, top}) p->notified = 0;
    const float block[6] = {1, 2, 3, 4, 5, 6};
    soma->FindAccessPoint("Activity")->DescribeData(block, 2, 3);
    for (TestProbe* p : {low, mid, top}) {
        EXPECT_EQ(p->data, block);
        EXPECT_EQ(p->rows, 2);
        EXPECT_EQ(p->columns, 3);
        EXPECT_EQ(p->dataName, "Activity");
    }
    EXPECT_EQ(low->notified, 1);
    EXPECT_EQ(mid->notified, 1);
    EXPECT_EQ(top->notified, 0) << "set to Testing: no notification while training";

    top->SetPhase(true);
    low->SetData(block);
    EXPECT_EQ(top->notified, 1);

    // Switching the lower probe's point switches the whole column.
    low->SelectAccessName("Weights");
    EXPECT_EQ(mid->dataName, "Weights");
    EXPECT_EQ(top->dataName, "Weights");
    EXPECT_EQ(soma->FindAccessPoint("Activity")->attached, nullptr);

    // An empty dimension clears every block in the column.
    low->SetData(block);
    low->SetRows(0).SetCols(3);
    for (TestProbe* p : {low, mid, top}) EXPECT_EQ(p->data, nullptr);
}

TEST(StackedAccess, RemovingTheUpperProbeFreesTheTopOfTheColumn) {
    Doc d;
    auto* soma = Place<TestAxon>(d.root(), 100, 500);
    auto* low = DropAt<TestProbe>(*soma, 25, 5);
    auto* high = DropAt<TestProbe>(*low, 0, 0);
    high->Destroy();
    delete high;
    EXPECT_EQ(low->stackedAccess, nullptr);
    auto again = std::make_unique<TestProbe>();
    EXPECT_TRUE(again->CanDropOn(low));
}

}  // namespace
}  // namespace velmora
