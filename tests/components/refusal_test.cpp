// Every refused drop and connection says why and about which component; the
// words the user sees come from the reason alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "components/activation/axons.h"
#include "components/activation/synapses.h"
#include "control/ncontrol.h"
#include "framework/connector.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using test::Cable;
using test::Doc;
using test::Place;

// Asks for connections and drops that must be refused, and checks the reason, the component blamed
// and the words shown. Plug finds a free connector at each end with FreeOutput and FreeInput and
// tries to connect them, while the drop cases only ask CanDropOn. A table of cases runs in order
// against one shared document, so the cables and spare outputs made beforehand decide which reason
// each case meets. A free output is one without a mate, and null means that there is none.
NMaleConnector* FreeOutput(NLatticeEngine& e) {
    for (NConnector* c : e.outputConnectors)
        if (!c->mate) return DynamicCast<NMaleConnector>(c);
    return nullptr;
}

NFemaleConnector* FreeInput(NLatticeEngine& e) {
    return DynamicCast<NFemaleConnector>(e.FreeInput());
}

// Plugs from's free output into to's free input and returns the answer.
Verdict Plug(NLatticeEngine& from, NLatticeEngine& to) {
    NMaleConnector* male = FreeOutput(from);
    NFemaleConnector* female = FreeInput(to);
    // A missing connector is answered as NoTarget, so a case that forgot to make a spare output
    // fails on its reason and does not dereference null.
    if (!male || !female) return Verdict::Refuse(RefusalReason::NoTarget, nullptr);
    return male->ConnectTo(*female);
}

TEST(Refusals, SayWhyAndAboutWhom) {
    Doc d;
    auto* a = Place<NAxon>(d.root(), 100, 500);
    auto* b = Place<NAxon>(d.root(), 300, 500);
    auto* wide = Place<NAxon>(d.root(), 500, 500);
    ASSERT_TRUE(wide->SetRows(4));
    auto* s1 = Place<NSynapse>(d.root(), 200, 700);
    auto* s2 = Place<NSynapse>(d.root(), 400, 700);
    auto* s3 = Place<NSynapse>(d.root(), 600, 700);
    auto* s4 = Place<NSynapse>(d.root(), 800, 700);
    // With the cable from b to s2 below, this makes the chain a, s1, b, s2, so plugging s2 into a
    // would close a ring.
    ASSERT_TRUE(Cable(*a, *s1) && Cable(*s1, *b));
    // The first output of a now feeds s1. The size mismatch case needs a free one.
    a->CreateOutputConnector();
    b->CreateOutputConnector();
    ASSERT_TRUE(Cable(*b, *s2));
    auto* big = Place<NAxon>(d.root(), 100, 900);
    auto* bigOut = Place<NAxon>(d.root(), 500, 900);
    // 5000 x 5000 is 25 million weights. Only the input side is cabled here, so the limit is met
    // when the case plugs in the other end.
    ASSERT_TRUE(big->SetRows(5000) && bigOut->SetRows(5000));
    auto* full = Place<NFullSynapse>(d.root(), 300, 900);
    ASSERT_TRUE(Cable(*big, *full));
    auto* control = Place<NStaticControl>(d.root(), 700, 500);
    auto* arrow = new ArrowObject;
    arrow->OnCreate();
    d.root().AddChild(arrow);
    // Kept outside the document and owned here, so that it can be asked about drops without being
    // placed.
    auto loose = std::make_unique<NAxon>();
    loose->OnCreate();

    struct Case {
        const char* what;
        std::function<Verdict()> ask;
        RefusalReason reason;
        // Null leaves the component unchecked. The controller case needs that, because its
        // controller is a temporary already destroyed when the verdict comes back.
        const NObject* about;
        const char* message;  // what the user reads after the name, or null
    };
    // This output already feeds b, so connecting it again is refused as occupied, even though the
    // input offered to it is free.
    NMaleConnector* mated = DynamicCast<NMaleConnector>(s1->outputConnectors.front());
    const Case cases[] = {
        {"a loop back to the first axon", [&] { return Plug(*s2, *a); }, RefusalReason::Loop, a,
         "has detected an infinite loop in the data flow."},
        {"an output already plugged in",
         [&] { return mated->ConnectTo(*FreeInput(*wide)); }, RefusalReason::Occupied, s1,
         nullptr},
        {"layers of different sizes", [&] { return Plug(*a, *wide); },
         RefusalReason::SizeMismatch, a,
         "does not match the dimensions of the axon it is trying to feed."},
        {"weights too many to hold", [&] { return Plug(*full, *bigOut); },
         RefusalReason::TooManyWeights, full, "cannot hold that many weights."},
        {"a synapse feeding a synapse", [&] { return Plug(*s3, *s4); },
         RefusalReason::SynapseFeedsSynapse, s3, "cannot feed another synapse."},
        {"an arrow dropped on itself", [&] { return arrow->CanDropOn(arrow); },
         RefusalReason::OntoItself, arrow, nullptr},
        {"an axon dropped on an axon", [&] { return loose->CanDropOn(a); },
         RefusalReason::WrongPlane, loose.get(), nullptr},
        {"a controller on a controller",
         [&] { return std::make_unique<NStaticControl>()->CanDropOn(control); },
         RefusalReason::WrongPlane, nullptr, nullptr},
        {"an arrow on the breadboard", [&] { return arrow->CanDropOn(&d.root()); },
         RefusalReason::NeedsComponent, arrow, nullptr},
        {"a drop on nothing", [&] { return loose->CanDropOn(nullptr); }, RefusalReason::NoTarget,
         loose.get(), nullptr},
    };
    for (const Case& c : cases) {
        // Messages pile up in the sink over all cases, so a new one shows only as growth beyond
        // this count.
        const std::size_t shown = d.sink.shown.size();
        const Verdict v = c.ask();
        EXPECT_FALSE(v.Allowed()) << c.what;
        EXPECT_EQ(v.reason(), c.reason) << c.what;
        if (c.about) {
            EXPECT_EQ(v.component(), c.about) << c.what;
        }
        const char* text = RefusalMessage(v.reason());
        // Both sides may be null, and a std::string cannot be built from a null pointer, so null
        // is turned into empty text first.
        EXPECT_EQ(std::string(text ? text : ""), std::string(c.message ? c.message : "")) << c.what;
        // A connection refused by a component is told; a drop or plug that does not fit is silent.
        const bool told = d.sink.shown.size() > shown;
        EXPECT_EQ(told, c.message != nullptr) << c.what << (told ? ": " + d.sink.shown.back().text : "");
        d.clock.Advance(10);
    }
    // The closing case is allowed, which shows that Plug does not simply refuse everything. The
    // output of s3 was used in a refused case, but its input is still free.
    b->CreateOutputConnector();
    EXPECT_TRUE(Plug(*b, *s3).Allowed()) << "a free output into a free input of the same plane";
}

}  // namespace
}  // namespace velmora
